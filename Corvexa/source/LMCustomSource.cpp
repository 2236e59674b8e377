/*
 * Serves FFmpeg's reads and seeks from a source object through a custom I/O context.
 * avio_context() registers two static callbacks with the object as opaque; they turn FFmpeg's
 * calls into read() and filesize() and keep m_read_offset in step. In this class both methods
 * answer 0, so a stream has content only when a subclass overrides them.
 */
#include "source/LMCustomSource.h"

#include "core/LMFFLog.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstdio>

std::shared_ptr<LMCustomSource> LMCustomSource::mediaWithPath(const QString &path)
{
    return makeWithPath<LMCustomSource>(path);
}

// The members are destroyed after this body and the base class after them, so a close left to the
// base would come once m_io_context is gone. Subclass parts are already destroyed here: a late
// read reaches LMCustomSource::read and ends the stream.
LMCustomSource::~LMCustomSource()
{
    // The demuxer may still touch its I/O while closing.
    closeFormatContext();
}

std::shared_ptr<LMMediaSource> LMCustomSource::copy() const
{
    return mediaWithPath(fullpath());
}

AVIOContext *LMCustomSource::avio_context()
{
    if (m_io_context)
        return m_io_context.get();
    const int size = buffer_size();
    auto *buffer = static_cast<unsigned char *>(av_malloc(size));
    if (!buffer) {
        LMFFLog::failed("av_malloc", path(), AVERROR(ENOMEM));
        return nullptr;
    }
    AVIOContext *context = avio_alloc_context(buffer, size, 0, this, &LMCustomSource::readCallback,
        nullptr, &LMCustomSource::seekCallback);
    if (!context) {
        LMFFLog::failed("avio_alloc_context", path(), AVERROR(ENOMEM));
        // No context was made to take the buffer over, so it is still ours to free.
        av_free(buffer);
        return nullptr;
    }
    context->max_packet_size = size;
    m_io_context.reset(context);
    return context;
}

int LMCustomSource::read(uint8_t *, int)
{
    return 0;
}

int LMCustomSource::readCallback(void *opaque, uint8_t *buffer, int size)
{
    auto *source = static_cast<LMCustomSource *>(opaque);
    const int delivered = source->read(buffer, size);
    if (delivered <= 0)
        return AVERROR_EOF;
    // Advanced only after read() returns, so read() sees the offset of the first byte wanted.
    source->m_read_offset += delivered;
    return delivered;
}

int64_t LMCustomSource::seekCallback(void *opaque, int64_t offset, int whence)
{
    auto *source = static_cast<LMCustomSource *>(opaque);
    switch (whence) {
    case SEEK_SET:
        source->m_read_offset = offset;
        return source->m_read_offset;
    case SEEK_CUR:
        source->m_read_offset += offset;
        return source->m_read_offset;
    case SEEK_END:
        // The offset is normally negative here: a filesize() of 1000 and -100 give 900.
        source->m_read_offset = source->filesize() + offset;
        return source->m_read_offset;
    case AVSEEK_SIZE:
        return source->filesize();
    default:
        return AVERROR(ENOSYS);
    }
}
