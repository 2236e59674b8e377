#pragma once

#include <QString>

// Puts a copy of a file at a path inside a project package: a hard link when the two lie on
// one file system, a byte copy otherwise (keeping the file's modification time, so that the
// copy is later known as the same file). One place for the package's copying policy:
// - an existing file at the target is never written into (it may be a hard link to the
//   user's own file); it is kept when it is the same file (same inode, or the same size and
//   modification time), and otherwise replaced by a new file renamed over it, or left alone
//   and reported as a conflict, as the caller asks;
// - a copy is written beside the target and renamed onto it, so a target is either absent
//   or complete, also when the process is killed;
// - every failure is returned with the file it concerns and the reason.
// Callable from any thread.
class ProjectFileCopy
{
public:
    enum class Outcome {
        Linked, // a new hard link
        Copied, // a new byte copy
        Kept, // the target already was the same file
        Missing, // the source does not exist
        Conflict, // the target holds another file and the caller asked not to replace it
        Failed,
    };
    enum class Existing { Replace, Refuse };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString error; // the file and the reason, for a message; empty on success

        // The target now holds the source.
        bool placed() const
        {
            return outcome == Outcome::Linked || outcome == Outcome::Copied
                || outcome == Outcome::Kept;
        }
    };

    static Result placeCopy(const QString &source, const QString &target, Existing existing);

    // Puts source (a file, a link or a folder tree, links not followed) at destination,
    // making its missing parent folders; the reason of a failure, or empty. On one file
    // system a rename; across file systems a copy (links, modes and modification times
    // kept, files synced) made in a hidden folder beside destination, the source removed
    // once the copy has taken its place. Whatever is at destination is replaced only in
    // the step that puts the new item there (an atomic exchange where the file system has
    // one, else the old item put aside and brought back on failure), and removed after;
    // with Existing::Refuse nothing there is replaced and the move fails. On failure the
    // source and destination are as they were and no copy is left behind.
    static QString moveIntoPlace(
        const QString &source, const QString &destination, Existing existing = Existing::Replace);

    // Same inode and device, or both regular files of the same size and modification time.
    static bool isSameFile(const QString &a, const QString &b);

    // Every byte from the descriptor in (at its position) to out, retrying interrupted
    // calls; 0 or the errno of the failure. The one copy loop of the application's files.
    static int copyBytes(int in, int out);

    // Byte copies instead of hard links, as between two file systems; for tests.
    static void setForceCopy(bool force);
    static bool forceCopy();
};
