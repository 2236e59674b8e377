#include "AppExtention/Convert/ProjectPackage.h"

#include "AppExtention/Convert/BackPictureItem.h"
#include "AppExtention/Convert/BackgroundRenderData.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/CustomButtonImageResource.h"
#include "AppExtention/Convert/DVDFileSource.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/DataResource.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/MusicData.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "AppExtention/ProjectFileCopy.h"
#include "AppExtention/ProjectFileNames.h"
#include "AppExtention/VelmoraLog.h"
#include "slideshow/MediaItem.h"
#include "slideshow/PhotoItem.h"
#include "slideshow/RenderItem.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <archive/PropertyListCheck.h>
#include <files/FileManagerExtention.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kArchiveName = QStringLiteral("project.data");
const QString kContentKey = QStringLiteral("DataResourceData");
const QString kDiscKey = QStringLiteral("DVDData");
const QStringList kCopyFolders = { QStringLiteral("dvd-file"), QStringLiteral("slideshow-photo"),
    QStringLiteral("slideshow-audio") };

// Every class a project file may make.
const QStringList &projectClasses()
{
    static const QStringList names = { QStringLiteral("DataResource"),
        QStringLiteral("DVDPageData"), QStringLiteral("DVDTitleData"), QStringLiteral("MediaData"),
        QStringLiteral("MediaSectionItem"), QStringLiteral("SectionDataResource"),
        QStringLiteral("DVDFileSource"), QStringLiteral("DVDResource"), QStringLiteral("DVDPage"),
        QStringLiteral("DVDPageItem"), QStringLiteral("MusicData"),
        QStringLiteral("CustomButtonImageResource"), QStringLiteral("MovieTrimItem"),
        QStringLiteral("MosaicItem"), QStringLiteral("RenderItem"), QStringLiteral("SlideshowItem"),
        QStringLiteral("CropItem"), QStringLiteral("PhotoItem"), QStringLiteral("MediaItem"),
        QStringLiteral("DVDLibraryButtonResource"), QStringLiteral("DVDLibraryFrameResource"),
        QStringLiteral("DVDMenuBackgroundResource"), QStringLiteral("EffectTextImage"),
        QStringLiteral("BackgroundRenderData"), QStringLiteral("BackPictureItem") };
    return names;
}

ProjectPackage::SaveResult failure(const QString &step, const QString &file, const QString &why)
{
    ProjectPackage::SaveResult result;
    result.step = step;
    result.file = file;
    result.message
        = QStringLiteral("The project could not be saved (%1 of %2): %3").arg(step, file, why);
    qCWarning(lcVelmora) << result.message;
    return result;
}

// The objects a model object owns (back-links left out).
std::vector<Platform::ObjectPtr> ownedObjects(const Platform::ObjectPtr &object)
{
    const auto model = std::dynamic_pointer_cast<CodingBase>(object);
    return model ? model->ownedObjects() : std::vector<Platform::ObjectPtr>();
}

// Empties what the object owns, so that objects owning each other in a circle let go.
void releaseOwned(const Platform::ObjectPtr &object)
{
    if (const auto model = std::dynamic_pointer_cast<CodingBase>(object))
        model->releaseOwned();
}

// Walks what the roots own without recursion; false when an object owns itself through
// others. Every object reached is put into *seen.
bool ownsNoCircle(
    const std::vector<Platform::ObjectPtr> &roots, std::vector<Platform::ObjectPtr> *seen)
{
    enum class State { Open, Done };
    std::unordered_map<const Platform::Object *, State> state;
    struct Frame
    {
        Platform::ObjectPtr object;
        std::vector<Platform::ObjectPtr> children;
        size_t next = 0;
    };
    bool ok = true;
    for (const auto &root : roots) {
        if (!root || state.count(root.get()))
            continue;
        std::vector<Frame> stack;
        stack.push_back({ root, ownedObjects(root) });
        state[root.get()] = State::Open;
        seen->push_back(root);
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next == top.children.size()) {
                state[top.object.get()] = State::Done;
                stack.pop_back();
                continue;
            }
            Platform::ObjectPtr child = top.children[top.next++];
            const auto found = state.find(child.get());
            if (found != state.end()) {
                if (found->second == State::Open)
                    ok = false;
                continue;
            }
            state[child.get()] = State::Open;
            seen->push_back(child);
            auto grandChildren = ownedObjects(child);
            stack.push_back({ std::move(child), std::move(grandChildren) });
        }
    }
    return ok;
}

// A package entry that is a file of the package: a regular file, neither it nor its folder
// a symbolic link (which a crafted package could point anywhere).
bool isPackageFile(const QString &package, const QString &entry)
{
    const QString sub = entry.section(QLatin1Char('/'), 0, 0);
    struct stat st;
    return ::lstat(QFile::encodeName(package + QLatin1Char('/') + sub).constData(), &st) == 0
        && S_ISDIR(st.st_mode)
        && ::lstat(QFile::encodeName(package + QLatin1Char('/') + entry).constData(), &st) == 0
        && S_ISREG(st.st_mode);
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A new name beside path for a folder of the save: "." + name + tag + unique digits.
QString siblingPath(const QString &path, const char *tag)
{
    const QFileInfo info(path);
    return info.absolutePath()
        + QStringLiteral("/.%1.%2-%3")
              .arg(info.fileName(), QLatin1String(tag))
              .arg(ProjectFileNames::uniqueNumber());
}

} // namespace

ProjectRoots::Snapshot ProjectPackage::newProject()
{
    return { std::make_shared<DVDResource>(), std::make_shared<DataResource>() };
}

std::vector<ProjectPackage::Source> ProjectPackage::sourceList(const ProjectRoots::Snapshot &roots)
{
    std::vector<Source> sources;
    if (roots.dateResource) {
        for (const auto &section : roots.dateResource->sectionDataResourceArray()) {
            if (const auto file = section->fileSource())
                sources.push_back({ file, nullptr });
            if (const auto slideshow = section->imageSource())
                sources.push_back({ nullptr, slideshow });
        }
        for (const auto &clip : roots.dateResource->allMediaData())
            if (const auto subtitle = clip->subtitleFileSource())
                sources.push_back({ subtitle, nullptr });
    }
    if (roots.dvd) {
        for (const auto &page : roots.dvd->pageArray()) {
            const auto music = page->music();
            if (const auto file = music ? music->fileSource() : nullptr)
                sources.push_back({ file, nullptr });
        }
        for (const auto &button : roots.dvd->customButtonImageResourceArray())
            if (const auto file = button->fileSource())
                sources.push_back({ file, nullptr });
    }
    return sources;
}

QStringList ProjectPackage::packageEntries(const ProjectRoots::Snapshot &roots)
{
    QStringList entries;
    for (const Source &source : sourceList(roots)) {
        if (source.file)
            entries << source.file->packageEntry();
        else
            entries << source.slideshow->packageEntries();
    }
    entries.removeDuplicates();
    return entries;
}

ProjectPackage::SaveResult ProjectPackage::saveDocumentAtPath(const QString &folder,
    const ProjectRoots::Snapshot &roots, const CopyObserver &observer, const CancelFlag *cancel)
{
    const auto cancelled = [&] { return cancel && cancel->load(); };
    if (!QDir().mkpath(folder))
        return failure(QStringLiteral("folder"), folder, QStringLiteral("it cannot be made"));
    // The saved edits are read afresh first, so that the subtitle files they name are
    // copied with the other sources.
    if (roots.dateResource)
        for (const auto &clip : roots.dateResource->allMediaData())
            clip->newMediaEditDic();
    if (roots.dvd)
        for (const auto &page : roots.dvd->pageArray())
            if (const auto music = page->music())
                music->newMediaEditDic();
    // Writing into a package in place must not follow a link out of it.
    for (const QString &sub : kCopyFolders) {
        struct stat st;
        const QString inside = folder + QLatin1Char('/') + sub;
        if (::lstat(QFile::encodeName(inside).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            return failure(QStringLiteral("folder"), inside, QStringLiteral("it is not a folder"));
    }

    // Writing in place must not write through a link out of the package either.
    {
        struct stat st;
        const QString archive = folder + QLatin1Char('/') + kArchiveName;
        if (::lstat(QFile::encodeName(archive).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return failure(
                QStringLiteral("archive"), archive, QStringLiteral("it is not a plain file"));
    }

    // A file that is gone (missing since the project was opened, or removed since it was
    // imported) gets no copy and no error: the open reports it, the rest is saved.
    std::set<QString> absent;
    for (const Source &source : sourceList(roots)) {
        if (cancelled())
            return failure(QStringLiteral("cancel"), folder, QStringLiteral("it was cancelled"));
        QStringList gone;
        const ProjectFileCopy::Result copied = source.file
            ? source.file->saveSourceAtPath(folder)
            : source.slideshow->saveSourceAtPath(folder, &gone);
        if (source.file && copied.outcome == ProjectFileCopy::Outcome::Missing)
            gone << source.file->packageEntry();
        for (const QString &entry : gone) {
            qCInfo(lcVelmora) << "not copied, the file is missing:" << entry;
            absent.insert(entry);
        }
        if (source.file && !gone.isEmpty())
            continue;
        if (!copied.placed()) {
            const QString file = !source.file   ? QStringLiteral("a slideshow")
                : source.file->path().isEmpty() ? source.file->name()
                                                : source.file->path();
            return failure(QStringLiteral("copy"), file, copied.error);
        }
        if (observer) {
            const QStringList done = source.file ? QStringList { source.file->packageEntry() }
                                                 : source.slideshow->packageEntries();
            for (const QString &entry : done)
                if (!absent.count(entry))
                    observer(entry);
        }
    }

    // Nothing of the old package is touched unless every copy is in the new folder.
    const QStringList entries = packageEntries(roots);
    for (const QString &entry : entries)
        if (!absent.count(entry) && !isPackageFile(folder, entry))
            return failure(QStringLiteral("copy"), entry, QStringLiteral("the copy is missing"));

    if (cancelled())
        return failure(QStringLiteral("cancel"), folder, QStringLiteral("it was cancelled"));
    QString why;
    const QByteArray data = archivedProject(roots, &why);
    if (data.isEmpty())
        return failure(QStringLiteral("archive"), kArchiveName, why);
    QSaveFile file(folder + QLatin1Char('/') + kArchiveName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        why = file.errorString();
        file.cancelWriting();
        return failure(QStringLiteral("archive"), folder + QLatin1Char('/') + kArchiveName, why);
    }

    // Copies no source refers to any more (and pieces of a killed save) go last.
    const std::set<QString> kept(entries.begin(), entries.end());
    for (const QString &sub : kCopyFolders) {
        const QDir dir(folder + QLatin1Char('/') + sub);
        for (const QString &name :
            dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (!kept.count(sub + QLatin1Char('/') + name))
                QFile::remove(dir.filePath(name));
        }
    }

    SaveResult result;
    result.ok = true;
    return result;
}

ProjectPackage::SaveResult ProjectPackage::saveAndLoadDocumentAtPath(const QString &path,
    ProjectRoots &roots, const CopyObserver &observer, const CancelFlag *cancel)
{
    // Edits marked from here on are not in this save, and keep the mark.
    const uint64_t edits = roots.editCount();
    const ProjectRoots::Snapshot snapshot = roots.snapshot();

    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QDir().mkpath(QFileInfo(absolute).absolutePath());
    // The new folder beside the package (so one rename puts it in place), with the mode of
    // the package it replaces; in the package itself when none can be made there.
    removeStaleSaves(absolute);
    QString target;
    SaveLock lock;
    for (int attempt = 0; attempt < 10 && !lock.held(); ++attempt) {
        target = siblingPath(absolute, "saving");
        if (::mkdir(QFile::encodeName(target).constData(), 0777) == 0)
            lock = SaveLock(target);
    }
    const bool replacement = lock.held();
    // The package keeps its permission bits, never set-id bits or writing by everyone.
    struct stat old;
    if (replacement && ::stat(QFile::encodeName(absolute).constData(), &old) == 0
        && S_ISDIR(old.st_mode))
        ::chmod(QFile::encodeName(target).constData(), old.st_mode & 0775);
    if (!replacement)
        target = absolute;

    SaveResult result = saveDocumentAtPath(target, snapshot, observer, cancel);
    if (result.ok && replacement)
        result = moveIntoPlace(target, absolute);
    if (!result.ok) {
        if (replacement && exists(target))
            FileManagerExtention::removeItemAtPath(target);
        return result;
    }

    // The clips read their subtitle file from the package from now on, as after an open:
    // the file chosen may go, and its copy keeps the name made when it was chosen.
    std::vector<std::pair<std::shared_ptr<VCMovie>, std::shared_ptr<DVDFileSource>>> subtitles;
    if (snapshot.dateResource)
        for (const auto &clip : snapshot.dateResource->allMediaData())
            if (const auto subtitle = clip->subtitleFileSource(); subtitle && clip->vcmovie())
                subtitles.emplace_back(clip->vcmovie(), subtitle);
    std::vector<QString> chosen;
    for (const auto &[clip, subtitle] : subtitles)
        chosen.push_back(subtitle->path());
    loadFileSourceWithProject(absolute, snapshot);
    for (size_t i = 0; i < subtitles.size(); ++i) {
        const auto &[clip, subtitle] = subtitles[i];
        if (!subtitle->path().isEmpty() && clip->subtitlePath() == chosen[i])
            clip->setSubtitlePath(subtitle->path());
    }
    roots.clearDocumentEditedUnlessEditedSince(edits);
    return result;
}

ProjectPackage::SaveLock::SaveLock(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // A file system without locks still saves; only its stale folders stay.
    m_locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool busy = !m_locked && (errno == EWOULDBLOCK || errno == EINTR);
    struct stat held, now;
    // The folder must still be the one locked: a cleaner may have taken it meanwhile.
    if (busy || ::fstat(fd, &held) != 0 || held.st_nlink == 0
        || ::lstat(QFile::encodeName(folder).constData(), &now) != 0 || now.st_ino != held.st_ino
        || now.st_dev != held.st_dev) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

ProjectPackage::SaveLock::~SaveLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ProjectPackage::SaveLock &ProjectPackage::SaveLock::operator=(SaveLock &&other) noexcept
{
    std::swap(m_fd, other.m_fd);
    std::swap(m_locked, other.m_locked);
    return *this;
}

void ProjectPackage::removeStaleSaves(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = QStringLiteral(".%1.saving-").arg(info.fileName());
    const QDir parent(info.absolutePath());
    for (const QString &name : parent.entryList(
             QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!name.startsWith(prefix))
            continue;
        const QString stale = parent.filePath(name);
        // Another user's folder is theirs to clear, even in a folder both may write.
        struct stat owner;
        if (::lstat(QFile::encodeName(stale).constData(), &owner) != 0
            || owner.st_uid != ::geteuid())
            continue;
        // A save under way holds its folder's lock; a killed one held it no longer.
        const SaveLock lock(stale);
        if (!lock.held() || !lock.locked())
            continue;
        qCInfo(lcVelmora) << "removing what a stopped save left:" << stale;
        FileManagerExtention::removeItemAtPath(stale);
    }
}

ProjectPackage::SaveResult ProjectPackage::moveIntoPlace(const QString &saved, const QString &path)
{
    const QString why = ProjectFileCopy::moveIntoPlace(saved, path);
    if (!why.isEmpty())
        return failure(QStringLiteral("move"), path, why);
    SaveResult done;
    done.ok = true;
    return done;
}

std::vector<ProjectPackage::MissingFile> ProjectPackage::loadFileSourceWithProject(
    const QString &path, const ProjectRoots::Snapshot &roots, std::vector<OutsideFile> *outside)
{
    // The imported path of each file source, as its clips remember it.
    std::unordered_map<const DVDFileSource *, QStringList> originals;
    if (roots.dateResource) {
        for (const auto &clip : roots.dateResource->allMediaData()) {
            const auto range = clip->sectionItem();
            const auto section = range ? range->superResource() : nullptr;
            if (const auto file = section ? section->fileSource() : nullptr)
                originals[file.get()] << clip->path();
        }
    }

    // An entry that is not a file of the package is missing, and nothing points at it.
    std::vector<MissingFile> missing;
    std::unordered_set<const DVDFileSource *> fromOutside;
    for (const Source &source : sourceList(roots)) {
        if (source.file) {
            source.file->loadSourceAtPath(path);
            if (isPackageFile(path, source.file->packageEntry()))
                continue;
            source.file->setFile_path(QString());
            // The digest of a path is no secret: only the very file recorded at import or
            // at the last copy stands in for the copy.
            for (const QString &original : originals[source.file.get()]) {
                if (ProjectFileNames::sourceCopyName(original) == source.file->savedFileName()
                    && source.file->matchesRecordedFile(original)) {
                    source.file->setFile_path(original);
                    break;
                }
            }
            if (source.file->path().isEmpty()) {
                missing.push_back({ source.file->packageEntry(), source.file->name() });
            } else {
                qCWarning(lcVelmora) << "not in" << path << ":" << source.file->packageEntry()
                                     << "; in use from outside the package:" << source.file->path();
                if (outside && !fromOutside.count(source.file.get())) {
                    fromOutside.insert(source.file.get());
                    outside->push_back({ source.file->name(), source.file->path() });
                }
            }
            continue;
        }
        source.slideshow->loadSourceAtPath(path);
        for (const auto &music : source.slideshow->audioItems()) {
            const QString entry = QStringLiteral("slideshow-audio/") + music->itemPathName();
            if (!isPackageFile(path, entry)) {
                music->setPath(QString());
                missing.push_back({ entry, music->name() });
            }
        }
        for (const auto &photo : source.slideshow->mtAryPhotoItems()) {
            const QString entry = QStringLiteral("slideshow-photo/") + photo->strSavedName();
            if (!isPackageFile(path, entry)) {
                photo->setStrImagePath(QString());
                missing.push_back({ entry, photo->strImageName() });
            }
        }
    }
    for (const MissingFile &file : missing)
        qCWarning(lcVelmora) << "missing in" << path << ":" << file.entry << file.name;
    return missing;
}

ProjectPackage::LoadResult ProjectPackage::loadDocumentAtPath(
    const QString &path, ProjectRoots &roots)
{
    LoadResult result;
    const auto refuse = [&](const QString &why) {
        roots.setRoots(newProject());
        roots.setDocumentEdited(false);
        result.message = QStringLiteral("The project %1 cannot be opened: %2").arg(path, why);
        qCWarning(lcVelmora) << result.message;
        return result;
    };

    // A save killed earlier left its half-written copy beside the package.
    removeStaleSaves(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString archive = path + QLatin1Char('/') + kArchiveName;
    if (!QFileInfo::exists(archive) && !QFileInfo(archive).isSymLink())
        return refuse(QStringLiteral("it has no %1").arg(kArchiveName));
    QString unread;
    const QByteArray data = Platform::PropertyListCheck::readFile(
        archive, Platform::PropertyListCheck::project, &unread);
    if (!unread.isEmpty())
        return refuse(unread);

    QString why;
    const ProjectRoots::Snapshot loaded = unarchivedProject(data, &why);
    if (!loaded.dvd)
        return refuse(why);

    // The disc root first: the clips rebuilt below take their output size from it.
    roots.setRoots(loaded);
    roots.setDocumentEdited(false);
    result.missingFiles = loadFileSourceWithProject(path, loaded, &result.outsideFiles);
    // Every clip of the list, not only those their ranges point back to: after a move, a
    // range points at one of the clips made from it.
    for (const auto &clip : loaded.dateResource->allMediaData())
        clip->loadVCMovieFromProject(loaded.dvd);
    // Once per object: a list may name one page, music or item many times.
    std::unordered_set<const void *> done;
    for (const auto &page : loaded.dvd->pageArray()) {
        if (!done.insert(page.get()).second)
            continue;
        if (const auto music = page->music(); music && done.insert(music.get()).second)
            music->loadVCMovieFromProject();
        for (const auto &item : page->itemArray())
            if (done.insert(item.get()).second)
                item->updateAllEditToItem();
    }
    loaded.dvd->b_initMenuDrawerInDvd();
    result.ok = true;
    return result;
}

QByteArray ProjectPackage::archivedProject(const ProjectRoots::Snapshot &roots, QString *error)
{
    if (!roots.dvd || !roots.dateResource) {
        if (error)
            *error = QStringLiteral("the project has no roots");
        return {};
    }
    Platform::ValueMap root;
    root[kContentKey] = Platform::Value(roots.dateResource);
    root[kDiscKey] = Platform::Value(roots.dvd);
    return Platform::KeyedArchiver::archivedData(Platform::Value(std::move(root)), error);
}

ProjectRoots::Snapshot ProjectPackage::unarchivedProject(const QByteArray &data, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return ProjectRoots::Snapshot();
    };
    QString why;
    const Platform::Value root
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data, projectClasses(), &why);
    if (root.isNull())
        return fail(why.isEmpty() ? QStringLiteral("%1 is empty").arg(kArchiveName) : why);
    if (root.type() != Platform::Value::Type::Map)
        return fail(QStringLiteral("%1 holds no project").arg(kArchiveName));
    const Platform::ValueMap &map = root.toMap();
    const auto entry = [&](const QString &key) {
        const auto it = map.find(key);
        return it == map.end() ? Platform::Value() : it->second;
    };
    ProjectRoots::Snapshot roots { entry(kDiscKey).toObject<DVDResource>(),
        entry(kContentKey).toObject<DataResource>() };
    if (!roots.dvd || !roots.dateResource)
        return fail(
            QStringLiteral("%1 lacks \"%2\" or \"%3\"").arg(kArchiveName, kDiscKey, kContentKey));

    std::vector<Platform::ObjectPtr> seen;
    if (!ownsNoCircle({ roots.dateResource, roots.dvd }, &seen)) {
        for (const auto &object : seen)
            releaseOwned(object);
        return fail(QStringLiteral("its objects own each other in a circle"));
    }
    return roots;
}
