#pragma once

#include "menus/DVDLibraryResourceCoder.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <mutex>

// A menu background: a template picture (isResource, path relative to the template folder)
// or a user's picture, kept as PNG data so that it survives the deletion of its file.
//
// Threads: every member may be called from any thread (menus are drawn from the GUI and
// the production threads).
class DVDMenuBackgroundResource : public DVDLibraryResourceCoder
{
public:
    // A user background from a picture file; without a picture when the file is not
    // a readable one.
    static std::shared_ptr<DVDMenuBackgroundResource> resourceWithPath(const QString &path);

    // The user picture as PNG data (archived under "image"); empty for a template background.
    QByteArray imageData() const { return m_image.get().png; }
    void setImageData(const QByteArray &png) { m_image.set({ png, {}, false }); }
    // The user picture, decoded on first use and kept until setImageData: a photo takes a
    // good part of a second to decode, and menus are drawn frame by frame. Null when there
    // is none or it does not decode.
    QImage image() const;

    QString path() const { return m_path.get(); }
    void setPath(const QString &path) { m_path.set(path); }
    bool isResource() const { return m_isResource.get(); }
    void setIsResource(bool isResource) { m_isResource.set(isResource); }

    // A template background is read from the template folder once and shared
    // (DVDLibraryResource::sharedImageWithName).
    QImage backgroundImage() const;
    // The size of backgroundImage, without decoding a picture not decoded yet (0 by 0
    // without one).
    QSize backgroundSize() const;
    QString fullPath() const { return path(); }

    const Platform::KeyValueTable &keyValueTable() const override;
    QStringList allCoderKeys() const override;

private:
    // The PNG data and the picture decoded from it, changed together.
    struct Picture
    {
        QByteArray png;
        QImage image;
        bool decoded = false;
    };

    mutable Platform::Guarded<Picture> m_image;
    mutable std::mutex m_decoding; // one decode at a time: a second caller waits for it
    Platform::Guarded<QString> m_path;
    Platform::Guarded<bool> m_isResource;
};
