#pragma once

#include "menus/DVDLibraryResourceCoder.h"

#include <QImage>

#include <memory>

// A navigation button picture of the menu templates; its path is relative to the template
// folder. The application derives its custom buttons from it.
class DVDLibraryButtonResource : public DVDLibraryResourceCoder
{
public:
    QString path() const { return m_path.get(); }
    void setPath(const QString &path) { m_path.set(path); }

    // The picture read anew from the template folder on every call; null when unreadable.
    virtual QImage image() const;
    // Of this class (or a subclass) with an equal path and an equal name.
    virtual bool isEqualToResource(const std::shared_ptr<DVDLibraryButtonResource> &other) const;

    const Platform::KeyValueTable &keyValueTable() const override;
    QStringList allCoderKeys() const override;

private:
    Platform::Guarded<QString> m_path;
};
