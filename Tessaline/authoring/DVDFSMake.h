#pragma once

#include "authoring/DVDProgramRunner.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class DVDLibrary;

// Builds the disc folder with dvdauthor: writes the description's authoring XML to
// "author.xml" in the work folder and runs dvdauthor there, which writes
// "dvd.dvdmedia/VIDEO_TS" from the menu and title streams named in it. "author.xml" is
// removed afterwards; the disc folder is removed when dvdauthor fails.
//
// Prepared once with dvd(), started once with start() on the production worker (it blocks
// until dvdauthor has exited); progress() and cancel() may be called from any thread.
class DVDFSMake
{
public:
    DVDFSMake() = default;
    DVDFSMake(const DVDFSMake &) = delete;
    DVDFSMake &operator=(const DVDFSMake &) = delete;

    void dvd(const std::shared_ptr<DVDLibrary> &dvd, const QString &work);
    // True when dvdauthor built the folder. On failure (a page with too many buttons, a
    // cancel, a missing program, a non-zero exit) nothing of the disc folder is left.
    bool start();
    void cancel();
    // Bytes in VIDEO_TS so far / max(1, totalSize); not clamped (can pass 1).
    double progress() const;
    QString failureReason() const;

    // Bytes of the work folder's files at start.
    int64_t totalSize() const { return m_totalSize; }
    // The VIDEO_TS folder being written.
    QString output() const;
    bool isRunning() const { return m_task.isRunning(); }

    static int64_t fileSizeForFile(const QString &path)
    {
        return DVDProgramRunner::fileSizeForFile(path);
    }
    static int64_t fileSizeForItem(const QString &folder)
    {
        return DVDProgramRunner::fileSizeForItem(folder);
    }

    bool dvdHelper(const std::shared_ptr<DVDLibrary> &dvd, const QString &work);

private:
    bool fail(const QString &reason);

    DVDProgramRunner m_task;
    std::function<bool()> m_action;
    std::atomic<int64_t> m_totalSize = 0;
    mutable std::mutex m_mutex; // output, failure reason
    QString m_output;
    QString m_failureReason;
};
