/*
 * Starts helper programs and wraps the resulting child process in a shared handle.
 * launchMovieHelperTask builds the program's path through helperPath and helperFolder and then
 * goes through launch, which creates the process; waiting and terminating are passed on to that
 * process.
 */
#include "helpers/MovieHelperTask.h"

#include "core/CorvexaLog.h"

#include <threads/Guarded.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Empty means no override: helperFolder then falls back to the executable's own folder.
Platform::Guarded<QString> gHelperFolder;

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // applicationDirPath needs an application object; without one, the kernel's link to the
    // running program gives the folder.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

QString MovieHelperTask::helperFolder()
{
    const QString folder = gHelperFolder.get();
    return folder.isEmpty() ? executableFolder() : folder;
}

void MovieHelperTask::setHelperFolder(const QString &folder)
{
    gHelperFolder.set(folder);
}

QString MovieHelperTask::helperPath(const QString &name)
{
    return helperFolder() + QLatin1Char('/') + name;
}

std::shared_ptr<MovieHelperTask> MovieHelperTask::launch(
    const QString &program, const QStringList &arguments, bool captureOutput)
{
    using Platform::ChildProcess;
    ChildProcess::Launch launch;
    launch.program = program;
    launch.arguments = arguments;
    launch.standardOutput
        = captureOutput ? ChildProcess::Output::Lines : ChildProcess::Output::Null;
    launch.standardError
        = captureOutput ? ChildProcess::Output::Log : ChildProcess::Output::Inherit;
    QString error;
    std::unique_ptr<ChildProcess> process = ChildProcess::start(launch, &error);
    if (!process) {
        qCWarning(lcCorvexa).noquote() << "helper not started:" << error;
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<MovieHelperTask>(new MovieHelperTask(std::move(process)));
}

MovieHelperTask::MovieHelperTask(std::unique_ptr<Platform::ChildProcess> process)
    : m_process(std::move(process))
{
}

std::shared_ptr<MovieHelperTask> MovieHelperTask::launchMovieHelperTask(
    const QString &command, const QStringList &arguments)
{
    // Nothing reads a pipe unless the caller waits, and a full pipe would stall the helper.
    return launch(
        helperPath(QStringLiteral("Kestrane")), QStringList { command } + arguments, false);
}

MovieHelperTask::~MovieHelperTask() = default;

void MovieHelperTask::terminate()
{
    m_process->terminate();
}

bool MovieHelperTask::waitUntilExit(const LineHandler &onOutputLine)
{
    // Read before the wait, because waitForExit reaps the process: a second call on the same
    // failed helper then returns false without logging the failure again.
    const bool reapedBefore = m_process->hasBeenReaped();
    const Platform::ChildProcess::Exit ended = m_process->waitForExit(onOutputLine);
    if (!reapedBefore && !ended.succeeded() && !ended.terminated) {
        qCWarning(lcCorvexa).noquote() << "helper" << program() << "failed with"
                                       << ended.description() << QString::fromLocal8Bit(ended.log);
    }
    return ended.succeeded();
}
