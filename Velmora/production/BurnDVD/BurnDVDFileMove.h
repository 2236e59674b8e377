#pragma once

#include <QString>

#include <cstdint>

// Puts a production result (a file or a folder that the run made) at its destination
// without ever losing what is there or what was made, by ProjectFileCopy::moveIntoPlace
// (renamed on one file system, else copied beside the destination first). A file at the
// destination is replaced by a file result in one step; a folder or anything else there,
// and anything at all where a folder result goes, is kept and the move fails, since the run
// did not make it. On failure the source is kept and the reason says why.
class BurnDVDFileMove
{
public:
    static bool moveResult(const QString &source, const QString &destination, QString *reason);
    // Bytes this user may still write on the file system holding path, or its nearest
    // folder that exists; -1 when unknown.
    static int64_t freeBytes(const QString &path);
    // Whether the nearest existing folders of both paths lie on one file system.
    static bool sameFileSystem(const QString &a, const QString &b);
    // The nearest of path and its parents that exists.
    static QString existingAncestor(const QString &path);
};
