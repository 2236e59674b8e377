#pragma once

#include "disc/DVDTypes.h"

#include <process/ChildProcess.h>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Runs one outside authoring program (dvdauthor, spumux, mkisofs) to its end on the calling
// thread: program by absolute path with an argument list, never a shell. Its output goes to
// a capped log (logged on failure); the whole output is also offered line by line to an
// optional filter, so that failure lines are seen even past the cap. The program runs as a
// Platform::ChildProcess, whose line splitting ("\n", "\r" and "\r\n" each end a line)
// applies to the filter.
//
// Threads: run() blocks the calling thread; it waits on the program itself and runs no event
// loop, so a run on the GUI thread never re-enters the application meanwhile. cancel()
// may be called from any thread, before or during run(): before, run() then starts nothing;
// during, the program gets SIGTERM and, after gracePeriodMs, SIGKILL. The cancel flag is
// checked right before the program is started, under the same lock cancel() takes.
class DVDProgramRunner
{
public:
    static constexpr qsizetype logCapBytes = Platform::ChildProcess::logCapBytes;
    static constexpr int gracePeriodMs = Platform::ChildProcess::gracePeriodMs;

    struct Launch
    {
        QString program; // absolute path; empty means the program was not found
        QStringList arguments;
        QString workingDirectory;
        // Exactly this environment; none means the application's own is inherited.
        std::optional<QProcessEnvironment> environment;
        QString standardInputFile; // empty: no input
        QString standardOutputFile; // empty: standard output joins the log
        // Called on the running thread with each line of the log channel (no line break).
        std::function<void(const QByteArray &line)> lineFilter;
    };

    struct Result
    {
        bool started = false;
        bool cancelled = false; // cancel() was called before or during the run
        bool normalExit = false; // exited rather than killed by a signal
        int exitCode = -1;
        QByteArray log; // at most logCapBytes, the tail dropped beyond
        bool succeeded() const { return started && !cancelled && normalExit && exitCode == 0; }
    };

    DVDProgramRunner() = default;
    DVDProgramRunner(const DVDProgramRunner &) = delete;
    DVDProgramRunner &operator=(const DVDProgramRunner &) = delete;

    Result run(const Launch &launch);
    void cancel();
    bool isCancelled() const;
    // True only while the program runs.
    bool isRunning() const;

    // The absolute path of the first of the names found: beside the application's
    // executable, then in PATH's absolute folders (or only in the folders set below); never
    // in the current folder. Empty when none is.
    static QString pathForProgram(const QStringList &names);
    // Replaces the search for programs with these folders; an empty list restores it. For
    // tests that need a program to be missing.
    static void setProgramFolders(const QStringList &folders);

    // What dvdauthor and spumux get: VIDEO_FORMAT ("PAL" for PAL, else "NTSC") plus PATH
    // and LANG of the application when set; nothing else.
    static QProcessEnvironment toolEnvironment(DVDVideoFormat format);

    // Size in bytes of the file (not following a link); 0 when it does not exist.
    static int64_t fileSizeForFile(const QString &path);
    // Sum of the sizes of the entries directly in the folder; sub folders count 0; 0 for an
    // empty path or a missing folder.
    static int64_t fileSizeForItem(const QString &folder);
    // Removes a file, link or folder tree; a symbolic link is removed itself, never followed.
    // A failure is logged.
    static void removeItemAtPath(const QString &path);
    // Whether path is a real folder (not a symbolic link).
    static bool isRealFolder(const QString &path);
    // Makes an empty file at path, replacing what is there (a link is replaced, not
    // followed). False when it cannot.
    static bool createEmptyFile(const QString &path);
    // Flushes a written file to disk; errors are ignored.
    static void syncFile(const QString &path);
    // Writes bytes to path through a new file beside it moved over path, so that no one
    // reads part of them; a link at path is replaced, not followed. Not flushed to disk: the
    // programs' inputs are read at once and removed after, and a flush here waits for the
    // whole folder's encoded streams to reach the disk. False when it cannot.
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes);

private:
    // The two below change together: a cancel either finds the running program to end or
    // is seen by run before the program starts.
    mutable std::mutex m_mutex;
    bool m_cancelled = false;

    std::shared_ptr<Platform::ChildProcess> m_process; // set only while the program runs
};
