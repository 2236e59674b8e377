#pragma once

#include <menus/DVDLibraryButtonResource.h>
#include <threads/Guarded.h>

#include <QDateTime>

#include <atomic>
#include <memory>

class DVDFileSource;

// A picture of the user's own that serves as a previous, play or next button in place of
// a template button; menu items hold it as their button resource. Its picture file is
// copied into the package like every user file. Its name follows its type ("12-pre",
// "12-play", "12-next"), so the name tests of the menu model pass it like the template
// button it replaces; the stored name of the base class is kept equal to it.
class CustomButtonImageResource : public DVDLibraryButtonResource
{
public:
    // CustomButtonType.
    enum Type : int64_t { None = 0, Previous = 1, Play = 2, Next = 3 };

    CustomButtonImageResource();
    ~CustomButtonImageResource() override;

    static std::shared_ptr<CustomButtonImageResource> createCustomButtonResourceWithPath(
        const QString &path);
    // "12-pre" for type 1, "12-play" for type 2, "12-next" for any other.
    static QString nameForType(int64_t type);

    // The picture of the file source's path, decoded once while that file keeps its path,
    // size and time (every element showing this button shares it); null when unreadable.
    QImage image() const override;
    // Only this very object.
    bool isEqualToResource(const std::shared_ptr<DVDLibraryButtonResource> &other) const override;

    std::shared_ptr<DVDFileSource> fileSource() const { return m_fileSource.get(); }
    void setFileSource(std::shared_ptr<DVDFileSource> source)
    {
        m_fileSource.set(std::move(source));
    }
    int64_t type() const { return m_type; }
    void setType(int64_t type);

    const Platform::KeyValueTable &keyValueTable() const override;
    // "fileSource", "type".
    QStringList allCoderKeys() const override;

private:
    struct Decoded
    {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        QImage image;
    };

    Platform::Guarded<std::shared_ptr<DVDFileSource>> m_fileSource;
    mutable Platform::Guarded<Decoded> m_decoded;
    std::atomic<int64_t> m_type { None };
};
