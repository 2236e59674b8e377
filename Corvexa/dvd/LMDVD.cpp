#include "dvd/LMDVD.h"
#include "dvd/LMDVDFile.h"
#include "dvd/LMDVDSource.h"

#include "core/CorvexaLog.h"
#include "core/LibMedia.h"

#include <QDir>
#include <QFileInfo>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

struct IfoCloser
{
    void operator()(ifo_handle_t *ifo) const { ifoClose(ifo); }
};
using IfoHolder = std::unique_ptr<ifo_handle_t, IfoCloser>;

// Cell address entries: 12 bytes each after the table's 8-byte header.
constexpr uint32_t kCellAdrHeaderSize = 8;
constexpr uint32_t kCellAdrEntrySize = 12;

int bcd(uint8_t value)
{
    return (value >> 4) * 10 + (value & 0x0f);
}

// Playback time of a program chain; the two high bits of frame_u give the frame rate
// (1: 25 fps, 3: 29.97 fps), the rest the frames in BCD.
int64_t microsecondsOf(const dvd_time_t &time)
{
    const int64_t seconds = bcd(time.hour) * 3600 + bcd(time.minute) * 60 + bcd(time.second);
    const int frames = bcd(time.frame_u & 0x3f);
    int64_t framePart = 0;
    switch (time.frame_u >> 6) {
    case 1:
        framePart = int64_t(frames) * 1000000 / 25;
        break;
    case 3:
        framePart = int64_t(frames) * 1001000 / 30;
        break;
    default:
        break;
    }
    return seconds * 1000000 + framePart;
}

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
    char message[1024];
    std::vsnprintf(message, sizeof message, format, arguments);
    if (level == DVD_LOGGER_LEVEL_ERROR)
        qCWarning(lcCorvexa, "libdvdread: %s", message);
    else
        qCDebug(lcCorvexa, "libdvdread: %s", message);
}

const dvd_logger_cb kLogger = { logLibdvdread };

// One range per VOB of the cell address table, widened over every cell of that VOB.
// A corrupt table can name VOB 0 or one past the count: such cells are skipped.
std::vector<std::shared_ptr<LMDVDMedia>> vobRanges(const c_adt_t &table)
{
    std::vector<std::shared_ptr<LMDVDMedia>> medias;
    for (uint16_t vob = 1; vob <= table.nr_of_vobs; ++vob)
        medias.push_back(std::make_shared<LMDVDMedia>(INT32_MAX, 0, vob));
    if (!table.cell_adr_table)
        return medias;
    const uint32_t entries = LMDVD::cellAddressEntries(table.last_byte);
    for (uint32_t i = 0; i < entries; ++i) {
        const cell_adr_t &cell = table.cell_adr_table[i];
        if (!LMDVD::validVob(cell.vob_id, medias.size()) || cell.last_sector < cell.start_sector)
            continue;
        LMDVDMedia &media = *medias[cell.vob_id - 1];
        const int64_t start = std::min<int64_t>(media.start_sector(), cell.start_sector);
        const int64_t previousEnd
            = media.sector_count() == 0 ? 0 : int64_t(media.start_sector()) + media.sector_count();
        const int64_t end = std::max<int64_t>(previousEnd, int64_t(cell.last_sector) + 1);
        media.setStart_sector(int32_t(start));
        media.setSector_count(int32_t(end - start));
    }
    return medias;
}

// The chain's cells merged into contiguous runs of one VOB, in playback order.
std::vector<std::shared_ptr<LMDVDMedia>> titleRuns(const pgc_t &pgc, size_t vobCount)
{
    std::vector<std::shared_ptr<LMDVDMedia>> runs;
    if (!pgc.cell_playback || !pgc.cell_position)
        return runs;
    std::shared_ptr<LMDVDMedia> current;
    for (int i = 0; i < pgc.nr_of_cells; ++i) {
        const cell_playback_t &cell = pgc.cell_playback[i];
        const uint32_t vobId = pgc.cell_position[i].vob_id_nr;
        if (!LMDVD::validVob(vobId, vobCount) || cell.last_sector < cell.first_sector)
            continue;
        const int64_t count = int64_t(cell.last_sector) - cell.first_sector + 1;
        if (current && current->vob_id() == int32_t(vobId)
            && int64_t(current->start_sector()) + current->sector_count() == cell.first_sector) {
            current->setSector_count(int32_t(current->sector_count() + count));
            continue;
        }
        current = std::make_shared<LMDVDMedia>(
            int32_t(cell.first_sector), int32_t(count), int32_t(vobId));
        runs.push_back(current);
    }
    return runs;
}

} // namespace

LMDVD::LMDVD(dvd_reader_s *dvd, const QString &path)
    : m_dvd(dvd)
    , m_path(path)
{
}

LMDVD::~LMDVD()
{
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
    return (lastByte + 1 - kCellAdrHeaderSize) / kCellAdrEntrySize;
}

std::shared_ptr<LMDVD> LMDVD::open(const QString &path)
{
    dvd_reader_t *dvd = openReader(path);
    if (!dvd)
        return nullptr;
    std::shared_ptr<LMDVD> disc(new LMDVD(dvd, path));
    disc->readVolumeName();
    disc->readTitleSets();
    return disc;
}

void LMDVD::readVolumeName()
{
    char volumeId[33] = {};
    if (DVDUDFVolumeInfo(m_dvd, volumeId, sizeof volumeId, nullptr, 0) == 0 && volumeId[0]) {
        m_volume = QString::fromLatin1(volumeId);
        return;
    }
    QFileInfo info(QDir::cleanPath(m_path));
    if (info.isDir() && info.fileName().toLower() == QLatin1String("video_ts"))
        info = QFileInfo(info.absolutePath());
    // The display name of a path is its last component here, so the extension is always
    // removed, folders included ("Trip.dvd" reads "Trip").
    m_volume = info.completeBaseName();
}

void LMDVD::readTitleSets()
{
    int titleSetCount = 0;
    {
        IfoHolder manager(ifoOpen(m_dvd, 0));
        if (!manager || !manager->vmgi_mat)
            return;
        titleSetCount = manager->vmgi_mat->vmg_nr_of_title_sets;
        m_managerTitleSetCount = titleSetCount;
        m_region = manager->vmgi_mat->vmg_category >> 16 & 0xff;
        qCInfo(lcCorvexa, "title_sets %d Region 0x%02x", titleSetCount, ~m_region & 0xff);
    }
    for (int number = 1; number <= titleSetCount; ++number) {
        IfoHolder ifo(ifoOpen(m_dvd, number));
        if (!ifo || !ifo->vtsi_mat || !ifo->vts_pgcit || !ifo->vts_c_adt) {
            qCInfo(lcCorvexa, "title set %d unreadable, skipped", number);
            continue;
        }
        auto titleSet = std::make_shared<LMDVDTitleSet>(number);
        const vtsi_mat_t &mat = *ifo->vtsi_mat;
        titleSet->setVideoAttributes(
            mat.vts_video_attr.video_format, mat.vts_video_attr.display_aspect_ratio);

        QStringList audio;
        const int audioCount = std::min<int>(mat.nr_of_vts_audio_streams, 8);
        for (int i = 0; i < audioCount; ++i)
            audio << languageName(mat.vts_audio_attr[i].lang_code);
        titleSet->setAudioLanguages(audio);
        QStringList subtitles;
        const int subpictureCount = std::min<int>(mat.nr_of_vts_subp_streams, 32);
        for (int i = 0; i < subpictureCount; ++i)
            subtitles << languageName(mat.vts_subp_attr[i].lang_code);
        titleSet->setSubtitleLanguages(subtitles);

        titleSet->setMedias(vobRanges(*ifo->vts_c_adt));
        const size_t vobCount = titleSet->medias().size();

        std::vector<std::shared_ptr<LMDVDTitle>> titles;
        const pgcit_t &chains = *ifo->vts_pgcit;
        for (int i = 0; chains.pgci_srp && i < chains.nr_of_pgci_srp; ++i) {
            const pgc_t *pgc = chains.pgci_srp[i].pgc;
            if (!pgc || !pgc->cell_playback || pgc->nr_of_cells == 0)
                continue;
            auto title = std::make_shared<LMDVDTitle>();
            title->setTitle_id(i + 1);
            title->setMedias(titleRuns(*pgc, vobCount));
            title->setChapter_count(pgc->nr_of_programs);
            title->setDuration(microsecondsOf(pgc->playback_time));
            LMDVDTitle::Palette palette;
            // Element by element: pgc_t is packed, so no reference to its array is taken.
            for (size_t entry = 0; entry < palette.size(); ++entry)
                palette[entry] = pgc->palette[entry];
            title->setPalette(palette);
            titles.push_back(title);
        }
        titleSet->setTitles(std::move(titles));
        m_titleSets.push_back(titleSet);
    }
}

int LMDVD::titleCount() const
{
    int count = 0;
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
    const auto self = shared_from_this();
    for (const auto &titleSet : m_titleSets) {
        for (const auto &title : titleSet->titles()) {
            // A title whose cells all named bad VOBs has nothing to read.
            if (title->medias().empty())
                continue;
            auto source = LMDVDSource::create(self, titleSet, title, nullptr);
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
    for (const FilePart &part : dvdFileParts())
        files.push_back(std::make_shared<LMDVDFile>(
            self, part.domain, part.titleSet, part.part, part.offset, part.size));
    return files;
}

std::vector<LMDVD::FilePart> LMDVD::dvdFileParts() const
{
    std::vector<FilePart> parts;
    static constexpr dvd_read_domain_t kDomains[] = { DVD_READ_INFO_FILE, DVD_READ_INFO_BACKUP_FILE,
        DVD_READ_MENU_VOBS, DVD_READ_TITLE_VOBS };
    std::lock_guard lock(m_readerLock);
    for (int titleSet = 0; titleSet <= m_managerTitleSetCount; ++titleSet) {
        for (const dvd_read_domain_t domain : kDomains) {
            if (titleSet == 0 && domain == DVD_READ_TITLE_VOBS)
                continue;
            dvd_stat_t stat {};
            if (DVDFileStat(m_dvd, titleSet, domain, &stat) != 0 || stat.nr_parts < 1)
                continue;
            const int partCount = std::min<int>(stat.nr_parts, int(std::size(stat.parts_size)));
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
