/*
 * Checks how FFmpeg's errors and messages reach the library's Qt log, from the wording of single
 * texts to failures of real sources, encoders and outputs. FFmpeg's log level belongs to the whole
 * process, so tests that change it hold a ScopedEnvironment, which puts the variable and the level
 * back at the end. StderrCapture and LogCapture are set up before the call that should log, so
 * that one shows what arrived and the other what leaked past it. The last test starts a separate
 * program to see the level being read at load time.
 */
#include <core/LMFFHolders.h>
#include <core/LMFFLog.h>
#include <output/LMFFMovieFileOutput.h>
#include <output/LMFFOutputContext.h>
#include <source/LMMediaSource.h>
#include <timeline/LMFFMovie.h>

#include "TestSupport.h"
#include "support/MediaFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

using TestSupport::LogCapture;

namespace {

// Sets an environment variable for its lifetime, then puts back what was there and reads
// FFmpeg's level from the environment again.
class ScopedEnvironment
{
public:
    // A null value removes the variable, while an empty one that is not null sets it to empty
    // text. The old state is read in the member list, before the body changes it. The level is not
    // applied here, so a test that needs it in this process calls applyEnvironmentLevel itself.
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // m_had keeps a variable that was unset apart from one that was set to empty text. The level
    // is applied last, from the restored value, which also undoes a level set by other means
    // during the scope.
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
        LMFFLog::applyEnvironmentLevel();
    }
    // A copy would put the old value back a second time, possibly over a newer one.
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// What the process writes to its standard error while it lives (file descriptor 2
// redirected into a scratch file).
class StderrCapture
{
public:
    StderrCapture()
        : m_path(QDir(TestSupport::scratchDir()).filePath(QStringLiteral("stderr.txt")))
    {
        // Sends text that is already buffered to the old target, so that it does not land in the
        // capture file.
        std::fflush(stderr);
        // This duplicate is the only way back to the original stderr once descriptor 2 points to
        // the file.
        m_saved = ::dup(STDERR_FILENO);
        FILE *file = std::fopen(QFile::encodeName(m_path).constData(), "w");
        if (file) {
            ::dup2(::fileno(file), STDERR_FILENO);
            // Descriptor 2 now refers to the open file by itself, so closing this handle does not
            // end the capture. If the file could not be opened, stderr stays where it was.
            std::fclose(file);
        }
    }
    // Gives stderr back even when a test never asks for the text. After an earlier call to text()
    // this does nothing more.
    ~StderrCapture() { text(); }
    // Two copies would hold the same saved descriptor and both would restore and close it.
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Ends the capture (once) and returns what was written.
    QByteArray text()
    {
        // m_saved also tells whether the capture is still running. The first call flushes while
        // descriptor 2 still points to the file, restores it, and sets m_saved to -1; later calls
        // return the text kept from then.
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            m_text = TestSupport::readFile(m_path);
        }
        return m_text;
    }

private:
    QString m_path;
    int m_saved = -1;
    QByteArray m_text;
};

// An FFmpeg object of our own, so that lines logged about it carry "[name @ address]".
struct LoggingObject
{
    // FFmpeg finds an object's class through its first member, so this pointer has to stay in
    // first place.
    const AVClass *avClass;
};

const AVClass *loggingClass()
{
    // Static, because objects keep a pointer to it. The struct is zeroed first, so callbacks that
    // are not set are null. av_default_item_name returns class_name, which is how "lmfflog-test"
    // gets into the prefix of a line.
    static const AVClass avClass = [] {
        AVClass c {};
        c.class_name = "lmfflog-test";
        c.item_name = av_default_item_name;
        c.version = LIBAVUTIL_VERSION_INT;
        return c;
    }();
    return &avClass;
}

// Keeps the messages that FFmpeg wrote itself. Lines the library logs on its own, such as
// "avformat_open_input failed for ...", do not have this prefix.
QStringList ffmpegLines(const QStringList &lines)
{
    return lines.filter(QRegularExpression(QStringLiteral("^ffmpeg: ")));
}

} // namespace

TEST(LMFFLog, errorTextIsFFmpegsTextForTheCode)
{
    // The first two codes are negated errno values and the others are FFmpeg's own, so texts from
    // both sources are covered.
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        { AVERROR(ENOENT), "No such file or directory" },
        { AVERROR(EINVAL), "Invalid argument" },
        { AVERROR_INVALIDDATA, "Invalid data found when processing input" },
        { AVERROR_ENCODER_NOT_FOUND, "Encoder not found" },
        { AVERROR_DECODER_NOT_FOUND, "Decoder not found" },
        { AVERROR_EOF, "End of file" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(LMFFLog::errorText(c.code), QString::fromUtf8(c.text)) << c.code;
    // A code FFmpeg does not know still says which it is.
    EXPECT_TRUE(LMFFLog::errorText(-1234567).contains(QLatin1String("1234567")))
        << LMFFLog::errorText(-1234567).toStdString();
}

TEST(LMFFLog, failedNamesTheCallTheSubjectAndTheErrorText)
{
    LogCapture log("corvexa", QtWarningMsg);
    LMFFLog::failed("avio_open", QStringLiteral("/no/such/folder/out.mpg"), AVERROR(ENOENT));
    EXPECT_EQ(log.lines(),
        QStringList { QStringLiteral(
            "avio_open failed for /no/such/folder/out.mpg: No such file or directory") });
}

TEST(LMFFLog, subjectsNameTheStreamOrTheCodecAndTheFile)
{
    // Both structs are zeroed and only the index and the codec are filled in, so the subject has
    // to be made from these and the path alone.
    AVStream stream {};
    AVCodecParameters parameters {};
    parameters.codec_id = AV_CODEC_ID_H264;
    stream.index = 1;
    stream.codecpar = &parameters;
    EXPECT_EQ(LMFFLog::streamSubject(&stream, QStringLiteral("/media/in.mp4")),
        QStringLiteral("stream 1 (h264) of /media/in.mp4"));
    EXPECT_EQ(LMFFLog::streamSubject(nullptr, QStringLiteral("/media/in.mp4")),
        QStringLiteral("/media/in.mp4"));

    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    const AVCodec *decoder = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    ASSERT_TRUE(encoder && decoder);
    LMFFCodecContextPtr encoding(avcodec_alloc_context3(encoder));
    LMFFCodecContextPtr decoding(avcodec_alloc_context3(decoder));
    // Made without a codec, this context is neither an encoder nor a decoder. With just a codec_id
    // the subject falls back to the word "codec", and the empty path drops the "for" part, which
    // leaves "codec ac3".
    LMFFCodecContextPtr unopened(avcodec_alloc_context3(nullptr));
    ASSERT_TRUE(encoding && decoding && unopened);
    unopened->codec_id = AV_CODEC_ID_AC3;
    EXPECT_EQ(LMFFLog::codecSubject(encoding.get(), QStringLiteral("/out/title.dvd")),
        QStringLiteral("encoder mpeg2video for /out/title.dvd"));
    EXPECT_EQ(LMFFLog::codecSubject(decoding.get(), QStringLiteral("/media/in.mpg")),
        QStringLiteral("decoder mpeg2video for /media/in.mpg"));
    EXPECT_EQ(LMFFLog::codecSubject(unopened.get(), QString()), QStringLiteral("codec ac3"));
    EXPECT_EQ(
        LMFFLog::pictureSubject(720, 480, AV_PIX_FMT_YUV420P), QStringLiteral("720x480 yuv420p"));
    // -1 is no pixel format, so the number takes the place of a name.
    EXPECT_EQ(LMFFLog::pictureSubject(4, 4, -1), QStringLiteral("4x4 -1"));
}

TEST(LMFFLog, levelForSettingTakesFFmpegsNamesAndNumbers)
{
    // AV_LOG_INFO is 32, so "info" and "32" give the same level, and "Verbose" and "DEBUG" show
    // that letter case does not matter. Unknown words, a negative number and a name with more text
    // after it fall back to warning and count as unknown. An empty setting gives warning too, but
    // counts as known.
    const struct
    {
        const char *setting;
        int level;
        bool known;
    } cases[] = {
        { "", AV_LOG_WARNING, true }, // unset: warnings and errors
        { "quiet", AV_LOG_QUIET, true },
        { "panic", AV_LOG_PANIC, true },
        { "fatal", AV_LOG_FATAL, true },
        { "error", AV_LOG_ERROR, true },
        { "warning", AV_LOG_WARNING, true },
        { "info", AV_LOG_INFO, true },
        { "Verbose", AV_LOG_VERBOSE, true },
        { "DEBUG", AV_LOG_DEBUG, true },
        { "trace", AV_LOG_TRACE, true },
        { "32", AV_LOG_INFO, true },
        { "loud", AV_LOG_WARNING, false },
        { "-20", AV_LOG_WARNING, false },
        { "debug please", AV_LOG_WARNING, false },
    };
    for (const auto &c : cases) {
        // Starts as the opposite of what is expected, so the check passes only if the call writes
        // the flag.
        bool known = !c.known;
        EXPECT_EQ(LMFFLog::levelForSetting(c.setting, &known), c.level) << c.setting;
        EXPECT_EQ(known, c.known) << c.setting;
    }
}

TEST(LMFFLog, environmentVariableSetsTheLevelAndUnknownValuesAreReported)
{
    {
        ScopedEnvironment environment(LMFFLog::levelVariable, QByteArray());
        LMFFLog::applyEnvironmentLevel();
        EXPECT_EQ(av_log_get_level(), AV_LOG_WARNING);
    }
    {
        ScopedEnvironment environment(LMFFLog::levelVariable, "verbose");
        LMFFLog::applyEnvironmentLevel();
        EXPECT_EQ(av_log_get_level(), AV_LOG_VERBOSE);
        // Raises the level above what the environment asked for; the end of the scope brings it
        // back.
        LMFFMovie::open_debug_info();
        EXPECT_EQ(av_log_get_level(), AV_LOG_DEBUG);
    }
    {
        ScopedEnvironment environment(LMFFLog::levelVariable, "loud");
        // Must exist before the level is applied, since that call is what reports the unknown
        // value.
        LogCapture log("corvexa", QtWarningMsg);
        LMFFLog::applyEnvironmentLevel();
        EXPECT_EQ(av_log_get_level(), AV_LOG_WARNING);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().contains(QLatin1String("VELMORA_FFMPEG_LOG")));
        EXPECT_TRUE(log.lines().first().contains(QLatin1String("loud")));
    }
}

// FFmpeg's messages reach the library's category, not stderr, each at the matching type,
// and only up to the level set.
TEST(LMFFLog, ffmpegMessagesReachTheLibraryLogAtTheirLevel)
{
    ScopedEnvironment environment(LMFFLog::levelVariable, QByteArray());
    LMFFLog::applyEnvironmentLevel();
    // Several FFmpeg levels share one Qt type: panic, fatal and error are critical, and verbose,
    // debug and trace are debug. AV_LOG_FATAL must not become QtFatalMsg, which by default ends
    // the process. FFmpeg's numbers grow with detail, so the default of 24 (warning) lets the
    // first four rows through and stops at 32 (info).
    const struct
    {
        int level;
        QtMsgType type;
        bool shownByDefault;
    } cases[] = {
        { AV_LOG_PANIC, QtCriticalMsg, true },
        { AV_LOG_FATAL, QtCriticalMsg, true },
        { AV_LOG_ERROR, QtCriticalMsg, true },
        { AV_LOG_WARNING, QtWarningMsg, true },
        { AV_LOG_INFO, QtInfoMsg, false },
        { AV_LOG_VERBOSE, QtDebugMsg, false },
        { AV_LOG_DEBUG, QtDebugMsg, false },
        { AV_LOG_TRACE, QtDebugMsg, false },
    };
    for (const auto &c : cases) {
        // The first pass runs at the default level, the second with everything let through. The
        // second shows that a line absent from the first was held back by the level and not lost
        // on the way.
        for (const bool raised : { false, true }) {
            if (raised)
                LMFFLog::setLevel(AV_LOG_TRACE);
            StderrCapture errors;
            QStringList lines;
            {
                LogCapture log("corvexa", c.type);
                av_log(nullptr, c.level, "message at level %d\n", c.level);
                lines = log.lines();
            }
            // The newline that ends the message is not part of the log line: for AV_LOG_WARNING
            // the line is "ffmpeg: message at level 24".
            const QString expected = QStringLiteral("ffmpeg: message at level %1").arg(c.level);
            if (raised || c.shownByDefault)
                EXPECT_EQ(lines, QStringList { expected }) << c.level << " raised " << raised;
            else
                EXPECT_TRUE(lines.isEmpty()) << c.level;
            // Checked in both passes: a message that the level holds back must not turn up on
            // stderr either.
            EXPECT_FALSE(errors.text().contains("message at level")) << c.level;
            // Undoes the raised level, so the first pass of the next row starts at the default
            // again.
            LMFFLog::applyEnvironmentLevel();
        }
    }
}

TEST(LMFFLog, piecesOfALineAreJoinedPerThreadAndLongLinesAreCut)
{
    ScopedEnvironment environment(LMFFLog::levelVariable, QByteArray());
    LMFFLog::applyEnvironmentLevel();
    LogCapture log("corvexa");

    // A line written in pieces, and a line about an object, with FFmpeg's prefix.
    av_log(nullptr, AV_LOG_WARNING, "Stream #0:%d", 1);
    // There has been no newline yet, so these pieces have to wait; only the third call completes
    // the line.
    av_log(nullptr, AV_LOG_WARNING, ": Video: %s", "mpeg2video");
    av_log(nullptr, AV_LOG_WARNING, "\n");
    // For a message about an object FFmpeg adds the class name and the object's address. The
    // address changes from run to run, so the second line is checked with a pattern.
    LoggingObject object { loggingClass() };
    av_log(&object, AV_LOG_ERROR, "about an object\n");
    const QStringList lines = ffmpegLines(log.lines());
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("ffmpeg: Stream #0:1: Video: mpeg2video"));
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral(R"(^ffmpeg: \[lmfflog-test @ 0x[0-9a-f]+\] about an object$)"))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();

    // Another thread's whole line between the pieces of this one stays apart from them.
    std::promise<void> firstHalf;
    // The two promises force the order: the writer's first half, this thread's whole line, the
    // writer's second half. Without them the lines might not overlap at all and the test would
    // prove nothing.
    std::promise<void> otherLine;
    std::future<void> firstHalfWritten = firstHalf.get_future();
    std::future<void> otherLineWritten = otherLine.get_future();
    std::thread writer([&] {
        av_log(nullptr, AV_LOG_WARNING, "first half, ");
        firstHalf.set_value();
        otherLineWritten.wait();
        av_log(nullptr, AV_LOG_WARNING, "second half\n");
    });
    firstHalfWritten.wait();
    av_log(nullptr, AV_LOG_WARNING, "a line of another thread\n");
    otherLine.set_value();
    writer.join();
    // Skips the two lines checked above. The other thread's line comes first because it was
    // completed first, although the writer had begun earlier.
    EXPECT_EQ(ffmpegLines(log.lines()).mid(2),
        (QStringList { QStringLiteral("ffmpeg: a line of another thread"),
            QStringLiteral("ffmpeg: first half, second half") }));

    // A line longer than the buffer is cut and passed on; the next line is a line of its own.
    const std::string longText(5000, 'x');
    av_log(nullptr, AV_LOG_WARNING, "%s\n", longText.c_str());
    av_log(nullptr, AV_LOG_WARNING, "after the long one\n");
    // Four lines are already accounted for: two from the start and two from the threads. Exactly
    // two more means that the cut part of the long line does not come through as lines of its own.
    const QStringList last = ffmpegLines(log.lines()).mid(4);
    ASSERT_EQ(last.size(), 2);
    EXPECT_TRUE(last[0].startsWith(QStringLiteral("ffmpeg: xxxxxxxx")));
    // The exact place of the cut is left open: of 5000 characters, between 1000 and 1100 may
    // remain, with the prefix "ffmpeg: " included.
    EXPECT_GE(last[0].size(), 1000);
    EXPECT_LE(last[0].size(), 1100);
    EXPECT_EQ(last[1], QStringLiteral("ffmpeg: after the long one"));
}

// Real failures through the engine's own classes: each logs FFmpeg's text with the file or
// the codec, and FFmpeg's own explanation reaches the library log rather than stderr.
TEST(LMFFLog, sourcesThatDoNotOpenLogTheFileAndTheReason)
{
    ScopedEnvironment environment(LMFFLog::levelVariable, QByteArray());
    LMFFLog::applyEnvironmentLevel();
    const QString garbage = MediaFixtures::textAsMp4();
    ASSERT_FALSE(garbage.isEmpty());
    const struct
    {
        const char *name;
        QString path;
        const char *reason;
        const char *ffmpegSays; // empty when FFmpeg says nothing itself
    } cases[] = {
        { "missing", QDir(TestSupport::scratchDir()).filePath(QStringLiteral("no-such-file.mp4")),
            "No such file or directory", "" },
        { "garbage", garbage, "Invalid data found when processing input", "moov atom not found" },
    };
    for (const auto &c : cases) {
        StderrCapture errors;
        LogCapture log("corvexa");
        const auto source = LMMediaSource::mediaWithPath(c.path);
        source->open();
        // open() is called without looking at a return value; the outcome is read from isOpen().
        EXPECT_FALSE(source->isOpen()) << c.name;
        const QString expected
            = QStringLiteral("avformat_open_input failed for %1: %2").arg(c.path, c.reason);
        EXPECT_TRUE(log.lines().contains(expected))
            << c.name << ": " << log.lines().join('\n').toStdString();
        if (*c.ffmpegSays) {
            // FFmpeg's own explanation comes on top of the library's line, and it may be there
            // only once.
            EXPECT_EQ(ffmpegLines(log.lines()).filter(QLatin1String(c.ffmpegSays)).size(), 1)
                << c.name << ": " << log.lines().join('\n').toStdString();
            EXPECT_FALSE(errors.text().contains(c.ffmpegSays)) << c.name;
        }
    }
}

TEST(LMFFLog, encodersThatDoNotOpenLogTheCodecAndTheReason)
{
    ScopedEnvironment environment(LMFFLog::levelVariable, QByteArray());
    LMFFLog::applyEnvironmentLevel();
    LMFFMovieFileOutputFormat noFrameRate;
    noFrameRate.width = 720;
    noFrameRate.height = 480;
    noFrameRate.video_codec = AV_CODEC_ID_MPEG2VIDEO;
    noFrameRate.framerate = 0; // no time base
    LMFFMovieFileOutputFormat oddRate;
    oddRate.audio_codec = AV_CODEC_ID_AC3;
    oddRate.sample_rate = 12345; // AC-3 has 32, 44.1 and 48 kHz
    const struct
    {
        const char *name;
        LMFFMovieFileOutputFormat format;
        bool video;
        const char *encoder;
    } cases[] = {
        { "video without a frame rate", noFrameRate, true, "mpeg2video" },
        { "AC-3 at 12345 Hz", oddRate, false, "ac3" },
    };
    const QString folder = TestSupport::freshFolder(QStringLiteral("lmfflog-encoders"));
    for (const auto &c : cases) {
        const QString path = folder + QStringLiteral("/out.mpg");
        StderrCapture errors;
        LogCapture log("corvexa");
        // Declared after both captures and so destroyed before them, which means that anything
        // logged while it is torn down is still collected.
        LMFFMovieFileOutput writer;
        writer.setPath(path);
        writer.setMovieFormat(c.format);
        // Opens just the encoder the row is about, since each format fills in only its video or
        // only its audio settings.
        EXPECT_FALSE(c.video ? writer.openVideo() : writer.openAudio()) << c.name;
        // Both encoders refuse their settings with the same code, EINVAL, so the two rows differ
        // only in the encoder's name.
        const QString expected
            = QStringLiteral("avcodec_open2 failed for encoder %1 for %2: %3")
                  .arg(QLatin1String(c.encoder), path, LMFFLog::errorText(AVERROR(EINVAL)));
        EXPECT_TRUE(log.lines().contains(expected))
            << c.name << ": " << log.lines().join('\n').toStdString();
        // FFmpeg says why, about the encoder, in the library log.
        const QStringList said
            = ffmpegLines(log.lines())
                  .filter(QStringLiteral("[%1 @ ").arg(QLatin1String(c.encoder)));
        // How many lines the encoder writes is not fixed, only that it writes at least one.
        EXPECT_FALSE(said.isEmpty()) << c.name << ": " << log.lines().join('\n').toStdString();
        EXPECT_FALSE(errors.text().contains(QByteArray("[") + c.encoder + " @ ")) << c.name;
    }
}

// A disk that fills up fails every write from then on; the log tells it once, not for
// every packet. The stream is big enough to fill FFmpeg's 256 KiB file buffer many times.
TEST(LMFFLog, aFullDiskIsToldOnceNotForEveryPacket)
{
    // This device can be opened for writing but fails each write with ENOSPC, which gives a full
    // disk without filling a real one.
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full")));
    // 12 Mbit/s for 2 s make about 3 MB, some eleven times the 256 KiB buffer. The equal minimum
    // and maximum rates hold the stream at that size even though the test picture is simple to
    // encode.
    const QString media = TestSupport::mediaFixture(QStringLiteral("lmfflog-cbr-12m.ts"),
        { "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=2", "-c:v", "mpeg2video",
            "-b:v", "12M", "-minrate", "12M", "-maxrate", "12M", "-bufsize", "1835k" });
    ASSERT_FALSE(media.isEmpty());
    AVFormatContext *opened = nullptr;
    ASSERT_GE(
        avformat_open_input(&opened, QFile::encodeName(media).constData(), nullptr, nullptr), 0);
    // The open call needs a plain pointer to fill in, so ownership passes to the smart pointer
    // only once it has succeeded.
    LMFFInputPtr input(opened);
    ASSERT_GE(avformat_find_stream_info(input.get(), nullptr), 0);

    const QString path = QStringLiteral("/dev/full");
    // No file of this name is written: the bytes go through pb, which is opened on /dev/full
    // below. That path has no extension that could tell the container format.
    LMFFFormatContextPtr output = LMFFOutputContext::create(QStringLiteral("full.ts"));
    ASSERT_TRUE(output);
    for (unsigned i = 0; i < input->nb_streams; ++i)
        ASSERT_TRUE(LMFFOutputContext::copyStream(output.get(), input->streams[i]));
    ASSERT_GE(avio_open(&output->pb, "file:/dev/full", AVIO_FLAG_WRITE), 0);
    // The header is small and is expected to fit into the buffer, so the first failure comes
    // later, from a packet.
    ASSERT_GE(avformat_write_header(output.get(), nullptr), 0);

    // Starts only now, so that the lines counted below come from writing packets and not from the
    // setup.
    LogCapture log("corvexa", QtWarningMsg);
    LMFFPacketPtr packet(av_packet_alloc());
    int written = 0;
    int refused = 0;
    // One variable serves the whole loop and is handed to each writePacket call, so the error of
    // one packet is known at the next. Resetting it inside the loop would make each failure look
    // like the first.
    int lastError = 0;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream *from = input->streams[packet->stream_index];
        const AVStream *to = output->streams[packet->stream_index];
        // Packet times count in the input stream's time base, and the output stream may use
        // another. Both are looked up by the same index because the streams were copied in order.
        av_packet_rescale_ts(packet.get(), from->time_base, to->time_base);
        if (LMFFOutputContext::writePacket(output.get(), packet.get(), to, path, lastError))
            ++written;
        else
            ++refused;
        // Lets go of the packet's data before the next read, whether the write was accepted or
        // refused.
        av_packet_unref(packet.get());
    }
    // Opened by hand above, so it is closed by hand here. What is left in the buffer cannot reach
    // the full device either.
    avio_closep(&output->pb);
    EXPECT_GT(written, 0);
    // More than ten refusals give the single log line below its meaning: a message for each packet
    // would have made more than ten.
    EXPECT_GT(refused, 10);
    EXPECT_EQ(lastError, AVERROR(ENOSPC));
    const QStringList told = log.lines().filter(QLatin1String("av_interleaved_write_frame failed"));
    ASSERT_EQ(told.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(told.first(),
        QStringLiteral("av_interleaved_write_frame failed for stream 0 (mpeg2video) of /dev/full: ")
            + LMFFLog::errorText(AVERROR(ENOSPC)));
}

// The level is read from the environment when the library loads, in any program that uses
// it: corvexa-probe prints FFmpeg's debug lines through the library log only when asked.
TEST(LMFFLog, environmentVariableRaisesTheLevelOfAProgramFromItsStart)
{
    // This needs a process of its own: here the library is loaded already, so its start cannot be
    // tried again.
    const QString probe
        = TestSupport::buildDir() + QStringLiteral("/tools/corvexa-probe/corvexa-probe");
    ASSERT_TRUE(QFileInfo(probe).isExecutable());
    const QString media = MediaFixtures::mp4VideoAudio();
    ASSERT_FALSE(media.isEmpty());
    // Puts the category in front of each Qt message, so a line from the library's log starts with
    // "corvexa|" and can be told from other output on stderr.
    ScopedEnvironment pattern("QT_MESSAGE_PATTERN", "%{category}|%{message}");
    const struct
    {
        QByteArray setting; // null: unset
        bool debugShown;
    } cases[] = {
        { QByteArray(), false },
        { "warning", false },
        { "debug", true },
    };
    for (const auto &c : cases) {
        // Set here so that the started program inherits it. This process keeps its own level,
        // because applyEnvironmentLevel is not called while the new value is in place.
        ScopedEnvironment level(LMFFLog::levelVariable, c.setting);
        const TestSupport::ProgramResult run = TestSupport::runProgram(probe, { media });
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // FFmpeg's probe score is a debug line.
        bool shown = false;
        // Both parts must be found on one line: the prefix proves the way through the library log,
        // the phrase proves that it is the debug message.
        for (const QByteArray &line : run.errors.split('\n'))
            shown = shown
                || (line.startsWith("corvexa|ffmpeg: ") && line.contains("probed with size"));
        EXPECT_EQ(shown, c.debugShown)
            << c.setting.constData() << ": " << run.errors.left(2000).toStdString();
        // Holds for the debug case too: a raised level adds lines to stderr and must leave the
        // program's own output as it was.
        EXPECT_FALSE(run.output.contains("ffmpeg")) << "the library never prints to stdout";
    }
}
