/*
 * Packs a finished disc folder into one ISO image by running mkisofs in the work folder. volume()
 * stores the operation and start() runs volumeHelper(), which settles the input folder, measures
 * it, removes an old image and launches the program. progress() sets the size of the growing image
 * against the measured input.
 */
#include "authoring/DVDImageMake.h"

#include <algorithm>

namespace {

const char imageFile[] = "dvd.iso";

} // namespace

DVDImageMake::DVDImageMake()
    : DVDAuthoringStep("disc image not made:")
{
}

void DVDImageMake::volume(const QString &name, const QString &work)
{
    prepare([this, name, work] { return volumeHelper(name, work); });
}

double DVDImageMake::progress() const
{
    // The image also holds file system structures, so the ratio can end above 1: 420 bytes of
    // image for 400 of input give 1.05.
    return double(fileSizeForFile(output())) / double(std::max<int64_t>(1, m_totalSize));
}

QString DVDImageMake::inputPath() const
{
    return m_inputPath.get();
}

void DVDImageMake::setInputPath(const QString &path)
{
    m_inputPath.set(path);
}

bool DVDImageMake::volumeHelper(const QString &name, const QString &work)
{
    if (!begin())
        return false;
    if (!DVDProgramRunner::isRealFolder(work))
        return fail(QStringLiteral("no work folder ") + work);

    QString input = inputPath();
    if (input.isEmpty())
        input = work + QStringLiteral("/dvd.dvdmedia");
    // Measured before the launch, so that progress() has its divisor from the first byte written.
    m_totalSize = fileSizeForItem(input + QStringLiteral("/VIDEO_TS"));
    const QString imagePath = work + QLatin1Char('/') + QLatin1String(imageFile);
    setOutput(imagePath);
    // An old image, or a link in its place, must not be written through.
    DVDProgramRunner::removeItemAtPath(imagePath);

    DVDProgramRunner::Launch launch;
    // genisoimage is mkisofs under its Debian name; xorriso's mkisofs mode will not do.
    launch.program = DVDProgramRunner::pathForProgram(
        { QStringLiteral("mkisofs"), QStringLiteral("genisoimage") });
    launch.arguments = { QStringLiteral("-dvd-video"), QStringLiteral("-V"), name,
        QStringLiteral("-o"), QLatin1String(imageFile), input };
    launch.workingDirectory = work;
    const QString reason = runProgram(QStringLiteral("mkisofs"), launch);
    if (reason.isEmpty())
        return true;
    // Removes a partly written image, so that an image left in place comes from a successful run.
    DVDProgramRunner::removeItemAtPath(imagePath);
    return fail(reason);
}
