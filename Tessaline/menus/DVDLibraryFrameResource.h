#pragma once

#include "menus/DVDLibraryResourceCoder.h"

#include <QImage>

#include <memory>

// A thumbnail frame of the menu templates: the frame picture and its mask, both relative to
// the template folder. The pictures are read once and kept for the resource's lifetime.
class DVDLibraryFrameResource : public DVDLibraryResourceCoder
{
public:
    QString frame() const { return m_frame.get().path; }
    void setFrame(const QString &frame) { m_frame.set({ frame, {} }); }
    QString mask() const { return m_mask.get().path; }
    void setMask(const QString &mask) { m_mask.set({ mask, {} }); }
    QString path() const { return frame(); }

    // Null when unreadable (and then tried again on the next call).
    QImage frameImage() const;
    QImage maskImage() const;

    // Of exactly this class with an equal frame and an equal mask.
    bool isEqualToResource(const std::shared_ptr<DVDLibraryFrameResource> &other) const;

    const Platform::KeyValueTable &keyValueTable() const override;
    QStringList allCoderKeys() const override;

private:
    // A path and the picture read from it, changed together.
    struct Picture
    {
        QString path;
        QImage image;
    };
    static QImage cachedImage(Platform::Guarded<Picture> &picture);

    mutable Platform::Guarded<Picture> m_frame;
    mutable Platform::Guarded<Picture> m_mask;
};
