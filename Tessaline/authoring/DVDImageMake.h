#pragma once

#include "authoring/DVDProgramRunner.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// Makes the ISO 9660 image "dvd.iso" of a disc folder with mkisofs ("-dvd-video", with the
// UDF bridge players need), in the work folder. mkisofs inherits the application's
// environment. The image is removed when mkisofs fails.
//
// Prepared once with volume(), started once with start() on the production worker (it
// blocks until mkisofs has exited); progress() and cancel() may be called from any thread.
class DVDImageMake
{
public:
    DVDImageMake() = default;
    DVDImageMake(const DVDImageMake &) = delete;
    DVDImageMake &operator=(const DVDImageMake &) = delete;

    // name is the volume name (at most 32 bytes in the image).
    void volume(const QString &name, const QString &work);
    // True when mkisofs made the image. On failure (a cancel, a missing program or input
    // folder, a non-zero exit) no image is left.
    bool start();
    void cancel();
    // Bytes of the image so far / max(1, totalSize); not clamped.
    double progress() const;
    QString failureReason() const;

    // Bytes of the input's VIDEO_TS files at start.
    int64_t totalSize() const { return m_totalSize; }
    // The image file being written.
    QString output() const;
    // The folder holding VIDEO_TS; empty means the work folder's "dvd.dvdmedia". Set it
    // before start().
    QString inputPath() const;
    void setInputPath(const QString &path);
    bool isRunning() const { return m_task.isRunning(); }

    static int64_t fileSizeForFile(const QString &path)
    {
        return DVDProgramRunner::fileSizeForFile(path);
    }
    static int64_t fileSizeForItem(const QString &folder)
    {
        return DVDProgramRunner::fileSizeForItem(folder);
    }

    bool volumeHelper(const QString &name, const QString &work);

private:
    bool fail(const QString &reason);

    DVDProgramRunner m_task;
    std::function<bool()> m_action;
    std::atomic<int64_t> m_totalSize = 0;
    mutable std::mutex m_mutex; // output, input path, failure reason
    QString m_output;
    QString m_inputPath;
    QString m_failureReason;
};
