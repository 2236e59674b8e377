#pragma once

// A media source over part of a DVD-Video disc: one title, one contiguous run of a title,
// or one VOB range of a title set. Its bytes are sectors of the title set's title VOBs,
// presented to FFmpeg through custom I/O so the MPEG program stream demuxer reads them as a
// file. A title opens as one media per run, placed end to end (createMedias).
//
// Block n of a run or VOB source is block n + its start_sector of the title VOBs; a
// whole-title source is its runs end to end. The source is sector_count() * 2,048 bytes.
// The reader and the I/O context are made on the first avio_context() request and live
// until the source is released. A source is read by the thread of its media; its library
// calls take the disc's readerLock, as sources of one disc may be read at once.

#include "source/LMCustomSource.h"

#include <cstdint>
#include <memory>
#include <vector>

class LMDVD;
class LMDVDMedia;
class LMDVDTitle;
class LMDVDTitleSet;
struct dvd_file_s;

class LMDVDSource : public LMCustomSource
{
public:
    static constexpr int kBlockSize = 2048;
    static constexpr int kIOBufferSize = 1048576;

    // A title source (title set, media null), a run of a title (title and media) or a VOB
    // source (title null, media the VOB range).
    static std::shared_ptr<LMDVDSource> create(std::shared_ptr<LMDVD> dvd,
        std::shared_ptr<LMDVDTitleSet> titleSet, std::shared_ptr<LMDVDTitle> title,
        std::shared_ptr<LMDVDMedia> media);
    ~LMDVDSource() override;

    const std::shared_ptr<LMDVD> &dvd() const { return m_dvd; }
    const std::shared_ptr<LMDVDTitleSet> &title_set() const { return m_titleSet; }
    const std::shared_ptr<LMDVDTitle> &title() const { return m_title; }
    const std::shared_ptr<LMDVDMedia> &media() const { return m_media; }
    // The title VOBs' file handle, owned; null until the first I/O request or when they
    // cannot be opened.
    dvd_file_s *reader() const { return m_reader; }
    // Size of the title set's title VOBs in blocks, recorded when the reader opens.
    uint32_t blocks() const { return m_blocks; }

    bool isDVD() const override { return true; }
    QString dvdDisplayAspectRatio() const override;
    // The run's sector count, or the title's without a run.
    uint32_t sector_count() const;
    // Bytes: sector_count() * 2,048.
    int64_t filesize() const override;
    // The title's title_id, or the run's vob_id without a title.
    int32_t source_id() const;
    // "<volume>_<title set>_<source_id>".
    QString name() const override;
    // Every source object is its own key.
    QString sourceKey() const override;
    QString path() const override;
    // The title's 16 entries; null without a title.
    const uint32_t *palette() const override;
    QStringList audioNames() const override;
    QStringList subtitleNames() const override;

    // One unopened copy per run of the title, in order, each with media set to its run;
    // empty without a title.
    std::vector<std::shared_ptr<LMDVDSource>> dvdMediaSources() const;
    // One opened media per run (this source alone when it has a run) that has video or
    // audio and lasts more than 0.1 s, each placed where the one before ends.
    MediaList createMediasWithStreams(const IndexSet &streams) override;

    // Shares the disc model; unopened, without reader or I/O.
    std::shared_ptr<LMMediaSource> copy() const override;

    int buffer_size() const override { return kIOBufferSize; }
    // Opens the reader on the first request, then makes the I/O context; later requests
    // answer the kept context.
    AVIOContext *avio_context() override;
    // Bytes from read_offset: a partial block through a scratch block when the position or
    // the size is not block aligned, else whole blocks straight into buffer. 0 without a
    // reader, at the end, or when the blocks cannot be read.
    int read(uint8_t *buffer, int size) override;
    // Up to count blocks from block first of the source into buffer; the blocks read, 0 on
    // an error (counted in has_error_time). A whole-title source reads its runs in order.
    int64_t readBlock(int first, int64_t count, uint8_t *buffer);

    // Failed block reads since the last successful read or seek.
    int32_t has_error_time() const { return m_hasErrorTime; }
    void clear_read_error() { m_hasErrorTime = 0; }
    bool has_read_error() const { return m_hasErrorTime > 0; }

    // The I/O context's seek: clears the error count, then seeks as a custom source does.
    static int64_t dvdSeekCallback(void *opaque, int64_t offset, int whence);

private:
    LMDVDSource() = default;
    void openReader();
    int64_t readSectors(int64_t start, int64_t count, uint8_t *buffer) const;

    std::shared_ptr<LMDVD> m_dvd;
    std::shared_ptr<LMDVDTitleSet> m_titleSet;
    std::shared_ptr<LMDVDTitle> m_title;
    std::shared_ptr<LMDVDMedia> m_media;
    dvd_file_s *m_reader = nullptr;
    uint32_t m_blocks = 0;
    int32_t m_hasErrorTime = 0;
};
