/*
 * Turns a disc description into a DVD folder by writing its authoring XML and running dvdauthor on
 * it. dvd() only stores the work; start() later runs dvdHelper(), which checks its inputs, clears
 * old output, launches the tool and tidies up. While it runs, progress() compares the size of the
 * growing output folder with the total taken at the start.
 */
#include "authoring/DVDFSMake.h"

#include "disc/DVDLibrary.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const char authorFile[] = "author.xml";
const char discFolder[] = "dvd.dvdmedia";

} // namespace

DVDFSMake::DVDFSMake()
    : DVDAuthoringStep("disc folder not made:")
{
}

void DVDFSMake::dvd(const std::shared_ptr<DVDLibrary> &dvd, const QString &work)
{
    // The lambda shares ownership of the description, which therefore lives as long as the
    // prepared action.
    prepare([this, dvd, work] { return dvdHelper(dvd, work); });
}

double DVDFSMake::progress() const
{
    // With 300 bytes written and a total of 400 this gives 0.75. The lower bound of 1 avoids a
    // division by zero before the total is known.
    return double(fileSizeForItem(output())) / double(std::max<int64_t>(1, m_totalSize));
}

bool DVDFSMake::dvdHelper(const std::shared_ptr<DVDLibrary> &dvd, const QString &work)
{
    if (!begin())
        return false;
    if (!dvd)
        return fail(QStringLiteral("no disc description"));
    QString problem;
    if (!dvd->validateForAuthoring(&problem))
        return fail(problem);
    if (!DVDProgramRunner::isRealFolder(work))
        return fail(QStringLiteral("no work folder ") + work);

    m_totalSize = fileSizeForItem(work);
    const QString discPath = work + QLatin1Char('/') + QLatin1String(discFolder);
    // Published before the program starts, because progress() measures this folder from other
    // threads.
    setOutput(work + QString::asprintf("/%s/VIDEO_TS", discFolder));
    // A folder left from an earlier run would be added to, or written through if a link.
    DVDProgramRunner::removeItemAtPath(discPath);

    const QString authorPath = work + QLatin1Char('/') + QLatin1String(authorFile);
    DVDProgramRunner::removeItemAtPath(authorPath);
    if (!DVDProgramRunner::writeFileAtomically(authorPath, dvd->authorContent().toUtf8()))
        return fail(QStringLiteral("cannot write ") + authorPath);

    DVDProgramRunner::Launch launch;
    launch.program = DVDProgramRunner::pathForProgram({ QStringLiteral("dvdauthor") });
    // Both names are relative and resolve against the working directory set below, so the two must
    // stay together.
    launch.arguments = { QStringLiteral("-x"), QLatin1String(authorFile), QStringLiteral("-o"),
        QLatin1String(discFolder) };
    launch.workingDirectory = work;
    launch.environment = DVDProgramRunner::toolEnvironment(dvd->format());
    QString reason = runProgram(QStringLiteral("dvdauthor"), launch);
    DVDProgramRunner::removeItemAtPath(authorPath);
    // An exit code of 0 is not enough: the folder counts as built only when its main IFO file
    // exists.
    if (reason.isEmpty() && !QFileInfo::exists(output() + QStringLiteral("/VIDEO_TS.IFO")))
        reason = QStringLiteral("dvdauthor wrote no VIDEO_TS.IFO");
    if (reason.isEmpty())
        return true;
    DVDProgramRunner::removeItemAtPath(discPath);
    return fail(reason);
}
