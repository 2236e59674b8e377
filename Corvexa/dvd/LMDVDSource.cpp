/*
 * Presents a title, a run or a VOB range of a DVD as one continuous byte stream for FFmpeg.
 * avio_context opens the title VOBs and installs the seek callback; after that, read turns the
 * byte offset into source blocks, readBlock maps those to sectors of the VOBs, and readSectors
 * fetches them under the disc's lock. Failed reads are counted in m_hasErrorTime, which a good
 * read or a seek clears. createMediasWithStreams opens a separate media for each run and lays the
 * usable ones end to end in time.
 */
#include "dvd/LMDVDSource.h"

#include "dvd/LMDVD.h"
#include "dvd/LMDVDMedia.h"
#include "dvd/LMDVDTitle.h"
#include "dvd/LMDVDTitleSet.h"
#include "source/LMFFMedia.h"

extern "C" {
#include <libavformat/avio.h>
}

#include <dvdread/dvd_reader.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

namespace {

// Runs shorter than this are still menus or cell gaps, not worth a media of their own.
constexpr int64_t kShortestMedia = 100000; // microseconds

} // namespace

std::shared_ptr<LMDVDSource> LMDVDSource::create(std::shared_ptr<LMDVD> dvd,
    std::shared_ptr<LMDVDTitleSet> titleSet, std::shared_ptr<LMDVDTitle> title,
    std::shared_ptr<LMDVDMedia> media)
{
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<LMDVDSource> source(new LMDVDSource);
    source->m_dvd = std::move(dvd);
    source->m_titleSet = std::move(titleSet);
    source->m_title = std::move(title);
    source->m_media = std::move(media);
    if (source->m_dvd)
        source->setFullpath(source->m_dvd->path());
    return source;
}

LMDVDSource::~LMDVDSource()
{
    // The demuxer goes before the reader and the I/O it reads through.
    closeFormatContext();
    // openReader sets m_reader only when m_dvd is set, so the lock can be taken without another
    // null check.
    if (m_reader) {
        std::lock_guard lock(m_dvd->readerLock());
        DVDCloseFile(m_reader);
    }
}

QString LMDVDSource::dvdDisplayAspectRatio() const
{
    return m_titleSet ? m_titleSet->display_aspect_ratio() : QString();
}

uint32_t LMDVDSource::sector_count() const
{
    // A run takes precedence over its title. A negative count becomes 0 instead of wrapping to a
    // huge unsigned size.
    if (m_media)
        return uint32_t(std::max(m_media->sector_count(), 0));
    return m_title ? m_title->sector_count() : 0;
}

int64_t LMDVDSource::filesize() const
{
    return int64_t(sector_count()) * kBlockSize;
}

int32_t LMDVDSource::source_id() const
{
    if (m_title)
        return m_title->title_id();
    return m_media ? m_media->vob_id() : 0;
}

QString LMDVDSource::name() const
{
    return QStringLiteral("%1_%2_%3")
        .arg(m_dvd ? m_dvd->volume() : QString())
        .arg(m_titleSet ? m_titleSet->title_set() : 0)
        .arg(source_id());
}

QString LMDVDSource::sourceKey() const
{
    // The object's own address is part of the key, so a copy of a live source gets a different
    // one.
    return QString::asprintf("dvd-source:%p:%p", static_cast<const void *>(m_dvd.get()),
        static_cast<const void *>(this));
}

QString LMDVDSource::path() const
{
    return m_dvd ? m_dvd->path() : QString();
}

const uint32_t *LMDVDSource::palette() const
{
    return m_title ? m_title->palette().data() : nullptr;
}

QStringList LMDVDSource::audioNames() const
{
    return m_titleSet ? m_titleSet->audioLanguages() : QStringList();
}

QStringList LMDVDSource::subtitleNames() const
{
    return m_titleSet ? m_titleSet->subtitleLanguages() : QStringList();
}

std::vector<std::shared_ptr<LMDVDSource>> LMDVDSource::dvdMediaSources() const
{
    std::vector<std::shared_ptr<LMDVDSource>> sources;
    if (!m_title)
        return sources;
    for (const auto &run : m_title->medias())
        sources.push_back(create(m_dvd, m_titleSet, m_title, run));
    return sources;
}

LMMediaSource::MediaList LMDVDSource::createMediasWithStreams(const IndexSet &streams)
{
    std::vector<std::shared_ptr<LMDVDSource>> sources;
    // A source that already has a run stands for itself; splitting its title again would open the
    // sibling runs too.
    if (m_media)
        sources.push_back(std::static_pointer_cast<LMDVDSource>(shared_from_this()));
    else
        sources = dvdMediaSources();
    MediaList medias;
    int64_t position = 0;
    for (const auto &source : sources) {
        auto media = LMFFMedia::create();
        media->setSource(source);
        media->setSelectStreams(streams);
        media->open();
        const int64_t duration = media->duration();
        // A skipped run does not advance position. Runs of 60 s, 0.05 s and 30 s give two medias,
        // at 0 and 60,000,000 microseconds.
        if ((!media->hasVideo() && !media->hasAudio()) || duration <= kShortestMedia)
            continue;
        media->setMovie_position(position);
        medias.push_back(media);
        position += std::max<int64_t>(duration, 0);
    }
    return medias;
}

std::shared_ptr<LMMediaSource> LMDVDSource::copy() const
{
    return create(m_dvd, m_titleSet, m_title, m_media);
}

void LMDVDSource::openReader()
{
    if (m_reader || !m_dvd || !m_dvd->dvd_reader() || !m_titleSet)
        return;
    std::lock_guard lock(m_dvd->readerLock());
    m_reader = DVDOpenFile(m_dvd->dvd_reader(), m_titleSet->title_set(), DVD_READ_TITLE_VOBS);
    m_blocks = m_reader ? uint32_t(std::max<ssize_t>(DVDFileSize(m_reader), 0)) : 0;
}

AVIOContext *LMDVDSource::avio_context()
{
    // Returning the kept context first means the reader is not opened again and the seek callback
    // is not set twice.
    if (AVIOContext *context = io_context())
        return context;
    openReader();
    AVIOContext *context = LMCustomSource::avio_context();
    if (context)
        context->seek = &LMDVDSource::dvdSeekCallback;
    return context;
}

int64_t LMDVDSource::dvdSeekCallback(void *opaque, int64_t offset, int whence)
{
    // opaque is taken as an LMCustomSource pointer, so the cast goes through that base before
    // reaching this class.
    static_cast<LMDVDSource *>(static_cast<LMCustomSource *>(opaque))->clear_read_error();
    return LMCustomSource::seekCallback(opaque, offset, whence);
}

// Blocks of the title VOBs; -1 when the library fails.
int64_t LMDVDSource::readSectors(int64_t start, int64_t count, uint8_t *buffer) const
{
    // A corrupt table can place a run outside what the reader can address.
    if (!m_reader || start < 0 || start > INT_MAX)
        return -1;
    std::lock_guard lock(m_dvd->readerLock());
    return int64_t(DVDReadBlocks(m_reader, int(start), size_t(count), buffer));
}

int64_t LMDVDSource::readBlock(int first, int64_t count, uint8_t *buffer)
{
    // Clamped to what is left of the source, so a read near the end cannot run into sectors behind
    // the run.
    count = std::min<int64_t>(count, int64_t(sector_count()) - first);
    if (first < 0 || count <= 0) {
        m_hasErrorTime = 0;
        return 0;
    }
    int64_t read = 0;
    if (m_media || !m_title) {
        read = readSectors(int64_t(m_media ? m_media->start_sector() : 0) + first, count, buffer);
    } else {
        // A whole title is its runs one after the other, wherever they lie in the VOBs.
        int64_t skip = first;
        // With runs 100+10 and 500+20, five blocks from block 8 are sectors 108 to 109, then 500
        // to 502 placed 4,096 bytes into buffer.
        for (const auto &run : m_title->medias()) {
            const int64_t length = std::max(run->sector_count(), 0);
            if (skip >= length) {
                skip -= length;
                continue;
            }
            const int64_t wanted = std::min(count - read, length - skip);
            const int64_t got
                = readSectors(run->start_sector() + skip, wanted, buffer + read * kBlockSize);
            // A failure in a later run fails the whole call, even if earlier runs were read.
            if (got < 0) {
                read = -1;
                break;
            }
            read += got;
            // A short read must stop here: going on to the next run would join blocks that are not
            // neighbours in the source.
            if (got < wanted || read == count)
                break;
            skip = 0;
        }
    }
    if (read < 0) {
        // Restarts at 1 rather than overflowing, so has_read_error stays true.
        m_hasErrorTime = m_hasErrorTime == INT32_MAX ? 1 : m_hasErrorTime + 1;
        return 0;
    }
    m_hasErrorTime = 0;
    return read;
}

int LMDVDSource::read(uint8_t *buffer, int size)
{
    if (!m_reader)
        return 0;
    const int64_t position = read_offset();
    // Bytes left from the current offset, at most size; zero or less means the end.
    const int64_t wanted = std::min<int64_t>(size, filesize() - position);
    if (position < 0 || wanted <= 0)
        return 0;
    const int block = int(position / kBlockSize);
    const int within = int(position % kBlockSize);
    // The scratch path returns no more than the rest of one block, so the caller has to ask again.
    // At offset 3,000 a request for 4,096 bytes yields 1,096, up to the next boundary at 4,096.
    if (wanted < kBlockSize || within != 0) {
        uint8_t scratch[kBlockSize];
        if (readBlock(block, 1, scratch) != 1)
            return 0;
        const int length = int(std::min<int64_t>(wanted, kBlockSize - within));
        std::memcpy(buffer, scratch + within, size_t(length));
        return length;
    }
    // A trailing partial block is left for the next call: 5,000 bytes wanted at offset 0 return
    // 4,096 here, and the other 904 then go through scratch.
    return int(readBlock(block, wanted / kBlockSize, buffer) * kBlockSize);
}
