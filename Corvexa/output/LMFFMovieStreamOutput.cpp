/*
 * Copies already encoded packets from source streams into one media file without decoding or
 * encoding them. Each copyOutputStream call adds a stream to a shared container, created on the
 * first call, and returns a handle holding that stream's last write times. startOutput then opens
 * the file, after which no stream can be added, and writeRawPacket re-times packets against their
 * handle. stopOutput and abandonOutput both end in finish, which frees the container.
 */
#include "output/LMFFMovieStreamOutput.h"

#include "core/LMFFLog.h"
#include "image/LMFFImage.h"
#include "output/LMFFMovieStream.h"
#include "output/LMFFOutputContext.h"
#include "output/LMPendingOutputFile.h"

extern "C" {
#include <libavformat/avformat.h>
}

LMFFMovieStreamOutput::LMFFMovieStreamOutput() = default;

LMFFMovieStreamOutput::~LMFFMovieStreamOutput()
{
    // A file left without its trailer is unplayable: finish it.
    if (m_formatContext)
        stopOutput();
}

std::shared_ptr<LMFFMovieStreamOutput> LMFFMovieStreamOutput::outputWithPath(const QString &path)
{
    auto output = std::make_shared<LMFFMovieStreamOutput>();
    output->setPath(path);
    return output;
}

bool LMFFMovieStreamOutput::createMovieOutput()
{
    if (!m_formatContext)
        m_formatContext = LMFFOutputContext::create(m_path);
    return m_formatContext != nullptr;
}

std::shared_ptr<LMFFMovieStream> LMFFMovieStreamOutput::copyOutputStream(const AVStream *source)
{
    // createMovieOutput comes last in the test, so a null source or a late call creates no
    // container.
    if (!source || !source->codecpar || m_started || !createMovieOutput())
        return nullptr;
    AVStream *stream = LMFFOutputContext::copyStream(m_formatContext.get(), source);
    if (!stream)
        return nullptr;
    auto copy = LMFFMovieStream::create();
    copy->setStream(stream);
    copy->setIsVideo(source->codecpar->codec_type == AVMEDIA_TYPE_VIDEO);
    return copy;
}

bool LMFFMovieStreamOutput::startOutput()
{
    if (!m_formatContext || m_started)
        return false;
    m_file = LMFFOutputContext::openFile(m_formatContext.get(), m_path);
    m_started = m_file != nullptr;
    return m_started;
}

bool LMFFMovieStreamOutput::writePacket(AVPacket *packet, AVStream *stream)
{
    if (!packet || !stream || !m_started)
        return false;
    return LMFFOutputContext::writePacket(
        m_formatContext.get(), packet, stream, m_path, m_writeError);
}

void LMFFMovieStreamOutput::writeRawPacket(const LMFFImage &image, LMFFMovieStream &target)
{
    AVStream *stream = target.stream();
    if (!stream || !m_started)
        return;
    // The handle carries the times from packet to packet, while m_video_write_started is shared by
    // all streams of this writer.
    int64_t lastDts = target.write_pts();
    int64_t reorder = target.reorder();
    LMFFPacketPtr packet = LMFFOutputContext::retimedPacket(
        image, stream->time_base, target.isVideo(), lastDts, m_video_write_started, reorder);
    // Stored even when no packet came out or the write below fails.
    target.setWrite_pts(lastDts);
    target.setReorder(reorder);
    if (packet)
        writePacket(packet.get(), stream);
}

bool LMFFMovieStreamOutput::stopOutput()
{
    return finish(true);
}

void LMFFMovieStreamOutput::abandonOutput()
{
    finish(false);
}

bool LMFFMovieStreamOutput::finish(bool keep)
{
    if (!m_formatContext)
        return false;
    // Without a start there is no trailer and the result is false; an abandoned run still gets its
    // trailer but is not kept.
    const bool finished
        = m_started && LMFFOutputContext::writeTrailer(m_formatContext.get(), m_path);
    const bool kept
        = LMFFOutputContext::closeFile(m_formatContext.get(), std::move(m_file), finished && keep);
    // Copied streams have no codec contexts of their own to close.
    m_formatContext.reset();
    // Handles still point at streams of the freed container; with this false, writeRawPacket
    // returns before using them.
    m_started = false;
    return kept;
}
