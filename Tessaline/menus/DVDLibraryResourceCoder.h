#pragma once

#include <archive/KeyListCoding.h>
#include <threads/Guarded.h>

#include <QString>

// Base of the template resources (buttons, frames, backgrounds): archived, decoded and copied
// by the key lists of its subclasses. It has no keys of its own, so every subclass names
// "name" in its list. Copying is left to the caller (KeyListCoding::copyTo per key).
class DVDLibraryResourceCoder : public Platform::KeyListCoding
{
public:
    DVDLibraryResourceCoder();
    ~DVDLibraryResourceCoder() override;

    QString name() const { return m_name.get(); }
    void setName(const QString &name) { m_name.set(name); }

    const Platform::KeyValueTable &keyValueTable() const override;

private:
    Platform::Guarded<QString> m_name;
};
