#pragma once

#include <core/CodingBase.h>
#include <threads/Guarded.h>

#include <QImage>
#include <QString>

// One picture of a menu background slideshow (BackgroundRenderData): the file it came from
// and its two previews, centre crops for a 16:9 page (854 x 480) and a 4:3 one (640 x 480),
// which the background dialog makes. draggedImage is what the dialog's list shows while the
// item is dragged; it is not archived.
//
// Threads: every field is guarded; the dialog sets them on the main thread while
// production may draw the slideshow.
class BackPictureItem : public CodingBase
{
public:
    BackPictureItem();
    ~BackPictureItem() override;

    // previewImage16_9 when the open project is 16:9 (or none is open), else
    // previewImage4_3.
    QImage previewImage() const;

    QString path() const { return m_path.get(); }
    void setPath(const QString &path) { m_path.set(path); }
    QImage previewImage16_9() const { return m_preview16_9.get(); }
    void setPreviewImage16_9(const QImage &image) { m_preview16_9.set(image); }
    QImage previewImage4_3() const { return m_preview4_3.get(); }
    void setPreviewImage4_3(const QImage &image) { m_preview4_3.set(image); }
    QImage draggedImage() const { return m_draggedImage.get(); }
    void setDraggedImage(const QImage &image) { m_draggedImage.set(image); }

    const Platform::KeyValueTable &keyValueTable() const override;
    // "path", "previewImage16_9", "previewImage4_3".
    QStringList allCoderKeys() const override;

private:
    Platform::Guarded<QString> m_path;
    Platform::Guarded<QImage> m_preview16_9;
    Platform::Guarded<QImage> m_preview4_3;
    Platform::Guarded<QImage> m_draggedImage;
};
