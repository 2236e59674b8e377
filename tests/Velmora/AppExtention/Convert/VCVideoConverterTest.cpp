#include <AppExtention/Convert/VCVideoConverter.h>

#include <AppExtention/Convert/Clip/MosaicItem.h>
#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/VCVideoConverterDelegate.h>
#include <production/ImageRenderVideo.h>

#include "TestSupport.h"
#include "support/DVDTitleCheck.h"
#include "support/MenuFixtures.h"
#include "support/NumberedFrames.h"
#include "support/ProductionFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/VideoBufferCheck.h"

#include <convert/LMTitleEncoder.h>
#include <files/FileManagerExtention.h>
#include <graphics/CIImage.h>
#include <image/LMBitmapImage.h>
#include <image/PlayableFrame.h>
#include <output/LMFFMovieFileOutput.h>
#include <threads/RunBudget.h>
#include <threads/WorkerPool.h>
#include <timeline/LMFFMovie.h>
#include <timeline/PlayableMovie.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

using namespace TestSupport;
using Platform::CIImage;

namespace {

constexpr int64_t s = 1000000; // microseconds in a second
constexpr int kBitrate = 6000000;
// Below this (dB) a decoded AC-3 track is silent: digital silence decodes to the last bit.
constexpr double kSilence = -85;

LMFFMovieFileOutputFormat dvdFormat(bool pal, bool wide)
{
    return LMTitleEncoder::dvdFormat(pal, wide ? 16.0f / 9.0f : 4.0f / 3.0f, kBitrate);
}

QStringList lavfi(const QString &graph)
{
    return { "-f", "lavfi", "-i", graph };
}

// 2 s, 320x240 at 25 frames a second, without sound.
QString silentVideo()
{
    return mediaFixture("converter-silent-2s.mp4",
        lavfi("testsrc=size=320x240:rate=25:duration=2") + QStringList { "-c:v", "mpeg4" });
}

// 21 s at 25 frames a second: white with a 1 kHz tone for the first half second of every
// two seconds, black and silent otherwise. Every picture a key frame, so that each range
// starts on its own picture; PCM sound, which has no encoder delay to shift it.
QString flashesVideo()
{
    return mediaFixture("converter-flashes-21s.mkv",
        lavfi("color=c=black:size=160x120:rate=25:duration=21,format=yuv420p,"
              "geq=lum=if(lt(mod(T\\,2)\\,0.5)\\,235\\,16):cb=128:cr=128")
            + lavfi("aevalsrc=0.5*sin(2*PI*1000*t)*lt(mod(t\\,2)\\,0.5):s=48000:d=21")
            + QStringList { "-map", "0:v", "-map", "1:a", "-ac", "2", "-c:v", "mpeg4", "-q:v", "3",
                "-g", "1", "-c:a", "pcm_s16le" });
}

double number(const QJsonObject &object, const char *key)
{
    return object[key].toString().toDouble();
}

// dvdauthor takes the stream into a VIDEO_TS: the authoring step will too.
void expectDvdauthorAccepts(const QString &stream, bool pal, bool wide)
{
    const QString disc = QFileInfo(stream).absolutePath() + "/disc-" + QFileInfo(stream).baseName();
    QDir(disc).removeRecursively();
    const QString xml = disc + ".xml";
    ASSERT_TRUE(writeFile(xml,
        QString("<dvdauthor dest=\"%1\"><vmgm/><titleset><titles><video format=\"%2\" "
                "aspect=\"%3\"/><pgc><vob file=\"%4\"/></pgc></titles></titleset></dvdauthor>")
            .arg(disc, pal ? "pal" : "ntsc", wide ? "16:9" : "4:3", stream)
            .toUtf8()));
    qputenv("VIDEO_FORMAT", pal ? "PAL" : "NTSC");
    const ProgramResult authored = runProgram("dvdauthor", { "-x", xml });
    EXPECT_EQ(authored.exitCode, 0) << authored.errors.constData();
    EXPECT_FALSE(authored.errors.contains("ERR:")) << authored.errors.constData();
}

// The picture shown at that time, at the stream's stored size (720 wide).
QImage frameAt(const QString &path, double seconds)
{
    const ProgramResult result = runProgram("ffmpeg",
        { "-nostdin", "-v", "error", "-ss", QString::number(seconds), "-i", path, "-frames:v", "1",
            "-f", "rawvideo", "-pix_fmt", "rgb24", "-" });
    const QJsonObject video = streamOf(probe({ "-show_streams", path }), "video");
    const int width = video["width"].toInt(), height = video["height"].toInt();
    if (result.exitCode != 0 || result.output.size() < qsizetype(width) * height * 3)
        return {};
    return QImage(reinterpret_cast<const uchar *>(result.output.constData()), width, height,
        width * 3, QImage::Format_RGB888)
        .copy();
}

// Colours of a small square around a point (top-left coordinates): average, and spread.
struct Patch
{
    double r = 0, g = 0, b = 0, spread = 0;
};
Patch patchAt(const QImage &image, int cx, int cy, int half = 6)
{
    Patch p;
    std::vector<double> luma;
    for (int y = cy - half; y <= cy + half; ++y) {
        for (int x = cx - half; x <= cx + half; ++x) {
            const QColor c = image.pixelColor(x, y);
            p.r += c.red();
            p.g += c.green();
            p.b += c.blue();
            luma.push_back(0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue());
        }
    }
    const double n = double(luma.size());
    p.r /= n;
    p.g /= n;
    p.b /= n;
    const auto [low, high] = std::minmax_element(luma.begin(), luma.end());
    p.spread = *high - *low;
    return p;
}

struct Delegate : VCVideoConverterDelegate
{
    void converterDidFinished(VCVideoConverter *) override { ++finished; }
    void converterDidPaused(VCVideoConverter *) override { ++paused; }
    void converterDidResume(VCVideoConverter *) override { ++resumed; }
    std::atomic<int> finished { 0 }, paused { 0 }, resumed { 0 };
};

std::shared_ptr<VCVideoConverter> prepared(const PlayableClip::ClipList &clips, const QString &path,
    const LMFFMovieFileOutputFormat &format, bool audioOnly = false)
{
    auto converter = VCVideoConverter::create();
    converter->setMovies(clips);
    converter->setPath(path);
    converter->setMovieOutputFormat(format);
    converter->setAudioOnly(audioOnly);
    converter->updateConverterContent();
    return converter;
}

// Runs the converter to its end; false when it did not end in time.
bool runToEnd(VCVideoConverter &converter)
{
    converter.startConvert();
    return eventually(
        [&] { return converter.isDone(); }, Between::ProcessEvents, std::chrono::seconds(120));
}

std::shared_ptr<VCVideoConverter> converted(const PlayableClip::ClipList &clips,
    const QString &path, const LMFFMovieFileOutputFormat &format, bool audioOnly = false)
{
    auto converter = prepared(clips, path, format, audioOnly);
    EXPECT_TRUE(runToEnd(*converter));
    EXPECT_TRUE(converter->isFinished()) << qPrintable(converter->failureReason());
    return converter;
}

std::shared_ptr<VCMovie> clipOf(const QString &path)
{
    auto clip = VCMovie::movieWithPath(path);
    EXPECT_TRUE(clip) << qPrintable(path);
    if (clip)
        clip->setVideoOutputSize(QSizeF(854, 480)); // what production gives a 16:9 disc
    return clip;
}

// How many files the process holds open on the file at path: a source (demuxer) each.
int filesOpenOn(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System))
        count += fd.symLinkTarget() == canonical;
    return count;
}

std::shared_ptr<MovieTrimItem> range(double start, double length)
{
    auto item = std::make_shared<MovieTrimItem>();
    item->setStart(start);
    item->setDuration(length);
    return item;
}

// A blurring region over rect (source pixels, y up) from start to end (microseconds).
std::shared_ptr<MosaicItem> blurRegion(const QRectF &rect, int64_t start, int64_t end)
{
    auto region = MosaicItem::initNewMosaic();
    region->setMosaicMode(1);
    region->setMosaicRect(rect);
    region->setStartTime(start);
    region->setEndTime(end);
    return region;
}

// A stand-in movie (a slideshow's, a menu page's): pictures that draw themselves in one
// colour, and sound that is either refused, as a slideshow without music refuses it, or
// one constant value.
class FilledFrame : public PlayableFrame
{
public:
    explicit FilledFrame(QColor colour)
        : m_colour(colour)
    {
    }
    QSizeF outputSize() const override { return { 854, 480 }; }
    CIImage currentEffectImage() override
    {
        return CIImage::constantColor({ m_colour.redF(), m_colour.greenF(), m_colour.blueF(), 1 })
            .cropped(QRectF(0, 0, 854, 480));
    }
    std::shared_ptr<PlayableFrame> getReferencedMovieImage() override
    {
        return std::make_shared<FilledFrame>(m_colour);
    }
    bool drawToBitmapImage(LMBitmapImage &bitmap) override
    {
        return bitmap.drawInImage(
            [&] { LMBitmapImage::drawImage(currentEffectImage(), bitmap.drawRect()); });
    }

private:
    QColor m_colour;
};

class StandInMovie : public PlayableMovie
{
public:
    int64_t duration() const override { return length; }
    bool hasVideo() const override { return true; }
    bool hasAudio() const override { return sound; }
    void decodeImageAtTime(int64_t, FrameAction action, bool) override
    {
        if (action)
            action(std::make_shared<FilledFrame>(colour));
    }
    bool readSample(float *samples, size_t floats, int nb_stream, int frame) override
    {
        ++reads;
        if (!sound)
            return false; // nothing written: the caller's buffer is as it was
        const size_t needed = requiredSampleLength(nb_stream, frame);
        if (!samples || floats < needed)
            return false;
        std::fill(samples, samples + needed, value);
        return true;
    }

    int64_t length = 2 * s;
    QColor colour = Qt::green;
    bool sound = false;
    float value = 1.0f;
    int reads = 0;
};

std::shared_ptr<VCMovie> standInClip(const std::shared_ptr<PlayableMovie> &movie, int64_t length)
{
    auto clip = std::make_shared<VCMovie>();
    clip->setMovie(movie);
    clip->setTrimStart(0);
    clip->setTrimStop(length);
    return clip;
}

QString outputFolder(const QString &name)
{
    return ProjectFixtures::testOutputFolder("converter-" + name);
}

// A copy of a shared fixture in a folder of its own, for a test that counts the files open
// on it: a test process beside it may put a new fixture in the shared one's place, and the
// files open then name a deleted one.
QString ownCopyOf(const QString &fixture, const QString &name)
{
    const QString copy = outputFolder(name) + "/" + QFileInfo(fixture).fileName();
    return QFile::copy(fixture, copy) ? copy : QString();
}

// ---- the DVD formats

struct FormatCase
{
    const char *name;
    bool pal, wide;
    int height;
    const char *rate, *sampleAspect;
    int gop;
};

class VCVideoConverterDvd : public ::testing::TestWithParam<FormatCase>
{
};

const FormatCase kFormats[] = {
    { "ntsc_4x3", false, false, 480, "30000/1001", "8:9", 18 },
    { "ntsc_16x9", false, true, 480, "30000/1001", "32:27", 18 },
    { "pal_4x3", true, false, 576, "25/1", "16:15", 15 },
    { "pal_16x9", true, true, 576, "25/1", "64:45", 15 },
};

} // namespace

TEST_P(VCVideoConverterDvd, ClipsBecomeAStreamTheDvdToolsAccept)
{
    const FormatCase c = GetParam();
    const auto clip = clipOf(ProjectFixtures::video());
    ASSERT_TRUE(clip);
    clip->setVideoOutputSize(c.wide ? QSizeF(854, 480) : QSizeF(640, 480));
    const QString path = outputFolder(c.name) + "/title0.dvd";
    {
        const ScopedUmask mask(022);
        converted({ clip }, path, dvdFormat(c.pal, c.wide));
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(fileMode(path), 0644); // like any new file, for the authoring programs

    const QJsonObject probed = probe({ "-show_streams", path });
    const QJsonObject video = streamOf(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), "mpeg2video");
    EXPECT_EQ(video["width"].toInt(), 720);
    EXPECT_EQ(video["height"].toInt(), c.height);
    EXPECT_EQ(video["r_frame_rate"].toString(), c.rate);
    EXPECT_EQ(video["sample_aspect_ratio"].toString(), c.sampleAspect);
    const QJsonObject audio = streamOf(probed, "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "ac3");
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
    EXPECT_EQ(audio["channels"].toInt(), 2);
    EXPECT_EQ(audio["bit_rate"].toString(), "448000");
    const double frame = c.pal ? 0.04 : 1001.0 / 30000;
    EXPECT_NEAR(number(video, "duration"), 2.0, frame);
    EXPECT_NEAR(number(audio, "duration"), number(video, "duration"), frame);

    const QJsonArray pictures
        = probe({ "-select_streams", "v", "-show_entries", "frame=pict_type", path })["frames"]
              .toArray();
    ASSERT_GT(pictures.size(), c.gop);
    for (int i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i]["pict_type"].toString() == "I", i % c.gop == 0) << "frame " << i;

    expectDvdauthorAccepts(path, c.pal, c.wide);
}

INSTANTIATE_TEST_SUITE_P(Formats, VCVideoConverterDvd, ::testing::ValuesIn(kFormats),
    [](const ::testing::TestParamInfo<FormatCase> &row) { return std::string(row.param.name); });

// ---- streams without video or sound

// An empty title is a one-second placeholder over an empty movie: its stream carries black
// pictures as well as silence, since dvdauthor refuses a stream without pictures ("Cannot
// infer pts for VOBU") and with it the whole disc. A music work file stays sound alone.
TEST(VCVideoConverter, EveryTitleStreamCarriesPicturesOnlyMusicIsSoundAlone)
{
    const QString folder = outputFolder("empty-title");
    auto placeholder = std::make_shared<VCMovie>();
    auto empty = LMFFMovie::create();
    empty->openMedias({});
    placeholder->setMovie(empty);
    placeholder->setTrimStop(1 * s);
    const auto title = converted({ placeholder }, folder + "/title0.dvd", dvdFormat(false, true));
    EXPECT_TRUE(title->hasVideo());
    EXPECT_TRUE(title->hasAudio());
    const QJsonObject probed = probe({ "-show_streams", folder + "/title0.dvd" });
    const QJsonObject video = streamOf(probed, "video");
    ASSERT_FALSE(video.isEmpty());
    EXPECT_EQ(video["width"].toInt(), 720);
    EXPECT_NEAR(number(video, "duration"), 1.0, 0.04);
    EXPECT_NEAR(number(streamOf(probed, "audio"), "duration"), 1.0, 0.04);
    const QImage black = frameAt(folder + "/title0.dvd", 0.5);
    ASSERT_FALSE(black.isNull());
    EXPECT_LT(patchAt(black, 360, 240).g, 20);
    EXPECT_LT(maxVolume(folder + "/title0.dvd"), kSilence);
    expectDvdauthorAccepts(folder + "/title0.dvd", false, true);

    // The music of a menu page: sound alone.
    const auto music = VCMovie::movieWithPath(ProjectFixtures::audio());
    ASSERT_TRUE(music);
    const auto track
        = converted({ music }, folder + "/menu-music-temp-0.dvd", dvdFormat(false, true), true);
    EXPECT_FALSE(track->hasVideo());
    const QJsonObject sound = probe({ "-show_streams", folder + "/menu-music-temp-0.dvd" });
    EXPECT_TRUE(streamOf(sound, "video").isEmpty());
    EXPECT_NEAR(number(streamOf(sound, "audio"), "duration"), 2.0, 0.04);
}

TEST(VCVideoConverter, ClipsWithoutSoundGetAFullLengthSilentTrack)
{
    const auto clip = clipOf(silentVideo());
    ASSERT_TRUE(clip);
    ASSERT_FALSE(clip->hasAudio());
    const QString path = outputFolder("silent") + "/title0.dvd";
    const auto converter = converted({ clip }, path, dvdFormat(false, true));
    EXPECT_TRUE(converter->hasAudio());
    const QJsonObject probed = probe({ "-show_streams", path });
    const QJsonObject audio = streamOf(probed, "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "ac3");
    EXPECT_NEAR(number(audio, "duration"), 2.0, 0.04);
    EXPECT_NEAR(number(streamOf(probed, "video"), "duration"), 2.0, 0.04);
    EXPECT_LT(maxVolume(path), kSilence);
}

// A silent slideshow after a clip with sound: the slideshow's movie refuses every read, and
// the block read before it must not be written again (1024 frames over and over: a buzz
// at 43 Hz for the whole slideshow).
TEST(VCVideoConverter, ARefusedReadIsSilenceNotTheBlockBefore)
{
    const auto clip = clipOf(ProjectFixtures::video());
    ASSERT_TRUE(clip);
    auto slideshow = std::make_shared<StandInMovie>();
    const QString path = outputFolder("stale-sound") + "/title0.dvd";
    converted({ clip, standInClip(slideshow, 2 * s) }, path, dvdFormat(false, true));
    EXPECT_EQ(slideshow->reads, 0); // it says it has no sound: nothing is asked of it
    EXPECT_GT(maxVolume(path, 0.2, 1.5), -30); // the clip's tone (a sine of 1/8)
    EXPECT_LT(maxVolume(path, 2.2, 1.5), kSilence);
    // Its pictures, drawn by the frames themselves.
    const Patch green = patchAt(frameAt(path, 3.0), 360, 240);
    EXPECT_GT(green.g, 200);
    EXPECT_LT(green.r, 40);

    // One that says it has sound and then gives none is silent too.
    struct Refusing : StandInMovie
    {
        bool readSample(float *, size_t, int, int) override { return false; }
    };
    auto refusing = std::make_shared<Refusing>();
    refusing->sound = true;
    converted({ clip, standInClip(refusing, 2 * s) }, path, dvdFormat(false, true));
    EXPECT_LT(maxVolume(path, 2.2, 1.5), kSilence);
}

// ---- edits

// A clip whose only edit is a preset once took the unedited path and reached the disc
// without it.
TEST(VCVideoConverter, APresetAloneIsAnEditThatReachesTheDisc)
{
    const auto clip = clipOf(ProjectFixtures::video());
    ASSERT_TRUE(clip);
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie());
    movie->setEffectName(QStringLiteral("Color Invert"));
    auto converter
        = prepared({ clip }, outputFolder("preset") + "/title0.dvd", dvdFormat(false, true));
    EXPECT_FALSE(VCVideoConverter::isNoneEditWithMovie(movie));
    EXPECT_FALSE(converter->isCanCopyImageForMovie(clip->validClips().front()));
    ASSERT_TRUE(runToEnd(*converter));
    ASSERT_TRUE(converter->isFinished()) << qPrintable(converter->failureReason());

    // The pipeline's own picture of that time, against the converted one (stretched from
    // the 854 x 480 canvas to 720 x 480).
    const QImage expected = ProjectFixtures::editedFrameAt(movie, 1000000);
    const QImage written = frameAt(converter->path(), 1.0);
    ASSERT_EQ(expected.size(), QSize(854, 480));
    ASSERT_EQ(written.size(), QSize(720, 480));
    int compared = 0;
    for (int y = 40; y < 480; y += 80) {
        for (int x = 60; x < 854; x += 120) {
            const Patch want = patchAt(expected, x, y, 2);
            if (want.spread > 10)
                continue; // an edge: compression blurs it
            const Patch got = patchAt(written, x * 720 / 854, y, 2);
            EXPECT_NEAR(got.r, want.r, 25) << x << "," << y;
            EXPECT_NEAR(got.g, want.g, 25) << x << "," << y;
            EXPECT_NEAR(got.b, want.b, 25) << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 10);
}

TEST(VCVideoConverter, WhichMoviesCarryNoPictureEdit)
{
    const auto clip = VCMovie::movieWithPath(ProjectFixtures::video()); // 320 x 240
    ASSERT_TRUE(clip);
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie());
    ASSERT_TRUE(movie);
    struct Case
    {
        const char *name;
        std::function<void(LMFFMovie &)> edit;
        bool none;
    };
    const Case cases[] = {
        { "as opened", [](LMFFMovie &) {}, true },
        { "a watermark",
            [](LMFFMovie &m) {
                m.setWatermark(CIImage::constantColor({ 1, 1, 1, 1 }).cropped(QRectF(0, 0, 8, 8)));
            },
            false },
        { "a crop of a pixel", [](LMFFMovie &m) { m.setCropRect(QRectF(0, 0, 319, 240)); }, true },
        { "a crop of two pixels", [](LMFFMovie &m) { m.setCropRect(QRectF(0, 0, 318, 240)); },
            false },
        { "zoom 6", [](LMFFMovie &m) { m.setZoomType(6); }, false },
        { "zoom 1 into other proportions",
            [](LMFFMovie &m) {
                m.setZoomType(1);
                m.setOutputVideoSize(QSizeF(854, 480));
            },
            true },
        { "zoom 5 into the same proportions",
            [](LMFFMovie &m) { m.setOutputVideoSize(QSizeF(640, 480)); }, true },
        { "zoom 5 into other proportions",
            [](LMFFMovie &m) { m.setOutputVideoSize(QSizeF(854, 480)); }, false },
        { "zoom 3 into 16:9",
            [](LMFFMovie &m) {
                m.setZoomType(3);
                m.setOutputVideoSize(QSizeF(854, 480));
            },
            true },
        { "zoom 4 into 16:9",
            [](LMFFMovie &m) {
                m.setZoomType(4);
                m.setOutputVideoSize(QSizeF(854, 480));
            },
            false },
        { "brightness within 0.01", [](LMFFMovie &m) { m.setBrightness(0.505f); }, true },
        { "brightness", [](LMFFMovie &m) { m.setBrightness(0.6f); }, false },
        { "saturation", [](LMFFMovie &m) { m.setSaturation(0.4f); }, false },
        { "contrast", [](LMFFMovie &m) { m.setContrast(0.3f); }, false },
        { "hue", [](LMFFMovie &m) { m.setHue(0.6f); }, false },
        { "a preset", [](LMFFMovie &m) { m.setEffectName("Black White"); }, false },
        { "sharpness", [](LMFFMovie &m) { m.setSharpness(0.7f); }, false },
        { "rotated", [](LMFFMovie &m) { m.setRotate(90); }, false },
        { "mirrored", [](LMFFMovie &m) { m.setHflip(true); }, false },
        { "upside down", [](LMFFMovie &m) { m.setVflip(true); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto fresh = VCMovie::movieWithPath(ProjectFixtures::video());
        const auto m = std::dynamic_pointer_cast<LMFFMovie>(fresh->movie());
        m->setOutputVideoSize(QSizeF(320, 240));
        c.edit(*m);
        EXPECT_EQ(VCVideoConverter::isNoneEditWithMovie(m), c.none);
    }
    // An external subtitle file is an edit.
    const QString subtitles = ProjectFixtures::latin1Subtitle();
    ASSERT_TRUE(clip->openSubtitlePath(subtitles));
    EXPECT_FALSE(VCVideoConverter::isNoneEditWithMovie(movie));
    // So are blur regions, for the pieces whose range they reach.
    const auto blurred = VCMovie::movieWithPath(ProjectFixtures::video());
    auto region = MosaicItem::initNewMosaic();
    region->setMosaicMode(1);
    region->setMosaicRect(QRectF(10, 10, 50, 50));
    region->setStartTime(500000);
    region->setEndTime(800000);
    blurred->setMosaicArray({ region });
    blurred->setTrimArray({ range(0, 0.4), range(0.6, 1.0), range(1.0, 0.5) });
    const auto converter = VCVideoConverter::create();
    const PlayableClip::ClipList pieces = blurred->validClips();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_TRUE(converter->isCanCopyImageForMovie(pieces[0]));
    EXPECT_FALSE(converter->isCanCopyImageForMovie(pieces[1]));
    EXPECT_TRUE(converter->isCanCopyImageForMovie(pieces[2]));
    // A menu page's or slideshow's movie carries no edits, but its frames are drawn.
    EXPECT_TRUE(VCVideoConverter::isNoneEditWithMovie(std::make_shared<StandInMovie>()));
    EXPECT_FALSE(
        converter->isCanCopyImageForMovie(standInClip(std::make_shared<StandInMovie>(), s)));
}

// Blur regions were archived and restored but never reached a frame. The converted frames
// are blurred inside the region exactly while its window lasts, and nowhere else.
TEST(VCVideoConverter, BlurRegionsReachTheDiscInTheirWindow)
{
    const auto clip = clipOf(ProjectFixtures::checkerVideo());
    ASSERT_TRUE(clip);
    clip->setVideoOutputSize(QSizeF(640, 480)); // 320 x 240 doubled: squares of 16
    clip->setMosaicArray({ blurRegion(QRectF(40, 40, 120, 120), 1 * s, 2 * s) });
    const QString path = outputFolder("blur") + "/title0.dvd";
    converted({ clip }, path, dvdFormat(false, false));

    // (100, 100) y up in the source is (200, 480 - 200) in the 640 x 480 output, and the
    // same in the 720-wide stream at x 225; (250, 200) lies outside the region.
    const auto inside = [](const QImage &f) { return patchAt(f, 225, 280, 12); };
    const auto outside = [](const QImage &f) { return patchAt(f, 562, 80, 12); };
    for (const double t : { 0.5, 1.5, 2.5 }) {
        SCOPED_TRACE(t);
        const QImage frame = frameAt(path, t);
        ASSERT_FALSE(frame.isNull());
        const bool windowed = t > 1 && t < 2;
        if (windowed)
            EXPECT_LT(inside(frame).spread, 60) << "sharp inside the region";
        else
            EXPECT_GT(inside(frame).spread, 150) << "blurred outside the window";
        EXPECT_GT(outside(frame).spread, 150) << "blurred outside the region";
    }
}

// ---- timing

// Ten one-second ranges of one clip, each starting with a flash and a tone: once, every
// range's sound ran 1024-frame blocks past its end, 22 ms a range, and the sound drifted
// behind the pictures. Now each range starts its tone on its own first picture, and the
// two streams end together.
TEST(VCVideoConverter, TenKeptRangesKeepSoundOnThePictures)
{
    const auto clip = clipOf(flashesVideo());
    ASSERT_TRUE(clip);
    VCMovie::TrimList trims;
    for (int k = 0; k < 10; ++k)
        trims.push_back(range(2 * k, 1.0));
    clip->setTrimArray(trims);
    const QString path = outputFolder("ranges") + "/title0.dvd";
    converted({ clip }, path, dvdFormat(false, true));

    const QJsonObject probed = probe({ "-show_streams", path });
    const QJsonObject video = streamOf(probed, "video"), audio = streamOf(probed, "audio");
    const double frame = 1001.0 / 30000;
    EXPECT_NEAR(number(audio, "duration"), number(video, "duration"), frame);
    EXPECT_NEAR(number(audio, "duration"), 10.0, frame);
    const double videoStart = number(video, "start_time");
    const double audioStart = number(audio, "start_time");

    // Brightness of every picture, and the sound as 48 kHz mono samples.
    const ProgramResult pictures = runProgram("ffmpeg",
        { "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-vf", "scale=8:8", "-pix_fmt",
            "gray", "-f", "rawvideo", "-" });
    const ProgramResult sound = runProgram("ffmpeg",
        { "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-ac", "1", "-ar", "48000", "-f",
            "s16le", "-" });
    ASSERT_EQ(pictures.exitCode, 0);
    ASSERT_EQ(sound.exitCode, 0);
    std::vector<double> lights;
    for (qsizetype at = 0; at + 64 <= pictures.output.size(); at += 64) {
        double sum = 0;
        for (int i = 0; i < 64; ++i)
            sum += uint8_t(pictures.output[at + i]);
        lights.push_back(sum / 64);
    }
    std::vector<int16_t> samples(size_t(sound.output.size() / 2));
    std::memcpy(samples.data(), sound.output.constData(), samples.size() * 2);

    // Where each flash and each tone begins, in seconds of the file.
    std::vector<double> flashes, tones;
    for (size_t i = 0; i < lights.size(); ++i)
        if (lights[i] > 128 && (i == 0 || lights[i - 1] <= 128))
            flashes.push_back(videoStart + double(i) * frame);
    for (size_t i = 0, quiet = 480; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 3000) {
            if (quiet >= 480) // after 10 ms of silence
                tones.push_back(audioStart + double(i) / 48000);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    ASSERT_EQ(flashes.size(), 10u);
    ASSERT_EQ(tones.size(), 10u);
    for (size_t k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(tones[k], flashes[k], frame);
        EXPECT_NEAR(tones[k] - tones[0], double(k), frame);
    }
}

TEST(VCVideoConverter, FadeGainsGoByBlocksAndTheFadeInWins)
{
    // A 0.5 s fade-in at 44,100 Hz spans 22,050 sample frames.
    struct Case
    {
        int64_t read, total, fadeIn, fadeOut;
        double gain;
    };
    const Case cases[] = {
        { 0, 44100, 22050, 0, 0.0 }, { 1024, 44100, 22050, 0, 1024.0 / 22050 },
        { 2048, 44100, 22050, 0, 2048.0 / 22050 }, { 22528, 44100, 22050, 0, 1.0 },
        { 0, 44100, 0, 0, 1.0 }, { 44100 - 1024, 44100, 0, 22050, 1024.0 / 22050 },
        { 44100, 44100, 0, 22050, 0.0 }, { 30000, 44100, 0, 0, 1.0 },
        // Both apply: a 1 s range with 0.75 s fades; the fade-in wins.
        { 20480, 44100, 33075, 33075, 20480.0 / 33075 },
        { 50000, 44100, 0, 22050, 0.0 }, // past the end: never below 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.read << " of " << c.total);
        EXPECT_NEAR(VCVideoConverter::fadeGain(c.read, c.total, c.fadeIn, c.fadeOut), c.gain, 1e-9);
    }

    // Over a constant source, block by block.
    StandInMovie constant;
    constant.sound = true;
    std::vector<float> block(2 * VCVideoConverter::kAudioBlock);
    std::vector<double> gains;
    for (int64_t read = 0; read < 5 * 1024; read += 1024) {
        ASSERT_TRUE(VCVideoConverter::readMovie(
            constant, block.data(), block.size(), 1024, read, 44100, 22050, 0));
        EXPECT_EQ(block.front(), block.back());
        gains.push_back(block.front());
    }
    EXPECT_FLOAT_EQ(gains[0], 0.0f);
    EXPECT_FLOAT_EQ(gains[1], float(1024.0 / 22050));
    EXPECT_FLOAT_EQ(gains[4], float(4096.0 / 22050));
    // Gains from 0.99 up leave the block as it is.
    ASSERT_TRUE(VCVideoConverter::readMovie(
        constant, block.data(), block.size(), 1024, 22000, 44100, 22050, 0));
    EXPECT_EQ(block.front(), 1.0f);

    // A refused read leaves silence, not what the buffer held.
    StandInMovie refusing;
    std::fill(block.begin(), block.end(), 0.5f);
    EXPECT_FALSE(
        VCVideoConverter::readMovie(refusing, block.data(), block.size(), 1024, 0, 44100, 0, 0));
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float v) { return v == 0; }));
}

TEST(VCVideoConverter, ProgressCountsSampleFramesAndStaysBelowOne)
{
    auto movie = std::make_shared<StandInMovie>();
    movie->sound = true;
    movie->value = 0.1f;
    movie->length = 10 * s;
    const auto converter = prepared({ standInClip(movie, 10 * s) },
        outputFolder("progress") + "/title0.dvd", dvdFormat(true, false));
    EXPECT_EQ(converter->duration(), 10 * s);
    EXPECT_EQ(converter->progress(), 0.0);
    converter->startConvert();
    std::vector<double> seen;
    while (!converter->isDone()) {
        seen.push_back(converter->progress());
        QThread::msleep(5);
    }
    ASSERT_TRUE(converter->isFinished()) << qPrintable(converter->failureReason());
    seen.push_back(converter->progress());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(*std::max_element(seen.begin(), seen.end()), 0.99);
    EXPECT_EQ(converter->progress(), 0.99);
    // Ten seconds' worth of frames at the writer's default 44,100 Hz input.
    EXPECT_EQ(converter->convert_frames(), 441000);
    EXPECT_EQ(converter->currentMovieIndex(), 1);
    EXPECT_FALSE(converter->currentMovie());
}

// ---- the end of a run

TEST(VCVideoConverter, ACancelLeavesNothingBehind)
{
    const QString folder = outputFolder("cancel");
    const auto clip = clipOf(ProjectFixtures::numberedVideo(60));
    ASSERT_TRUE(clip);
    // The one pipeline, and three segments at once: every segment stops, no spool stays.
    for (const int segments : { 1, 3 }) {
        SCOPED_TRACE(segments);
        Delegate delegate;
        const auto converter = prepared({ clip }, folder + "/title0.dvd", dvdFormat(false, true));
        converter->setPieces(segments);
        converter->setDelegate(&delegate);
        converter->startConvert();
        ASSERT_TRUE(eventually([&] { return converter->progress() > 0.05; }));
        converter->cancel();
        ASSERT_TRUE(eventually([&] { return converter->isDone(); }));
        EXPECT_TRUE(converter->isCanceled());
        EXPECT_FALSE(converter->isFinished());
        EXPECT_FALSE(converter->isFailed());
        EXPECT_LT(converter->progress(), 0.9);
        EXPECT_TRUE(eventually([&] { return delegate.finished == 1; }, Between::ProcessEvents));
        EXPECT_TRUE(filesIn(folder).isEmpty()) << qPrintable(filesIn(folder).join(", "));
        const QString temporary
            = FileManagerExtention::tempFileDirectory("vc-video-converter-temp");
        EXPECT_TRUE(filesIn(temporary).isEmpty());
        // A cancelled converter does not start again.
        converter->startConvert();
        EXPECT_TRUE(converter->isCanceled());
    }

    // Cancelled before it starts, it never runs.
    const auto early = prepared({ clip }, folder + "/title1.dvd", dvdFormat(false, true));
    early->cancel();
    early->startConvert();
    EXPECT_TRUE(early->isCanceled());
    EXPECT_FALSE(QFileInfo::exists(folder + "/title1.dvd"));
}

TEST(VCVideoConverter, PauseHoldsTheRunAndResumeGoesOn)
{
    const auto clip = clipOf(ProjectFixtures::numberedVideo(6));
    ASSERT_TRUE(clip);
    // The one pipeline, and three segments at once.
    for (const int segments : { 1, 3 }) {
        SCOPED_TRACE(segments);
        Delegate delegate;
        const auto converter = prepared({ clip },
            outputFolder("pause") + QString("/title%1.dvd").arg(segments), dvdFormat(false, true));
        converter->setPieces(segments);
        converter->setDelegate(&delegate);
        converter->startConvert();
        converter->pause();
        EXPECT_TRUE(converter->isPaused());
        EXPECT_TRUE(converter->isExecuting());
        EXPECT_FALSE(converter->isRunning());
        EXPECT_EQ(delegate.paused, 1);
        QThread::msleep(300);
        const int64_t held = converter->convert_frames();
        QThread::msleep(300);
        EXPECT_EQ(converter->convert_frames(), held);
        EXPECT_FALSE(converter->isDone());
        converter->resume();
        EXPECT_EQ(delegate.resumed, 1);
        ASSERT_TRUE(eventually(
            [&] { return converter->isDone(); }, Between::ProcessEvents, std::chrono::seconds(60)));
        EXPECT_TRUE(converter->isFinished()) << qPrintable(converter->failureReason());
        EXPECT_EQ(converter->piecesUsed(), segments);
    }
}

// A run that wrote nothing once ended "finished" all the same; production learnt of it only
// when dvdauthor failed. Now it ends failed, says why, and leaves nothing at the path.
TEST(VCVideoConverter, AFailingWriterEndsFailedWithAReason)
{
    const QString folder = outputFolder("failing");
    const auto clip = clipOf(ProjectFixtures::video());
    ASSERT_TRUE(clip);
    ASSERT_TRUE(writeFile(folder + "/a-file", "not a folder"));
    struct Case
    {
        const char *name;
        QString path;
        const char *reason;
    };
    const Case cases[] = {
        { "no container", folder + "/title.nosuchextension", "no container" },
        { "no folder", folder + "/a-file/title0.dvd", "could not be opened" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Delegate delegate;
        const auto converter = prepared({ clip }, c.path, dvdFormat(false, true));
        converter->setDelegate(&delegate);
        ASSERT_TRUE(runToEnd(*converter));
        EXPECT_TRUE(converter->isFailed());
        EXPECT_FALSE(converter->isFinished());
        EXPECT_TRUE(converter->failureReason().contains(c.reason))
            << qPrintable(converter->failureReason());
        EXPECT_TRUE(converter->failureReason().contains(c.path));
        EXPECT_FALSE(QFileInfo::exists(c.path));
        EXPECT_TRUE(eventually([&] { return delegate.finished == 1; }, Between::ProcessEvents));
    }

    // A disk that fills up: the run stops at once instead of encoding on.
    const auto longer = clipOf(ProjectFixtures::numberedVideo(60));
    ASSERT_TRUE(longer);
    const auto converter = prepared({ longer }, folder + "/full.dvd", dvdFormat(false, true));
    {
        const ScopedFileSizeLimit full(512 * 1024);
        ASSERT_TRUE(runToEnd(*converter));
    }
    EXPECT_TRUE(converter->isFailed());
    EXPECT_TRUE(converter->failureReason().contains("writing the file failed"))
        << qPrintable(converter->failureReason());
    EXPECT_LT(converter->progress(), 0.5);
    EXPECT_EQ(filesIn(folder), QStringList { "a-file" });
}

// ---- stream copy

TEST(VCVideoConverter, TheStreamCopyTable)
{
    struct Case
    {
        const char *key;
        bool accepted;
    };
    const Case cases[] = {
        { "mp4:video:h264", true },
        { "mp4:audio:aac", true },
        { "mkv:audio:vorbis", true },
        { "mpg:video:mpeg2video", true },
        { "wmv:audio:wmav2", true },
        { "mp4:video:mpeg2video", false }, // kept as "#mp4:video:mpeg2video"
        { "mov:audio:ac3", false },
        { "mpg:audio:ac3", false },
        { "MP4:video:h264", false }, // the extension as written
        { "dvd:video:mpeg2video", false },
        { "dvd:audio:ac3", false },
        { "", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(VCVideoConverter::acceptCodecCopy(c.key), c.accepted) << c.key;

    const auto converter = VCVideoConverter::create();
    converter->setPath("/somewhere/movie.mkv");
    EXPECT_TRUE(converter->can_copy_codec_id(AV_CODEC_ID_H264, true));
    EXPECT_TRUE(converter->can_copy_codec_id(AV_CODEC_ID_AAC, false));
    EXPECT_FALSE(converter->can_copy_codec_id(AV_CODEC_ID_AAC, true));
    converter->setPath("/somewhere/movie.MKV");
    EXPECT_FALSE(converter->can_copy_codec_id(AV_CODEC_ID_H264, true));
    converter->setPath("/somewhere/title0.dvd");
    EXPECT_FALSE(converter->can_copy_codec_id(AV_CODEC_ID_MPEG2VIDEO, true));
}

TEST(VCVideoConverter, AnUneditedClipIsCopiedPacketForPacketWhenAsked)
{
    const QString input = mediaFixture("converter-h264-aac-3s.mp4",
        lavfi("testsrc=size=320x240:rate=25:duration=3") + lavfi("sine=sample_rate=48000:d=3")
            + QStringList { "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "veryfast",
                "-g", "25", "-c:a", "aac" });
    const auto clip = VCMovie::movieWithPath(input);
    ASSERT_TRUE(clip);
    const QString folder = outputFolder("copy");
    LMFFMovieFileOutputFormat format; // the container picks the codecs
    format.width = 320;
    format.height = 240;
    format.framerate = 25;
    auto converter = VCVideoConverter::create();
    converter->setMovies({ clip });
    converter->setPath(folder + "/copied.mkv");
    converter->setMovieOutputFormat(format);
    converter->updateConverterSpeedFast(true, true);
    converter->updateConverterContent();
    EXPECT_TRUE(converter->skipDecodeImage());
    EXPECT_TRUE(converter->skipDecodeAudio());
    ASSERT_TRUE(runToEnd(*converter));
    ASSERT_TRUE(converter->isFinished()) << qPrintable(converter->failureReason());
    const QJsonObject probed = probe({ "-show_streams", "-show_format", folder + "/copied.mkv" });
    const QJsonObject source = streamOf(probe({ "-show_streams", input }), "video");
    const QJsonObject video = streamOf(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), "h264");
    EXPECT_EQ(video["extradata_size"], source["extradata_size"]);
    EXPECT_EQ(streamOf(probed, "audio")["codec_name"].toString(), "aac");
    EXPECT_NEAR(number(probed["format"].toObject(), "duration"), 3.0, 0.2);

    // Never into a DVD stream: its pictures are always encoded.
    auto dvd = VCVideoConverter::create();
    dvd->setMovies({ clip });
    dvd->setPath(folder + "/title0.dvd");
    dvd->setMovieOutputFormat(dvdFormat(false, true));
    dvd->updateConverterSpeedFast(true, true);
    dvd->updateConverterContent();
    EXPECT_FALSE(dvd->skipDecodeImage());
    EXPECT_FALSE(dvd->skipDecodeAudio());
}

// ---- a long title in segments at once

namespace {

// A title of two clips of the numbered fixture: the first kept in two ranges (the second
// with a fade-in), the second whole, with a colour edit, a blur region in its lower half and
// a subtitle file; the numbers sit in the upper half.
PlayableClip::ClipList segmentedTitle(const QString &input, const QString &folder)
{
    const auto first = clipOf(input);
    const auto second = clipOf(input);
    if (!first || !second)
        return {};
    auto fading = range(1.8, 1.1);
    fading->setFadeIn(0.5);
    first->setTrimArray({ range(0.2, 1.2), fading });
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(second->movie());
    movie->setSaturation(0.8f);
    second->setMosaicArray({ blurRegion(QRectF(20, 20, 100, 60), 1 * s, 2 * s) });
    const QString subtitles = folder + "/lines.srt";
    writeFile(subtitles,
        "1\n00:00:00,300 --> 00:00:01,500\nThe first line\n\n"
        "2\n00:00:01,700 --> 00:00:02,800\nThe second line\n\n");
    EXPECT_TRUE(second->openSubtitlePath(subtitles));
    return { first, second };
}

// The decoded sound's sample frames (48 kHz stereo).
qsizetype soundFrames(const QString &path)
{
    const ProgramResult run = runProgram("ffmpeg",
        { "-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-ac", "2", "-ar", "48000",
            "-" },
        {}, 120000);
    return run.exitCode == 0 ? run.output.size() / 4 : -1;
}

struct SegmentCase
{
    const char *name;
    const char *clip; // of NumberedFrames::clips()
    bool pal;
};

const SegmentCase kSegmentCases[] = {
    { "ntsc_from_2997", "mp4_ntsc", false },
    { "pal_from_25", "mp4_pal", true },
    { "ntsc_from_25", "mp4_pal", false },
};

void PrintTo(const SegmentCase &c, std::ostream *out)
{
    *out << c.name;
}

class VCVideoConverterSegments : public ::testing::TestWithParam<SegmentCase>
{
};

constexpr int kSegments = 3;

// The clips as one title in kSegments pieces, run to its end; the muxer is never short of
// data on the way.
std::shared_ptr<VCVideoConverter> encodedInPieces(const PlayableClip::ClipList &clips,
    const QString &path, const LMFFMovieFileOutputFormat &format)
{
    const auto many = prepared(clips, path, format);
    many->setPieces(kSegments);
    {
        LogCapture log;
        EXPECT_TRUE(runToEnd(*many));
        for (const QString &line : log.lines())
            EXPECT_FALSE(line.contains("underflow")) << qPrintable(line);
    }
    EXPECT_TRUE(many->isFinished()) << qPrintable(many->failureReason());
    EXPECT_EQ(many->piecesUsed(), kSegments);
    return many;
}

} // namespace

// The same title encoded by the one pipeline and as segments at once: the same frames, each
// showing the same source frame, the same pictures at every join within a coding tolerance,
// sound of the same length, a buffer that holds across the joins and a stream dvdauthor
// takes; nothing is left beside it.
TEST_P(VCVideoConverterSegments, SegmentsGiveTheOnePipelinesTitle)
{
    const SegmentCase c = GetParam();
    const QString input = NumberedFrames::make(NumberedFrames::clip(c.clip));
    ASSERT_FALSE(input.isEmpty());
    const QString folder = outputFolder(QString("segments-") + c.name);
    const QString titles = folder + "/titles";
    QDir(titles).removeRecursively();
    QDir().mkpath(titles);
    const LMFFMovieFileOutputFormat format = dvdFormat(c.pal, false);

    const QString single = titles + "/single.dvd";
    const auto one = converted(segmentedTitle(input, folder), single, format);
    ASSERT_TRUE(one->isFinished());
    EXPECT_EQ(one->piecesUsed(), 1);

    const QString joined = titles + "/segments.dvd";
    ASSERT_TRUE(encodedInPieces(segmentedTitle(input, folder), joined, format)->isFinished());
    EXPECT_EQ(filesIn(titles), (QStringList { "segments.dvd", "single.dvd" }));

    // The frames: the grid over the kept length, each showing the one pipeline's source frame.
    const double rate = c.pal ? 25.0 : 30000.0 / 1001.0;
    const int64_t frames = int64_t(std::ceil((1.2 + 1.1 + 3.0) * rate - 1e-9));
    const std::vector<int> numbers = NumberedFrames::numbersInFile(joined);
    EXPECT_EQ(int64_t(numbers.size()), frames);
    EXPECT_EQ(numbers, NumberedFrames::numbersInFile(single));
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), -1), 0);
    // The title opens on the first range's start, and the second clip's first frame follows
    // the first clip's ranges.
    const NumberedFrames::Clip &clip = NumberedFrames::clip(c.clip);
    const double sourceRate = double(clip.rateNum) / clip.rateDen;
    ASSERT_FALSE(numbers.empty());
    EXPECT_NEAR(numbers.front(), 0.2 * sourceRate, 1.0);
    const size_t secondClip = size_t(std::ceil((1.2 + 1.1) * rate - 1e-9));
    ASSERT_LT(secondClip, numbers.size());
    EXPECT_LE(numbers[secondClip], 1);

    // The pictures at every join and the last one.
    const int gop = c.pal ? 15 : 18;
    const int64_t gops = (frames + gop - 1) / gop;
    std::vector<int64_t> starts;
    for (int j = 0; j < kSegments; ++j)
        starts.push_back(gop * (gops * j / kSegments));
    const int height = c.pal ? 576 : 480;
    const std::vector<QByteArray> ours = DVDTitleCheck::lumaPictures(joined, 720, height);
    const std::vector<QByteArray> theirs = DVDTitleCheck::lumaPictures(single, 720, height);
    ASSERT_EQ(ours.size(), theirs.size());
    std::vector<int64_t> compared { frames - 1 };
    for (const int64_t start : starts) {
        compared.push_back(start);
        if (start > 0)
            compared.push_back(start - 1);
    }
    for (const int64_t index : compared) {
        ASSERT_LT(size_t(index), ours.size());
        EXPECT_LT(DVDTitleCheck::meanDifference(ours[size_t(index)], theirs[size_t(index)]), 2.0)
            << "picture " << index;
    }

    // The sound: as long as the one pipeline's.
    const qsizetype sound = soundFrames(joined);
    EXPECT_GT(sound, 0);
    EXPECT_EQ(sound, soundFrames(single));

    // The buffer and GOP rules over the joins, the program stream's rules and the authoring
    // program.
    VideoBufferCheck::Expectations expect = VideoBufferCheck::dvdExpectations(c.pal, kBitrate);
    expect.pieceStarts = starts;
    const VideoBufferCheck::Report report = VideoBufferCheck::checkFile(joined, expect);
    EXPECT_TRUE(report.passed()) << qPrintable(report.faults.join('\n'));
    EXPECT_EQ(int64_t(report.pictures.size()), frames);
    EXPECT_EQ(DVDTitleCheck::packFaults(joined), QStringList());
    const DVDTitleCheck::Authored disc
        = DVDTitleCheck::authorTitle(joined, folder + "/disc", c.pal ? "pal" : "ntsc", "4:3");
    ASSERT_TRUE(disc.authored) << qPrintable(disc.errors);
    EXPECT_NEAR(disc.titleSeconds, double(frames) / rate, 0.1) << qPrintable(disc.listing);
}

INSTANTIATE_TEST_SUITE_P(Formats, VCVideoConverterSegments, ::testing::ValuesIn(kSegmentCases),
    [](const ::testing::TestParamInfo<SegmentCase> &row) { return std::string(row.param.name); });

// The pieces read only the pictures of their copies: the title's sound is read once, from a
// copy of its own, so a piece opens the clip's file once (for its pictures), not again for a
// sound it never reads. Counted as the files the process holds open on the clip's file.
TEST(VCVideoConverter, APieceOpensItsClipOnceForItsPictures)
{
    const QString input = ownCopyOf(flashesVideo(), "pieces-files-input");
    ASSERT_FALSE(input.isEmpty());
    const auto clip = clipOf(input);
    clip->setTrimArray({ range(0.0, 16.0) });
    const QString path = outputFolder("pieces-files") + "/title0.dvd";
    const auto converter = prepared({ clip }, path, dvdFormat(false, true));
    converter->setPieces(kSegments);
    const int before = filesOpenOn(input); // the document's clip: its pictures and its sound
    int most = before;
    converter->startConvert();
    EXPECT_TRUE(eventually(
        [&] {
            most = std::max(most, filesOpenOn(input));
            return converter->isDone();
        },
        Between::ProcessEvents, std::chrono::seconds(120)));
    EXPECT_TRUE(converter->isFinished()) << qPrintable(converter->failureReason());
    EXPECT_EQ(converter->piecesUsed(), kSegments);
    EXPECT_EQ(before, 2);
    // The document's two, the sound's copy's two and one for each piece.
    EXPECT_LE(most, before + 2 + kSegments);
    EXPECT_GT(most, before + 2) << "no piece was seen reading";
}

// A slideshow title in pieces: each piece draws on a renderer of its own, and the title shows
// the one pipeline's pictures within a coding tolerance, with a buffer that holds across the
// joins and a stream dvdauthor takes.
TEST(VCVideoConverter, ASlideshowInPiecesShowsTheOnePipelinesPictures)
{
    MenuFixtures::ProjectAspect standard(0);
    const auto show = ProductionFixtures::photoSlideshow(
        { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::white }, 1.2);
    ASSERT_TRUE(show);
    const auto clipOfShow = [&] {
        auto movie = std::make_shared<ImageRenderVideo>();
        movie->setImageRender(show);
        auto clip = std::make_shared<VCMovie>();
        clip->setMovie(movie);
        clip->setTrimStart(0);
        clip->setTrimStop(movie->duration());
        return clip;
    };
    const QString folder = outputFolder("slideshow-pieces");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const LMFFMovieFileOutputFormat format = dvdFormat(true, false);

    const QString single = folder + "/single.dvd";
    const auto one = converted({ clipOfShow() }, single, format);
    ASSERT_TRUE(one->isFinished());
    EXPECT_EQ(one->piecesUsed(), 1);

    const QString joined = folder + "/pieces.dvd";
    ASSERT_TRUE(encodedInPieces({ clipOfShow() }, joined, format)->isFinished());

    const std::vector<QByteArray> ours = DVDTitleCheck::lumaPictures(joined, 720, 576);
    const std::vector<QByteArray> theirs = DVDTitleCheck::lumaPictures(single, 720, 576);
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_GT(ours.size(), 100u);
    for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_LT(DVDTitleCheck::meanDifference(ours[i], theirs[i]), 2.0) << "picture " << i;
    // The photos change over the title: the comparison means something.
    EXPECT_GT(DVDTitleCheck::meanDifference(ours.front(), ours[ours.size() / 2]), 20.0);

    const VideoBufferCheck::Report report
        = VideoBufferCheck::checkFile(joined, VideoBufferCheck::dvdExpectations(true, kBitrate));
    EXPECT_TRUE(report.passed()) << qPrintable(report.faults.join('\n'));
    const DVDTitleCheck::Authored disc
        = DVDTitleCheck::authorTitle(joined, folder + "/disc", "pal", "4:3");
    ASSERT_TRUE(disc.authored) << qPrintable(disc.errors);
}

// A segmented run that cannot write fails with the reason and leaves nothing; clips that
// cannot be copied take the one pipeline.
TEST(VCVideoConverter, SegmentedRunsFailWithTheReasonOrFallBack)
{
    const QString folder = outputFolder("segments-fail");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // A folder that is a file: nothing can be written there.
    ASSERT_TRUE(writeFile(folder + "/blocker", "a file"));
    const auto blocked = prepared({ clipOf(ProjectFixtures::numberedVideo(6)) },
        folder + "/blocker/title1.dvd", dvdFormat(false, true));
    blocked->setPieces(kSegments);
    ASSERT_TRUE(runToEnd(*blocked));
    EXPECT_TRUE(blocked->isFailed());
    EXPECT_TRUE(blocked->failureReason().contains("title1.dvd"))
        << qPrintable(blocked->failureReason());
    EXPECT_EQ(filesIn(folder), QStringList { "blocker" });

    // A stand-in movie has no sources to open again.
    auto standIn = std::make_shared<StandInMovie>();
    standIn->length = 3 * s;
    const auto whole = prepared(
        { standInClip(standIn, standIn->length) }, folder + "/title2.dvd", dvdFormat(true, false));
    whole->setPieces(kSegments);
    ASSERT_TRUE(runToEnd(*whole));
    EXPECT_TRUE(whole->isFinished()) << qPrintable(whole->failureReason());
    EXPECT_EQ(whole->piecesUsed(), 1);
}

// The automatic count: the encoder's for the run's budget, and a short title whole.
// A run's one pipeline holds one of its places: its encoder works on that place's cores, so
// it runs far fewer threads than a conversion of its own, whose encoder takes every core.
TEST(VCVideoConverter, ARunsOnePipelineEncodesOnItsPlacesCores)
{
    const int cores = Platform::RunBudget::usableCores();
    const int place = Platform::RunBudget::kCoresPerPlace;
    if (cores < 2 * place + 4)
        GTEST_SKIP() << cores << " cores: too few to tell";
    const QString folder = outputFolder("one-pipeline-threads");
    const auto mostThreads
        = [&](const std::shared_ptr<Platform::RunBudget> &budget, const QString &name) {
              const auto converter = prepared(
                  { clipOf(ProjectFixtures::video()) }, folder + name, dvdFormat(false, true));
              converter->setPieces(1);
              converter->setBudget(budget);
              int most = 0;
              converter->startConvert();
              EXPECT_TRUE(eventually(
                  [&] {
                      most = std::max(most,
                          int(QDir(QStringLiteral("/proc/self/task"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                  .size()));
                      return converter->isDone();
                  },
                  Between::ProcessEvents, std::chrono::seconds(120)));
              EXPECT_TRUE(converter->isFinished()) << qPrintable(converter->failureReason());
              return most;
          };
    const int own = mostThreads(nullptr, "/own.dvd");
    const int placed = mostThreads(std::make_shared<Platform::RunBudget>(cores, 0), "/placed.dvd");
    EXPECT_LE(placed, own - (cores - place) / 2) << own << " threads on its own";
}

// A run's one pipeline reads its clips through copies over sources of their own: the pictures
// are those of a conversion on its own, kept range for kept range, while the document's movie
// is neither moved nor read, so that its decoder holds no pictures through the rest of the
// run. The ranges start on source frames.
TEST(VCVideoConverter, ARunsOnePipelineReadsCopiesNotTheDocumentsMovie)
{
    const QString folder = outputFolder("one-pipeline-copies");
    const auto convertedIn
        = [&](const std::shared_ptr<Platform::RunBudget> &budget, const QString &name) {
              const auto clip = clipOf(flashesVideo());
              clip->setTrimArray({ range(2.0, 1.0), range(5.0, 1.5) });
              const auto converter = prepared({ clip }, folder + name, dvdFormat(false, true));
              converter->setPieces(1);
              converter->setBudget(budget);
              EXPECT_TRUE(runToEnd(*converter));
              EXPECT_TRUE(converter->isFinished()) << qPrintable(converter->failureReason());
              EXPECT_EQ(converter->piecesUsed(), 1);
              const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie());
              return std::pair { movie ? movie->currentTime() : -1, converter };
          };
    const auto [ownTime, own] = convertedIn(nullptr, "/own.dvd");
    const auto [placedTime, placed]
        = convertedIn(std::make_shared<Platform::RunBudget>(Platform::RunBudget::usableCores(), 0),
            "/placed.dvd");
    EXPECT_EQ(ownTime, 5 * s) << "on its own the converter puts the movie back at its range";
    EXPECT_EQ(placedTime, 0) << "the run moved the document's movie";

    const std::vector<QByteArray> theirs = DVDTitleCheck::lumaPictures(own->path(), 720, 480);
    const std::vector<QByteArray> ours = DVDTitleCheck::lumaPictures(placed->path(), 720, 480);
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_GT(ours.size(), size_t(60));
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_LT(DVDTitleCheck::meanDifference(ours[i], theirs[i]), 1.0) << "picture " << i;
}

// The copy of a clip goes once its kept ranges are converted: while the next clip converts,
// only the document's own sources of the first stay open.
TEST(VCVideoConverter, ARunsOnePipelineLetsAClipsCopyGoAfterItsRanges)
{
    const QString first = ownCopyOf(flashesVideo(), "one-pipeline-copy-goes-input");
    ASSERT_FALSE(first.isEmpty());
    const auto flashes = clipOf(first);
    flashes->setTrimArray({ range(1.0, 4.0), range(8.0, 4.0) });
    const auto silent = clipOf(silentVideo());
    const QString path = outputFolder("one-pipeline-copy-goes") + "/title0.dvd";
    const auto converter = prepared({ flashes, silent }, path, dvdFormat(false, true));
    converter->setPieces(1);
    converter->setBudget(
        std::make_shared<Platform::RunBudget>(Platform::RunBudget::usableCores(), 0));
    const int own = filesOpenOn(first);
    int mostDuringFirst = 0;
    int lastDuringSecond = -1; // the first clip's last pictures may still be on their way
    converter->startConvert();
    EXPECT_TRUE(eventually(
        [&] {
            const std::shared_ptr<PlayableClip> current = converter->currentMovie();
            const std::shared_ptr<PlayableMovie> movie = current ? current->movie() : nullptr;
            if (movie == flashes->movie())
                mostDuringFirst = std::max(mostDuringFirst, filesOpenOn(first));
            else if (movie == silent->movie())
                lastDuringSecond = filesOpenOn(first);
            return converter->isDone();
        },
        Between::ProcessEvents, std::chrono::seconds(120)));
    EXPECT_TRUE(converter->isFinished()) << qPrintable(converter->failureReason());
    EXPECT_EQ(own, 2); // its pictures and its sound
    EXPECT_GT(mostDuringFirst, own) << "the first clip was not read from a copy";
    EXPECT_EQ(lastDuringSecond, own) << "the first clip's copy stayed open";
}

TEST(VCVideoConverter, AutomaticSegmentsKeepShortTitlesWholeAndFollowTheBudget)
{
    const LMFFMovieFileOutputFormat ntsc = dvdFormat(false, false);
    const int64_t tenMinutes = 18000;
    const Platform::RunBudget wide(16 * Platform::RunBudget::kCoresPerPlace, 0); // 16 places
    const Platform::RunBudget narrow(2 * Platform::RunBudget::kCoresPerPlace, 0);
    EXPECT_EQ(VCVideoConverter::automaticPieces(tenMinutes, ntsc, wide),
        LMTitleEncoder::automaticPieces(tenMinutes, 18, wide));
    EXPECT_EQ(VCVideoConverter::automaticPieces(tenMinutes, ntsc, wide), 16);
    EXPECT_EQ(VCVideoConverter::automaticPieces(tenMinutes, ntsc, narrow), 2);
    // Under two of the shortest segments: whole.
    EXPECT_EQ(VCVideoConverter::automaticPieces(
                  2 * VCVideoConverter::kMinPieceSeconds * 30 - 60, ntsc, wide),
        1);
    EXPECT_EQ(VCVideoConverter::automaticPieces(150, dvdFormat(true, false), wide), 1);
}
