/*
 * Saves a list of movie pieces as a keyed archive, reads such an archive back, and hands one to a
 * separate helper process for joining. On the way out, exportMovie() makes a temporary file, has
 * the archiver call encodeWithCoder(), writes the bytes and waits for the helper. On the way in,
 * joinerWithPath() reads a file under size limits and the unarchiver fills the object through
 * initWithCoder(). Both coder methods must keep using the same keys, "path" and "tracks".
 */
#include "helpers/VideoJoiner.h"

#include "core/CorvexaLog.h"
#include "helpers/MovieHelperTask.h"
#include "helpers/VideoJoinerItem.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <archive/PropertyListCheck.h>
#include <files/FileManagerExtention.h>

#include <QFile>

namespace {

// Evaluated while static objects are initialized; the name given here must match the one in the
// allowed class list of joinerWithPath().
const bool registered = Platform::ClassRegistry::add<VideoJoiner>(
    QStringLiteral("VideoJoiner"), QStringLiteral("NSObject"));

} // namespace

std::shared_ptr<VideoJoiner> VideoJoiner::joinerWithPath(const QString &path)
{
    (void)registered;
    // One set of limits bounds both the file read and the decoding below.
    const Platform::PropertyListCheck::Limits &limits = Platform::PropertyListCheck::joinerArchive;
    QString error;
    const QByteArray data = Platform::PropertyListCheck::readFile(path, limits, &error);
    // An empty file ends here just like a failed read, as neither can hold an archive.
    if (data.isEmpty()) {
        qCWarning(lcCorvexa) << "cannot read the joiner archive" << path << ":" << error;
        return nullptr;
    }
    const Platform::Value root = Platform::KeyedUnarchiver::unarchiveTopLevelObject(
        data, { QStringLiteral("VideoJoiner"), QStringLiteral("VideoJoinerItem") }, limits, &error);
    // Null when the root is not a VideoJoiner; if the decoder left no error text, the log below
    // says so itself.
    std::shared_ptr<VideoJoiner> joiner = root.toObject<VideoJoiner>();
    if (!joiner)
        qCWarning(lcCorvexa) << "no joiner read from" << path << ":"
                             << (error.isEmpty() ? QStringLiteral("no joiner in the archive")
                                                 : error);
    return joiner;
}

void VideoJoiner::join(const QString &path, double position, double rate)
{
    m_tracks.push_back(std::make_shared<VideoJoinerItem>(path, position, rate));
}

QString VideoJoiner::tempFilePath() const
{
    const QString path = FileManagerExtention::tempFilePath(
        QStringLiteral("Video--Joiner--Temp"), QStringLiteral("archive"));
    if (path.isEmpty())
        qCWarning(lcCorvexa) << "no temporary file for the joiner archive";
    return path;
}

bool VideoJoiner::exportMovie()
{
    const QString archivePath = tempFilePath();
    if (archivePath.isEmpty())
        return false;
    QString error;
    // The archiver takes shared objects; a joiner not held by one is archived as a copy.
    Platform::ObjectPtr self = weak_from_this().lock();
    // A joiner on the stack has no shared owner, so the lock gives null. The copy has its own list
    // but points to the same items, which archiving only reads.
    if (!self)
        self = std::make_shared<VideoJoiner>(*this);
    const QByteArray archive = Platform::KeyedArchiver::archivedData(self, &error);
    QFile file(archivePath);
    // The checks run left to right, so an empty archive never opens the file. A short write counts
    // as failure, and flush() pushes out Qt's buffer so that a late write error shows up here and
    // not after the helper has started.
    if (archive.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(archive) != archive.size() || !file.flush()) {
        qCWarning(lcCorvexa) << "cannot write the joiner archive" << archivePath << error;
        file.close();
        QFile::remove(archivePath);
        return false;
    }
    // Closed before the launch, so the helper finds the complete archive.
    file.close();
    const std::shared_ptr<MovieHelperTask> task
        = MovieHelperTask::launchMovieHelperTask(QStringLiteral("joiner"), { archivePath });
    // Blocks the calling thread until the helper exits; a null task gives false without waiting.
    // The archive may be removed only after this, since the helper reads it by path.
    const bool succeeded = task && task->waitUntilExit();
    QFile::remove(archivePath);
    return succeeded;
}

void VideoJoiner::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeObject(QStringLiteral("path"), m_path);
    Platform::ValueList tracks;
    for (const std::shared_ptr<VideoJoinerItem> &track : m_tracks)
        tracks.push_back(track);
    coder.encodeObject(QStringLiteral("tracks"), tracks);
}

void VideoJoiner::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    // An absent key gives null, which is accepted and leaves the path empty; only a present value
    // of another type fails.
    const Platform::Value path = coder.decodeObject(QStringLiteral("path"));
    if (!path.isNull() && path.type() != Platform::Value::Type::String)
        coder.fail(QStringLiteral("path is not a string"));
    m_path = path.toString();
    const Platform::Value tracks = coder.decodeObject(QStringLiteral("tracks"));
    if (!tracks.isNull() && tracks.type() != Platform::Value::Type::List)
        coder.fail(QStringLiteral("tracks is not a list"));
    m_tracks.clear();
    for (const Platform::Value &value : tracks.toList()) {
        std::shared_ptr<VideoJoinerItem> item = value.toObject<VideoJoinerItem>();
        // One bad entry rejects the whole list: with a wrong second entry out of three, the first
        // is dropped again and the third is not looked at, so no partial list remains.
        if (!item) {
            coder.fail(QStringLiteral("a track is not a VideoJoinerItem"));
            m_tracks.clear();
            return;
        }
        m_tracks.push_back(std::move(item));
    }
}
