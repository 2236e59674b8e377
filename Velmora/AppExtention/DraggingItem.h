#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QMimeData;

namespace DraggingItem {

// New drag data holding the value under the type (a ViewDraggingItemImp); the caller hands it
// to QDrag::setMimeData, which takes ownership.
std::unique_ptr<QMimeData> draggingItemWithType(const QString &type, const QByteArray &item);

} // namespace DraggingItem
