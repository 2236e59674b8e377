#include "authoring/DVDFSMake.h"

#include "disc/DVDLibrary.h"
#include "disc/TessalineLog.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

const char authorFile[] = "author.xml";
const char discFolder[] = "dvd.dvdmedia";

} // namespace

void DVDFSMake::dvd(const std::shared_ptr<DVDLibrary> &dvd, const QString &work)
{
    m_action = [this, dvd, work] { return dvdHelper(dvd, work); };
}

bool DVDFSMake::start()
{
    if (!m_action)
        return fail(QStringLiteral("nothing prepared"));
    return m_action();
}

void DVDFSMake::cancel()
{
    m_task.cancel();
}

double DVDFSMake::progress() const
{
    return double(fileSizeForItem(output())) / double(std::max<int64_t>(1, m_totalSize));
}

QString DVDFSMake::failureReason() const
{
    std::lock_guard lock(m_mutex);
    return m_failureReason;
}

QString DVDFSMake::output() const
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

bool DVDFSMake::fail(const QString &reason)
{
    qCWarning(lcTessaline).noquote() << "disc folder not made:" << reason;
    std::lock_guard lock(m_mutex);
    m_failureReason = reason;
    return false;
}

bool DVDFSMake::dvdHelper(const std::shared_ptr<DVDLibrary> &dvd, const QString &work)
{
    {
        std::lock_guard lock(m_mutex);
        m_failureReason.clear();
    }
    if (m_task.isCancelled())
        return fail(QStringLiteral("cancelled"));
    if (!dvd)
        return fail(QStringLiteral("no disc description"));
    QString problem;
    if (!dvd->validateForAuthoring(&problem))
        return fail(problem);
    if (!DVDProgramRunner::isRealFolder(work))
        return fail(QStringLiteral("no work folder ") + work);

    m_totalSize = fileSizeForItem(work);
    const QString discPath = work + QLatin1Char('/') + QLatin1String(discFolder);
    {
        std::lock_guard lock(m_mutex);
        m_output = work + QString::asprintf("/%s/VIDEO_TS", discFolder);
    }
    // A folder left from an earlier run would be added to, or written through if a link.
    DVDProgramRunner::removeItemAtPath(discPath);

    const QString authorPath = work + QLatin1Char('/') + QLatin1String(authorFile);
    DVDProgramRunner::removeItemAtPath(authorPath);
    QSaveFile file(authorPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(dvd->authorContent().toUtf8()) < 0
        || !file.commit())
        return fail(QStringLiteral("cannot write ") + authorPath);

    DVDProgramRunner::Launch launch;
    launch.program = DVDProgramRunner::pathForProgram({ QStringLiteral("dvdauthor") });
    launch.arguments = { QStringLiteral("-x"), QLatin1String(authorFile), QStringLiteral("-o"),
        QLatin1String(discFolder) };
    launch.workingDirectory = work;
    launch.environment = DVDProgramRunner::toolEnvironment(dvd->format());
    const DVDProgramRunner::Result result = m_task.run(launch);
    DVDProgramRunner::removeItemAtPath(authorPath);

    QString reason;
    if (launch.program.isEmpty())
        reason = QStringLiteral("dvdauthor not found");
    else if (result.cancelled)
        reason = QStringLiteral("cancelled");
    else if (!result.started)
        reason = QStringLiteral("dvdauthor could not be started");
    else if (!result.succeeded())
        reason = QStringLiteral("dvdauthor failed with exit code %1").arg(result.exitCode);
    else if (!QFileInfo::exists(output() + QStringLiteral("/VIDEO_TS.IFO")))
        reason = QStringLiteral("dvdauthor wrote no VIDEO_TS.IFO");
    if (reason.isEmpty())
        return true;
    DVDProgramRunner::removeItemAtPath(discPath);
    return fail(reason);
}
