#pragma once

#include "DVDLibraryResourceCoder.h"

#include <QByteArray>
#include <QImage>

#include <memory>

// A menu background: a template picture (isResource, path relative to the template folder)
// or a user's picture, kept as PNG data so that it survives the deletion of its file.
class DVDMenuBackgroundResource : public DVDLibraryResourceCoder
{
public:
    // A user background from a picture file; without a picture when the file is not
    // a readable one.
    static std::shared_ptr<DVDMenuBackgroundResource> resourceWithPath(const QString &path);

    // The user picture as PNG data (archived under "image"); empty for a template background.
    QByteArray imageData() const;
    void setImageData(const QByteArray &png);
    QImage image() const;

    QString path() const;
    void setPath(const QString &path);
    bool isResource() const;
    void setIsResource(bool isResource);

    // A template background is read from the template folder on every call.
    QImage backgroundImage() const;
    QString fullPath() const { return path(); }

    const Platform::KeyValueTable &keyValueTable() const override;
    QStringList allCoderKeys() const override;

private:
    QByteArray m_image;
    QString m_path;
    bool m_isResource = false;
};
