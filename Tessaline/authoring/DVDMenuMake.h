#pragma once

#include "authoring/DVDProgramRunner.h"

#include <archive/Value.h>

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class DVDLibrary;

// Adds one menu page's button subpictures to its encoded menu stream with spumux: writes the
// subpicture description and the three pictures (DVDMenuImageGenerator) into the work
// folder, runs spumux with the menu stream as input and the output stream as output, and
// removes the description and pictures again.
//
// Prepared once with makeMenu, started once with start() on the production worker (it
// blocks until spumux has exited); progress() and cancel() may be called from any thread
// meanwhile. Two runs in one work folder share the picture names and must not overlap.
class DVDMenuMake
{
public:
    DVDMenuMake() = default;
    DVDMenuMake(const DVDMenuMake &) = delete;
    DVDMenuMake &operator=(const DVDMenuMake &) = delete;

    // Prepares the run for page menu of dvd: video is the encoded menu stream, path the
    // stream to write, work the work folder.
    void makeMenu(const Platform::ObjectPtr &menu, const std::shared_ptr<DVDLibrary> &dvd,
        const QString &path, const QString &video, const QString &work);
    // Runs the prepared step on the calling thread. True when spumux added the buttons;
    // on failure (refused page, cancel, missing program or input, a non-zero exit, an
    // "ERR:" line or "0 subtitles added" in its log) the output stream is removed.
    bool start();
    void cancel();
    // Bytes written / max(1000, bytes of the input); not clamped.
    double progress() const;
    // Why the last start() failed; empty after success.
    QString failureReason() const;

    QString output() const;
    QString input() const;
    // Whether spumux is running.
    bool isRunning() const { return m_task.isRunning(); }

    static int64_t fileSizeForFile(const QString &path)
    {
        return DVDProgramRunner::fileSizeForFile(path);
    }
    // The spumux description of the page: one button per element with a target, named as in
    // the dvdauthor description, its rectangle in frame pixels with the origin at the top.
    static QString xmlConfigForMenu(const Platform::ObjectPtr &menu, const DVDLibrary &dvd);
    static QSizeF getDVDVideoFormatSize(const DVDLibrary &dvd);
    // rect on a menu canvas of menuSize mapped to frame pixels of fitSize: scaled, grown to
    // whole pixels, clipped to the frame, each of x, y, width and height truncated to an
    // even number. Both y-up. A rectangle outside the frame gives the zero rectangle.
    static QRectF scaleRect(const QRectF &rect, const QSizeF &menuSize, const QSizeF &fitSize);

    bool makeMenuHelper(const Platform::ObjectPtr &menu, const std::shared_ptr<DVDLibrary> &dvd,
        const QString &path, const QString &video, const QString &work);

private:
    void setOutput(const QString &output);
    void setInput(const QString &input);
    bool fail(const QString &reason);

    DVDProgramRunner m_task;
    std::function<bool()> m_action;
    mutable std::mutex m_mutex; // output, input, failure reason
    QString m_output;
    QString m_input;
    QString m_failureReason;
};
