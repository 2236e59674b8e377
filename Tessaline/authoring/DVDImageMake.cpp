#include "authoring/DVDImageMake.h"

#include "disc/TessalineLog.h"

#include <algorithm>

namespace {

const char imageFile[] = "dvd.iso";

} // namespace

void DVDImageMake::volume(const QString &name, const QString &work)
{
    m_action = [this, name, work] { return volumeHelper(name, work); };
}

bool DVDImageMake::start()
{
    if (!m_action)
        return fail(QStringLiteral("nothing prepared"));
    return m_action();
}

void DVDImageMake::cancel()
{
    m_task.cancel();
}

double DVDImageMake::progress() const
{
    return double(fileSizeForFile(output())) / double(std::max<int64_t>(1, m_totalSize));
}

QString DVDImageMake::failureReason() const
{
    std::lock_guard lock(m_mutex);
    return m_failureReason;
}

QString DVDImageMake::output() const
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

QString DVDImageMake::inputPath() const
{
    std::lock_guard lock(m_mutex);
    return m_inputPath;
}

void DVDImageMake::setInputPath(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_inputPath = path;
}

bool DVDImageMake::fail(const QString &reason)
{
    qCWarning(lcTessaline).noquote() << "disc image not made:" << reason;
    std::lock_guard lock(m_mutex);
    m_failureReason = reason;
    return false;
}

bool DVDImageMake::volumeHelper(const QString &name, const QString &work)
{
    {
        std::lock_guard lock(m_mutex);
        m_failureReason.clear();
    }
    if (m_task.isCancelled())
        return fail(QStringLiteral("cancelled"));
    if (!DVDProgramRunner::isRealFolder(work))
        return fail(QStringLiteral("no work folder ") + work);

    QString input = inputPath();
    if (input.isEmpty())
        input = work + QStringLiteral("/dvd.dvdmedia");
    m_totalSize = fileSizeForItem(input + QStringLiteral("/VIDEO_TS"));
    const QString imagePath = work + QLatin1Char('/') + QLatin1String(imageFile);
    {
        std::lock_guard lock(m_mutex);
        m_output = imagePath;
    }
    // An old image, or a link in its place, must not be written through.
    DVDProgramRunner::removeItemAtPath(imagePath);

    DVDProgramRunner::Launch launch;
    // genisoimage is mkisofs under its Debian name; xorriso's mkisofs mode will not do.
    launch.program = DVDProgramRunner::pathForProgram(
        { QStringLiteral("mkisofs"), QStringLiteral("genisoimage") });
    launch.arguments = { QStringLiteral("-dvd-video"), QStringLiteral("-V"), name,
        QStringLiteral("-o"), QLatin1String(imageFile), input };
    launch.workingDirectory = work;
    const DVDProgramRunner::Result result = m_task.run(launch);

    QString reason;
    if (launch.program.isEmpty())
        reason = QStringLiteral("mkisofs not found");
    else if (result.cancelled)
        reason = QStringLiteral("cancelled");
    else if (!result.started)
        reason = QStringLiteral("mkisofs could not be started");
    else if (!result.succeeded())
        reason = QStringLiteral("mkisofs failed with exit code %1").arg(result.exitCode);
    if (reason.isEmpty())
        return true;
    DVDProgramRunner::removeItemAtPath(imagePath);
    return fail(reason);
}
