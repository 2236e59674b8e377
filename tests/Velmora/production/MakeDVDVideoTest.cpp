#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MusicData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Convert/VCVideoConverter.h>
#include <production/DVDChapterVideo.h>
#include <production/DVDMenuVideo.h>
#include <production/DVDPagePlayerPrivate.h>
#include <production/DVDTitleVideo.h>
#include <production/DVDWorkCost.h>
#include <production/ImageItemRenderCtrl.h>
#include <production/ImageRenderVideo.h>
#include <production/MakeDVDVideo.h>

#include "TestSupport.h"
#include "support/ClockMovie.h"
#include "support/MenuFixtures.h"
#include "support/ProductionFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/VideoBufferCheck.h"

#include <convert/LMTitleEncoder.h>
#include <disc/DVDLibrary.h>
#include <disc/DVDVideoVariant.h>
#include <graphics/ImageKernels.h>
#include <slideshow/MediaItem.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/RenderItem.h>
#include <timeline/LMFFMovie.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <thread>

using namespace TestSupport;
using MenuFixtures::ProjectAspect;
using namespace ProductionFixtures;

namespace {

constexpr int64_t s = 1000000;

// The work folder of a test: a fresh one in the scratch folder, which a passing run removes;
// with VELMORA_KEEP_WORK_FOLDERS set, one under <build>/test-output that stays, to look at
// the streams.
class WorkFolder
{
public:
    explicit WorkFolder(const QString &name)
        : path(qEnvironmentVariableIsEmpty("VELMORA_KEEP_WORK_FOLDERS")
                ? freshFolder(name)
                : ProjectFixtures::testOutputFolder(name))
    {
    }
    const QString path;
};

// A slideshow clip over its own renderer, as the content tree makes it.
std::shared_ptr<VCMovie> slideshowClipOf(const std::shared_ptr<RenderItem> &show, int64_t length)
{
    auto slideshow = std::make_shared<ImageRenderVideo>();
    slideshow->setImageRender(show);
    auto clip = std::make_shared<VCMovie>();
    clip->setMovie(slideshow);
    clip->setTrimStart(0);
    clip->setTrimStop(length);
    return clip;
}

// A second clip of two seconds, another picture than the first.
QString otherVideo()
{
    return mediaFixture("makedvd-other-2s.mp4",
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=660:sample_rate=48000:duration=2", "-ac", "2", "-c:v", "mpeg4", "-c:a",
            "aac" });
}

// The disc of the issue: a menu with two title buttons, music and a button to a sub page;
// a title of three chapters from two clips; a slideshow title with music; an empty title;
// a title the sub page leads to.
struct SampleDisc
{
    std::shared_ptr<DVDLibrary> disc = std::make_shared<DVDLibrary>();
    std::shared_ptr<DVDPage> top, sub;

    SampleDisc()
    {
        disc->setFormat(DVDVideoFormatNTSC);
        disc->setAspectType(DVDAspectType4x3);
        disc->setDvdBitrate(5000);
        const QString a = ProjectFixtures::video(), b = otherVideo();

        const auto first = itemAt(QRectF(80, 300, 160, 60));
        const auto second = itemAt(QRectF(80, 200, 160, 60));
        const auto toSub = itemAt(QRectF(80, 100, 160, 60));
        const auto last = itemAt(QRectF(300, 200, 160, 60));

        const auto chapters = titleOf({ chapterOf({ clipOf(a, 0, 1 * s) }, first),
            chapterOf({ clipOf(b, 0, 1 * s) }), chapterOf({ clipOf(a, 1 * s, 2 * s) }) });

        const auto show = ProductionFixtures::solidSlideshow(Qt::blue, 2, 1.5); // 3 s
        show->setAudioItems({ MediaItem::itemWithPath(ProductionFixtures::music(25)) });
        const auto slideshowTitle
            = titleOf({ chapterOf({ slideshowClipOf(show, 3 * s) }, second) });

        const auto empty = titleOf({});
        const auto lastTitle = titleOf({ chapterOf({ clipOf(b, 0, 1 * s) }, last) });
        disc->setTitles({ chapters, slideshowTitle, empty, lastTitle });

        top = pageOf(3, { first, second, toSub }, Qt::darkRed);
        top->setMusic(MusicData::musicDataWithPath(ProductionFixtures::music(25)));
        sub = pageOf(2, { last }, Qt::darkGreen);
        openSubPage(toSub, sub);
        setPages(disc, { top, sub });
    }
};

// The stream is what the authoring programs take: DVD MPEG-2 and AC-3 of the disc's format,
// as long as expected.
void expectDvdStream(const QString &path, double seconds, bool pal = false)
{
    SCOPED_TRACE(path.toStdString());
    const QJsonObject probed = probe({ "-show_streams", "-show_format", path });
    EXPECT_EQ(probed["format"].toObject()["format_name"].toString(), "mpeg");
    const QJsonObject video = streamOf(probed, "video");
    EXPECT_EQ(video["codec_name"].toString(), "mpeg2video");
    EXPECT_EQ(video["width"].toInt(), 720);
    EXPECT_EQ(video["height"].toInt(), pal ? 576 : 480);
    EXPECT_EQ(video["r_frame_rate"].toString(), pal ? "25/1" : "30000/1001");
    const QJsonObject audio = streamOf(probed, "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "ac3");
    EXPECT_EQ(audio["sample_rate"].toString(), "48000");
    EXPECT_EQ(audio["channels"].toInt(), 2);
    EXPECT_EQ(audio["bit_rate"].toString(), "448000");
    EXPECT_NEAR(video["duration"].toString().toDouble(), seconds, 0.1);
}

TEST(MakeDVDVideo, aDiscBecomesTheStreamsTheAuthoringProgramAssembles)
{
    const ProjectAspect aspect(0);
    SampleDisc sample;
    const WorkFolder work(QStringLiteral("makedvd-disc"));
    MakeDVDVideo encoder;
    EXPECT_EQ(encoder.progress(), 0);
    encoder.makeDVDVideo(sample.disc, work.path);
    ASSERT_FALSE(encoder.isFailed()) << encoder.failureReason().toStdString();
    EXPECT_FALSE(encoder.isCancelled());

    // The weights: what each costs, the pages by their kind, the video titles by their
    // seconds (the empty one its one-second placeholder), the slideshow at its own rate,
    // each page's spumux run, music nothing; all of it done.
    using Cost = DVDWorkCost;
    EXPECT_DOUBLE_EQ(encoder.totalLength(),
        Cost::pageCost(sample.top) + Cost::pageCost(sample.sub) + Cost::multiplexCost(sample.top)
            + Cost::multiplexCost(sample.sub) + 3 * Cost::kTitleSecond + 3 * Cost::kSlideshowSecond
            + 1 * Cost::kTitleSecond + 1 * Cost::kTitleSecond);
    EXPECT_GT(Cost::multiplexCost(sample.top), 0);
    EXPECT_NEAR(Cost::pageCost(sample.top), 3 * Cost::kMotionMenuSecond, 1e-9);
    EXPECT_DOUBLE_EQ(encoder.convertedLength(), encoder.totalLength());
    EXPECT_DOUBLE_EQ(encoder.progress(), 1);

    // Exactly the streams the authoring description names, and the slideshow's music; the
    // menus' work files are gone.
    EXPECT_EQ(filesIn(work.path),
        (QStringList { "menu0.dvd", "menu1.dvd", "title0.dvd", "title1.dvd", "title2.dvd",
            "title3.dvd", "title_music_temp-1-0.dvd" }));
    // The space check before a run reckons with no less than the streams take.
    int64_t written = 0;
    for (const QString &name : filesIn(work.path))
        written += QFileInfo(work.path + QLatin1Char('/') + name).size();
    EXPECT_LE(written, encoder.estimatedStreamBytes(*sample.disc));

    const struct
    {
        const char *name;
        double seconds;
        bool silent;
    } streams[] = {
        { "title0.dvd", 3, false }, { "title1.dvd", 3, false }, // the slideshow's music
        { "title2.dvd", 1, true }, { "title3.dvd", 1, false },
        { "menu0.dvd", 3, false }, // the page's music
        { "menu1.dvd", 2, true }, // a page without music
    };
    for (const auto &c : streams) {
        const QString path = work.path + QLatin1Char('/') + c.name;
        expectDvdStream(path, c.seconds);
        const double loudest = maxVolume(path);
        if (c.silent)
            EXPECT_LT(loudest, -60) << c.name;
        else
            EXPECT_GT(loudest, -30) << c.name;
    }
    // The music work file is sound alone.
    const QJsonObject music
        = probe({ "-show_streams", work.path + QStringLiteral("/title_music_temp-1-0.dvd") });
    EXPECT_TRUE(streamOf(music, "video").isEmpty());
    EXPECT_EQ(streamOf(music, "audio")["codec_name"].toString(), "ac3");

    // Each menu stream carries the buttons as a DVD subtitle stream, id 0x20.
    for (const char *menu : { "menu0.dvd", "menu1.dvd" }) {
        const QJsonObject probed = probe({ "-show_streams", work.path + '/' + menu });
        const QJsonObject subtitle = streamOf(probed, "subtitle");
        EXPECT_EQ(subtitle["codec_name"].toString(), "dvd_subtitle") << menu;
        EXPECT_EQ(subtitle["id"].toString(), "0x20") << menu;
    }

    // dvdauthor assembles the folder.
    const QString authored = authorDisc(*sample.disc, work.path);
    ASSERT_TRUE(authored.isEmpty()) << authored.toStdString();

    // Read back, each menu has its buttons and their jumps: the top page to the first
    // chapters of titles 1 and 2 and to the sub page, the sub page to title 4.
    const QString unauthored = freshFolder(QStringLiteral("makedvd-unauthored"));
    QProcess dvdunauthor;
    dvdunauthor.setWorkingDirectory(unauthored);
    dvdunauthor.start(
        QStringLiteral("dvdunauthor"), { work.path + QStringLiteral("/dvd.dvdmedia") });
    ASSERT_TRUE(dvdunauthor.waitForFinished(60000));
    const QString xml = QString::fromUtf8(readFile(unauthored + QStringLiteral("/dvdauthor.xml")));
    // dvdauthor compiles a jump to a title into the menu's post commands (the button sets a
    // register and jumps there); a jump to another menu stays on the button.
    const QString titleset = xml.mid(xml.indexOf(QStringLiteral("<titleset>")));
    const QString menus = titleset.left(titleset.indexOf(QStringLiteral("</menus>")));
    struct Menu
    {
        QStringList buttons;
        QString post;
    };
    std::vector<Menu> read;
    const QRegularExpression pgc(
        QStringLiteral("<pgc[^>]*>(.*?)</pgc>"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression button(QStringLiteral("<button name=[^>]*>(.*?)</button>"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression post(
        QStringLiteral("<post>(.*?)</post>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto m = pgc.globalMatch(menus); m.hasNext();) {
        const QString body = m.next().captured(1);
        Menu menu;
        for (auto b = button.globalMatch(body); b.hasNext();)
            menu.buttons << b.next().captured(1).simplified();
        if (menu.buttons.isEmpty())
            continue; // the entry menu of the titleset
        menu.post = post.match(body).captured(1).simplified();
        read.push_back(menu);
    }
    ASSERT_EQ(read.size(), 2u) << menus.toStdString();
    EXPECT_EQ(read[0].buttons,
        (QStringList {
            "g15 = 1; jump pgc tail;", "g15 = 2; jump pgc tail;", "g4 = 0; jump pgc 2;" }))
        << menus.toStdString();
    EXPECT_TRUE(read[0].post.contains(QStringLiteral("jump title 1 chapter 1;")))
        << menus.toStdString();
    EXPECT_TRUE(read[0].post.contains(QStringLiteral("jump title 2 chapter 1;")))
        << menus.toStdString();
    EXPECT_EQ(read[1].buttons, QStringList { "g15 = 1; jump pgc tail;" }) << menus.toStdString();
    EXPECT_TRUE(read[1].post.contains(QStringLiteral("jump title 4 chapter 1;")))
        << menus.toStdString();
}

// The mean PSNR of the second file's pictures against the first's (dB, 100 for equal
// pictures); -1 when ffmpeg cannot compare them.
double psnrOf(const QString &reference, const QString &path)
{
    const ProgramResult result = runProgram(QStringLiteral("ffmpeg"),
        { "-nostdin", "-v", "info", "-i", path, "-i", reference, "-lavfi", "[0:v][1:v]psnr", "-f",
            "null", "-" });
    const QRegularExpressionMatch found
        = QRegularExpression("PSNR .* average:(\\S+)").match(QString::fromUtf8(result.errors));
    if (!found.hasMatch())
        return -1;
    return found.captured(1) == "inf" ? 100 : found.captured(1).toDouble();
}

TEST(MakeDVDVideo, aPageIsEncodedInPiecesOfTwoSecondsAsItIsInOne)
{
    // At most one a place, and no more than keep two moving buttons a place.
    struct Count
    {
        double seconds;
        int places;
        int excerpts;
        int pieces;
    };
    for (const Count c : { Count { 0.5, 15, 1, 1 }, Count { 3.9, 15, 1, 1 }, Count { 4, 15, 1, 2 },
             Count { 10.6, 15, 4, 5 }, Count { 600, 15, 0, 15 }, Count { 600, 15, 4, 7 },
             Count { 600, 15, 12, 2 }, Count { 600, 4, 30, 1 }, Count { 600, 1, 1, 1 },
             Count { 10, 0, 1, 1 }, Count { NAN, 4, 1, 1 } })
        EXPECT_EQ(MakeDVDVideo::menuPieces(c.seconds, c.places, c.excerpts), c.pieces)
            << c.seconds << " s on " << c.places << " places, " << c.excerpts << " excerpts";

    // A page of 4.6 s: a moving excerpt of numbered pictures over a slideshow background
    // with a transition, and music.
    const ProjectAspect aspect(0);
    const QString video = ProjectFixtures::numberedVideo(6);
    ASSERT_FALSE(video.isEmpty());
    auto clip = std::make_shared<MediaData>();
    clip->setVcmovie(VCMovie::movieWithPath(video));
    auto title = std::make_shared<DVDTitleData>();
    title->addMediaData(clip);
    const auto item = itemAt(QRectF(120, 140, 320, 240));
    item->setMedia(title);
    const auto page = pageOf(4.6, { item }, Qt::darkBlue);
    // Title buttons without clips beside it (they would show excerpts, had they any) draw
    // their shapes: only the one excerpt counts.
    ASSERT_TRUE(itemAt(QRectF(0, 0, 80, 60))->showsExcerpt());
    auto withShapes = pageOf(
        600, { item, itemAt(QRectF(0, 0, 80, 60)), itemAt(QRectF(90, 0, 80, 60)) }, Qt::darkBlue);
    EXPECT_EQ(MakeDVDVideo::pagePieces(*withShapes, 15), MakeDVDVideo::menuPieces(600, 15, 1));
    auto background = std::make_shared<BackgroundRenderData>();
    background->setRenderName(QStringLiteral("Dissolve"));
    background->setEveryImageDuration(1.5);
    background->setEveryRenderDuration(0.8);
    BackgroundRenderData::PictureList pictures;
    for (const QColor &colour : { QColor(Qt::red), QColor(Qt::yellow) }) {
        auto picture = std::make_shared<BackPictureItem>();
        picture->setPreviewImage4_3(MenuFixtures::filled(colour, 640, 480));
        picture->setPreviewImage16_9(MenuFixtures::filled(colour, 854, 480));
        pictures.push_back(picture);
    }
    background->setImageItemArray(pictures);
    page->setMenu_drawer(background);
    page->setUse_menu_drawer(true);

    const WorkFolder work(QStringLiteral("makedvd-menu-pieces"));
    LMFFMovieFileOutputFormat format = LMTitleEncoder::dvdFormat(false, 4.0f / 3.0f, 5000000);
    // spooled: as production sets it up, the pieces' excerpt decoded once for all of them.
    const auto encoded = [&](int pieces, bool spooled = false) {
        const auto menu = DVDPagePlayerPrivate::vcmovies(page).back();
        menu->setAudioMovie(VCMovie::movieWithPath(ProductionFixtures::music(25)));
        const QString path
            = work.path + QStringLiteral("/menu-%1%2.dvd").arg(pieces).arg(spooled ? "s" : "");
        const auto converter = spooled
            ? MakeDVDVideo::convertMenu(menu, *page, path, format, 15)
            : MakeDVDVideo::convertMovies(menu->vcmovies(), path, format);
        if (!spooled)
            converter->setPieces(pieces);
        converter->startConvert();
        converter->waitUntilDone();
        EXPECT_TRUE(converter->isFinished()) << converter->failureReason().toStdString();
        EXPECT_EQ(converter->piecesUsed(), pieces);
        return path;
    };
    const QString one = encoded(1);
    const int count = MakeDVDVideo::menuPieces(page->duration(), 15, 1);
    ASSERT_GT(count, 1);
    const QString pieces = encoded(count);
    // Its spool's run decodes on MakeDVDVideo::kSpoolRunThreads frame threads.
    const QString spooled = encoded(count, true);
    for (const QString &path : { one, pieces, spooled }) {
        expectDvdStream(path, 4.6);
        EXPECT_GT(maxVolume(path), -30) << path.toStdString();
    }
    // Each piece shows the excerpt's and the background's frames of its own times: a frame
    // off by one would cost far more than the coding difference.
    EXPECT_GT(psnrOf(one, pieces), 38);
    EXPECT_GT(psnrOf(one, spooled), 38);
}

// 20 s of 1280x720 at 30 frames a second: long enough to be still converting when cancelled.
QString largeVideo()
{
    return mediaFixture("makedvd-large-20s.mp4",
        { "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=20", "-f", "lavfi", "-i",
            "sine=sample_rate=48000:duration=20", "-ac", "2", "-c:v", "mpeg4", "-q:v", "8", "-c:a",
            "aac" });
}

TEST(MakeDVDVideo, aCancelStopsEveryConversionAndLeavesNoFile)
{
    const ProjectAspect aspect(0);
    const QString video = largeVideo();
    for (const int jobs : { 1, 0 }) {
        SCOPED_TRACE(jobs);
        SampleDisc sample;
        auto first = titleOf({ chapterOf({ clipOf(video, 0, 20 * s) }) });
        auto second = titleOf({ chapterOf({ clipOf(video, 0, 20 * s) }) });
        sample.disc->setTitles({ first, second });
        const WorkFolder work(QStringLiteral("makedvd-cancel-%1").arg(jobs));
        MakeDVDVideo encoder;
        encoder.setParallelJobs(jobs);
        std::thread canceller([&] {
            // While the first title converts.
            EXPECT_TRUE(eventually([&] { return encoder.progress() > 0; }));
            if (jobs == 1) { // nothing is finished yet
                EXPECT_EQ(encoder.convertedLength(), 0);
            }
            encoder.cancel();
        });
        const auto start = std::chrono::steady_clock::now();
        encoder.makeDVDVideo(sample.disc, work.path);
        canceller.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        EXPECT_TRUE(encoder.isCancelled());
        EXPECT_FALSE(encoder.isFailed());
        if (jobs == 1) { // the cancelled title is booked, the rest were never started
            EXPECT_DOUBLE_EQ(encoder.convertedLength(), 20 * DVDWorkCost::kTitleSecond);
        }
        // No title finished, no menu was made, nothing half written stays.
        EXPECT_EQ(filesIn(work.path), QStringList {});
        encoder.cancel(); // again: nothing more happens
    }
}

TEST(MakeDVDVideo, aDiscTheAuthoringProgramWouldRefuseFailsBeforeAnyEncoding)
{
    const ProjectAspect aspect(0);
    SampleDisc sample;
    QList<Platform::ObjectPtr> titles;
    for (int i = 0; i < 100; ++i)
        titles << titleOf({});
    sample.disc->setTitles(titles);
    QString expected;
    ASSERT_FALSE(sample.disc->validateForAuthoring(&expected));

    const WorkFolder work(QStringLiteral("makedvd-refused"));
    MakeDVDVideo encoder;
    const auto start = std::chrono::steady_clock::now();
    encoder.makeDVDVideo(sample.disc, work.path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(encoder.isFailed());
    EXPECT_EQ(encoder.failureReason(), expected);
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(filesIn(work.path), QStringList {});

    MakeDVDVideo none;
    none.makeDVDVideo(nullptr, work.path);
    EXPECT_TRUE(none.isFailed());
    EXPECT_FALSE(none.failureReason().isEmpty());
}

TEST(MakeDVDVideo, aConversionThatFailsStopsTheRunWithItsReason)
{
    const ProjectAspect aspect(0);
    SampleDisc sample;
    sample.disc->setTitles({ titleOf({}), titleOf({}) });
    // A work folder below a file: no stream can be written there.
    const WorkFolder work(QStringLiteral("makedvd-unwritable"));
    const QString file = work.path + QStringLiteral("/a-file");
    ASSERT_TRUE(writeFile(file, "not a folder"));
    MakeDVDVideo encoder;
    encoder.setParallelJobs(1);
    encoder.makeDVDVideo(sample.disc, file + QStringLiteral("/work"));
    EXPECT_TRUE(encoder.isFailed());
    EXPECT_FALSE(encoder.isCancelled());
    EXPECT_TRUE(encoder.failureReason().contains(QStringLiteral("title0.dvd")))
        << encoder.failureReason().toStdString();
    // The first failure stops the run: the second title is never converted.
    EXPECT_DOUBLE_EQ(encoder.convertedLength(), DVDWorkCost::kTitleSecond);
    EXPECT_EQ(filesIn(work.path), QStringList { "a-file" });
}

// The picture of the stream at that time, as ffmpeg decodes it.
QImage frameAt(const QString &path, double seconds)
{
    const ProgramResult result = runProgram("ffmpeg",
        { "-nostdin", "-v", "error", "-ss", QString::number(seconds), "-i", path, "-frames:v", "1",
            "-f", "image2pipe", "-c:v", "png", "-" });
    return QImage::fromData(result.output, "PNG");
}

TEST(MakeDVDVideo, aDiscWithoutMenusEncodesItsTitlesAlone)
{
    const ProjectAspect aspect(0);
    SampleDisc sample;
    sample.disc->setNoMenu(true);
    // A slideshow without music encodes silent, without a music file; two slideshow titles
    // encode side by side, each on a renderer of its own: the shared one keeps the set-up
    // the preview left.
    const auto silentShow = ProductionFixtures::solidSlideshow(Qt::green, 2, 1); // 2 s
    const auto otherShow = ProductionFixtures::solidSlideshow(Qt::blue, 2, 1);
    sample.disc->setTitles(
        { titleOf({}), titleOf({ chapterOf({ slideshowClipOf(silentShow, 2 * s) }) }),
            titleOf({ chapterOf({ slideshowClipOf(otherShow, 2 * s) }) }) });
    const auto previewed = ProductionFixtures::solidSlideshow(Qt::red, 2, 1);
    slideshowClipOf(previewed, 2 * s)->movie()->decodeImageAtTime(1 * s, nullptr, true);
    ASSERT_EQ(ImageItemRenderCtrl::share().renderItem(), previewed);
    const WorkFolder work(QStringLiteral("makedvd-no-menu"));
    MakeDVDVideo encoder;
    encoder.makeDVDVideo(sample.disc, work.path);
    ASSERT_FALSE(encoder.isFailed()) << encoder.failureReason().toStdString();
    EXPECT_DOUBLE_EQ(encoder.totalLength(),
        1 * DVDWorkCost::kTitleSecond + (2 + 2) * DVDWorkCost::kSlideshowSecond);
    EXPECT_EQ(filesIn(work.path), (QStringList { "title0.dvd", "title1.dvd", "title2.dvd" }));
    expectDvdStream(work.path + QStringLiteral("/title0.dvd"), 1);
    expectDvdStream(work.path + QStringLiteral("/title1.dvd"), 2);
    expectDvdStream(work.path + QStringLiteral("/title2.dvd"), 2);
    EXPECT_LT(maxVolume(work.path + QStringLiteral("/title1.dvd")), -60);
    EXPECT_GT(
        frameAt(work.path + QStringLiteral("/title1.dvd"), 1).pixelColor(360, 240).green(), 150);
    EXPECT_GT(
        frameAt(work.path + QStringLiteral("/title2.dvd"), 1).pixelColor(360, 240).blue(), 150);
    EXPECT_EQ(ImageItemRenderCtrl::share().renderItem(), previewed);
    EXPECT_DOUBLE_EQ(ImageItemRenderCtrl::share().renderTime(), 1);
}

// Pictures kept for the next request fit the sizes the run before drew: left behind, they lie
// beside the next run's own at its peak (some 60 MiB of a disc's), and after the run beside
// whatever the program does next.
TEST(MakeDVDVideo, aRunLetsGoOfThePicturesKeptForTheNextRequest)
{
    const ProjectAspect aspect(0);
    SampleDisc sample;
    sample.disc->setNoMenu(true);
    const auto show = ProductionFixtures::solidSlideshow(Qt::green, 2, 1); // 2 s
    sample.disc->setTitles({ titleOf({ chapterOf({ slideshowClipOf(show, 2 * s) }) }) });
    const auto photo = show->slideshowPhotoItems().front();
    const QSizeF frame(960, 720); // a slideshow's pictures on a 4:3 disc
    const Platform::CIImage kept = photo->slideshowPictureInSize(frame).image;
    ASSERT_FALSE(kept.isNull());
    ASSERT_EQ(photo->slideshowPictureInSize(frame).image.row(0), kept.row(0)); // known again

    const WorkFolder work(QStringLiteral("makedvd-lets-go"));
    MakeDVDVideo encoder;
    encoder.makeDVDVideo(sample.disc, work.path);
    ASSERT_FALSE(encoder.isFailed()) << encoder.failureReason().toStdString();
    EXPECT_EQ(Platform::ImageKernels::keptBufferBytes(), 0u);
    const Platform::CIImage after = photo->slideshowPictureInSize(frame).image;
    ASSERT_FALSE(after.isNull());
    EXPECT_NE(after.row(0), kept.row(0)); // made afresh
}

TEST(MakeDVDVideo, titlesSharingAMovieAreEncodedOneAfterAnother)
{
    // Which titles share a movie object: 0 and 2 directly, 3 through 2; 1 and 4 alone.
    const auto m = std::make_shared<VCMovie>(), n = std::make_shared<VCMovie>();
    const auto other = std::make_shared<VCMovie>(), mOnly = std::make_shared<VCMovie>();
    const auto shared = std::make_shared<LMFFMovie>(), alone = std::make_shared<LMFFMovie>();
    const auto third = std::make_shared<LMFFMovie>();
    m->setMovie(shared);
    n->setMovie(shared);
    other->setMovie(alone);
    mOnly->setMovie(third);
    const auto also = std::make_shared<VCMovie>();
    also->setMovie(third);
    const std::vector<PlayableClip::ClipList> titles
        = { { m }, { other }, { n, mOnly }, { also }, {} };
    EXPECT_EQ(MakeDVDVideo::sharedMovieGroups(titles),
        (std::vector<std::vector<int>> { { 0, 2, 3 }, { 1 }, { 4 } }));

    // A page showing a moving excerpt of a clip uses the clip's movie.
    auto media = std::make_shared<MediaData>();
    media->setVcmovie(m);
    auto excerptItem = std::make_shared<DVDPageItem>();
    excerptItem->setMedia(media);
    auto excerptPage = std::make_shared<DVDPage>();
    excerptPage->setItemArray({ excerptItem, itemAt(QRectF(0, 0, 10, 10)) });
    const auto excerpt = MakeDVDVideo::excerptClipsOfPage(excerptPage);
    ASSERT_EQ(excerpt.size(), 1u);
    EXPECT_EQ(excerpt.front()->movie(), m->movie());
    EXPECT_EQ(MakeDVDVideo::sharedMovieGroups({ { other }, { m }, excerpt, {} }),
        (std::vector<std::vector<int>> { { 0 }, { 1, 2 }, { 3 } }));
    EXPECT_TRUE(MakeDVDVideo::excerptClipsOfPage(std::make_shared<Platform::Object>()).empty());

    // Two titles cut from one movie object, encoded with every job the cores allow: each
    // shows its own range.
    const ProjectAspect aspect(0);
    SampleDisc sample;
    sample.disc->setNoMenu(true);
    const auto first = clipOf(ProjectFixtures::numberedVideo(6), 0, 2 * s);
    ASSERT_TRUE(first);
    auto second = std::make_shared<VCMovie>();
    second->setMovie(first->movie());
    second->setTrimStart(3 * s);
    second->setTrimStop(5 * s);
    sample.disc->setTitles(
        { titleOf({ chapterOf({ first }) }), titleOf({ chapterOf({ second }) }) });
    const WorkFolder work(QStringLiteral("makedvd-shared-movie"));
    MakeDVDVideo encoder;
    encoder.makeDVDVideo(sample.disc, work.path);
    ASSERT_FALSE(encoder.isFailed()) << encoder.failureReason().toStdString();
    EXPECT_NEAR(ProjectFixtures::numberShownBy(frameAt(work.path + "/title0.dvd", 0.55)), 5, 1);
    EXPECT_NEAR(ProjectFixtures::numberShownBy(frameAt(work.path + "/title1.dvd", 0.55)), 35, 1);
}

// A title's clips over copies of their movies: clips of one movie share one copy, keep their
// ranges and edits, and no longer share a movie with a page's moving excerpt, so the page and
// the titles encode side by side; a movie that cannot be copied stays shared.
TEST(MakeDVDVideo, titlesEncodeOverMoviesOfTheirOwn)
{
    const auto first = clipOf(ProjectFixtures::numberedVideo(6), 0, 2 * s);
    ASSERT_TRUE(first);
    const auto decoded = std::dynamic_pointer_cast<LMFFMovie>(first->movie());
    ASSERT_TRUE(decoded);
    decoded->setSaturation(0.8f);
    auto second = std::make_shared<VCMovie>();
    second->setMovie(first->movie());
    second->setTrimStart(3 * s);
    second->setTrimStop(5 * s);
    auto uncopied = std::make_shared<VCMovie>();
    uncopied->setMovie(std::make_shared<ClockMovie>());
    uncopied->setTrimStop(1 * s);
    const PlayableClip::ClipList own
        = MakeDVDVideo::clipsOverOwnMovies({ first, second, uncopied });
    ASSERT_EQ(own.size(), 3u);
    EXPECT_NE(own[0]->movie(), first->movie());
    EXPECT_EQ(own[1]->movie(), own[0]->movie());
    EXPECT_EQ(own[2], uncopied);
    EXPECT_EQ(own[1]->trimStart(), 3 * s);
    EXPECT_EQ(own[1]->trimStop(), 5 * s);
    const auto copied = std::dynamic_pointer_cast<LMFFMovie>(own[0]->movie());
    ASSERT_TRUE(copied);
    EXPECT_FLOAT_EQ(copied->saturation(), 0.8f);

    auto media = std::make_shared<MediaData>();
    media->setVcmovie(first);
    auto excerptItem = std::make_shared<DVDPageItem>();
    excerptItem->setMedia(media);
    auto page = std::make_shared<DVDPage>();
    page->setItemArray({ excerptItem });
    const auto excerpt = MakeDVDVideo::excerptClipsOfPage(page);
    EXPECT_EQ(MakeDVDVideo::sharedMovieGroups({ { first }, excerpt }),
        (std::vector<std::vector<int>> { { 0, 1 } }));
    EXPECT_EQ(MakeDVDVideo::sharedMovieGroups({ MakeDVDVideo::clipsOverOwnMovies({ first }),
                  MakeDVDVideo::clipsOverOwnMovies({ second }), excerpt }),
        (std::vector<std::vector<int>> { { 0 }, { 1 }, { 2 } }));
}

TEST(MakeDVDVideo, everyFileOfADiscHasTheDiscsFormat)
{
    const struct
    {
        DVDVideoFormat format;
        DVDAspectType aspect;
        int height, framerate, frameTime;
        float ratio;
    } cases[] = {
        { DVDVideoFormatNTSC, DVDAspectType4x3, 480, 30000, 1001, 4.0f / 3.0f },
        { DVDVideoFormatPAL, DVDAspectType16x9, 576, 25, 1, 16.0f / 9.0f },
    };
    for (const auto &c : cases) {
        DVDLibrary disc;
        disc.setFormat(c.format);
        disc.setAspectType(c.aspect);
        disc.setDvdBitrate(6500);
        const LMFFMovieFileOutputFormat f = MakeDVDVideo::movieOutputFormat(disc);
        EXPECT_EQ(f.width, 720);
        EXPECT_EQ(f.height, c.height);
        // The authoring library's frame of the format, which places the chapters.
        EXPECT_EQ(QSizeF(f.width, f.height), disc.dvdVideoSize());
        EXPECT_EQ(QSizeF(f.frameTime, f.framerate), disc.dvdVideoTimebase());
        EXPECT_EQ(f.video_codec, AV_CODEC_ID_MPEG2VIDEO);
        EXPECT_EQ(f.video_bitrate, 6500000);
        EXPECT_EQ(f.framerate, c.framerate);
        EXPECT_EQ(f.frameTime, c.frameTime);
        EXPECT_FLOAT_EQ(f.aspect, c.ratio);
        EXPECT_EQ(f.sample_rate, 48000);
        EXPECT_EQ(f.audio_codec, AV_CODEC_ID_AC3);
        EXPECT_EQ(f.audio_bitrate, 448000);
    }
    // The video rate: the disc's, at most what the program stream carries beside the AC-3
    // track; unset, that most (the MPEG-2 encoder refuses a rate of 0).
    const struct
    {
        int64_t kbits;
        int32_t encoded;
    } rates[] = {
        { 6500, 6500000 },
        { 9000, 9000000 },
        { 9001, 9000000 },
        { 9800, 9000000 },
        { 20000, 9000000 },
        { 0, 9000000 },
        { -5, 9000000 },
    };
    for (const auto &r : rates) {
        SCOPED_TRACE(r.kbits);
        DVDLibrary disc;
        disc.setDvdBitrate(r.kbits);
        EXPECT_EQ(MakeDVDVideo::movieOutputFormat(disc).video_bitrate, r.encoded);
        EXPECT_EQ(DVDVideoEncoding::videoKbits(disc) * 1000, r.encoded);
    }

    // The workflow's default encoding.
    const std::unique_ptr<DVDVideoEncoding> made = MakeDVDVideo::factory()();
    EXPECT_TRUE(dynamic_cast<MakeDVDVideo *>(made.get()));

    // An object that is no title has no clips; a title without any a one-second placeholder.
    EXPECT_TRUE(MakeDVDVideo::getMoviesFromTitle(std::make_shared<Platform::Object>()).empty());
    const auto placeholder = MakeDVDVideo::getMoviesFromTitle(titleOf({}));
    ASSERT_EQ(placeholder.size(), 1u);
    EXPECT_EQ(placeholder.front()->trimDuration(), 1 * s);
    EXPECT_DOUBLE_EQ(MakeDVDVideo::lengthFromMovies(placeholder), 1);
}

// A photo set goes from its import through a saved and reopened project onto the disc as
// its slideshow, pictures and music; a clip left without a movie fails the run, naming its
// title, instead of encoding black silence.
TEST(MakeDVDVideo, aPhotoSetImportedSavedAndReopenedReachesTheDisc)
{
    const ProjectAspect aspect(0);
    ProjectFixtures::Sample sample
        = ProjectFixtures::buildSample(QStringLiteral("makedvd-photo-set"));
    // The import, as the list editor does it (into no content root).
    const auto imported = SectionDataResource::createMediaDataWithResource(
        SectionDataResource::resourceWithImagePaths(sample.photos), { sample.roots.dvd, nullptr });
    ASSERT_TRUE(imported && imported->vcmovie());
    EXPECT_TRUE(std::dynamic_pointer_cast<ImageRenderVideo>(imported->vcmovie()->movie()));

    ProjectRoots roots;
    roots.setRoots(sample.roots);
    const QString package
        = freshFolder(QStringLiteral("makedvd-photo-set/out")) + QStringLiteral("/photos");
    const auto saved = ProjectPackage::saveAndLoadDocumentAtPath(package, roots);
    ASSERT_TRUE(saved.ok) << saved.message.toStdString();
    ProjectRoots opened;
    const auto loaded = ProjectPackage::loadDocumentAtPath(package, opened);
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
    // The second list page's title holds the slideshow.
    const auto pages = opened.snapshot().dateResource->dvdPageArray();
    ASSERT_EQ(pages.size(), 2u);
    const auto titles = pages[1]->titleDataArray();
    ASSERT_EQ(titles.size(), 1u);
    const auto medias = titles[0]->mediaDataArray();
    ASSERT_EQ(medias.size(), 1u);
    const auto clip = medias[0]->vcmovie();
    ASSERT_TRUE(clip);
    ASSERT_TRUE(std::dynamic_pointer_cast<ImageRenderVideo>(clip->movie()));

    SampleDisc disc;
    disc.disc->setNoMenu(true);
    disc.disc->setTitles({ titleOf({ chapterOf({ clip }) }) });
    const WorkFolder work(QStringLiteral("makedvd-photo-set-streams"));
    MakeDVDVideo encoder;
    encoder.makeDVDVideo(disc.disc, work.path);
    ASSERT_FALSE(encoder.isFailed()) << encoder.failureReason().toStdString();
    const QString title = work.path + QStringLiteral("/title0.dvd");
    const double seconds = double(clip->trimDuration()) / s;
    EXPECT_GT(seconds, 1);
    expectDvdStream(title, seconds);
    EXPECT_GT(maxVolume(title), -30); // the slideshow's music
    // The photos, not black.
    const QImage picture = frameAt(title, seconds / 2).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    int lit = 0;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            lit += qGray(picture.pixel(x, y)) > 40 ? 1 : 0;
    EXPECT_GT(lit, picture.width() * picture.height() / 16 / 4);

    // A clip without a movie, in the second title.
    auto lost = std::make_shared<VCMovie>();
    lost->setTrimStop(2 * s);
    disc.disc->setTitles({ titleOf({ chapterOf({ clipOf(ProjectFixtures::video(), 0, s) }) }),
        titleOf({ chapterOf({ lost }) }) });
    const WorkFolder refusedWork(QStringLiteral("makedvd-photo-set-lost"));
    MakeDVDVideo refused;
    refused.makeDVDVideo(disc.disc, refusedWork.path);
    EXPECT_TRUE(refused.isFailed());
    EXPECT_TRUE(refused.failureReason().contains(QStringLiteral("Title 2")))
        << refused.failureReason().toStdString();
    EXPECT_EQ(filesIn(refusedWork.path), QStringList {});
}

// The chapter starts of the disc's first title as lsdvd reads them, seconds; empty when
// lsdvd fails.
std::vector<double> lsdvdChapterStarts(const QString &disc)
{
    const ProgramResult listing = runProgram("lsdvd", { "-c", "-t", "1", disc });
    EXPECT_EQ(listing.exitCode, 0) << listing.errors.toStdString();
    const QRegularExpression chapter(
        QStringLiteral("Chapter: (\\d+), Length: (\\d+):(\\d+):(\\d+)\\.(\\d+)"));
    std::vector<double> starts;
    double at = 0;
    for (auto m = chapter.globalMatch(QString::fromUtf8(listing.output)); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        starts.push_back(at);
        at += found.captured(2).toInt() * 3600 + found.captured(3).toInt() * 60
            + found.captured(4).toInt() + found.captured(5).toInt() / 1000.0;
    }
    return starts;
}

// Where each chapter of the disc's first title starts, seconds, from the first VOBU a player
// reaches in it (dvd-nav-walk --chapters); empty when that fails.
std::vector<double> navChapterStarts(const QString &disc)
{
    const ProgramResult walk
        = runProgram(QStringLiteral(VELMORA_DVD_NAV_WALK), { "--chapters", "1", disc });
    EXPECT_EQ(walk.exitCode, 0) << walk.errors.toStdString();
    const QRegularExpression chapter(QStringLiteral("^title 1 chapter (\\d+) at (-?\\d+)$"));
    std::vector<double> starts;
    for (const QString &line : QString::fromUtf8(walk.output).split('\n'))
        if (const QRegularExpressionMatch m = chapter.match(line); m.hasMatch())
            starts.push_back(m.captured(2).toDouble() / 90000);
    return starts;
}

// What libdvdnav reaches from the disc's menu, its own lines alone.
QStringList navWalk(const QString &disc)
{
    const ProgramResult walk = runProgram(QStringLiteral(VELMORA_DVD_NAV_WALK), { disc });
    EXPECT_EQ(walk.exitCode, 0) << walk.errors.toStdString();
    QStringList lines;
    for (const QString &line : QString::fromUtf8(walk.output).split('\n'))
        if (line.contains(QStringLiteral(" button ")))
            lines << line.section(QLatin1Char(' '), 1);
    return lines;
}

// A disc of one title of four chapters, from marks at 5.000, 9.156 and 12.345 s of a clip of
// 14 s, with a menu button to each chapter.
struct MarkedDisc
{
    static constexpr int64_t marks[] = { 0, 5000000, 9156000, 12345000, 14000000 };
    std::shared_ptr<DVDLibrary> disc = std::make_shared<DVDLibrary>();
    std::shared_ptr<DVDTitleVideo> title;
    bool pal;
    double frame; // seconds
    std::vector<int64_t> chapterFrames; // the frames nearest the marks after the first

    explicit MarkedDisc(bool pal_)
        : pal(pal_)
        , frame(pal ? 0.04 : 1001.0 / 30000)
    {
        const QString video = mediaFixture("makedvd-marks-14s.mp4",
            { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=14", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=48000:duration=14", "-ac", "2", "-c:v", "mpeg4",
                "-q:v", "5", "-c:a", "aac" });
        disc->setFormat(pal ? DVDVideoFormatPAL : DVDVideoFormatNTSC);
        disc->setAspectType(DVDAspectType4x3);
        disc->setDvdBitrate(5000);
        DVDTitleVideo::ChapterList chapters;
        DVDPage::ItemList buttons;
        for (size_t k = 0; k + 1 < std::size(marks); ++k) {
            buttons.push_back(itemAt(QRectF(80, 340 - 80 * double(k), 160, 60)));
            chapters.push_back(
                chapterOf({ clipOf(video, marks[k], marks[k + 1]) }, buttons.back()));
            if (k > 0)
                chapterFrames.push_back(std::llround(double(marks[k]) / s / frame));
        }
        title = titleOf(chapters);
        disc->setTitles({ title });
        setPages(disc, { pageOf(2, buttons, Qt::darkBlue) });
    }

    // The disc authored in work from its title0.dvd as it is: each chapter starts within half
    // a frame of its mark, the buttons lead to the four chapters, every chapter frame opens a
    // closed GOP and the GOPs keep the format's length at most. The pieces' joined buffer holds
    // to the bit; the one pipeline's encoder keeps no headroom below the buffer's size, so
    // only its GOPs are judged.
    void judge(const QString &work, bool pieces) const
    {
        const QString stream = work + QStringLiteral("/title0.dvd");
        const QString folder = work + QStringLiteral("/dvd.dvdmedia");
        QDir(folder).removeRecursively();
        ASSERT_EQ(authorDisc(*disc, work), QString());
        // Exactly, from the VOBUs a player plays; lsdvd adds up the cells' playback times,
        // which count whole frames and may lose one.
        const std::vector<double> starts = navChapterStarts(folder);
        ASSERT_EQ(starts.size(), 4u);
        const std::vector<double> listed = lsdvdChapterStarts(folder);
        ASSERT_EQ(listed.size(), 4u);
        for (size_t k = 0; k < starts.size(); ++k) {
            EXPECT_NEAR(starts[k], double(marks[k]) / s, frame / 2) << "chapter " << k + 1;
            EXPECT_NEAR(listed[k], double(marks[k]) / s, frame * 1.5) << "chapter " << k + 1;
        }
        if (!disc->noMenu()) {
            EXPECT_EQ(navWalk(folder),
                (QStringList { "button 1 title 1 chapter 1 then vtsm:1",
                    "button 2 title 1 chapter 2 then vtsm:1",
                    "button 3 title 1 chapter 3 then vtsm:1",
                    "button 4 title 1 chapter 4 then vtsm:1" }));
        }

        const VideoBufferCheck::Report report
            = VideoBufferCheck::checkFile(stream, VideoBufferCheck::dvdExpectations(pal, 5000000));
        QStringList faults = report.faults;
        if (!pieces)
            faults = faults.filter(QStringLiteral("GOP"));
        EXPECT_TRUE(report.parsed);
        EXPECT_EQ(faults, QStringList());
        for (const int64_t f : chapterFrames) {
            ASSERT_LT(size_t(f), report.pictures.size());
            EXPECT_TRUE(report.pictures[size_t(f)].gopStart) << "frame " << f;
            EXPECT_EQ(report.pictures[size_t(f)].type, 'I') << "frame " << f;
        }
        expectDvdStream(stream, 14, pal);
    }
};

// Chapter marks off the GOP grid: each chapter of the produced disc starts on its marked
// frame, not on the GOP before or after it.
TEST(MakeDVDVideo, chaptersStartOnTheMarkedFrames)
{
    const ProjectAspect aspect(0);
    for (const bool pal : { false, true }) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const MarkedDisc marked(pal);
        const WorkFolder work(QStringLiteral("makedvd-marks-%1").arg(pal ? "pal" : "ntsc"));
        MakeDVDVideo encoder;
        encoder.makeDVDVideo(marked.disc, work.path);
        ASSERT_FALSE(encoder.isFailed()) << encoder.failureReason().toStdString();
        marked.judge(work.path, false);
    }
}

// The same title encoded in pieces at once: the pieces start on the GOPs the chapters open,
// and the authoring places each chapter on the frame it planned.
TEST(MakeDVDVideo, chaptersOfATitleInPiecesStartOnTheMarkedFrames)
{
    const ProjectAspect aspect(0);
    for (const bool pal : { false, true }) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        MarkedDisc marked(pal);
        const auto kept = marked.disc->authoredChapters(marked.title);
        ASSERT_EQ(kept.size(), 4);
        std::vector<int64_t> planned;
        for (qsizetype k = 1; k < kept.size(); ++k)
            planned.push_back(kept[k].frame);
        EXPECT_EQ(planned, marked.chapterFrames);

        const WorkFolder work(QStringLiteral("makedvd-marks-pieces-%1").arg(pal ? "pal" : "ntsc"));
        const auto converter
            = MakeDVDVideo::convertMovies(MakeDVDVideo::getMoviesFromTitle(marked.title),
                work.path + QStringLiteral("/title0.dvd"),
                MakeDVDVideo::movieOutputFormat(*marked.disc));
        converter->setPieces(3);
        converter->setChapterFrames(planned);
        converter->startConvert();
        converter->waitUntilDone();
        ASSERT_TRUE(converter->isFinished()) << converter->failureReason().toStdString();
        EXPECT_EQ(converter->piecesUsed(), 3);
        marked.disc->setNoMenu(true); // no page was encoded
        marked.judge(work.path, true);
    }
}

// The picture of a source with non-square pixels keeps the shape it is meant to be seen in
// on either disc aspect: a 4:3 source fills a 4:3 disc and stands in the middle of a 16:9 one,
// a 16:9 source fills a 16:9 disc and lies across the middle of a 4:3 one. The source's
// pixel aspect comes from the stream (setsar) or from the container (-aspect).
TEST(MakeDVDVideo, nonSquarePixelsAreDrawnInTheirDisplayShape)
{
    struct Source
    {
        const char *name;
        bool pal;
        const char *shape; // ffmpeg arguments giving the pixel aspect
        const char *value;
        double aspect; // of the picture as seen
    };
    const Source sources[] = {
        { "pal-4x3", true, "-vf", "setsar=16/15", 4.0 / 3.0 },
        { "pal-16x9", true, "-aspect", "16:9", 16.0 / 9.0 },
        { "ntsc-4x3", false, "-aspect", "4:3", 4.0 / 3.0 },
        { "ntsc-16x9", false, "-vf", "setsar=32/27", 16.0 / 9.0 },
    };
    for (const Source &source : sources) {
        const QString size = source.pal ? QStringLiteral("720x576") : QStringLiteral("720x480");
        const QString path = mediaFixture(QStringLiteral("makedvd-sar-%1.mp4").arg(source.name),
            { "-f", "lavfi", "-i",
                QStringLiteral("color=c=white:size=%1:rate=25:duration=1").arg(size), source.shape,
                source.value, "-c:v", "mpeg4", "-q:v", "3" });
        ASSERT_FALSE(path.isEmpty());
        for (const DVDAspectType discAspect : { DVDAspectType4x3, DVDAspectType16x9 }) {
            const bool wide = discAspect == DVDAspectType16x9;
            SCOPED_TRACE(
                QStringLiteral("%1 on %2").arg(source.name, wide ? "16:9" : "4:3").toStdString());
            const ProjectAspect aspect(wide ? 1 : 0);
            auto disc = std::make_shared<DVDLibrary>();
            disc->setFormat(source.pal ? DVDVideoFormatPAL : DVDVideoFormatNTSC);
            disc->setAspectType(discAspect);
            disc->setDvdBitrate(5000);
            disc->setNoMenu(true);
            // Fitted into the project's frame, as an imported clip is.
            const auto clip = clipOf(path, 0, s);
            ASSERT_TRUE(clip);
            ControllerFunction::appDelegate().dvd()->changeVideoOutputSizeWithVCMovie(clip);
            disc->setTitles({ titleOf({ chapterOf({ clip }) }) });
            const WorkFolder work(
                QStringLiteral("makedvd-sar-%1-%2").arg(source.name, wide ? "wide" : "narrow"));
            MakeDVDVideo encoder;
            encoder.makeDVDVideo(disc, work.path);
            ASSERT_FALSE(encoder.isFailed()) << encoder.failureReason().toStdString();
            const QImage picture = frameAt(work.path + QStringLiteral("/title0.dvd"), 0.5)
                                       .convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(picture.isNull());
            ASSERT_EQ(picture.width(), 720);
            // The white box across the middle row and down the middle column.
            const auto lit = [&picture](int x, int y) { return qGray(picture.pixel(x, y)) > 128; };
            int width = 0, height = 0;
            for (int x = 0; x < picture.width(); ++x)
                width += lit(x, picture.height() / 2) ? 1 : 0;
            for (int y = 0; y < picture.height(); ++y)
                height += lit(picture.width() / 2, y) ? 1 : 0;
            // Share of the frame the picture should take: the narrower shape fills the other
            // way.
            const double frameAspect = wide ? 16.0 / 9.0 : 4.0 / 3.0;
            const double across = std::min(1.0, source.aspect / frameAspect);
            const double down = std::min(1.0, frameAspect / source.aspect);
            EXPECT_NEAR(width, 720 * across, 6);
            EXPECT_NEAR(height, picture.height() * down, 6);
        }
    }
}

} // namespace

// A page costs by its kind: still, drawn over an animated background, and more for each
// moving button; a slideshow title by its own rate.
TEST(MakeDVDVideo, aPageAndATitleWeighWhatTheirKindCosts)
{
    using Cost = DVDWorkCost;
    auto page = std::make_shared<DVDPage>();
    page->setMenuDuration(10);
    EXPECT_NEAR(Cost::pageCost(page), 10 * Cost::kStillMenuSecond, 1e-9);
    auto clip = std::make_shared<MediaData>();
    clip->setVcmovie(VCMovie::movieWithPath(ProjectFixtures::video()));
    auto title = std::make_shared<DVDTitleData>();
    title->addMediaData(clip);
    const auto moving = itemAt(QRectF(120, 140, 160, 120));
    moving->setMedia(title);
    page->setItemArray({ moving, itemAt(QRectF(300, 140, 160, 60)) });
    EXPECT_NEAR(
        Cost::pageCost(page), 10 * (Cost::kMotionMenuSecond + Cost::kMovingButtonSecond), 1e-9);
    page->setItemArray({});
    page->setMenu_drawer(std::make_shared<BackgroundRenderData>());
    page->setUse_menu_drawer(true);
    EXPECT_NEAR(Cost::pageCost(page), 10 * Cost::kMotionMenuSecond, 1e-9);

    const auto show = ProductionFixtures::solidSlideshow(Qt::blue, 2, 1.5);
    const PlayableClip::ClipList clips { slideshowClipOf(show, 3 * s),
        clipOf(ProjectFixtures::video(), 0, 2 * s) };
    EXPECT_NEAR(Cost::titleCost(clips), 3 * Cost::kSlideshowSecond + 2 * Cost::kTitleSecond, 1e-9);
    EXPECT_GT(Cost::encodingSeconds(100, 4), Cost::encodingSeconds(100, 8));
}
