#pragma once

#include "source/LMMediaSource.h"

// A source whose bytes come from the object itself through FFmpeg custom I/O. Subclasses
// deliver bytes from read_offset in read() and give the stream's length in filesize().
//
// The I/O context is made on the first avio_context() request and lives until the source
// is released (it survives a failed open). Its opaque value is the source itself, which
// outlives it.
class LMCustomSource : public LMMediaSource
{
public:
    static std::shared_ptr<LMCustomSource> mediaWithPath(const QString &path);
    ~LMCustomSource() override;

    std::shared_ptr<LMMediaSource> copy() const override;

    // Size of the custom I/O buffer, bytes.
    virtual int buffer_size() const { return 352800; }
    // Read-only I/O over read() and the seek rules of seekCallback; null when an
    // allocation fails.
    AVIOContext *avio_context() override;
    AVIOContext *io_context() const { return m_io_context.get(); }
    // Bytes delivered into buffer from read_offset; 0 here (end of stream).
    virtual int read(uint8_t *buffer, int size);
    int64_t filesize() const override { return 0; }

    int64_t read_offset() const { return m_read_offset; }
    void setRead_offset(int64_t offset) { m_read_offset = offset; }

    // FFmpeg's callbacks, opaque being the source. The read callback answers AVERROR_EOF
    // when read() delivers nothing (FFmpeg 5.1 does not take 0 as the end).
    static int readCallback(void *opaque, uint8_t *buffer, int size);
    // SEEK_SET, SEEK_CUR, SEEK_END move read_offset and answer it; AVSEEK_SIZE answers
    // filesize(); anything else AVERROR(ENOSYS).
    static int64_t seekCallback(void *opaque, int64_t offset, int whence);

protected:
    LMCustomSource() = default;
    friend class LMMediaSource;
    bool requiresCustomIO() const override { return true; }

private:
    LMFFIOContextPtr m_io_context;
    int64_t m_read_offset = 0;
};
