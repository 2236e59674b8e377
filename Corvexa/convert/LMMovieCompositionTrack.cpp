/*
 * Reads the packets of one chosen stream out of a media file and remembers how far it has got.
 * Stream access goes through avstream(), which opens the source on demand and checks the index, so
 * the codec, type and read methods cope with a missing file or a bad index. readFrame() advances
 * the source's own read position and leaves its result in m_dts and m_finished; an exporter polls
 * these two to decide whether to read on. Reading a file again takes a fresh source and a reset of
 * both.
 */
#include "convert/LMMovieCompositionTrack.h"

#include "core/LMFFHolders.h"
#include "core/LMFFLog.h"
#include "source/LMMediaSource.h"
#include "timeline/LMFFMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <archive/ClassRegistry.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>

namespace {

// Initialised for its side effect: it enters the class in the registry under its name.
const bool registered
    = Platform::ClassRegistry::add<LMMovieCompositionTrack>("LMMovieCompositionTrack", "NSObject");

} // namespace

LMMovieCompositionTrack::LMMovieCompositionTrack() = default;

LMMovieCompositionTrack::~LMMovieCompositionTrack() = default;

std::shared_ptr<LMMovieCompositionTrack> LMMovieCompositionTrack::track()
{
    return std::make_shared<LMMovieCompositionTrack>();
}

std::vector<std::shared_ptr<LMMovieCompositionTrack>> LMMovieCompositionTrack::tracksWithPath(
    const QString &path)
{
    LMFFMovie::initialize();
    std::vector<std::shared_ptr<LMMovieCompositionTrack>> tracks;
    const auto source = LMMediaSource::mediaWithPath(path);
    source->open();
    if (!source->isOpen())
        return tracks;
    for (unsigned i = 0; i < source->formatContext()->nb_streams; ++i) {
        auto track = LMMovieCompositionTrack::track();
        // Each track gets a source of its own here; the one opened above serves only to count the
        // streams.
        track->setPath(path);
        track->setTrack(int(i));
        tracks.push_back(std::move(track));
    }
    return tracks;
}

void LMMovieCompositionTrack::setSource(std::shared_ptr<LMMediaSource> source)
{
    m_source = std::move(source);
    // The cached context was built from the old source's stream parameters, so it must go when the
    // source does.
    m_codecContext.reset();
}

QString LMMovieCompositionTrack::path() const
{
    return m_source ? m_source->path() : QString();
}

void LMMovieCompositionTrack::setPath(const QString &path)
{
    setSource(path.isEmpty() ? nullptr : LMMediaSource::mediaWithPath(path));
}

void LMMovieCompositionTrack::open()
{
    if (m_source)
        m_source->open();
}

AVStream *LMMovieCompositionTrack::avstream()
{
    open();
    const AVFormatContext *context = m_source ? m_source->formatContext() : nullptr;
    if (!context || m_track < 0 || unsigned(m_track) >= context->nb_streams)
        return nullptr;
    // The stream belongs to the source's format context: the pointer must not be used after the
    // source is replaced or closed.
    return context->streams[m_track];
}

AVCodecContext *LMMovieCompositionTrack::codecContext()
{
    if (m_codecContext)
        return m_codecContext.get();
    const AVStream *stream = avstream();
    if (!stream || !stream->codecpar)
        return nullptr;
    LMFFCodecContextPtr context(avcodec_alloc_context3(nullptr));
    if (!context) {
        LMFFLog::failed(
            "avcodec_alloc_context3", LMFFLog::streamSubject(stream, path()), AVERROR(ENOMEM));
        return nullptr;
    }
    if (const int error = avcodec_parameters_to_context(context.get(), stream->codecpar);
        error < 0) {
        LMFFLog::failed(
            "avcodec_parameters_to_context", LMFFLog::streamSubject(stream, path()), error);
        return nullptr;
    }
    // The stream's parameters carry no time base, so the copy above leaves it out; packet times
    // are counted in it.
    context->pkt_timebase = stream->time_base;
    m_codecContext = std::move(context);
    return m_codecContext.get();
}

int LMMovieCompositionTrack::codecID()
{
    const AVStream *stream = avstream();
    return stream ? int(stream->codecpar->codec_id) : 0;
}

int LMMovieCompositionTrack::mediaType()
{
    const AVStream *stream = avstream();
    return stream ? int(stream->codecpar->codec_type) : int(AVMEDIA_TYPE_UNKNOWN);
}

double LMMovieCompositionTrack::duration() const
{
    // The source counts in AV_TIME_BASE units, 1,000,000 to the second: 2,500,000 becomes 2.5.
    return m_source ? double(m_source->duration()) / AV_TIME_BASE : 0.0;
}

double LMMovieCompositionTrack::startTime() const
{
    return m_source ? double(m_source->start_time()) / AV_TIME_BASE : 0.0;
}

bool LMMovieCompositionTrack::readSourceFrame(AVPacket *packet)
{
    open();
    AVFormatContext *context = m_source ? m_source->formatContext() : nullptr;
    if (!context || !packet)
        return false;
    const int error = av_read_frame(context, packet);
    // The end of the file is the normal way out and is not logged. Other errors are, but both
    // answer false, so readFrame() takes either for the end of the track.
    if (error < 0 && error != AVERROR_EOF)
        LMFFLog::failed("av_read_frame", path(), error);
    return error >= 0;
}

bool LMMovieCompositionTrack::readFrame(AVPacket *packet)
{
    const AVStream *stream = avstream();
    if (!stream || !packet) {
        // Without a stream the track counts as finished, so a loop that waits for finished() can
        // end.
        m_finished = true;
        return false;
    }
    while (readSourceFrame(packet)) {
        if (packet->stream_index == m_track) {
            // A packet without a decode time leaves the last known one standing. With a time base
            // of 1/90000, a dts of 180000 gives 2.0 seconds.
            if (packet->dts != AV_NOPTS_VALUE)
                m_dts = packet->dts * av_q2d(stream->time_base);
            return true;
        }
        // A packet of another stream still holds a reference to its data, which must be released
        // before the next read fills the same packet.
        av_packet_unref(packet);
    }
    m_finished = true;
    return false;
}

void LMMovieCompositionTrack::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeObject("path", path());
    coder.encodeDouble("position", m_position);
    coder.encodeDouble("rate", m_rate);
}

void LMMovieCompositionTrack::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    // Keys missing from an archive keep their initial values.
    if (coder.containsValueForKey("path"))
        setPath(coder.decodeObject("path").toString());
    if (coder.containsValueForKey("position"))
        m_position = coder.decodeDouble("position");
    if (coder.containsValueForKey("rate"))
        m_rate = coder.decodeDouble("rate");
}
