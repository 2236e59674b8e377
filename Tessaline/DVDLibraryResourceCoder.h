#pragma once

#include <KeyListCoding.h>

#include <QString>

#include <mutex>

// Base of the template resources (buttons, frames, backgrounds): archived, decoded and copied
// by the key lists of its subclasses. It has no keys of its own, so every subclass names
// "name" in its list. Copying is left to the caller (KeyListCoding::copyTo per key).
class DVDLibraryResourceCoder : public Platform::KeyListCoding
{
public:
    DVDLibraryResourceCoder();
    ~DVDLibraryResourceCoder() override;

    QString name() const;
    void setName(const QString &name);

    const Platform::KeyValueTable &keyValueTable() const override;

protected:
    mutable std::mutex m_mutex;  // every property of the resource and its subclasses

private:
    QString m_name;
};
