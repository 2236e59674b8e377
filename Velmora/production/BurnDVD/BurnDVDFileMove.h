#pragma once

#include <QString>

#include <cstdint>

// Puts a production result (a file or a folder that the run made) at its destination
// without ever losing what is there or what was made:
// 1. the result goes beside the destination first, into a hidden folder of a unique name in
//    the destination's folder: renamed when both lie on one file system, else copied
//    (files, folders and links, not following links) and the source removed after the copy
//    is complete;
// 2. then it takes the destination's name. A file at the destination is replaced in that
//    one step; a folder or anything else there is kept and the move fails, since the run did
//    not make it.
// On failure nothing of the copy is left beside the destination, the source is kept, and
// the reason says why. The destination's missing parent folders are made.
class BurnDVDFileMove
{
public:
    static bool moveResult(const QString &source, const QString &destination, QString *reason);
    // Copies a file, a link or a folder tree to a path where nothing is. False, with the
    // reason, on the first failure (a full disk, a missing source); what was copied stays.
    static bool copyItem(const QString &from, const QString &to, QString *reason);
    // Bytes this user may still write on the file system holding path, or its nearest
    // folder that exists; -1 when unknown.
    static int64_t freeBytes(const QString &path);
    // Whether the nearest existing folders of both paths lie on one file system.
    static bool sameFileSystem(const QString &a, const QString &b);
    // The nearest of path and its parents that exists.
    static QString existingAncestor(const QString &path);
};
