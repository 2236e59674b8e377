/*
 * Reads one media source through FFmpeg and feeds its packets to per-stream decoders. open() wraps
 * the container's streams and applies the selections; after that, the calls that want a picture,
 * samples or a subtitle go through forwardStream(), which pulls packets with
 * forwardNextPacketCacheVideo() and hands them on in forwardPacket() until that stream has
 * something new. All streams share one demuxer position, so video packets met while reading sound
 * or subtitles can wait in m_cached_packets, and a later uncached read takes those first.
 * m_last_pts records how far reading has come and bounds the loops; seekTo() resets it together
 * with the cache before it moves the demuxer.
 */
#include "source/LMFFMedia.h"
#include "core/LMFFHolders.h"
#include "core/LMFFLog.h"

#include "image/LMFFImage.h"
#include "source/LMAssFrame.h"
#include "source/LMFFMediaStream.h"
#include "source/LMMediaSource.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <chrono>

namespace {

using PacketHolder = LMFFPacketPtr;

// A packet's time in its stream's time base: its pts, else its dts.
int64_t packetTime(const AVPacket &packet)
{
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}

constexpr AVRational kMicroseconds { 1, AV_TIME_BASE };

// The cache holds at most this many packets between calls: adding a sixteenth pushes the oldest
// out, and that one goes to its decoder.
constexpr int kMaxCachedPackets = 15;
constexpr int64_t kForwardWindow = 2 * AV_TIME_BASE; // forwardStream reads about this far
// Bounds the rounds of forwardStream() in readNextPacketInStream() and videoFrameAtTime(), so a
// stream that yields nothing cannot make them read the whole file.
constexpr int kMaxForwards = 10;
// Bounds the reading from where the demuxer lands up to the seek target, for files whose packets
// carry no usable times.
constexpr int kMaxSeekPackets = 1001;
// How far a thumbnail reads for its first picture. A decoder's delay (B-frames, frame
// threads) is counted in packets, which a low frame rate spreads over many seconds, so the
// read is bounded by packets, bytes and time, never by seconds of media.
constexpr int kThumbnailPackets = 600;
// 64 MiB, that is 67108864 bytes, measured as movement of the I/O position.
constexpr int64_t kThumbnailBytes = int64_t(64) << 20;
// Wall-clock time, checked between packets, so one slow read can run past it.
constexpr auto kThumbnailTime = std::chrono::seconds(5);

// No set selects every index, while an empty set selects none; callers must keep the two apart.
bool contains(const LMFFMedia::IndexSet &set, int index)
{
    return !set || set->count(index) > 0;
}

// Whether a later video frame than this one is shown at target (all in the stream's time
// base). A frame that ends at the target gives way to the one that starts there. Times
// rounded to a coarse time base can put that start a tick after the target, so a tick of
// slack is allowed, except where a tick is most of a frame (a time base of one frame).
// Without a known duration, the first frame at or after the target is taken.
bool videoFrameEndsBy(int64_t pts, int64_t duration, int64_t target)
{
    // With no length the frame is given up as long as it starts before the target.
    if (duration <= 0)
        return pts < target;
    // A frame at 7200 lasting 3600 ends at 10800; for target 10799 it already gives way, since
    // 10800 <= 10799 + 1. A frame at 5 lasting 1 ends at 6 and must stay for target 5; a tick of
    // slack would drop it at its own start.
    const int64_t slack = duration > 2 ? 1 : 0;
    return pts + duration <= target + slack;
}

} // namespace

// The constructor is protected, so std::make_shared cannot reach it. The object has to be held by
// a shared_ptr because open() passes weak_from_this() to its streams.
std::shared_ptr<LMFFMedia> LMFFMedia::create()
{
    return std::shared_ptr<LMFFMedia>(new LMFFMedia);
}

// Starting at 0 and not at AV_NOPTS_VALUE lets forwardStream() read before any seek with a window
// that is already set, for video from 0 to 2000000.
LMFFMedia::LMFFMedia()
    : m_last_pts(0)
{
}

LMFFMedia::~LMFFMedia()
{
    clearCacheVideoPackets();
    // The FFmpeg streams belong to the source's demuxer: close the decoders before it goes.
    for (const auto &stream : m_streams)
        stream->close();
    m_streams.clear();
    m_source.reset();
}

std::shared_ptr<LMFFMedia> LMFFMedia::copy() const
{
    auto media = create();
    media->setMovie_position(movie_position());
    if (m_source)
        media->setSource(m_source->copy());
    // The selections are just stored here; they take effect when open() runs on the new media.
    media->setSelectStreams(m_selectStreams);
    media->setSelectAudios(m_selectAudios);
    media->setSelectSubtitles(m_selectSubtitles);
    return media;
}

std::shared_ptr<LMMediaSource> LMFFMedia::source() const
{
    return m_source;
}

void LMFFMedia::setSource(std::shared_ptr<LMMediaSource> source)
{
    m_source = std::move(source);
}

AVFormatContext *LMFFMedia::formatContext() const
{
    return m_source ? m_source->formatContext() : nullptr;
}

bool LMFFMedia::isOpen() const
{
    return formatContext() != nullptr;
}

void LMFFMedia::setSkipsVideoLoopFilter(bool skip)
{
    m_skipsVideoLoopFilter = skip;
    for (const auto &stream : m_streams)
        stream->setSkipsLoopFilter(skip);
}

void LMFFMedia::open()
{
    if (!m_source)
        return;
    m_source->open();
    AVFormatContext *context = formatContext();
    if (!context)
        return;
    const uint32_t *palette = m_source->palette();
    // Starts after the streams already wrapped, so a second call adds those the demuxer has found
    // since. This keeps m_streams[i] matched to container stream i, which forwardPacket() relies
    // on when it looks up a packet's stream_index.
    for (unsigned i = unsigned(m_streams.size()); i < context->nb_streams; ++i) {
        auto stream = LMFFMediaStream::create(weak_from_this(), context->streams[i]);
        // Thread count, loop filter and palette are set before the decoder opens below.
        stream->setVideoDecoderThreads(m_videoDecoderThreads);
        stream->setSkipsLoopFilter(m_skipsVideoLoopFilter);
        if (palette && stream->isSubtitle())
            stream->fillPalette(palette);
        if (contains(m_selectStreams, int(i)))
            stream->open();
        // A stream whose decoder could not be opened is disabled, and its packets are then
        // dropped.
        stream->setEnable(stream->isOpen());
        m_streams.push_back(std::move(stream));
    }
    // The audio and subtitle selections count open streams, so they can be applied once every
    // stream above has been tried.
    updateSelectStreams();
}

void LMFFMedia::updateSelectStreams()
{
    const bool dvd = m_source && m_source->isDVD();
    int audioOrdinal = 0;
    int subtitleOrdinal = 0;
    for (size_t i = 0; i < m_streams.size(); ++i) {
        const auto &stream = m_streams[i];
        if (contains(m_selectStreams, int(i))) {
            stream->open();
            stream->setEnable(stream->isOpen());
        } else {
            stream->close();
            stream->setEnable(false);
        }
        // Closed streams take no ordinal. With streams video, audio, audio all open and
        // m_selectAudios = {1}, the first audio counts as 0 and is disabled, the second counts as
        // 1 and stays enabled.
        if (!stream->isOpen())
            continue;
        // A DVD numbers its audio and subpicture streams in the low 4 bits of the stream id.
        const int dvdNumber = stream->stream() ? (stream->stream()->id & 0xf) : 0;
        if (stream->isAudio() && m_selectAudios) {
            // A stream left out here is disabled but stays open, so it keeps its ordinal the next
            // time the selections are applied. For a DVD, a stream id of 0x81 gives number 1,
            // whatever the order of the streams.
            stream->setEnable(m_selectAudios->count(dvd ? dvdNumber : audioOrdinal) > 0);
            ++audioOrdinal;
        } else if (stream->isSubtitle() && m_selectSubtitles) {
            stream->setEnable(m_selectSubtitles->count(dvd ? dvdNumber : subtitleOrdinal) > 0);
            ++subtitleOrdinal;
        }
    }
}

std::shared_ptr<LMFFMediaStream> LMFFMedia::mediaStreamForStreamIndex(unsigned index)
{
    // open() also re-applies the selections to the streams that exist, so asking for an unknown
    // index can change which of them are open and enabled.
    if (index >= m_streams.size())
        open();
    return index < m_streams.size() ? m_streams[index] : nullptr;
}

LMFFMedia::StreamList LMFFMedia::audios() const
{
    StreamList list;
    for (const auto &stream : m_streams)
        if (stream->enable() && stream->isAudio())
            list.push_back(stream);
    return list;
}

LMFFMedia::StreamList LMFFMedia::videos() const
{
    StreamList list;
    for (const auto &stream : m_streams)
        if (stream->enable() && stream->isVideo())
            list.push_back(stream);
    return list;
}

LMFFMedia::StreamList LMFFMedia::subtitles() const
{
    StreamList list;
    for (const auto &stream : m_streams)
        if (stream->enable() && stream->isSubtitle())
            list.push_back(stream);
    return list;
}

std::shared_ptr<LMFFMediaStream> LMFFMedia::audioStream() const
{
    const auto list = audios();
    return list.empty() ? nullptr : list.back();
}

std::shared_ptr<LMFFMediaStream> LMFFMedia::videoStream() const
{
    const auto list = videos();
    return list.empty() ? nullptr : list.front();
}

std::shared_ptr<LMFFMediaStream> LMFFMedia::subtitleStream() const
{
    const auto list = subtitles();
    return list.empty() ? nullptr : list.back();
}

bool LMFFMedia::hasAudio() const
{
    return audioStream() != nullptr;
}

bool LMFFMedia::hasVideo() const
{
    // Can be false while videoStream() still answers a stream. forwardStream() uses this to decide
    // whether other streams must spare the video packets they meet.
    return !m_disableVideo && videoStream() != nullptr;
}

bool LMFFMedia::hasSubtitle() const
{
    return subtitleStream() != nullptr;
}

QStringList LMFFMedia::audioNames() const
{
    if (m_source) {
        const QStringList names = m_source->audioNames();
        if (!names.isEmpty())
            return names;
    }
    QStringList names;
    // Lists open streams whether enabled or not, so for a source that is not a DVD a name's
    // position is the ordinal that m_selectAudios is compared with.
    for (const auto &stream : m_streams)
        if (stream->isOpen() && stream->isAudio())
            names << stream->language();
    return names;
}

QStringList LMFFMedia::subtitleNames() const
{
    if (m_source) {
        const QStringList names = m_source->subtitleNames();
        if (!names.isEmpty())
            return names;
    }
    QStringList names;
    for (const auto &stream : m_streams)
        if (stream->isOpen() && stream->isSubtitle())
            names << stream->language();
    return names;
}

double LMFFMedia::sample_aspect_ratio() const
{
    const auto stream = videoStream();
    return stream ? stream->sample_aspect_ratio() : 0.0;
}

LMFFVideoFormat LMFFMedia::videoFormat() const
{
    const auto stream = videoStream();
    return stream ? stream->videoFormat() : LMFFVideoFormat {};
}

float LMFFMedia::framerate() const
{
    const auto stream = videoStream();
    return stream ? stream->framerate() : 0.0f;
}

int LMFFMedia::videoBitrate() const
{
    const auto stream = videoStream();
    return stream ? stream->bitrate() : 0;
}

LMFFAudioFormat LMFFMedia::audioFormat() const
{
    const auto stream = audioStream();
    return stream ? stream->audioFormat() : LMFFAudioFormat {};
}

int LMFFMedia::audioBitrate() const
{
    const auto stream = audioStream();
    return stream ? stream->bitrate() : 0;
}

int LMFFMedia::fileBitrate() const
{
    const AVFormatContext *context = formatContext();
    return context ? int(context->bit_rate) : 0;
}

std::vector<int64_t> LMFFMedia::videoKeyFrameTimes() const
{
    std::vector<int64_t> times;
    const std::shared_ptr<LMFFMediaStream> video = videoStream();
    AVStream *stream = video ? video->stream() : nullptr;
    if (!stream)
        return times;
    const int count = avformat_index_get_entries_count(stream);
    const int64_t start = start_time();
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry *entry = avformat_index_get_entry(stream, i);
        // Entries without a time cannot be placed and are skipped. An entry at 180000 in a 1/90000
        // time base is 2000000 microseconds; with a start time of 500000 it is listed as 1500000.
        if (entry && (entry->flags & AVINDEX_KEYFRAME) && entry->timestamp != AV_NOPTS_VALUE)
            times.push_back(
                av_rescale_q(entry->timestamp, stream->time_base, kMicroseconds) - start);
    }
    std::sort(times.begin(), times.end());
    return times;
}

int64_t LMFFMedia::start_time() const
{
    return m_source ? m_source->start_time() : 0;
}

int64_t LMFFMedia::durationInStreams() const
{
    int64_t longest = 0;
    for (const auto &stream : m_streams) {
        if (!stream->enable() || !(stream->isAudio() || stream->isVideo()))
            continue;
        // Streams count in different time bases, so lengths are compared in microseconds. The
        // search starts at 0, so a negative length never wins.
        longest = std::max(
            longest, av_rescale_q(stream->duration(), stream->timebase(), kMicroseconds));
    }
    return longest;
}

int64_t LMFFMedia::duration() const
{
    const int64_t inStreams = durationInStreams();
    // 0 stands for "no stream knows its length", and the container's own figure is used instead.
    if (inStreams != 0)
        return inStreams;
    return m_source ? m_source->duration() : 0;
}

void LMFFMedia::seek(int64_t time)
{
    seekTo(time, true);
}

void LMFFMedia::seekTo(int64_t time, bool skipToTime)
{
    // Decoders come back before the loop below, which passes the new position to open streams
    // only. The cached packets belong to the old position and must not reach a decoder after the
    // move.
    reopenVideoDecoders();
    clearCacheVideoPackets();
    m_last_pts = AV_NOPTS_VALUE;
    AVFormatContext *context = formatContext();
    if (!context)
        return;
    // Callers count from the media's start, the demuxer from the file's: time 3000000 with a start
    // time of 1400000 gives 4400000. For "rm" the demuxer is then asked for 4300000.
    const int64_t target = time + start_time(); // the file's own time
    const QString format = m_source->formatName();
    // RealMedia lands after the requested time; ask a little earlier.
    const int64_t demuxerTarget
        = format == QLatin1String("rm") ? target - 100000 : std::max<int64_t>(target, 0);

    // The decoders get the exact target, not the earlier demuxer one, since it decides which
    // frames count. Disabled streams that are open are moved too.
    for (const auto &stream : m_streams)
        if (stream->isOpen())
            stream->seek(av_rescale_q(target, kMicroseconds, stream->timebase()), skipToTime);

    // Stream -1 makes the time count in AV_TIME_BASE units, and the backward flag asks for a
    // landing at or before it, so that decoding can run up to the target.
    if (int error = av_seek_frame(context, -1, demuxerTarget, AVSEEK_FLAG_BACKWARD); error < 0) {
        const char *operation = "av_seek_frame";
        for (int i = 1; i <= 10; ++i) {
            // A file of one subtitle stream sought to its start accepts any landing point: the
            // range given is the whole int64_t range. It is tried once, and its result stands.
            if (m_streams.size() == 1 && target == 0 && hasSubtitle()) {
                operation = "avformat_seek_file";
                error = avformat_seek_file(context, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_FRAME);
                break;
            }
            // Later attempts may land past the target, so that a file that cannot be entered at
            // its beginning still plays. For target 0 the times tried are 0, 500000, 1000000 and
            // so on up to 4500000.
            const int64_t retry = std::max<int64_t>(int64_t(i - 1) * 500000, target);
            if ((error = av_seek_frame(context, -1, retry, AVSEEK_FLAG_BACKWARD)) >= 0)
                break;
        }
        // A failure is logged and not reported to the caller; reading goes on from wherever the
        // demuxer stands.
        if (error < 0)
            LMFFLog::failed(operation, m_source->path(), error);
    }

    // ASF may land after the target: step back until the first packet lies at or before it.
    if (format == QLatin1String("asf") && forwardNextPacket()) {
        for (int i = 0; i < 10; ++i) {
            const int64_t last = m_last_pts;
            if (last == AV_NOPTS_VALUE || last <= target)
                break;
            // The first round asks for the target again, each later one for 2.5 seconds less,
            // never below 0: target 4000000 gives 4000000, 1500000, then 0.
            if (const int error = av_seek_frame(context, -1,
                    std::max<int64_t>(target - int64_t(i) * 2500000, 0), AVSEEK_FLAG_BACKWARD);
                error < 0)
                LMFFLog::failed("av_seek_frame", m_source->path(), error);
            if (!forwardNextPacket())
                break;
        }
    }

    // The decoders drop what lies before their new position. Once the video packet that holds
    // the target has gone to its decoder, the video packets after it wait in the cache: a
    // decoder that holds no pictures back (one thread, no B-frames) would otherwise already
    // show the picture after the target.
    m_lastVideoEnd = AV_NOPTS_VALUE;
    bool holdsTarget = false;
    // Runs the decoders up to the target, so that the next read finds them there. It ends at the
    // first packet time at or past the target, at the end of the file, or at the packet limit.
    for (int n = 0; n < kMaxSeekPackets; ++n) {
        const int64_t last = m_last_pts;
        if (last != AV_NOPTS_VALUE && last >= target)
            break;
        const size_t cached = m_cached_packets.size();
        if (!forwardNextPacketCacheVideo(holdsTarget))
            break;
        // A cached packet has not gone through forwardPacket(), which would have set m_last_pts,
        // so its time is noted here; without this the loop would not see video reach the target.
        // When the cache is full its size stays the same, and the packet pushed out has set the
        // time itself.
        if (m_cached_packets.size() > cached)
            noteCachedPacketTime(*m_cached_packets.back());
        // For target 4400000, a video packet at 4380000 lasting 40000 ends at 4420000 and holds
        // the target; the video packets read after it are cached.
        holdsTarget = holdsTarget || m_lastVideoEnd > target; // none is AV_NOPTS_VALUE, the least
    }

    // An mp3 is read on until its decoder has given samples, or until nothing more can be read.
    if (format == QLatin1String("mp3") && hasAudio()) {
        const auto audio = audioStream();
        while (audio->outputSamples() <= 0 && forwardNextPacket()) { }
    }
}

void LMFFMedia::forwardPacket(AVPacket *packet)
{
    // A container can bring packets of a stream that open() has not wrapped; they are dropped.
    if (!packet || packet->stream_index < 0 || size_t(packet->stream_index) >= m_streams.size())
        return;
    const auto &stream = m_streams[size_t(packet->stream_index)];
    // Has to run before the check below: with video disabled that check drops the packet, and the
    // decoder would never be closed.
    if (stream && stream->isVideo() && stream->enable())
        matchVideoDecoder(*stream);
    if (!isEnableForwardPacket(stream))
        return;
    const int64_t time = packetTime(*packet);
    // A packet without a time leaves the position where it was. At 1/90000, a video packet at
    // 90000 lasting 3600 sets m_last_pts to 1000000 and m_lastVideoEnd to 1040000; a negative
    // length counts as 0.
    if (time != AV_NOPTS_VALUE) {
        m_last_pts = av_rescale_q(time, stream->timebase(), kMicroseconds);
        if (stream->isVideo())
            m_lastVideoEnd = av_rescale_q(
                time + std::max<int64_t>(packet->duration, 0), stream->timebase(), kMicroseconds);
    }
    stream->decodePacket(packet);
}

void LMFFMedia::matchVideoDecoder(LMFFMediaStream &stream)
{
    // Disabled video holds no decoder (nor its pictures and threads) while the sound is read.
    if (m_disableVideo) {
        if (stream.isOpen())
            stream.close();
    } else if (!stream.isOpen() && !m_reopenVideo) {
        // Decoders closed by releaseVideoDecoders() are not opened by a passing packet. They wait
        // for seekTo(), which also positions them.
        stream.open();
    }
}

void LMFFMedia::releaseVideoDecoders()
{
    for (const auto &stream : m_streams) {
        if (!stream->isVideo() || !stream->isOpen())
            continue;
        stream->close();
        stream->copyFrameAttrsToCurrentFrame(nullptr);
        // Set only when a decoder was really closed. videoFrameAtTime() then seeks before it
        // reads.
        m_reopenVideo = true;
    }
}

void LMFFMedia::reopenVideoDecoders()
{
    if (!m_reopenVideo)
        return;
    m_reopenVideo = false;
    // If video is disabled these open as well, and matchVideoDecoder() closes them at their next
    // packet.
    for (const auto &stream : m_streams)
        if (stream->isVideo() && stream->enable())
            stream->open();
}

bool LMFFMedia::forwardNextPacket()
{
    // Without caching, a waiting video packet is forwarded before the demuxer is asked for a new
    // one.
    return forwardNextPacketCacheVideo(false);
}

bool LMFFMedia::forwardNextPacketCacheVideo(bool cacheVideo)
{
    // Cached packets were read earlier than what the demuxer gives next. They go first, one per
    // call, or the video decoder would get its packets out of order.
    if (!cacheVideo) {
        if (const auto cached = cacheVideoPacket(nullptr, true)) {
            forwardPacket(cached->getPacket());
            return true;
        }
    }
    AVFormatContext *context = formatContext();
    if (!context)
        return false;
    PacketHolder packet(av_packet_alloc());
    if (!packet) {
        LMFFLog::failed("av_packet_alloc", m_source->path(), AVERROR(ENOMEM));
        return false;
    }
    if (const int error = av_read_frame(context, packet.get()); error < 0) {
        // End of the file (or a read error, which ends it as well): take out the frames the
        // decoders still delay. Video packets still cached go to the video decoder later,
        // so it is not drained yet.
        if (error != AVERROR_EOF)
            LMFFLog::failed("av_read_frame", m_source->path(), error);
        // Draining the video decoder now would end it before the cached packets reach it. They are
        // forwarded by later uncached calls, and the call that finds the cache empty drains video.
        const bool keepVideo = !m_cached_packets.empty();
        int drained = 0;
        for (const auto &stream : m_streams) {
            if (!isEnableForwardPacket(stream) || (keepVideo && stream->isVideo()))
                continue;
            drained += stream->drainDecoder();
        }
        // Frames came out: the caller looks at them and asks again, then gets false.
        return drained > 0;
    }
    const int index = packet->stream_index;
    const auto stream
        = index >= 0 && size_t(index) < m_streams.size() ? m_streams[size_t(index)] : nullptr;
    // Video that is disabled or deselected is not cached; it goes to forwardPacket(), which drops
    // it. A packet of an unwrapped stream ends there too, and the call still answers true because
    // the demuxer has moved on.
    if (cacheVideo && stream && stream->isVideo() && isEnableForwardPacket(stream)) {
        if (const auto pushedOut = cacheVideoPacket(packet.get(), false))
            forwardPacket(pushedOut->getPacket());
    } else {
        forwardPacket(packet.get());
    }
    return true;
}

bool LMFFMedia::forwardStream(const std::shared_ptr<LMFFMediaStream> &stream)
{
    if (!stream)
        return false;
    // For sound that is decoded, the window starts at the earlier of the reading position and the
    // stream's sync position. With reading at 10000000 and sync at 9500000 the limit is 11500000,
    // not 12000000. After a seek, sync alone gives a limit; other streams have none until a packet
    // time is known.
    auto limitFrom = [this, &stream](int64_t last) {
        int64_t limit = last;
        if (stream->isAudio() && !m_copy_audio_stream) {
            const int64_t sync = av_rescale_q(
                stream->audio_sync_frame(), stream->audioOutputTimebase(), kMicroseconds);
            if (limit == AV_NOPTS_VALUE || sync < limit)
                limit = sync;
        }
        return limit == AV_NOPTS_VALUE ? limit : limit + kForwardWindow;
    };
    int64_t limit = limitFrom(m_last_pts);
    // Sound and subtitles read ahead with the video packets parked, so the picture shown does not
    // run forward with them.
    const bool caching = !stream->isVideo() && hasVideo() && !m_disableCacheVideo;
    // Cleared so that a frame from an earlier call does not end the loop at once; afterwards
    // hasFrame() means a new one came.
    stream->setHasFrame(false);
    // With the cache disabled and video present, another stream must not read, as that would drive
    // the video decoder on. The loop is then skipped and the answer is true with nothing new,
    // which callers have to detect.
    const bool mayRead = caching || stream->isVideo() || !hasVideo();
    while (!stream->hasFrame() && !stream->hasPacket() && mayRead) {
        const int64_t last = m_last_pts;
        // Right after a seek no packet time is known yet: the window starts at the first one.
        if (limit == AV_NOPTS_VALUE && last != AV_NOPTS_VALUE)
            limit = limitFrom(last);
        // Leaving at the window's end also answers true, so true does not promise a frame. False
        // means that nothing more can be read.
        if (limit != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE && last >= limit)
            break;
        if (!forwardNextPacketCacheVideo(caching))
            return false;
    }
    return true;
}

bool LMFFMedia::isEnableForwardPacket(const std::shared_ptr<LMFFMediaStream> &stream) const
{
    return stream && stream->enable() && !(stream->isVideo() && m_disableVideo);
}

std::shared_ptr<LMFFImage> LMFFMedia::cacheVideoPacket(const AVPacket *packet, bool pop)
{
    auto cache = m_cached_packets;
    if (packet) {
        if (auto image = LMFFImage::imageWithPacket(packet))
            cache.push_back(std::move(image));
    }
    std::shared_ptr<LMFFImage> taken;
    // With 15 held, a new packet makes 16 and the oldest leaves; with fewer, nothing leaves unless
    // pop asks for it. An empty cache gives null.
    if (!cache.empty() && (pop || cache.size() > size_t(kMaxCachedPackets))) {
        taken = cache.front();
        cache.erase(cache.begin());
    }
    m_cached_packets = std::move(cache);
    return taken;
}

void LMFFMedia::noteCachedPacketTime(const LMFFImage &cached)
{
    const AVPacket *packet = cached.getPacket();
    if (!packet || packet->stream_index < 0 || size_t(packet->stream_index) >= m_streams.size())
        return;
    const int64_t time = packetTime(*packet);
    // m_lastVideoEnd is left alone, because it describes packets that have reached the decoder and
    // this one has not.
    if (time != AV_NOPTS_VALUE)
        m_last_pts = av_rescale_q(
            time, m_streams[size_t(packet->stream_index)]->timebase(), kMicroseconds);
}

void LMFFMedia::clearCacheVideoPackets()
{
    m_cached_packets.clear();
}

std::shared_ptr<LMFFImage> LMFFMedia::readNextPacketInStream(
    const std::shared_ptr<LMFFMediaStream> &stream)
{
    if (!stream)
        return nullptr;
    auto packet = stream->popFirstRawPacket();
    bool forwarded = true;
    // A packet already queued is taken without reading. After the round in which reading ends, the
    // queue is still looked at once more, since that round may have filled it.
    for (int i = 0; !packet && forwarded && i < kMaxForwards; ++i) {
        forwarded = forwardStream(stream);
        packet = stream->popFirstRawPacket();
    }
    if (packet) {
        packet->setPkt_time_offset(start_time());
        packet->setPkt_display_time(movie_position());
    }
    return packet;
}

std::shared_ptr<LMFFImage> LMFFMedia::readNextVideoPacket()
{
    return readNextPacketInStream(videoStream());
}

std::shared_ptr<LMFFImage> LMFFMedia::readNextAudioPacket()
{
    return readNextPacketInStream(audioStream());
}

AVFrame *LMFFMedia::videoFrameAtTime(int64_t time)
{
    const auto stream = videoStream();
    if (!stream)
        return nullptr;
    // Decoders opened again start at a picture that needs no earlier one.
    if (m_reopenVideo)
        seek(time);
    const int64_t target = av_rescale_q(time + start_time(), kMicroseconds, stream->timebase());
    bool forwarded = true;
    for (int i = 0; forwarded && i < kMaxForwards; ++i) {
        const AVFrame *frame = stream->frame();
        // A frame that starts after the target also stops the loop, so a time before the current
        // frame gets that frame back; going backwards needs a seek() first.
        if (frame->data[0] && frame->pts != AV_NOPTS_VALUE
            && !videoFrameEndsBy(frame->pts, stream->videoFrameDuration(*frame), target))
            break;
        // The picture is past: the decoder may have its buffer for the next one.
        stream->releasePictureOnNextPacket();
        forwarded = forwardStream(stream);
    }
    // After the last round or at the end of the file this can be a frame that ends before the
    // target, or one without a picture. Callers must test data[0].
    return stream->frame();
}

std::pair<int64_t, int64_t> LMFFMedia::videoFrameSpan(const AVFrame &frame) const
{
    const auto stream = videoStream();
    const int64_t duration = stream ? stream->videoFrameDuration(frame) : 0;
    // Without a known length, the end depends on the next frame, so no span can be promised.
    if (!stream || !frame.data[0] || frame.pts == AV_NOPTS_VALUE || duration <= 0)
        return {};
    // The targets videoFrameAtTime gives it for: from its pts up to the tick before its end
    // less the slack; times that round onto one of them.
    const int64_t last = frame.pts + duration - (duration > 2 ? 2 : 1);
    const AVRational base = stream->timebase();
    // Start rounds up and end down, so a time inside the span never converts to a neighbouring
    // frame's tick. At 1/90000, a frame at 90000 lasting 3600 has last = 93598, which gives
    // 1000000 to 1039978 before the start time is taken off.
    const int64_t first = av_rescale_q_rnd(frame.pts, base, kMicroseconds, AV_ROUND_UP);
    const int64_t end = av_rescale_q_rnd(last, base, kMicroseconds, AV_ROUND_DOWN) + 1;
    return { first - start_time(), end - start_time() };
}

void LMFFMedia::thumbnailAtTime(
    int64_t time, int64_t currentTime, const std::function<void(AVFrame *)> &block)
{
    const auto stream = videoStream();
    if (!stream)
        return;
    // The picture taken is the last one decoded on the way, which must stay the one it was.
    seekTo(time, false);
    AVFormatContext *context = formatContext();
    // Without an I/O context the position stays 0, and then the packet and time limits alone end
    // the loop.
    const auto position = [context] { return context && context->pb ? avio_tell(context->pb) : 0; };
    const int64_t from = position();
    const auto deadline = std::chrono::steady_clock::now() + kThumbnailTime;
    for (int n = 0; !stream->frame()->data[0] && n < kThumbnailPackets; ++n) {
        if (position() - from > kThumbnailBytes || std::chrono::steady_clock::now() > deadline)
            break;
        if (!forwardNextPacket())
            break;
    }
    // The block is called even when no picture was found, so it must test data[0]. It must also
    // finish with the frame before it returns, because the seek below moves the stream on.
    if (block)
        block(stream->frame());
    seek(currentTime);
}

namespace {

// Whether the subtitle frame (pts and duration in the stream's time base) is shown at target.
bool subtitleCovers(const AVFrame *frame, int64_t target)
{
    // The end is excluded: an event at 1000 lasting 500 covers 1499 but not 1500.
    return frame->pts != AV_NOPTS_VALUE && frame->pts <= target
        && target - frame->pts < frame->pkt_duration;
}

} // namespace

QString LMFFMedia::subtitleStringAtTime(int64_t time)
{
    const auto stream = subtitleStream();
    if (!stream)
        return {};
    const int64_t target = av_rescale_q(time + start_time(), kMicroseconds, stream->timebase());
    for (;;) {
        const AVFrame *frame = stream->frame();
        // Also stops at an event that lies wholly after the target. For target 3000 and an event
        // from 4000 to 5000 the answer is empty, and the event stays current for a later call.
        if (frame->pts != AV_NOPTS_VALUE && frame->pts + frame->pkt_duration >= target)
            break;
        const int64_t before = m_last_pts;
        if (!forwardStream(stream))
            break;
        // A stream that cannot read (no cache while the media has video) makes no progress.
        if (!stream->hasFrame() && m_last_pts == before)
            break;
    }
    const auto event = stream->assFrame();
    if (!event || !subtitleCovers(stream->frame(), target))
        return {};
    return event->dialogString();
}

Platform::CIImage LMFFMedia::subtitleAtTime(int64_t time)
{
    const auto stream = subtitleStream();
    if (!stream)
        return {};
    const int64_t target = av_rescale_q(time + start_time(), kMicroseconds, stream->timebase());
    // Looks at the current frame alone, so a bitmap shows up once other reads have brought the
    // stream to it.
    return subtitleCovers(stream->frame(), target) ? stream->subtitle() : Platform::CIImage();
}

std::shared_ptr<LMAssFrame> LMFFMedia::readNextSubtitle()
{
    const auto stream = subtitleStream();
    if (!stream)
        return nullptr;
    // Drops the event handed out last time; otherwise the loop would end at once with the same
    // one.
    stream->setAssFrame(nullptr);
    while (!stream->assFrame()) {
        const int64_t before = m_last_pts;
        if (!forwardStream(stream))
            break;
        if (!stream->hasFrame() && m_last_pts == before)
            break;
    }
    return stream->assFrame();
}

QStringList LMFFMedia::textsFromAVSubtitle(const void *) const
{
    return {};
}

bool LMFFMedia::readSample(float *samples, int nb_stream, int frame)
{
    if (nb_stream < 1)
        return readSample(samples, frame);
    auto list = audios();
    if (list.size() > size_t(nb_stream))
        list.resize(size_t(nb_stream));
    return readSample(samples, list, frame);
}

bool LMFFMedia::readSample(float *samples, const StreamList &streams, int frame)
{
    // Stream k writes at 2 * frame * k floats: with frame = 1024 the second stream starts at float
    // 2048. The buffer must hold 2 * frame floats for every stream in the list.
    for (size_t k = 0; k < streams.size(); ++k)
        readAudioStream(streams[k], samples + size_t(2) * size_t(frame) * k, frame);
    return true;
}

bool LMFFMedia::readSample(float *samples, int frame)
{
    const auto list = audios();
    if (list.empty() || frame <= 0)
        return true;
    const size_t block = size_t(2) * size_t(frame);
    // Zero-filled because readAudioStream() leaves a stream's block untouched when it has nothing
    // to give; that block then adds silence.
    std::vector<float> scratch(block * list.size(), 0.0f);
    readSample(scratch.data(), list, frame);
    // A plain sum without clipping: 0.8 and 0.8 give 1.6.
    for (size_t i = 0; i < block; ++i)
        for (size_t k = 0; k < list.size(); ++k)
            samples[i] += scratch[k * block + i];
    return true;
}

bool LMFFMedia::readAudioStream(
    const std::shared_ptr<LMFFMediaStream> &stream, float *samples, int frame)
{
    if (!stream)
        return true;
    int waiting = stream->outputSamples();
    while (waiting < frame) {
        if (!forwardStream(stream))
            break;
        const int now = stream->outputSamples();
        // No new samples after a read means the window ran out or the stream may not read; going
        // on could loop forever.
        if (now <= waiting)
            break;
        waiting = now;
    }
    const AVFrame *current = stream->frame();
    const int64_t last = current->pts == AV_NOPTS_VALUE
        ? INT64_MIN
        : av_rescale_q(current->pts, stream->timebase(), stream->audioOutputTimebase());
    const int64_t sync = stream->audio_sync_frame();
    // Samples are taken when enough are waiting and the current frame is not too far ahead. With
    // sync 48000, frame 1024 and waiting 2048 the bound is 51072: a frame at 50000 is played, one
    // at 60000 waits. A frame without a time counts as INT64_MIN and passes.
    if (waiting >= frame && last < sync + frame + waiting)
        stream->readSample(samples, frame);
    // Advances even when nothing was written, so a gap uses up its time and the stream stays in
    // step with the others.
    stream->setAudio_sync_frame(sync + frame);
    return true;
}
