/*
 * Exercises media sources from construction through opening, probing, chapter listing and
 * splitting into medias, first for files read by path and then for sources that produce their
 * bytes through custom I/O. Fixtures supply the files, and the expected values come from fixed
 * numbers, from ffprobe, or from the demuxer context the source exposes. A source is created
 * closed; open() has to succeed before its context and stream data can be used, though some calls
 * under test open the source themselves. The tail of the file checks the process-wide lock and a
 * custom source that has no I/O buffer.
 */
#include "TestSupport.h"
#include "support/MediaFixtures.h"

#include <core/LMGlobalLock.h>
#include <source/LMCustomSource.h>
#include <source/LMFFMedia.h>
#include <source/LMFFMediaStream.h>
#include <source/LMMediaSource.h>
#include <source/LMSubtitleSource.h>
#include <source/LMWavSource.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>

namespace {

// Target unit for av_rescale_q: it brings a timestamp in a stream's own time base to the
// microseconds that start_time() and duration() are compared in.
constexpr AVRational kMicroseconds { 1, AV_TIME_BASE };

// The result of open() is not reported here, so a caller that needs a usable context must check
// isOpen() first; the refusal tests rely on getting the closed source back.
std::shared_ptr<LMMediaSource> openedSource(const QString &path)
{
    auto source = LMMediaSource::mediaWithPath(path);
    source->open();
    return source;
}

// Output that is not valid JSON yields an empty object, and lookups in it then fall through to
// empty strings and 0 instead of failing.
QJsonObject ffprobe(const QString &path)
{
    const auto result = TestSupport::runProgram(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
            QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
            path });
    return QJsonDocument::fromJson(result.output).object();
}

} // namespace

// Neither path has to exist, because making a source only stores the path and leaves it closed.
// The name loses just its last suffix: "clip.one.mp4" becomes "clip.one", not "clip".
TEST(LMMediaSource, mediaWithPathMakesTheReceiversClass)
{
    auto plain = LMMediaSource::mediaWithPath(QStringLiteral("/some/folder/clip.one.mp4"));
    auto subtitle = LMSubtitleSource::mediaWithPath(QStringLiteral("/some/folder/clip.srt"));
    EXPECT_FALSE(plain->isSubtitle());
    EXPECT_TRUE(subtitle->isSubtitle());
    EXPECT_FALSE(plain->isOpen());
    EXPECT_EQ(plain->path(), QStringLiteral("/some/folder/clip.one.mp4"));
    EXPECT_EQ(plain->name(), QStringLiteral("clip.one"));
    EXPECT_EQ(plain->sourceKey(), QStringLiteral("path-source:/some/folder/clip.one.mp4"));

    // The copy must be a separate object of the same runtime class; the dynamic_cast would give
    // null if copying fell back to the base class.
    auto copy = subtitle->copy();
    EXPECT_NE(copy.get(), subtitle.get());
    EXPECT_TRUE(copy->isSubtitle());
    EXPECT_NE(dynamic_cast<LMSubtitleSource *>(copy.get()), nullptr);
    EXPECT_EQ(copy->fullpath(), subtitle->fullpath());
}

TEST(LMMediaSource, aSourceThatDoesNotOpenStaysClosedAndEmpty)
{
    // Four different ways to fail: no such file, a file that is not media, a media file cut short,
    // and a null path. Each must leave the same empty state, so callers can query a closed source
    // without checking first.
    const QString paths[] = { QStringLiteral("/nonexistent/folder/missing.mp4"),
        MediaFixtures::textAsMp4(), MediaFixtures::truncatedMp4(), QString() };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        auto source = openedSource(path);
        EXPECT_FALSE(source->isOpen());
        EXPECT_EQ(source->formatContext(), nullptr);
        EXPECT_EQ(source->start_time(), 0);
        EXPECT_EQ(source->duration(), 0);
        EXPECT_TRUE(source->find_chapters().empty());
        EXPECT_TRUE(source->codecs().isEmpty());
        EXPECT_TRUE(source->formatName().isEmpty());
        EXPECT_FALSE(source->isDRM());
        EXPECT_EQ(source->find_best_video_stream(), AVERROR_STREAM_NOT_FOUND);
        EXPECT_TRUE(source->createMedias().empty());
    }
}

// Runs the whole fixture table, where each entry states whether it should open. For a refused
// fixture the context is null, and the second open() must leave it null as well.
TEST(LMMediaSource, everyFixtureOpensOrIsRefusedCleanly)
{
    for (const auto &fixture : MediaFixtures::all()) {
        SCOPED_TRACE(fixture.name);
        const QString path = fixture.make();
        // Stops before an empty path could be mistaken for a fixture that was rightly refused.
        ASSERT_FALSE(path.isEmpty());
        auto source = openedSource(path);
        EXPECT_EQ(source->isOpen(), fixture.opens);
        AVFormatContext *context = source->formatContext();
        source->open(); // a second open keeps the demuxer
        EXPECT_EQ(source->formatContext(), context);
        // codecs() has one entry per stream, whatever the stream's type, so its positions match
        // the stream indices.
        if (context) {
            EXPECT_EQ(source->codecs().size(), int(context->nb_streams));
        }
    }
}

// Only video streams count for the start time; a file whose streams start together keeps
// FFmpeg's value. Checked against ffprobe's view of the same files.
TEST(LMMediaSource, startTimeIsTheEarliestPositiveVideoStart)
{
    // videoLaterThanContainer picks the branch below: true demands a video start later than the
    // container's, false accepts the container's value when no video stream starts after 0.
    struct Case
    {
        const char *name;
        QString (*make)();
        bool videoLaterThanContainer;
    };
    const Case cases[] = {
        { "mpegPS", MediaFixtures::mpegPS, true },
        { "mp4VideoAudio", MediaFixtures::mp4VideoAudio, false },
        { "mp3", MediaFixtures::mp3, false },
        { "wma", MediaFixtures::wma, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        const QJsonObject probe = ffprobe(path);
        const int64_t containerStart = llround(probe[QStringLiteral("format")]
                                                   .toObject()[QStringLiteral("start_time")]
                                                   .toString()
                                                   .toDouble()
            * 1e6);
        // INT64_MAX marks that no video stream with a positive start was found, and it lets
        // std::min take the first real value without a special case.
        int64_t videoStart = INT64_MAX;
        for (const auto &value : probe[QStringLiteral("streams")].toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream[QStringLiteral("codec_type")].toString() != QLatin1String("video"))
                continue;
            const int64_t start
                = llround(stream[QStringLiteral("start_time")].toString().toDouble() * 1e6);
            // A start of 0 is skipped, as is a missing one, which also converts to 0. Otherwise a
            // single such stream would win the minimum and hide a later positive start.
            if (start > 0)
                videoStart = std::min(videoStart, start);
        }
        auto source = openedSource(path);
        ASSERT_TRUE(source->isOpen());
        if (c.videoLaterThanContainer) {
            // The fixture must show the rule: its audio starts before its video.
            ASSERT_NE(videoStart, INT64_MAX);
            ASSERT_LT(containerStart, videoStart);
            // One microsecond of slack covers the rounding of ffprobe's printed decimals; the
            // comparison after it uses the stream's own timestamp and must match exactly.
            EXPECT_NEAR(source->start_time(), videoStart, 1);
            const AVStream *video
                = source->formatContext()->streams[source->find_best_video_stream()];
            EXPECT_EQ(source->start_time(),
                av_rescale_q(video->start_time, video->time_base, kMicroseconds));
        } else {
            // With no positive video start, as in the audio-only cases, the value expected is the
            // container's start time.
            EXPECT_NEAR(
                source->start_time(), videoStart == INT64_MAX ? containerStart : videoStart, 1);
        }
    }
}

// Checks the two static helpers behind the start time without going through start_time(). In this
// fixture the per-stream helper gives a value for video and AV_NOPTS_VALUE for every other stream
// type.
TEST(LMMediaSource, streamStartTimeHelpers)
{
    auto source = openedSource(MediaFixtures::mpegPS());
    ASSERT_TRUE(source->isOpen());
    const AVFormatContext *context = source->formatContext();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        const int64_t start = LMMediaSource::get_video_or_audio_stream_start_time(stream);
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            EXPECT_EQ(start, av_rescale_q(stream->start_time, stream->time_base, kMicroseconds));
        else
            EXPECT_EQ(start, AV_NOPTS_VALUE);
    }
    // A null context is valid input and gives the same "no value" answer as a file without video,
    // so a closed source's formatContext() can be passed straight in.
    EXPECT_EQ(LMMediaSource::get_movie_real_start_time(nullptr), AV_NOPTS_VALUE);
    // An audio-only file has no video start.
    auto audio = openedSource(MediaFixtures::mp3());
    EXPECT_EQ(LMMediaSource::get_movie_real_start_time(audio->formatContext()), AV_NOPTS_VALUE);
}

// Chapter times are in microseconds: the first runs from 0 to 1500000 (1.5 s) and the second from
// there to 3000000 (3 s).
TEST(LMMediaSource, chaptersInContainerOrderWithAndWithoutTitle)
{
    auto closed = LMMediaSource::mediaWithPath(MediaFixtures::matroskaChapters());
    EXPECT_TRUE(closed->find_chapters().empty()); // never opens by itself
    EXPECT_FALSE(closed->isOpen());

    auto source = openedSource(MediaFixtures::matroskaChapters());
    const auto chapters = source->find_chapters();
    // The size is asserted, not just expected, because the next lines index both entries.
    ASSERT_EQ(chapters.size(), 2u);
    const auto &first = chapters[0].toMap();
    const auto &second = chapters[1].toMap();
    EXPECT_EQ(first.at(QStringLiteral("index")).toInt64(), 0);
    EXPECT_EQ(second.at(QStringLiteral("index")).toInt64(), 1);
    // "index" is the position in the list, counted from 0, while "id" is the number the container
    // itself gave the chapter; the two need not agree.
    EXPECT_EQ(first.at(QStringLiteral("id")).toInt64(), source->formatContext()->chapters[0]->id);
    EXPECT_EQ(first.at(QStringLiteral("start")).toInt64(), 0);
    EXPECT_EQ(first.at(QStringLiteral("stop")).toInt64(), 1500000);
    EXPECT_EQ(second.at(QStringLiteral("start")).toInt64(), 1500000);
    EXPECT_EQ(second.at(QStringLiteral("stop")).toInt64(), 3000000);
    EXPECT_EQ(first.at(QStringLiteral("title")).toString(), QStringLiteral("Opening"));
    // An untitled chapter has no "title" key at all, so a reader must test for the key and not for
    // an empty string.
    EXPECT_EQ(second.count(QStringLiteral("title")), 0u);
}

// The diagnostic dumps: the container's metadata, each stream's, each chapter's place and
// metadata, in container order; a source that does not open logs nothing.
TEST(LMMediaSource, streamInfoDumpsMetadataStreamsAndChapters)
{
    // The source is handed over closed on purpose: unlike find_chapters(), the dump opens it by
    // itself.
    const auto source = LMMediaSource::mediaWithPath(MediaFixtures::matroskaChapters());
    QStringList lines;
    {
        // The capture lives only in this block, so the lines are taken out before it ends and log
        // output from the later checks cannot mix in.
        TestSupport::LogCapture log("corvexa");
        source->print_source_stream_info();
        lines = log.lines();
    }
    ASSERT_TRUE(source->isOpen()) << "it opens the source";
    const AVFormatContext *context = source->formatContext();
    ASSERT_EQ(context->nb_streams, 3u);
    ASSERT_EQ(context->nb_chapters, 2u);
    const QString all = lines.join('\n');
    // QStringList::contains needs a whole line to match, so this fixes the exact form of a
    // container metadata entry. The loop below searches the joined text and accepts a fragment of
    // a line.
    EXPECT_TRUE(lines.contains(QStringLiteral(":title:Fixture:"))) << qPrintable(all);
    for (const char *line : { "stream:0", "stream:1", "stream:2", "language fre", "chapter:0 ",
             "start:0.000000 1.500000", "title Opening", "chapter:1 ", "start:1.500000 3.000000" })
        EXPECT_TRUE(all.contains(QLatin1String(line))) << line << "\n" << qPrintable(all);
    // Streams first, then chapters, each in order.
    const auto at = [&](const char *line) { return all.indexOf(QLatin1String(line)); };
    // indexOf() gives the first occurrence, or -1 if there is none. A missing string on the left
    // would pass a less-than check, which is why the loop above looks for each of these strings
    // first.
    EXPECT_LT(at("stream:0"), at("stream:1"));
    EXPECT_LT(at("stream:1"), at("stream:2"));
    EXPECT_LT(at("stream:2"), at("language fre"));
    EXPECT_LT(at("language fre"), at("chapter:0 "));
    EXPECT_LT(at("chapter:0 "), at("title Opening"));
    EXPECT_LT(at("title Opening"), at("chapter:1 "));
    EXPECT_EQ(lines.last(), QStringLiteral("start:1.500000 3.000000")) << "chapter 2 has no title";

    // The per-dictionary dump: its entry count, then one line per entry.
    {
        TestSupport::LogCapture log("corvexa");
        LMMediaSource::logMedadata(context->streams[2]->metadata);
        const QStringList dumped = log.lines();
        ASSERT_FALSE(dumped.isEmpty());
        EXPECT_EQ(dumped[0], QString::number(av_dict_count(context->streams[2]->metadata)));
        EXPECT_EQ(dumped.size(), 1 + av_dict_count(context->streams[2]->metadata));
        EXPECT_TRUE(dumped.contains(QStringLiteral("language fre")));
    }
    {
        TestSupport::LogCapture log("corvexa");
        // A null dictionary logs nothing at all, not even a count line of 0.
        LMMediaSource::logMedadata(nullptr);
        EXPECT_TRUE(log.lines().isEmpty()) << qPrintable(log.lines().join('\n'));
    }
    {
        // Only the open's own failure line.
        TestSupport::LogCapture log("corvexa");
        LMMediaSource::mediaWithPath(QStringLiteral("/no/such/file.mkv"))
            ->print_source_stream_info();
        const QStringList failed = log.lines();
        ASSERT_EQ(failed.size(), 1) << qPrintable(failed.join('\n'));
        EXPECT_TRUE(failed[0].startsWith(QLatin1String("avformat_open_input failed")));
    }
}

// Detection needs an open demuxer: the same protected file answers false before open() and true
// after it. The codec list shows the difference, "drms" for the protected track against "mp4a" for
// the plain one.
TEST(LMMediaSource, drmIsSeenInTheAudioCodecTagOnlyOnceOpen)
{
    const QString drm = MediaFixtures::m4aDRM();
    ASSERT_FALSE(drm.isEmpty());
    auto protectedSource = LMMediaSource::mediaWithPath(drm);
    EXPECT_FALSE(protectedSource->isDRM());
    protectedSource->open();
    ASSERT_TRUE(protectedSource->isOpen());
    EXPECT_TRUE(protectedSource->isDRM());
    // value(0) returns an empty string for an empty list, so a missing codec fails the comparison
    // and does not index out of range.
    EXPECT_EQ(protectedSource->codecs().value(0), QStringLiteral("drms"));

    auto plain = openedSource(MediaFixtures::m4aCover());
    EXPECT_FALSE(plain->isDRM());
    EXPECT_EQ(plain->codecs().value(0), QStringLiteral("mp4a"));
    EXPECT_FALSE(openedSource(MediaFixtures::wma())->isDRM());
}

// The second way to be recognised as DRM is a container metadata key, not a codec tag. The
// unprotected file is checked first, so the later true can come only from the added entry.
TEST(LMMediaSource, asfProtectionMetadataCountsAsDrm)
{
    auto source = openedSource(MediaFixtures::wma());
    ASSERT_TRUE(source->isOpen());
    EXPECT_FALSE(source->isDRM());
    // The entry is added to the live context after open(), so isDRM() has to look at the metadata
    // on each call; an answer remembered from the first call would still be false.
    av_dict_set(&source->formatContext()->metadata, "ASF_Protection_Type", "DRM", 0);
    EXPECT_TRUE(source->isDRM());
    // The key is looked up in lower case although it was stored in mixed case, so the lookup must
    // ignore case. A null dictionary gives a null string.
    EXPECT_EQ(LMMediaSource::getMetadataValueForKey(
                  QStringLiteral("asf_protection_type"), source->formatContext()->metadata),
        QStringLiteral("DRM"));
    EXPECT_TRUE(LMMediaSource::getMetadataValueForKey(QStringLiteral("x"), nullptr).isNull());
}

// Sources go in closed, so createMedias() must open them itself. With both video and audio the
// result is a video-only media followed by an audio-only media; with audio alone it is one media,
// and with no streams or a failed open the list is empty.
TEST(LMMediaSource, createMediasSplitsVideoAndAudioOverTwoDemuxers)
{
    struct Case
    {
        const char *name;
        QString (*make)();
        int medias;
    };
    const Case cases[] = {
        { "mp4VideoAudio", MediaFixtures::mp4VideoAudio, 2 },
        { "mpegPS", MediaFixtures::mpegPS, 2 },
        { "realMedia", MediaFixtures::realMedia, 2 },
        { "mp3", MediaFixtures::mp3, 1 },
        { "m4aCover", MediaFixtures::m4aCover, 1 }, // the cover picture is never a video
        { "twoAudioStreams", MediaFixtures::twoAudioStreams, 1 },
        { "noStreams", MediaFixtures::noStreams, 0 },
        { "textAsMp4", MediaFixtures::textAsMp4, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto source = LMMediaSource::mediaWithPath(c.make());
        const auto medias = source->createMedias();
        // The checks below index up to medias[1], so a wrong count must end the test here.
        ASSERT_EQ(int(medias.size()), c.medias);
        if (c.medias == 2) {
            EXPECT_TRUE(medias[0]->hasVideo());
            EXPECT_FALSE(medias[0]->hasAudio());
            EXPECT_TRUE(medias[1]->hasAudio());
            EXPECT_FALSE(medias[1]->hasVideo());
            // The video half keeps the source it was created from, while the audio half gets a
            // second source on the same path with its own context. Reading or seeking one
            // therefore does not move the other's demuxer.
            EXPECT_EQ(medias[0]->source(), source);
            EXPECT_NE(medias[1]->source(), source);
            EXPECT_NE(medias[0]->formatContext(), medias[1]->formatContext());
            EXPECT_EQ(medias[1]->source()->fullpath(), source->fullpath());
        } else if (c.medias == 1) {
            EXPECT_TRUE(medias[0]->hasAudio());
            EXPECT_FALSE(medias[0]->hasVideo());
        }
    }
}

// The set holds stream indices. This fixture gives two medias when nothing is selected; choosing
// stream 1 leaves just the audio media, and the video is not added back.
TEST(LMMediaSource, createMediasWithStreamsHonoursTheSelection)
{
    auto source = LMMediaSource::mediaWithPath(MediaFixtures::mp4VideoAudio());
    const auto medias = source->createMediasWithStreams(std::set<int> { 1 });
    ASSERT_EQ(medias.size(), 1u);
    EXPECT_TRUE(medias[0]->hasAudio());
    EXPECT_FALSE(medias[0]->hasVideo());
}

// WavPack's duration guess reads near the end of the file; the source must read from the
// start afterwards.
TEST(LMMediaSource, wavPackDurationGuessReturnsToTheStart)
{
    auto source = openedSource(MediaFixtures::wavPack());
    ASSERT_TRUE(source->isOpen());
    // Confirms the demuxer before relying on behaviour that is particular to this format.
    ASSERT_EQ(source->formatName(), QStringLiteral("wv"));
    AVFormatContext *context = source->formatContext();
    const AVStream *stream = context->streams[0];
    EXPECT_NE(stream->duration, AV_NOPTS_VALUE);
    // The accepted range is 2.9 to 3.1 seconds, since the duration is an estimate.
    EXPECT_NEAR(av_rescale_q(stream->duration, stream->time_base, kMicroseconds), 3000000, 100000);

    AVPacket *packet = av_packet_alloc();
    int64_t first = AV_NOPTS_VALUE;
    int64_t samples = 0;
    // Reads every packet until av_read_frame reports an error or the end. Each packet must be
    // unreferenced before the next read, or its buffer leaks.
    while (av_read_frame(context, packet) >= 0) {
        if (first == AV_NOPTS_VALUE)
            first = packet->pts;
        samples += packet->duration;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // A first timestamp of 0 shows that reading began at the start; a demuxer left near the end
    // would give a later one and far too few samples.
    EXPECT_EQ(first, 0);
    // Dividing by the sample rate gives seconds because packet durations in this format count
    // samples.
    EXPECT_NEAR(double(samples) / stream->codecpar->sample_rate, 3.0, 0.05);
}

TEST(LMWavSource, headerBytesAndLength)
{
    auto wav = LMWavSource::mediaWithPath();
    EXPECT_EQ(wav->path(), QStringLiteral("filename.wav"));
    EXPECT_EQ(wav->headerSize(), 56);
    // The length follows from the format checked further down: 44100 frames x 2 channels x 4 bytes
    // is 352800 bytes a second, times 10800 seconds is 3810240000. The 56 header bytes come on top
    // for the file size, and the buffer holds one second. These sizes exceed a signed 32-bit
    // integer, so they must stay 64-bit.
    EXPECT_EQ(wav->datasize(), 3810240000LL);
    EXPECT_EQ(wav->filesize(), 3810240056LL);
    EXPECT_EQ(wav->buffer_size(), 352800);

    const QByteArray expected = QByteArray::fromHex("52494646"
                                                    "00000000"
                                                    "57415645"
                                                    "666d7420"
                                                    "10000000"
                                                    "0300"
                                                    "0200"
                                                    "44ac0000"
                                                    "20620500"
                                                    "0800"
                                                    "2000"
                                                    "66616374"
                                                    "04000000"
                                                    "00000000"
                                                    "64617461"
                                                    "00a61be3");
    ASSERT_EQ(expected.size(), 56);
    EXPECT_EQ(LMWavSource::header(), expected);

    // The 0x55 filler differs from the expected header, so a match proves that read() wrote the
    // bytes.
    QByteArray whole(56, '\x55');
    EXPECT_EQ(wav->read(reinterpret_cast<uint8_t *>(whole.data()), 56), 56);
    EXPECT_EQ(whole, expected);
}

// The stream is generated: header bytes up to offset 56, zeros after that, and nothing from offset
// 3810240056 on. The first case crosses the border: from offset 50, a read of 100 gives 6 header
// bytes and 94 zeros.
TEST(LMWavSource, readsHeaderThenSilenceAndStopsAtTheEnd)
{
    auto wav = LMWavSource::mediaWithPath();
    struct Case
    {
        int64_t offset;
        int size;
        int delivered;
        // How many of the delivered bytes belong to the header; the rest must be zero.
        int headerBytes;
    };
    const Case cases[] = {
        { 50, 100, 100, 6 },
        { 0, 10, 10, 10 },
        { 56, 4096, 4096, 0 },
        { 3810240056LL - 10, 100, 10, 0 },
        { 3810240056LL, 100, 0, 0 },
        { 3810240056LL + 5, 100, 0, 0 },
        { -1, 100, 0, 0 },
    };
    const QByteArray header = LMWavSource::header();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        QByteArray buffer(c.size, '\x55');
        // All cases share one source, so the position is set anew each time and no case depends on
        // the one before.
        wav->setRead_offset(c.offset);
        const int delivered = LMCustomSource::readCallback(
            wav.get(), reinterpret_cast<uint8_t *>(buffer.data()), c.size);
        if (c.delivered == 0) {
            // Nothing to deliver must be reported as AVERROR_EOF and not as 0. The same holds for
            // a position past the end or below 0, and the position stays where it was.
            EXPECT_EQ(delivered, AVERROR_EOF);
            EXPECT_EQ(wav->read_offset(), c.offset);
            continue;
        }
        ASSERT_EQ(delivered, c.delivered);
        EXPECT_EQ(wav->read_offset(), c.offset + c.delivered);
        EXPECT_EQ(buffer.left(c.headerBytes), header.mid(int(c.offset), c.headerBytes));
        EXPECT_EQ(buffer.mid(c.headerBytes, c.delivered - c.headerBytes),
            QByteArray(c.delivered - c.headerBytes, '\0'));
        // A short read leaves the tail of the buffer alone: 10 bytes before the end, a request for
        // 100 writes 10 and the other 90 keep their filler.
        EXPECT_EQ(buffer.mid(c.delivered), QByteArray(c.size - c.delivered, '\x55'));
    }
}

// A successful seek returns the new position and stores it; SEEK_END adds the offset to the file
// size, so -56 gives 3810240056 - 56 = 3810240000. AVSEEK_SIZE returns the size without moving.
// Any other whence, including SEEK_SET combined with AVSEEK_FORCE, is refused with ENOSYS and
// leaves the position unchanged.
TEST(LMWavSource, seekRules)
{
    auto wav = LMWavSource::mediaWithPath();
    struct Case
    {
        int64_t start;
        int64_t offset;
        int whence;
        int64_t result;
        int64_t after;
    };
    const Case cases[] = {
        { 7, 100, SEEK_SET, 100, 100 },
        { 100, 50, SEEK_CUR, 150, 150 },
        { 100, -56, SEEK_END, 3810240000LL, 3810240000LL },
        { 42, 0, AVSEEK_SIZE, 3810240056LL, 42 },
        { 42, 0, SEEK_SET | AVSEEK_FORCE, AVERROR(ENOSYS), 42 },
        { 42, 0, 77, AVERROR(ENOSYS), 42 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.whence);
        wav->setRead_offset(c.start);
        EXPECT_EQ(LMCustomSource::seekCallback(wav.get(), c.offset, c.whence), c.result);
        EXPECT_EQ(wav->read_offset(), c.after);
    }
}

// Here FFmpeg parses the generated header through the custom I/O, which ties together the header,
// read and seek rules tested above. The duration may differ from 10800 seconds by up to one
// second.
TEST(LMWavSource, opensAsThreeHoursOfSilentFloatStereo)
{
    auto wav = LMWavSource::mediaWithPath();
    wav->open();
    ASSERT_TRUE(wav->isOpen());
    EXPECT_NE(wav->io_context(), nullptr);
    EXPECT_EQ(wav->formatName(), QStringLiteral("wav"));
    const AVFormatContext *context = wav->formatContext();
    ASSERT_EQ(context->nb_streams, 1u);
    const AVCodecParameters *par = context->streams[0]->codecpar;
    EXPECT_EQ(par->codec_id, AV_CODEC_ID_PCM_F32LE);
    EXPECT_EQ(par->sample_rate, 44100);
    EXPECT_EQ(par->ch_layout.nb_channels, 2);
    EXPECT_NEAR(double(wav->duration()), 10800.0e6, 1e6);

    const auto medias = wav->createMedias();
    ASSERT_EQ(medias.size(), 1u);
    EXPECT_TRUE(medias[0]->hasAudio());
}

// A custom source that delivers nothing must fail to open, not spin (FFmpeg 5.1 does not
// take a read of 0 bytes as the end).
TEST(LMCustomSource, anEmptyByteStreamIsRefused)
{
    auto source = LMCustomSource::mediaWithPath(QStringLiteral("empty.wav"));
    // The lambda holds its own shared_ptr, so the source stays alive for the work even if the wait
    // ends first. An empty result means open() did not return within 20 seconds.
    const auto opened = TestSupport::finishedWithin(std::chrono::seconds(20), [source] {
        source->open();
        return source->isOpen();
    });
    // Must come before the dereference below, since the optional is empty after a timeout.
    ASSERT_TRUE(opened.has_value());
    EXPECT_FALSE(*opened);
    EXPECT_NE(source->io_context(), nullptr); // the I/O outlives a failed open
    EXPECT_EQ(source->avio_context(), source->io_context());
}

// Checks both sides of the lock: the owning thread may take it again, while another thread is kept
// out for as long as a guard lives.
TEST(LMGlobalLock, isOneRecursiveLockForTheProcess)
{
    EXPECT_EQ(&LMGlobalLock::mutex(), &LMGlobalLock::mutex());
    LMGlobalLock::Guard outer;
    {
        LMGlobalLock::Guard inner; // same thread: no deadlock
        // std::launch::async is needed to get a second thread. A deferred task would run on this
        // thread inside get(), where a recursive lock can be taken again and try_lock() would
        // succeed.
        auto other = std::async(std::launch::async, [] {
            const bool got = LMGlobalLock::mutex().try_lock();
            // If the lock was taken after all, it is released on the thread that owns it, so a
            // failed check does not leave it held.
            if (got)
                LMGlobalLock::mutex().unlock();
            return got;
        });
        EXPECT_FALSE(other.get());
    }
}

namespace {

// A WAV source whose I/O buffer cannot be allocated, named like a real file on disk.
class UnallocatableWavSource : public LMWavSource
{
public:
    static std::shared_ptr<UnallocatableWavSource> make(const QString &realFile)
    {
        std::shared_ptr<UnallocatableWavSource> source(new UnallocatableWavSource);
        source->m_realFile = realFile;
        return source;
    }
    // The negative size is what makes the buffer allocation fail, which the test below confirms
    // through a null avio_context().
    int buffer_size() const override { return -1; }
    // Points at a file that exists and is valid, so opening by path in place of the custom I/O
    // would succeed and be noticed.
    QString path() const override { return m_realFile; }

private:
    QString m_realFile;
};

} // namespace

TEST(LMCustomSource, withoutItsIOTheSourceDoesNotOpenAFileOfTheSameName)
{
    // The path leads to a playable WAV, so a closed source afterwards can't be explained by a
    // missing or broken file.
    auto source = UnallocatableWavSource::make(MediaFixtures::wav48k());
    EXPECT_EQ(source->avio_context(), nullptr);
    source->open();
    EXPECT_FALSE(source->isOpen());
}
