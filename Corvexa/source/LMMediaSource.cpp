/*
 * Opens a media file through FFmpeg's demuxer and answers questions about it: format, codec tags,
 * chapters, metadata, start time and duration. open() builds the format context, then corrects its
 * start time and, for some audio files, the stream durations by reading packets ahead and seeking
 * back. The queries and correction steps reach that one context through formatContext(), and the
 * queries give an empty, zero or error answer while the source is closed.
 * createMediasWithStreams() turns the source into one or two LMFFMedia objects, with video and
 * audio apart when it has both.
 */
#include "source/LMMediaSource.h"
#include "core/LMFFHolders.h"

#include "core/CorvexaLog.h"
#include "core/LMFFLog.h"
#include "core/LMGlobalLock.h"
#include "source/LMFFMedia.h"
#include "source/LMFFMediaStream.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/intreadwrite.h>
}

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

using PacketHolder = LMFFPacketPtr;

// Back to the start, or the first read would continue where a look-ahead left it.
void seekBackToStart(AVFormatContext *context, const QString &path)
{
    const int64_t start = context->start_time == AV_NOPTS_VALUE ? 0 : context->start_time;
    // AVSEEK_FLAG_BACKWARD accepts a key frame at or before the start. A demuxer that can't seek
    // by time gets a second chance with a jump to byte 0, and only when that fails too is the
    // error logged.
    if (av_seek_frame(context, -1, start, AVSEEK_FLAG_BACKWARD) < 0) {
        if (const int error = av_seek_frame(context, -1, 0, AVSEEK_FLAG_BYTE); error < 0)
            LMFFLog::failed("av_seek_frame back to the start", path, error);
    }
}

constexpr AVRational kMicroseconds { 1, AV_TIME_BASE };

} // namespace

LMMediaSource::LMMediaSource() = default;

LMMediaSource::~LMMediaSource()
{
    closeFormatContext();
}

void LMMediaSource::closeFormatContext()
{
    m_formatContext.reset();
}

std::shared_ptr<LMMediaSource> LMMediaSource::mediaWithPath(const QString &path)
{
    return makeWithPath<LMMediaSource>(path);
}

// Only the path is handed on, so the copy has to be opened for itself and has its own read
// position.
std::shared_ptr<LMMediaSource> LMMediaSource::copy() const
{
    return mediaWithPath(fullpath());
}

QString LMMediaSource::fullpath() const
{
    return m_fullpath.get();
}

void LMMediaSource::setFullpath(const QString &path)
{
    m_fullpath.set(path);
}

// Leaves the source closed on failure without reporting it to the caller, who must test isOpen()
// or formatContext() afterwards. Calling it again on an open source does nothing.
void LMMediaSource::open()
{
    if (isOpen())
        return;
    AVIOContext *io = avio_context();
    // Without its own I/O such a source can't be read by path, so FFmpeg must not be left to try.
    if (!io && requiresCustomIO())
        return;
    AVFormatContext *context = avformat_alloc_context();
    if (!context) {
        LMFFLog::failed("avformat_alloc_context", path(), AVERROR(ENOMEM));
        return;
    }
    // Must be set before avformat_open_input, which then reads through it. With null, FFmpeg opens
    // the path itself.
    context->pb = io;
    // Outside the global lock: opening a file may block on slow storage. On failure
    // avformat_open_input frees the context (but never our custom I/O).
    const QByteArray utf8 = path().toUtf8();
    if (const int error = avformat_open_input(&context, utf8.constData(), nullptr, nullptr);
        error < 0) {
        LMFFLog::failed("avformat_open_input", path(), error);
        return;
    }
    // From here the holder owns the context; the raw pointer stays usable because the holder is
    // moved into the member below.
    LMFFInputPtr holder(context);

    // Probing the streams may open decoders, and decoder opening is serialized by this lock. It
    // stays held through the corrections below.
    LMGlobalLock::Guard guard;
    // A failed probe is only logged: the file stays open with whatever the header gave.
    if (const int error = avformat_find_stream_info(context, nullptr); error < 0)
        LMFFLog::failed("avformat_find_stream_info", path(), error);
    if (context->iformat && context->iformat->name) {
        const int64_t start = get_movie_real_start_time(context);
        // Replaces the container's start time, which start_time() and the seeks back to the start
        // then use. When no video stream has a positive start, the container's value stays.
        if (start != AV_NOPTS_VALUE)
            context->start_time = start;
    }
    // Must come before the two calls below, which fetch the context through formatContext() and
    // would return at once without it.
    m_formatContext = std::move(holder);
    if (context->iformat && qstrcmp(context->iformat->name, "wv") == 0)
        guess_format_context_stream_duration();
    else
        trim_audio_stream_padding();
}

LMMediaSource::MediaList LMMediaSource::createMedias()
{
    return createMediasWithStreams(std::nullopt);
}

// Opens one media with the requested streams and sorts those it enabled into video and audio. With
// streams 0 video, 1 and 2 audio, the result is a media for {0} followed by one for {1, 2}. With
// only one kind there is a single media, and with neither the list is empty.
LMMediaSource::MediaList LMMediaSource::createMediasWithStreams(const IndexSet &streams)
{
    auto media = LMFFMedia::create();
    media->setSource(shared_from_this());
    media->setSelectStreams(streams);
    media->open();

    // The sets hold positions in the media's stream list; enabled streams of other kinds go into
    // neither.
    std::set<int> videos, audios;
    const auto &list = media->streams();
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]->enable())
            continue;
        if (list[i]->isVideo())
            videos.insert(int(i));
        else if (list[i]->isAudio())
            audios.insert(int(i));
    }
    if (!videos.empty() && !audios.empty()) {
        auto audioMedia = media->copy();
        // The copy gets its selection before it opens, while the first media is already open and
        // needs updateSelectStreams() to take over the narrower one.
        audioMedia->setSelectStreams(audios);
        audioMedia->open();
        media->setSelectStreams(videos);
        media->updateSelectStreams();
        return { media, audioMedia };
    }
    if (videos.empty() && audios.empty())
        return {};
    media->setSelectStreams(videos.empty() ? audios : videos);
    media->updateSelectStreams();
    return { media };
}

// Protection shows in one of two ways: an ASF metadata entry for the whole file, or the codec tag
// "drms" on a single stream. A closed source answers false.
bool LMMediaSource::isDRM() const
{
    const AVFormatContext *context = formatContext();
    if (!context)
        return false;
    if (getMetadataValueForKey(QStringLiteral("ASF_Protection_Type"), context->metadata)
        == QLatin1String("DRM"))
        return true;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_tag == MKTAG('d', 'r', 'm', 's'))
            return true;
    }
    return false;
}

QString LMMediaSource::formatName() const
{
    const AVFormatContext *context = formatContext();
    if (!context || !context->iformat || !context->iformat->name)
        return {};
    return QString::fromUtf8(context->iformat->name);
}

QStringList LMMediaSource::codecs() const
{
    QStringList result;
    const AVFormatContext *context = formatContext();
    if (!context)
        return result;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const uint32_t tag = context->streams[i]->codecpar->codec_tag;
        QString code;
        // The tag holds its first character in the lowest byte, so 0x31637661 reads as 0x61, 0x76,
        // 0x63, 0x31, which is "avc1". A stream without a tag gives four null characters, so the
        // list keeps one entry per stream.
        for (int shift = 0; shift < 32; shift += 8)
            code += QChar(char16_t((tag >> shift) & 0xff));
        result << code;
    }
    return result;
}

Platform::ValueList LMMediaSource::find_chapters() const
{
    Platform::ValueList result;
    const AVFormatContext *context = formatContext();
    if (!context)
        return result;
    for (unsigned i = 0; i < context->nb_chapters; ++i) {
        const AVChapter *chapter = context->chapters[i];
        Platform::ValueMap entry;
        entry[QStringLiteral("index")] = int32_t(i);
        entry[QStringLiteral("id")] = int32_t(chapter->id);
        // Chapters carry their own time bases, so both ends are brought to microseconds: a start
        // of 90500 at 1/1000 becomes 90500000.
        entry[QStringLiteral("start")]
            = int64_t(av_rescale_q(chapter->start, chapter->time_base, kMicroseconds));
        entry[QStringLiteral("stop")]
            = int64_t(av_rescale_q(chapter->end, chapter->time_base, kMicroseconds));
        const QString title = getMetadataValueForKey(QStringLiteral("title"), chapter->metadata);
        // A chapter without a title has no "title" key, while one with an empty title keeps an
        // empty string.
        if (!title.isNull())
            entry[QStringLiteral("title")] = title;
        result.emplace_back(std::move(entry));
    }
    return result;
}

// Answers a stream index, or a negative AVERROR code. A closed source gives the same error as a
// file without video, so callers need only test for a negative value.
int LMMediaSource::find_best_video_stream() const
{
    AVFormatContext *context = formatContext();
    if (!context)
        return AVERROR_STREAM_NOT_FOUND;
    return av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
}

int64_t LMMediaSource::start_time() const
{
    const AVFormatContext *context = formatContext();
    if (!context || context->start_time == AV_NOPTS_VALUE)
        return 0;
    return context->start_time;
}

int64_t LMMediaSource::duration() const
{
    const AVFormatContext *context = formatContext();
    // FFmpeg's unknown duration is AV_NOPTS_VALUE; a huge negative is no use to callers.
    if (!context || context->duration == AV_NOPTS_VALUE)
        return 0;
    return context->duration;
}

// Keys match whole but without regard to case. A missing entry gives a null QString and an empty
// value a non-null one, a difference find_chapters() relies on.
QString LMMediaSource::getMetadataValueForKey(const QString &key, const AVDictionary *dict)
{
    if (!dict)
        return {};
    const AVDictionaryEntry *entry = av_dict_get(dict, key.toUtf8().constData(), nullptr, 0);
    if (!entry || !entry->value)
        return {};
    return QString::fromUtf8(entry->value);
}

// Answers for video streams only; the rest give AV_NOPTS_VALUE. The result is in microseconds, so
// 126000 at 1/90000 becomes 1400000, but a stream without a valid time base gives its raw value.
int64_t LMMediaSource::get_video_or_audio_stream_start_time(const AVStream *stream)
{
    if (!stream || !stream->codecpar || stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return AV_NOPTS_VALUE;
    if (stream->start_time == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    if (stream->time_base.num > 0 && stream->time_base.den > 0)
        return av_rescale_q(stream->start_time, stream->time_base, kMicroseconds);
    return stream->start_time;
}

// Takes the earliest start above zero. AV_NOPTS_VALUE is the lowest 64-bit number, so the same
// test drops unknown starts along with zero and negative ones; starts of 0 and 1400000 give
// 1400000.
int64_t LMMediaSource::get_movie_real_start_time(const AVFormatContext *context)
{
    if (!context)
        return AV_NOPTS_VALUE;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const int64_t start = get_video_or_audio_stream_start_time(context->streams[i]);
        if (start > 0 && start < best)
            best = start;
    }
    return best == std::numeric_limits<int64_t>::max() ? AV_NOPTS_VALUE : best;
}

void LMMediaSource::guess_format_context_stream_duration()
{
    AVFormatContext *context = formatContext();
    if (!context)
        return;
    // Ten hours is past the end of an ordinary file, so the backward seek should land on its last
    // packets.
    if (const int error
        = av_seek_frame(context, -1, int64_t(36000) * AV_TIME_BASE, AVSEEK_FLAG_BACKWARD);
        error < 0) {
        LMFFLog::failed("av_seek_frame", path(), error);
        return;
    }
    PacketHolder packet(av_packet_alloc());
    if (!packet)
        LMFFLog::failed("av_packet_alloc", path(), AVERROR(ENOMEM));
    for (int i = 0; packet && i < 10; ++i) {
        if (const int error = av_read_frame(context, packet.get()); error < 0) {
            if (error != AVERROR_EOF)
                LMFFLog::failed("av_read_frame", path(), error);
            break;
        }
        const int index = packet->stream_index;
        if (packet->pts != AV_NOPTS_VALUE && index >= 0 && unsigned(index) < context->nb_streams) {
            AVStream *stream = context->streams[index];
            // The first timed packet settles a stream's duration, and later ones then find it set.
            // With pts 441000, packet duration 22050 and start 0, it becomes 463050 in the
            // stream's time base.
            if (stream->duration == AV_NOPTS_VALUE) {
                // A stream without a start time counts from 0.
                const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
                stream->duration = packet->pts + std::max<int64_t>(packet->duration, 0) - start;
            }
        }
        av_packet_unref(packet.get());
    }
    // Also reached when no packet could be allocated, since the seek above has already moved the
    // read position.
    seekBackToStart(context, path());
}

// Sets the duration of MP3 and AAC streams to what the decoder really puts out, without the
// samples it drops at both ends. It reads the first packets, then the last ones, and goes back to
// the start. The returns before the first read leave the position untouched, so they need no seek
// back.
void LMMediaSource::trim_audio_stream_padding()
{
    AVFormatContext *context = formatContext();
    if (!context || !context->pb || !(context->pb->seekable & AVIO_SEEKABLE_NORMAL)
        || context->duration == AV_NOPTS_VALUE || context->duration <= 0)
        return;
    bool primed = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters *codec = context->streams[i]->codecpar;
        // Cover art counts as a video stream but doesn't stop the trimming.
        if (codec->codec_type != AVMEDIA_TYPE_AUDIO
            && !(context->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return; // files with video keep their timing
        primed = primed || codec->codec_id == AV_CODEC_ID_MP3 || codec->codec_id == AV_CODEC_ID_AAC;
    }
    if (!primed)
        return; // PCM and the other codecs start at their first sample
    // Per stream: the first packet's time and the samples the decoder drops from it, the
    // last packet's end and the samples it drops from that.
    struct Span
    {
        int64_t first = AV_NOPTS_VALUE;
        int64_t skip = 0;
        int64_t end = AV_NOPTS_VALUE;
        int64_t discard = 0;
    };
    std::vector<Span> spans(context->nb_streams);
    PacketHolder packet(av_packet_alloc());
    if (!packet) {
        LMFFLog::failed("av_packet_alloc", path(), AVERROR(ENOMEM));
        return;
    }
    // Reads at most limit packets (to the end of the file), handing each audio one to note.
    auto readPackets = [&](int limit, auto note) {
        for (int n = 0; n < limit; ++n) {
            if (const int error = av_read_frame(context, packet.get()); error < 0) {
                if (error != AVERROR_EOF)
                    LMFFLog::failed("av_read_frame", path(), error);
                return;
            }
            const int index = packet->stream_index;
            if (index >= 0 && unsigned(index) < context->nb_streams && packet->pts != AV_NOPTS_VALUE
                && context->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                size_t size = 0;
                // The side data is ten bytes: the samples to drop at the start as a little-endian
                // 32-bit number, those to drop at the end in the next four bytes, then two reason
                // bytes. The pointer lies inside the packet, so note must finish before the unref
                // below.
                const uint8_t *skip
                    = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
                note(spans[size_t(index)], size >= 10 ? skip : nullptr);
            }
            av_packet_unref(packet.get());
        }
    };
    constexpr int kStartPackets = 64;
    readPackets(kStartPackets, [&](Span &span, const uint8_t *skip) {
        // Only a stream's first timed packet counts, as later ones would move the start forward.
        if (span.first == AV_NOPTS_VALUE) {
            span.first = packet->pts;
            span.skip = skip ? AV_RL32(skip) : 0;
        }
    });
    const bool padded
        = std::any_of(spans.begin(), spans.end(), [](const Span &span) { return span.skip > 0; });
    if (padded) {
        // The last two seconds hold the last packets (and the padding the decoder drops).
        const int64_t start = context->start_time == AV_NOPTS_VALUE ? 0 : context->start_time;
        // Both times are in AV_TIME_BASE units: a start of 0 and 10 s of duration seek to 8000000.
        // Files shorter than two seconds are read from 0.
        const int64_t nearEnd = std::max<int64_t>(start + context->duration - 2 * AV_TIME_BASE, 0);
        if (const int error = av_seek_frame(context, -1, nearEnd, AVSEEK_FLAG_BACKWARD); error < 0)
            LMFFLog::failed("av_seek_frame", path(), error);
        else {
            // Bounds the work when the seek lands far ahead of the target.
            constexpr int kEndPackets = 4000;
            readPackets(kEndPackets, [&](Span &span, const uint8_t *skip) {
                // Each packet overwrites the one before, so the last packet read for the stream
                // decides, and a discard from an earlier one is cleared.
                span.end = packet->pts + std::max<int64_t>(packet->duration, 0);
                span.discard = skip ? AV_RL32(skip + 4) : 0;
            });
        }
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            AVStream *stream = context->streams[i];
            const Span &span = spans[i];
            const int rate = stream->codecpar->sample_rate;
            if (span.skip <= 0 || span.first == AV_NOPTS_VALUE || span.end == AV_NOPTS_VALUE
                || rate <= 0)
                continue;
            const AVRational samples { 1, rate };
            // At 44100 Hz with time base 1/44100, first 0, skip 1105, end 442368 and discard 1000
            // give 442368 - 1000 - 1105 = 440263. Sample counts are rescaled first because the
            // time base may differ from the rate.
            const int64_t decoded = span.end
                - av_rescale_q(span.discard, samples, stream->time_base)
                - (span.first + av_rescale_q(span.skip, samples, stream->time_base));
            if (decoded > 0)
                stream->duration = decoded;
        }
    }
    seekBackToStart(context, path());
}

// Built from the path alone, so two sources on the same path share a key.
QString LMMediaSource::sourceKey() const
{
    return QStringLiteral("path-source:%1").arg(path());
}

QString LMMediaSource::name() const
{
    // Drops only the last suffix: "a.b.mkv" gives "a.b".
    return QFileInfo(path()).completeBaseName();
}

QString LMMediaSource::path() const
{
    return fullpath();
}

void LMMediaSource::logMedadata(const AVDictionary *dict)
{
    if (!dict)
        return;
    qCInfo(lcCorvexa, "%d", av_dict_count(dict));
    const AVDictionaryEntry *entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // moves on to the next.
    while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)))
        qCInfo(lcCorvexa, "%s %s", entry->key, entry->value);
}

void LMMediaSource::logFormatContext(const AVFormatContext *context)
{
    if (!context)
        return;
    logMedadata(context->metadata);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        logMedadata(stream->metadata);
        const uint32_t tag = stream->codecpar->codec_tag;
        // The fifth, zero byte ends the string for the %s output below.
        const char code[5] = { char(tag & 0xff), char((tag >> 8) & 0xff), char((tag >> 16) & 0xff),
            char((tag >> 24) & 0xff), 0 };
        qCInfo(lcCorvexa, "%4s", code);
    }
}

// Opens the source if needed and leaves it open; when opening fails, nothing is printed.
void LMMediaSource::print_source_stream_info()
{
    open();
    const AVFormatContext *context = formatContext();
    if (!context)
        return;
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(context->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        qCInfo(lcCorvexa, ":%s:%s:", entry->key, entry->value);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        qCInfo(lcCorvexa, "stream:%d", int(i));
        logMedadata(context->streams[i]->metadata);
    }
    for (unsigned i = 0; i < context->nb_chapters; ++i) {
        const AVChapter *chapter = context->chapters[i];
        qCInfo(lcCorvexa, "chapter:%d %d", int(i), int(chapter->id));
        // Chapter times are printed in seconds, unlike the microseconds of find_chapters().
        qCInfo(lcCorvexa, "start:%f %f", chapter->start * av_q2d(chapter->time_base),
            chapter->end * av_q2d(chapter->time_base));
        logMedadata(chapter->metadata);
    }
}
