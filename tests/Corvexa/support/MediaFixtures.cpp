/*
 * Makes small media files by running ffmpeg on synthetic lavfi sources, and derives truncated or
 * relabelled ones from the bytes of finished files. The encoded fixtures go through
 * TestSupport::mediaFixture, the derived ones through derivedFixture, whose source fixture is made
 * first. Files are found again by name, so arguments changed under an old name take effect only
 * once the old file is gone. A failure is passed on as an empty path.
 */
#include "support/MediaFixtures.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace MediaFixtures {

namespace {

QString fixtureDir()
{
    const QString dir = TestSupport::buildDir() + QStringLiteral("/fixtures");
    QDir().mkpath(dir);
    return dir;
}

// A fixture made from another by a byte transformation; written under a process-local
// name and renamed, like mediaFixture, so concurrent test processes never see half a file.
template <class Transform>
QString derivedFixture(const QString &name, const QString &from, Transform transform)
{
    const QString path = fixtureDir() + QLatin1Char('/') + name;
    // The caller has already evaluated from, so the source fixture is made or looked up even when
    // this file exists.
    if (QFileInfo::exists(path))
        return path;
    if (from.isEmpty())
        return {};
    const QByteArray bytes = transform(TestSupport::readFile(from));
    // An empty result means that the source could not be read or that transform found nothing to
    // change. Stopping here keeps an empty file from being published and then reused.
    if (bytes.isEmpty())
        return {};
    const QString partial
        = path + QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
    if (!TestSupport::writeFile(partial, bytes))
        return {};
    return TestSupport::publishFixture(partial, path) ? path : QString();
}

// An input file for ffmpeg that the tests write themselves (subtitles, chapters).
QString inputFile(const QString &name, const QByteArray &bytes)
{
    return TestSupport::inputFixture(name, bytes);
}

QStringList lavfi(const QString &graph)
{
    // Each call adds one ffmpeg input, and the order of the calls sets the numbers that the -map
    // options refer to, starting at 0.
    return { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph };
}

QStringList operator+(QStringList a, const char *b)
{
    // The text is split at every space, so an argument that may contain one, such as a path, must
    // be added as a QStringList instead.
    a << QString::fromUtf8(b).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return a;
}

} // namespace

QString mpegPS()
{
    // The sine is input 0 and the picture input 1; the maps put the video first in the output. The
    // format is forced to vob because ffmpeg would pick its MPEG-1 system muxer for the .mpg name.
    return TestSupport::mediaFixture(QStringLiteral("ps-mpeg2-mp2.mpg"),
        lavfi(QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3"))
            + lavfi(QStringLiteral("testsrc=size=320x240:rate=25:duration=3"))
            + "-map 1:v -map 0:a -ac 2 -c:v mpeg2video -b:v 1M -c:a mp2 -b:a 128k -f vob");
}

QString matroskaChapters()
{
    const QString srt = inputFile(QStringLiteral("fixture-events.srt"),
        "1\n00:00:00,500 --> 00:00:01,500\nHello, world\n\n"
        "2\n00:00:02,000 --> 00:00:03,000\nSecond line\n\n");
    const QString chapters = inputFile(QStringLiteral("fixture-chapters.ffmeta"),
        ";FFMETADATA1\ntitle=Fixture\n"
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=Opening\n"
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\n");
    // The inputs are 0 video, 1 audio, 2 subtitles and 3 chapters, and the maps depend on that
    // order. The chapter times are in milliseconds through TIMEBASE=1/1000, so 1500 is 1.5 s.
    return TestSupport::mediaFixture(QStringLiteral("chapters-srt.mkv"),
        lavfi(QStringLiteral("testsrc=size=320x240:rate=25:duration=3"))
            + lavfi(QStringLiteral("sine=sample_rate=48000:duration=3"))
            + QStringList { QStringLiteral("-i"), srt, QStringLiteral("-i"), chapters }
            + "-map 0:v -map 1:a -map 2:s -map_chapters 3 -map_metadata 3 -ac 2 -c:v mpeg4 "
              "-c:a mp2 -c:s srt -metadata:s:s:0 language=fre");
}

QString m4aCover()
{
    // At the colour source's default 25 fps, 0.04 s is exactly one frame, so the cover stream
    // holds a single PNG.
    return TestSupport::mediaFixture(QStringLiteral("cover.m4a"),
        lavfi(QStringLiteral("sine=sample_rate=48000:duration=3"))
            + lavfi(QStringLiteral("color=c=red:s=64x64:d=0.04"))
            + "-map 0:a -map 1:v -ac 2 -c:a aac -c:v png -disposition:v:0 attached_pic");
}

QString m4aDRM()
{
    return derivedFixture(QStringLiteral("cover-drms.m4a"), m4aCover(), [](QByteArray bytes) {
        // The audio sample entry sits in the sample description: the first "mp4a" after "stsd".
        const qsizetype stsd = bytes.indexOf("stsd");
        const qsizetype entry = stsd < 0 ? -1 : bytes.indexOf("mp4a", stsd);
        if (entry < 0)
            return QByteArray();
        // The new tag is as long as the old one, so the box sizes and sample offsets in the file
        // stay right.
        bytes.replace(entry, 4, "drms");
        return bytes;
    });
}

QString mp4VideoAudio()
{
    // At 25 fps a key frame every 12 frames is one every 0.48 s. Up to two B-frames in a row make
    // the decoding order differ from the display order.
    return TestSupport::mediaFixture(QStringLiteral("video-audio.mp4"),
        lavfi(QStringLiteral("testsrc=size=320x240:rate=25:duration=5"))
            + lavfi(QStringLiteral("sine=sample_rate=48000:duration=5"))
            + "-map 0:v -map 1:a -ac 2 -c:v mpeg4 -g 12 -bf 2 -q:v 5 -c:a aac");
}

QString mp3()
{
    // libmp3lame is an external library, so an ffmpeg built without it cannot make this fixture.
    return TestSupport::mediaFixture(QStringLiteral("audio.mp3"),
        lavfi(QStringLiteral("sine=sample_rate=44100:duration=3"))
            + "-ac 2 -c:a libmp3lame -b:a 128k");
}

QString wavPack()
{
    return TestSupport::mediaFixture(QStringLiteral("audio.wv"),
        lavfi(QStringLiteral("sine=sample_rate=44100:duration=3")) + "-ac 2 -c:a wavpack");
}

QString realMedia()
{
    return TestSupport::mediaFixture(QStringLiteral("real.rm"),
        lavfi(QStringLiteral("testsrc=size=320x240:rate=25:duration=3"))
            + lavfi(QStringLiteral("sine=sample_rate=44100:duration=3"))
            + "-map 0:v -map 1:a -ac 2 -c:v rv10 -b:v 500k -c:a ac3 -b:a 128k");
}

QString wma()
{
    return TestSupport::mediaFixture(QStringLiteral("audio.wma"),
        lavfi(QStringLiteral("sine=sample_rate=44100:duration=3")) + "-ac 2 -c:a wmav2 -b:a 128k");
}

QString wav48k()
{
    // One second is 48000 samples of two 16-bit channels, 192000 bytes of sound.
    return TestSupport::mediaFixture(QStringLiteral("audio-48k-1s.wav"),
        lavfi(QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=1"))
            + "-ac 2 -c:a pcm_s16le");
}

QString twoAudioStreams()
{
    // The two pitches let a test tell which stream it is reading, since the streams are otherwise
    // coded alike.
    return TestSupport::mediaFixture(QStringLiteral("two-audio.mkv"),
        lavfi(QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2"))
            + lavfi(QStringLiteral("sine=frequency=880:sample_rate=48000:duration=2"))
            + "-map 0:a -map 1:a -ac 2 -c:a pcm_s16le");
}

QString noStreams()
{
    // The sine is there only to give ffmpeg an input; the ffmetadata muxer writes tags as text and
    // no packets.
    return TestSupport::mediaFixture(QStringLiteral("no-streams.ffmeta"),
        lavfi(QStringLiteral("sine=duration=1")) + "-f ffmetadata");
}

QString truncatedMp4()
{
    return derivedFixture(QStringLiteral("truncated.mp4"), mp4VideoAudio(),
        [](const QByteArray &bytes) { return bytes.left(bytes.size() * 2 / 5); });
}

QString truncatedMatroska()
{
    // Matroska keeps its track headers ahead of the media data, so they survive the cut.
    return derivedFixture(QStringLiteral("truncated.mkv"), matroskaChapters(),
        [](const QByteArray &bytes) { return bytes.left(bytes.size() / 2); });
}

QString textAsMp4()
{
    // The bytes pass through unchanged; the step exists to give the text its .mp4 name.
    return derivedFixture(QStringLiteral("text.mp4"),
        inputFile(QStringLiteral("fixture-text.txt"),
            "This is a plain text file, not a movie.\nIt only has an .mp4 name.\n"),
        [](const QByteArray &bytes) { return bytes; });
}

QString srtThreeEvents()
{
    return inputFile(QStringLiteral("fixture-three-events.srt"),
        "1\n00:00:00,500 --> 00:00:01,500\nHello, world\n\n"
        "2\n00:00:02,000 --> 00:00:03,000\nSecond line\n\n"
        "3\n00:00:04,000 --> 00:00:05,000\nThird line\n\n");
}

QJsonObject ffprobe(const QString &path, const QStringList &extra)
{
    const TestSupport::ProgramResult result = TestSupport::runProgram(QStringLiteral("ffprobe"),
        QStringList { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
            QStringLiteral("json"), QStringLiteral("-show_format"),
            QStringLiteral("-show_streams") }
            + extra + QStringList { path });
    // The exit code is not looked at: output that is no JSON parses to a null document, whose
    // object() is empty.
    return QJsonDocument::fromJson(result.output).object();
}

const std::vector<Fixture> &all()
{
    // The table holds function pointers, so building it makes no file; each fixture is made when a
    // test calls make().
    static const std::vector<Fixture> fixtures {
        { "mpegPS", mpegPS, true },
        { "matroskaChapters", matroskaChapters, true },
        { "m4aCover", m4aCover, true },
        { "m4aDRM", m4aDRM, true },
        { "mp4VideoAudio", mp4VideoAudio, true },
        { "mp3", mp3, true },
        { "wavPack", wavPack, true },
        { "realMedia", realMedia, true },
        { "wma", wma, true },
        { "wav48k", wav48k, true },
        { "twoAudioStreams", twoAudioStreams, true },
        { "noStreams", noStreams, true },
        { "truncatedMp4", truncatedMp4, false },
        { "truncatedMatroska", truncatedMatroska, true },
        { "textAsMp4", textAsMp4, false },
    };
    return fixtures;
}

} // namespace MediaFixtures
