/*
 * Answers Qt's drag queries from the two members set at construction, so data stored through
 * QMimeData's own setters is not consulted.
 */
#include "AppExtention/ViewDraggingItemImp.h"

#include <utility>

ViewDraggingItemImp::ViewDraggingItemImp(QString dragType, QByteArray dragItem)
    : m_dragType(std::move(dragType))
    , m_dragItem(std::move(dragItem))
{
}

QStringList ViewDraggingItemImp::formats() const
{
    return { m_dragType };
}

bool ViewDraggingItemImp::hasFormat(const QString &mimeType) const
{
    return mimeType == m_dragType;
}

QVariant ViewDraggingItemImp::retrieveData(const QString &, QMetaType) const
{
    return m_dragItem;
}
