#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>

// Drag data that carries one value under one type: formats() is that one type, and the value
// is answered for whatever type is asked.
class ViewDraggingItemImp : public QMimeData
{
    Q_OBJECT

public:
    ViewDraggingItemImp(QString dragType, QByteArray dragItem);

    QString dragType() const { return m_dragType; }
    QByteArray dragItem() const { return m_dragItem; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QString m_dragType;
    QByteArray m_dragItem;
};
