#pragma once

#include <QString>

#include <cstdint>

// The names of the files a project package keeps beside "project.data", in one place: how
// they are made and which names a package may hold. Names read from a project file are
// joined to the package's folders, so only the forms made here are accepted: 64 lowercase
// hexadecimal digits, "." and an extension ("dvd-file"); "Image-" and digits
// ("slideshow-photo"); "item-", 64 hexadecimal digits, "." and a file name
// ("slideshow-audio"). None of them holds "/" or NUL or can be "." or "..".
class ProjectFileNames
{
public:
    // The SHA-256 digest of the string's UTF-8 bytes as 64 lowercase hexadecimal digits; an
    // empty string is digested as five spaces.
    static QString shaString(const QString &string);

    // The last path component (trailing "/" ignored), its extension (after the last "."
    // of that component; empty without one) and the component without the extension.
    static QString lastPathComponent(const QString &path);
    static QString pathExtension(const QString &path);
    static QString nameWithoutExtension(const QString &path);

    // The copy of an imported file in "dvd-file": digest of the path, ".", its extension.
    static QString sourceCopyName(const QString &path);
    // The copy of a slideshow's music in "slideshow-audio": "item-", digest, ".", file name.
    static QString musicCopyName(const QString &path);
    // The copy of a photo in "slideshow-photo": "Image-" and the number.
    static QString photoCopyName(int64_t number);
    // A number not handed out before in this process and, being taken from the wall clock in
    // nanoseconds, not by an earlier run either (unless the clock went back).
    static int64_t uniqueNumber();

    static bool isSourceCopyName(const QString &name);
    static bool isMusicCopyName(const QString &name);
    static bool isPhotoCopyName(const QString &name);
};
