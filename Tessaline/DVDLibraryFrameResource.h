#pragma once

#include "DVDLibraryResourceCoder.h"

#include <QImage>

#include <memory>

// A thumbnail frame of the menu templates: the frame picture and its mask, both relative to
// the template folder. The pictures are read once and kept for the resource's lifetime.
class DVDLibraryFrameResource : public DVDLibraryResourceCoder
{
public:
    QString frame() const;
    void setFrame(const QString &frame);
    QString mask() const;
    void setMask(const QString &mask);
    QString path() const { return frame(); }

    // Null when unreadable (and then tried again on the next call).
    QImage frameImage() const;
    QImage maskImage() const;

    // Of exactly this class with an equal frame and an equal mask.
    bool isEqualToResource(const std::shared_ptr<DVDLibraryFrameResource> &other) const;

    const Platform::KeyValueTable &keyValueTable() const override;
    QStringList allCoderKeys() const override;

private:
    QImage cachedImage(const QString &path, QImage &cache) const;

    QString m_frame;
    QString m_mask;
    mutable QImage m_frameImageCache;
    mutable QImage m_maskImageCache;
};
