#pragma once

// What the production benches share: runs of the ffmpeg program, and the wall and CPU
// seconds of a piece of work (this process and its waited-for children).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace RunTiming {

// One ffmpeg run, quiet and overwriting; true when it exits with 0.
inline bool runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList { "-nostdin", "-y", "-loglevel", "error" } + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Every run started at once, then all waited for; true when all exit with 0.
inline bool runFfmpegAtOnce(const std::vector<QStringList> &runs)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList &arguments : runs) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QStringLiteral("ffmpeg"),
            QStringList { "-nostdin", "-y", "-loglevel", "error" } + arguments);
    }
    bool ok = true;
    for (const auto &process : processes)
        ok = process->waitForFinished(-1) && process->exitStatus() == QProcess::NormalExit
            && process->exitCode() == 0 && ok;
    return ok;
}

// An input made once by ffmpeg with those arguments into the work folder; empty on failure.
inline QString input(const QString &work, const QString &name, const QStringList &arguments)
{
    const QString path = work + QLatin1Char('/') + name;
    if (QFileInfo(path).size() > 0 || runFfmpeg(arguments + QStringList { path }))
        return path;
    return {};
}

// The folder, emptied or made.
inline void freshFolder(const QString &path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
}

// This process's peak resident memory, MiB.
inline double peakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes
}

// The peak resident memory counted afresh from now on (Linux's VmHWM, which getrusage's
// peak does not follow): each round's own peak, not the process's highest yet.
inline void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        refs.write("5");
}

// The peak resident memory since resetPeak (or the start), MiB; -1 where the system does not
// tell.
inline double peakSinceResetMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; // kB
    return -1;
}

inline double secondsOf(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// CPU seconds, user and system, of this process and of its children that were waited for.
inline double cpuSeconds()
{
    rusage self {}, children {};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return secondsOf(self.ru_utime) + secondsOf(self.ru_stime) + secondsOf(children.ru_utime)
        + secondsOf(children.ru_stime);
}

struct Timing
{
    double wall = 0;
    double cpu = 0;
};

// Times the work: wall and CPU seconds; wall negative when it failed.
template <class Work> Timing timed(Work work)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    const bool ok = work();
    Timing timing { double(timer.nsecsElapsed()) / 1e9, cpuSeconds() - cpu };
    if (!ok)
        timing.wall = -1;
    return timing;
}

} // namespace RunTiming
