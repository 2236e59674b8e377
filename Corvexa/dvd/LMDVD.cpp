/*
 * Builds the in-memory model of a DVD and derives from it the sources to play and the files to
 * list. Opening gets a reader handle, has the disc's tables parsed in a child process, then copies
 * the result into title sets, each with its whole VOB ranges and its titles as runs of sectors.
 * Sources are made from that model, while file parts are asked of libdvdread under the reader
 * lock, up to the title-set count stored during opening.
 */
#include "dvd/LMDVD.h"
#include "dvd/LMDVDFile.h"
#include "dvd/LMDVDSource.h"
#include "dvd/LMDVDStructure.h"

#include "core/CorvexaLog.h"
#include "core/LibMedia.h"

#include <QDir>
#include <QFileInfo>

#include <dvdread/dvd_reader.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

namespace {

// Cell address entries: 12 bytes each after the table's 8-byte header.
constexpr uint32_t kCellAdrHeaderSize = 8;
constexpr uint32_t kCellAdrEntrySize = 12;

// The code packs two letters, high byte first: 0x656e gives "en". Both 0 and 0xffff end as empty
// text, for which displayStringForLanguage() falls back to the name of English.
QString languageName(uint16_t code)
{
    if (code == 0xffff)
        code = 0;
    const char text[3] = { char(code >> 8), char(code & 0xff), 0 };
    // "%c%c" stops at a NUL: an unset code is the empty text.
    return LibMedia::displayStringForLanguage(QString::fromLatin1(text, int(std::strlen(text))));
}

// libdvdread's own messages (its CSS banner, warnings about damaged tables) go to our log
// category instead of standard output.
void logLibdvdread(void *, dvd_logger_level_t level, const char *format, va_list arguments)
{
    // vsnprintf cuts a longer message to 1023 characters and still terminates it.
    char message[1024];
    std::vsnprintf(message, sizeof message, format, arguments);
    if (level == DVD_LOGGER_LEVEL_ERROR)
        qCWarning(lcCorvexa, "libdvdread: %s", message);
    else
        qCDebug(lcCorvexa, "libdvdread: %s", message);
}

const dvd_logger_cb kLogger = { logLibdvdread };

} // namespace

LMDVD::LMDVD(dvd_reader_s *dvd, const QString &path)
    : m_dvd(dvd)
    , m_path(path)
{
}

LMDVD::~LMDVD()
{
    // An LMDVDFile holds a shared pointer to its disc and closes its handle before letting go of
    // it, so no such file is still open on the reader here.
    if (m_dvd)
        DVDClose(m_dvd);
}

dvd_reader_s *LMDVD::openReader(const QString &path)
{
    // libdvdread 6.1 leaks its reader context when the path cannot be stat'ed: refuse
    // missing paths first.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    return DVDOpen2(nullptr, &kLogger, QFile::encodeName(path).constData());
}

uint32_t LMDVD::cellAddressEntries(uint32_t lastByte)
{
    // libdvdread allocates the entries from last_byte the same way, so this bounds the
    // array; a short table gives fewer (or no) entries.
    if (lastByte < kCellAdrHeaderSize - 1)
        return 0;
    // A last byte of 31 means 32 bytes, less 8 of header, so 24 / 12 = 2 entries; a partial entry
    // at the end is dropped. The check above keeps the unsigned subtraction from wrapping to a
    // huge count.
    return (lastByte + 1 - kCellAdrHeaderSize) / kCellAdrEntrySize;
}

std::shared_ptr<LMDVD> LMDVD::open(const QString &path, QString *error)
{
    dvd_reader_t *dvd = openReader(path);
    if (!dvd) {
        if (error)
            *error = QStringLiteral("%1: not a disc libdvdread can open").arg(path);
        return nullptr;
    }
    // The disc takes over the reader before the structure is read, so the early return below still
    // closes it. The constructor is private, which rules out make_shared. Nobody else has the disc
    // yet, so the steps here take no reader lock.
    std::shared_ptr<LMDVD> disc(new LMDVD(dvd, path));
    const std::optional<LMDVDStructure> structure = LMDVDStructure::readInChild(path, error);
    if (!structure)
        return nullptr;
    disc->readVolumeName();
    disc->readTitleSets(*structure);
    return disc;
}

void LMDVD::readVolumeName()
{
    // Room for 32 characters and a terminating NUL. An unreadable or empty volume name falls
    // through to a name made from the path.
    char volumeId[33] = {};
    if (DVDUDFVolumeInfo(m_dvd, volumeId, sizeof volumeId, nullptr, 0) == 0 && volumeId[0]) {
        m_volume = QString::fromLatin1(volumeId);
        return;
    }
    // cleanPath drops a trailing slash, which would leave fileName() empty. For
    // "/media/Trip/VIDEO_TS/" the parent folder is used, giving "Trip".
    QFileInfo info(QDir::cleanPath(m_path));
    if (info.isDir() && info.fileName().toLower() == QLatin1String("video_ts"))
        info = QFileInfo(info.absolutePath());
    // The display name of a path is its last component here, so the extension is always
    // removed, folders included ("Trip.dvd" reads "Trip").
    m_volume = info.completeBaseName();
}

void LMDVD::readTitleSets(const LMDVDStructure &structure)
{
    // The title-set count then stays 0, so dvdFileParts() still looks for the manager's own files
    // but no others.
    if (!structure.hasManager)
        return;
    m_managerTitleSetCount = structure.titleSetCount();
    m_region = structure.region;
    if (structure.namedTitleSetCount > LMDVDStructure::maxTitleSets)
        qCWarning(lcCorvexa, "%s: the manager table names %d title sets; DVD allows %d",
            qPrintable(m_path), structure.namedTitleSetCount, LMDVDStructure::maxTitleSets);
    // The stored byte marks the regions where the disc does not play; inverting it logs those
    // where it does, so 0xfe is shown as 0x01.
    qCInfo(lcCorvexa, "title_sets %d Region 0x%02x", m_managerTitleSetCount, ~m_region & 0xff);
    // The lowest number not yet accounted for; this relies on the title sets arriving in ascending
    // order. With 4 named and only 1 and 3 read, the loop reports 2 on reaching 3, and the loop at
    // the end reports 4.
    int next = 1;
    for (const LMDVDStructure::TitleSet &read : structure.titleSets) {
        for (; next < read.number; ++next)
            qCInfo(lcCorvexa, "title set %d unreadable, skipped", next);
        next = read.number + 1;
        auto titleSet = std::make_shared<LMDVDTitleSet>(read.number);
        titleSet->setVideoAttributes(read.videoFormat, read.displayAspect);
        QStringList audio;
        for (const uint16_t code : read.audioLanguages)
            audio << languageName(code);
        titleSet->setAudioLanguages(audio);
        QStringList subtitles;
        for (const uint16_t code : read.subtitleLanguages)
            subtitles << languageName(code);
        titleSet->setSubtitleLanguages(subtitles);
        // These are the ranges of whole VOBs, used by titleVobSources(). The titles below get
        // media objects of their own, one for each run of their chain.
        std::vector<std::shared_ptr<LMDVDMedia>> medias;
        for (const LMDVDStructure::Run &vob : read.vobs)
            medias.push_back(std::make_shared<LMDVDMedia>(vob.start, vob.count, vob.vob));
        titleSet->setMedias(std::move(medias));

        std::vector<std::shared_ptr<LMDVDTitle>> titles;
        for (const LMDVDStructure::Title &chain : read.titles) {
            auto title = std::make_shared<LMDVDTitle>();
            title->setTitle_id(chain.id);
            std::vector<std::shared_ptr<LMDVDMedia>> runs;
            for (const LMDVDStructure::Run &run : chain.runs)
                runs.push_back(std::make_shared<LMDVDMedia>(run.start, run.count, run.vob));
            title->setMedias(std::move(runs));
            title->setChapter_count(chain.chapters);
            title->setDuration(chain.duration);
            title->setPalette(chain.palette);
            titles.push_back(title);
        }
        titleSet->setTitles(std::move(titles));
        m_titleSets.push_back(titleSet);
    }
    for (; next <= m_managerTitleSetCount; ++next)
        qCInfo(lcCorvexa, "title set %d unreadable, skipped", next);
}

int LMDVD::titleCount() const
{
    int count = 0;
    // The same test for empty titles as in titleSources_default(); change both together or the
    // count no longer matches what is offered.
    for (const auto &titleSet : m_titleSets)
        count += int(std::count_if(titleSet->titles().begin(), titleSet->titles().end(),
            [](const auto &title) { return !title->medias().empty(); }));
    return count;
}

std::vector<std::shared_ptr<LMDVDSource>> LMDVD::titleSources()
{
    return m_splitByVob ? titleVobSources() : titleSources_default();
}

std::vector<std::shared_ptr<LMDVDSource>> LMDVD::titleSources_default()
{
    std::vector<std::shared_ptr<LMDVDSource>> sources;
    // shared_from_this() needs the disc to be owned by a shared_ptr already, as open() arranges.
    const auto self = shared_from_this();
    for (const auto &titleSet : m_titleSets) {
        for (const auto &title : titleSet->titles()) {
            // A title whose cells all named bad VOBs has nothing to read.
            if (title->medias().empty())
                continue;
            auto source = LMDVDSource::create(self, titleSet, title, nullptr);
            // The title's source is made first because it supplies the per-run sources. With 199
            // of them the title stays one source; with 200 its own source is dropped and the 200
            // go into the list in its place.
            auto runs = source->dvdMediaSources();
            if (runs.size() >= size_t(dvdTitleSplitVobCount()))
                sources.insert(sources.end(), runs.begin(), runs.end());
            else
                sources.push_back(std::move(source));
        }
    }
    return sources;
}

std::vector<std::shared_ptr<LMDVDSource>> LMDVD::titleVobSources()
{
    std::vector<std::shared_ptr<LMDVDSource>> sources;
    const auto self = shared_from_this();
    for (const auto &titleSet : m_titleSets) {
        // A VOB no valid cell widened keeps its empty placeholder range.
        for (const auto &media : titleSet->medias())
            if (media->sector_count() > 0)
                sources.push_back(LMDVDSource::create(self, titleSet, nullptr, media));
    }
    return sources;
}

std::vector<std::shared_ptr<LMDVDFile>> LMDVD::dvdFiles()
{
    std::vector<std::shared_ptr<LMDVDFile>> files;
    const auto self = shared_from_this();
    // dvdFileParts() takes the reader lock, which is not recursive, so a caller already holding it
    // would deadlock.
    for (const FilePart &part : dvdFileParts())
        files.push_back(std::make_shared<LMDVDFile>(
            self, part.domain, part.titleSet, part.part, part.offset, part.size));
    return files;
}

std::vector<LMDVD::FilePart> LMDVD::dvdFileParts() const
{
    std::vector<FilePart> parts;
    // The order matches the domain numbers 0 to 3, which FilePart stores as plain integers and
    // LMDVDFile casts back.
    static constexpr dvd_read_domain_t kDomains[] = { DVD_READ_INFO_FILE, DVD_READ_INFO_BACKUP_FILE,
        DVD_READ_MENU_VOBS, DVD_READ_TITLE_VOBS };
    std::lock_guard lock(m_readerLock);
    // Goes by the manager's count and not by m_titleSets, so files of a title set that was skipped
    // as unreadable are still listed.
    for (int titleSet = 0; titleSet <= m_managerTitleSetCount; ++titleSet) {
        for (const dvd_read_domain_t domain : kDomains) {
            if (titleSet == 0 && domain == DVD_READ_TITLE_VOBS)
                continue;
            dvd_stat_t stat {};
            if (DVDFileStat(m_dvd, titleSet, domain, &stat) != 0 || stat.nr_parts < 1)
                continue;
            // Keeps the index inside libdvdread's fixed array of part sizes, whatever count it
            // reports.
            const int partCount = std::min<int>(stat.nr_parts, int(std::size(stat.parts_size)));
            // Starts again at 0 for each domain. Parts of 4096, 4096 and 2048 bytes get the
            // offsets 0, 4096 and 8192.
            int64_t offset = 0;
            for (int part = 0; part < partCount; ++part) {
                parts.push_back(
                    { titleSet, int(domain), part, offset, int64_t(stat.parts_size[part]) });
                offset += stat.parts_size[part];
            }
        }
    }
    return parts;
}
