#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace Platform {

// The one reader of every file we parse. Only a regular file is read: the file is opened
// without blocking (a FIFO cannot hold the open), its kind and size are checked on the
// open descriptor before a byte is read (a device such as /dev/zero, or a file over the
// cap, is refused at once), and no more than the cap is read even if the file grows.
class BoundedFile
{
public:
    // The bytes of the file at path, at most maxBytes of them. Empty with *error set when
    // the file cannot be opened, is not a regular file or is larger than maxBytes; kind
    // names the file in that message ("project", "subtitle file", ...). An empty file
    // gives empty bytes and an empty *error.
    static QByteArray read(
        const QString &path, int64_t maxBytes, const char *kind, QString *error = nullptr);

    // The message read() gives for a file of the kind over maxBytes.
    static QString tooLarge(const char *kind, int64_t maxBytes);
};

} // namespace Platform
