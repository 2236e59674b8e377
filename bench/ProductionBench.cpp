// A first disc's production, step by step: three videos of different sizes, rates and aspects
// (12 s 1280x720 30 fps 16:9, 45 s 1920x1080 25 fps 16:9, 15 s 640x480 24 fps 4:3), a
// slideshow of ten photos with music, and a 40 s menu page over a slideshow background with
// three moving buttons (excerpts of the videos) and music; NTSC 4:3 at a new project's rate.
// Each step is timed alone (each title, the slideshow, the page's pictures, spumux), then the
// whole encoding as production runs it (everything side by side) with its own peak memory
// (each round's: a later round is a production made again in the same program), dvdauthor
// and mkisofs, and the process's peak memory. Beside them, for the same seconds of picture: the
// floor (FFmpeg's own MPEG-2 encoding with our settings, in the pieces our titles use, one ffmpeg
// run of one thread a piece, all at once, no sound) and `ffmpeg -target ntsc-dvd` one after
// another.
//
//   production-bench [--rounds N] [--work FOLDER] [--ours-only 1] [--whole-only 1]
//                    [--only STEP]
//
// --only slideshow, still or page times that drawn picture step alone, for profiling it;
// hd-title the 1080p title alone.
//
// Inputs are made with the ffmpeg program into the work folder (a temporary one unless
// given) and kept for later runs. Other work on the machine moves the figures.

#include "BenchBackground.h"
#include "RunTiming.h"

#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MusicData.h>
#include <AppExtention/Convert/VCVideoConverter.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <authoring/DVDFSMake.h>
#include <authoring/DVDImageMake.h>
#include <authoring/DVDMenuMake.h>
#include <convert/LMTitleEncoder.h>
#include <disc/DVDLibrary.h>
#include <output/LMFFMovieFileOutput.h>
#include <production/DVDChapterVideo.h>
#include <production/DVDMenuVideo.h>
#include <production/DVDPagePlayerPrivate.h>
#include <production/DVDTitleVideo.h>
#include <production/DVDWorkCost.h>
#include <production/ImageRenderVideo.h>
#include <production/MakeDVDVideo.h>
#include <slideshow/MediaItem.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/RenderItem.h>
#include <threads/RunBudget.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using RunTiming::freshFolder;
using RunTiming::input;
using RunTiming::peakMiB;
using RunTiming::peakSinceResetMiB;
using RunTiming::resetPeak;
using RunTiming::runFfmpeg;
using RunTiming::runFfmpegAtOnce;
using RunTiming::timed;
using RunTiming::Timing;

// The photo count also sets the hues below: photo i is turned by i * 30 degrees, so ten photos run
// from 0 to 270 and stay distinct. Twelve is the limit, as the thirteenth would be turned by 360
// and look like the first.
constexpr int kPhotos = 10;
constexpr int kMenuPhotos = 3;
constexpr double kMenuSeconds = 40;

// One generated clip. The name is both the file's name in the work folder and the label printed
// for its title. As inputs are kept for later runs, a row whose size, rate or length changes
// should get a new name too.
struct Video
{
    const char *name;
    int width, height, rate, seconds;
    bool wide;
};
// The order is relied on: index n here is also titles[n], videos[n] and pictureSeconds[n], and
// index 1 is what --only hd-title times. The loops over the titles and the text of the "disc:"
// line spell these three rows out, so a change here has to be carried there as well.
constexpr Video kVideos[] = {
    { "video-12s-720p30.mp4", 1280, 720, 30, 12, true },
    { "video-45s-1080p25.mp4", 1920, 1080, 25, 45, true },
    { "video-15s-480p24.mp4", 640, 480, 24, 15, false },
};

// Puts titles and pages on an NTSC 4:3 disc. Without pages the disc is marked as having no menu,
// which is how a single title is timed alone. Each page passed in is bound to the new disc, so
// passing a page that is already on another disc would move it; the title-only discs leave the
// page's binding to the whole disc as it is.
std::shared_ptr<DVDLibrary> discOf(
    const QList<Platform::ObjectPtr> &titles, const std::vector<std::shared_ptr<DVDPage>> &pages)
{
    auto disc = std::make_shared<DVDLibrary>();
    disc->setFormat(DVDVideoFormatNTSC);
    disc->setAspectType(DVDAspectType4x3);
    // The rate comes from a default-made project, and the ffmpeg runs take theirs from the same
    // place, so both sides encode at one bit rate.
    disc->setDvdBitrate(DVDResource().dvdBitrate());
    QList<Platform::ObjectPtr> menus;
    for (const auto &page : pages) {
        page->setDvd(disc);
        menus << page;
    }
    disc->setTitles(titles);
    disc->setMenus(menus);
    disc->setNoMenu(pages.empty());
    return disc;
}

// The smallest title: one chapter, holding one clip and the one menu button that belongs to it.
std::shared_ptr<DVDTitleVideo> titleOf(
    const std::shared_ptr<VCMovie> &clip, const std::shared_ptr<DVDPageItem> &button)
{
    auto chapter = std::make_shared<DVDChapterVideo>();
    chapter->setMovies({ clip });
    chapter->setTitles({ button });
    auto title = std::make_shared<DVDTitleVideo>();
    title->setChapters({ chapter });
    return title;
}

} // namespace

int main(int argc, char **argv)
{
    Platform::RunBudget::setUpAllocator(); // as the application's main does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The environment is filled in before the application object exists, since Qt picks its
    // platform plugin in that constructor. A resources folder given by the caller is kept.
    if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
        qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    int rounds = 1;
    bool oursOnly = false;
    QString only;
    bool wholeOnly = false; // no step alone: the peak memory is the whole encoding's own
    QString work;
    // Arguments are read as pairs of option and value, so the switches need their value too, as in
    // "--ours-only 1". A single argument left over at the end is ignored, and so is a pair with an
    // unknown option.
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == u"--rounds")
            rounds = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == u"--ours-only")
            oursOnly = arguments[i + 1].toInt() != 0;
        else if (arguments[i] == u"--only")
            only = arguments[i + 1];
        else if (arguments[i] == u"--whole-only")
            wholeOnly = arguments[i + 1].toInt() != 0;
        else if (arguments[i] == u"--work")
            work = arguments[i + 1];
    }
    // Declared even when --work is given. Without --work, its folder holds the inputs and the
    // results, and goes away when main returns.
    QTemporaryDir temporary;
    if (work.isEmpty())
        work = temporary.path();
    QDir().mkpath(work);
    PhotoItem::updateAppTempPath(work + QStringLiteral("/photo-copies"));

    // Filled in the order of kVideos, so that one index serves both lists. Each clip gets a 440 Hz
    // tone, so a title encodes sound as well as picture. An entry is empty when its input could
    // not be made.
    QStringList videos;
    for (const Video &v : kVideos)
        videos << input(work, QString::fromLatin1(v.name),
            { "-f", "lavfi", "-i",
                QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                    .arg(v.width)
                    .arg(v.height)
                    .arg(v.rate)
                    .arg(v.seconds),
                "-f", "lavfi", "-i",
                QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(v.seconds),
                "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-aspect",
                v.wide ? "16:9" : "4:3", "-c:a", "aac" });
    QStringList photos;
    for (int i = 0; i < kPhotos; ++i)
        photos << input(work, QStringLiteral("photo%1.jpg").arg(i),
            { "-f", "lavfi", "-i", "testsrc2=size=800x600:rate=1:duration=1", "-vf",
                QStringLiteral("hue=h=%1").arg(i * 30), "-frames:v", "1" });
    const QString music = input(work, QStringLiteral("music.wav"),
        { "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=60", "-ac", "2" });
    // One test for all the inputs: an empty string in either list, or an empty music path, means a
    // file is missing. It comes before anything is built from them.
    if (videos.contains(QString()) || photos.contains(QString()) || music.isEmpty()) {
        std::fprintf(stderr, "production-bench: the inputs could not be made with ffmpeg\n");
        return 1;
    }

    auto project = std::make_shared<DVDResource>();
    project->setAspectType(DVDAspectType4x3);
    ControllerFunction::appDelegate().setDvd(project);

    // The titles, each with its button, which shows a moving excerpt of it.
    QList<Platform::ObjectPtr> titles;
    DVDPage::ItemList items;
    // A button holds its title's clips weakly, as the project owns them.
    std::vector<std::shared_ptr<DVDTitleData>> buttonMedia;
    // Lays the three buttons side by side: x is 40, 240 and 440 with a width of 180, so there are
    // gaps of 20 and the last ends at 620. The button's clip and the title's clip come from
    // separate calls for the same path.
    for (int n = 0; n < 3; ++n) {
        auto button = std::make_shared<DVDPageItem>();
        button->setFrame(QRectF(40 + 200 * n, 260, 180, 120));
        auto media = std::make_shared<MediaData>();
        media->setVcmovie(VCMovie::movieWithPath(videos[n]));
        auto titleData = std::make_shared<DVDTitleData>();
        titleData->addMediaData(media);
        button->setMedia(titleData);
        buttonMedia.push_back(titleData);
        items.push_back(button);
        titles << titleOf(VCMovie::movieWithPath(videos[n]), button);
    }
    const auto show = RenderItem::renderItemWithPhotoPaths(photos);
    if (!show) {
        std::fprintf(stderr, "production-bench: no slideshow of the photos\n");
        return 1;
    }
    show->setAudioItems({ MediaItem::itemWithPath(music) });
    // This length is used for the clip's trim, for the ffmpeg clip that stands beside the
    // slideshow, and for the cpu time per second of picture, so the three agree.
    const double showSeconds = show->slideshowDuration();
    auto slideshow = std::make_shared<ImageRenderVideo>();
    slideshow->setImageRender(show);
    // Wraps the rendered slideshow as a clip, so that it goes through titleOf like a video file.
    // Trim times are in microseconds: a show of 30 s would stop at 30000000.
    auto showClip = std::make_shared<VCMovie>();
    showClip->setMovie(slideshow);
    showClip->setTrimStart(0);
    showClip->setTrimStop(int64_t(showSeconds * 1e6));
    // This button gets a frame but no media, unlike the three above, so it has no video to take an
    // excerpt from. Its title is the fourth, titles[3].
    auto showButton = std::make_shared<DVDPageItem>();
    showButton->setFrame(QRectF(40, 80, 180, 60));
    items.push_back(showButton);
    titles << titleOf(showClip, showButton);

    const auto drawer = BenchBackground::slideshowOf(photos, kMenuPhotos);
    auto page = std::make_shared<DVDPage>();
    page->setMenu_drawer(drawer);
    page->setUse_menu_drawer(true);
    page->setMenuDuration(kMenuSeconds);
    page->setMusic(MusicData::musicDataWithPath(music));
    page->setItemArray(items);
    // The complete disc, with four titles and the page. It also gives the page its disc, which
    // must be done before the page's pictures are encoded alone.
    const auto whole = discOf(titles, { page });

    const QString ours = work + QStringLiteral("/ours");
    const QString theirs = work + QStringLiteral("/ffmpeg");
    // Taken from the whole disc and shared by the menu's music, the menu's pictures and the
    // floor's frame count and GOP length, so that the comparison uses the same picture settings.
    const LMFFMovieFileOutputFormat format = MakeDVDVideo::movieOutputFormat(*whole);
    // Shared by the steps below, which write their reason here. It is not cleared between steps,
    // and spumux, dvdauthor and mkisofs judge success by its being empty; this works because main
    // returns after a failure.
    QString failure;
    // Returns the work to be timed rather than doing it. The disc is captured by value, so a
    // temporary one from discOf lives as long as the step. The step starts with a fresh output
    // folder, so results needed later must be used before the next encoding.
    const auto encodeDisc = [&](const std::shared_ptr<DVDLibrary> &disc) {
        return [&failure, &ours, disc] {
            freshFolder(ours);
            MakeDVDVideo encoder;
            encoder.makeDVDVideo(disc, ours);
            if (encoder.isFailed())
                failure = encoder.failureReason();
            return !encoder.isFailed();
        };
    };
    // The page as production encodes it: its music, its pictures in pieces, then spumux.
    const QString menuMusic = ours + QStringLiteral("/menu-music-temp-0.dvd");
    const QString menuPictures = ours + QStringLiteral("/menu-temp-0.dvd");
    // A still page beside it, for its cost: the same buttons without excerpts, no background.
    auto stillPage = std::make_shared<DVDPage>();
    stillPage->setMenuDuration(kMenuSeconds);
    stillPage->setMusic(MusicData::musicDataWithPath(music));
    // Binds the still page to the whole disc without adding it to that disc's menus, so the
    // encoding of the whole disc does not include it.
    stillPage->setDvd(whole);
    // Encodes a page's music first and its pictures after it. The music has to be finished before
    // its file is set as the menu's sound. Both pages write to the same two paths, so the files
    // left behind belong to the page encoded last.
    const auto picturesOf = [&](const std::shared_ptr<DVDPage> &encoded) {
        freshFolder(ours);
        const auto menu = DVDPagePlayerPrivate::vcmovies(encoded).back();
        const auto musicClips = menu->musicVcMovies();
        auto musicConverter = MakeDVDVideo::convertMovies(
            PlayableClip::ClipList(musicClips.begin(), musicClips.end()), menuMusic, format, true);
        musicConverter->startConvert();
        musicConverter->waitUntilDone();
        menu->setAudioMovie(VCMovie::movieWithPath(menuMusic));
        // One budget serves twice: its places go into the making of the converter, and the
        // converter then runs under the same budget.
        auto budget = std::make_shared<Platform::RunBudget>();
        const auto converter
            = MakeDVDVideo::convertMenu(menu, *encoded, menuPictures, format, budget->places());
        converter->setBudget(budget);
        converter->startConvert();
        converter->waitUntilDone();
        if (!converter->isFinished())
            failure = converter->failureReason();
        return converter->isFinished();
    };
    const auto pagePictures = [&] { return picturesOf(page); };
    // Reads the picture file that picturesOf left in the folder, so it must follow the encoding of
    // the page itself, with no still page or title encoded in between.
    const auto spumux = [&] {
        DVDMenuMake multiplexer;
        multiplexer.makeMenu(page, whole, ours + QStringLiteral("/menu0.dvd"), menuPictures, ours);
        if (!multiplexer.start())
            failure = multiplexer.failureReason();
        return failure.isEmpty();
    };
    // Works on the streams in the output folder, so the encoding of the whole disc must come just
    // before it.
    const auto author = [&] {
        DVDFSMake make;
        if (!make.dvdHelper(whole, ours))
            failure = QStringLiteral("dvdauthor failed");
        return failure.isEmpty();
    };
    // Needs the disc folder that dvdauthor has made, so it is the last step.
    const auto image = [&] {
        DVDImageMake make;
        if (!make.volumeHelper(QStringLiteral("FIRST"), ours))
            failure = QStringLiteral("mkisofs failed");
        return failure.isEmpty();
    };

    // The same seconds of picture for ffmpeg: the videos, and clips as long as the slideshow
    // and the page.
    const QString rate = QStringLiteral("%1k").arg(DVDResource().dvdBitrate());
    // What one ffmpeg comparison encodes: the arguments that open its source, and its length,
    // which is divided into pieces below.
    struct Picture
    {
        QStringList input;
        double seconds;
    };
    std::vector<Picture> pictureSeconds;
    for (int n = 0; n < 3; ++n)
        pictureSeconds.push_back({ { "-i", videos[n] }, double(kVideos[n].seconds) });
    // The slideshow and the page have no file ffmpeg could open, so test pictures at NTSC size and
    // rate take their place. They become entries 3 and 4, after the videos.
    for (const double seconds : { showSeconds, kMenuSeconds })
        pictureSeconds.push_back({ { "-f", "lavfi", "-i",
                                       QStringLiteral("testsrc2=size=720x480:rate=30000/1001:"
                                                      "duration=%1")
                                           .arg(seconds) },
            seconds });
    std::vector<QStringList> targetRuns, floorRuns;
    const QString gop = QString::number(LMFFMovieFileOutput::dvdGopSize(format));
    for (size_t i = 0; i < pictureSeconds.size(); ++i) {
        const Picture &p = pictureSeconds[i];
        targetRuns.push_back(p.input
            + QStringList { "-target", "ntsc-dvd", "-aspect", "4:3", "-b:v", rate,
                theirs + QStringLiteral("/target%1.mpg").arg(i) });
        // The frame count at the output's rate, not the source's, rounded down: 12 s at 30000/1001
        // is 359.6 frames, counted as 359.
        const int64_t frames = int64_t(p.seconds * format.framerate / format.frameTime);
        const int pieces = VCVideoConverter::automaticPieces(frames, format, Platform::RunBudget());
        for (int k = 0; k < pieces; ++k) {
            // Each piece ends where the next begins, so the pieces cover the clip once. With 4
            // pieces of 45 s, piece 1 runs from 11.25 to 22.5.
            const double start = p.seconds * k / pieces;
            const double end = p.seconds * (k + 1) / pieces;
            // These stand before -i and so apply to the input: ffmpeg seeks to the piece and reads
            // only its length, decoding on one thread. The -threads after the input is the
            // encoder's.
            QStringList run { "-threads", "1", "-ss", QString::number(start), "-t",
                QString::number(end - start) };
            run += p.input;
            // The order matters: -g and -f come after -target, so they replace the GOP length and
            // the container it chooses. Closed GOPs let a piece stand by itself, and the huge
            // scene-change threshold keeps scene cuts from adding key frames.
            run += { "-an", "-threads", "1", "-filter_threads", "1", "-target", "ntsc-dvd",
                "-aspect", "4:3", "-b:v", rate, "-g", gop, "-mbd", "rd", "-flags", "+cgop",
                "-sc_threshold", "1000000000", "-f", "mpeg2video",
                theirs + QStringLiteral("/piece%1-%2.m2v").arg(i).arg(k) };
            floorRuns.push_back(run);
        }
    }

    std::printf("disc: titles of 12 s 1280x720 30 fps 16:9, 45 s 1920x1080 25 fps 16:9, 15 s "
                "640x480 24 fps 4:3; a slideshow of %d photos with music (%.1f s); a %.0f s "
                "page over a slideshow background with 3 moving buttons and music; %d cores\n",
        kPhotos, showSeconds, kMenuSeconds, Platform::RunBudget::usableCores());
    // Passing 0 seconds leaves out the last figure, for steps such as spumux that have no picture
    // length. Otherwise 24 cpu s spent on a 12 s title prints as 2.000.
    const auto print = [](const QString &step, const Timing &t, double seconds) {
        std::printf("  %-30s wall %7.2f s  cpu %7.2f s", qPrintable(step), t.wall, t.cpu);
        if (seconds > 0)
            std::printf("  cpu per second of picture %6.3f", t.cpu / seconds);
        std::printf("\n");
    };
    // The steps --only can name. Nothing is encoded until an entry is called, and each call
    // encodes again, so every round is a full measurement.
    const std::map<QString, std::function<Timing()>> alone {
        { QStringLiteral("slideshow"),
            [&] { return timed(encodeDisc(discOf({ titles[3] }, {}))); } },
        { QStringLiteral("still"), [&] { return timed([&] { return picturesOf(stillPage); }); } },
        { QStringLiteral("page"), [&] { return timed(pagePictures); } },
        { QStringLiteral("hd-title"),
            [&] { return timed(encodeDisc(discOf({ titles[1] }, {}))); } },
    };
    if (!only.isEmpty()) {
        const auto step = alone.find(only);
        if (step == alone.end()) {
            std::fprintf(stderr, "production-bench: --only slideshow, still, page or hd-title\n");
            return 1;
        }
        for (int round = 0; round < rounds; ++round) {
            const Timing t = step->second();
            if (t.wall < 0) {
                std::fprintf(stderr, "production-bench: %s\n", qPrintable(failure));
                return 1;
            }
            print(only, t,
                only == u"slideshow"      ? showSeconds
                    : only == u"hd-title" ? double(kVideos[1].seconds)
                                          : kMenuSeconds);
        }
        // The peak of the process so far, with the preparation and all rounds in it, as nothing is
        // reset on this path.
        std::printf("ours    peak %7.1f MiB\n", peakMiB());
        return 0;
    }
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        if (!wholeOnly) {
            // Four titles: the three videos, then the slideshow at index 3. The conditionals below
            // keep that index from reaching into kVideos, which ends at 2.
            for (int n = 0; n < 4; ++n) {
                const Timing t = timed(encodeDisc(discOf({ titles[n] }, {})));
                if (t.wall < 0) {
                    std::fprintf(stderr, "production-bench: %s\n", qPrintable(failure));
                    return 1;
                }
                print(n < 3 ? QStringLiteral("title %1 (%2)").arg(n + 1).arg(kVideos[n].name)
                            : QStringLiteral("title 4 (the slideshow)"),
                    t, n < 3 ? kVideos[n].seconds : showSeconds);
            }
            // The still page goes first because the page's own pictures must be the last written
            // when spumux reads them. A failure here also leaves its reason in failure, which
            // makes the spumux step report failure and ends the run.
            const Timing stillTime = timed([&] { return picturesOf(stillPage); });
            print(QStringLiteral("a still page (its pictures)"), stillTime, kMenuSeconds);
            const Timing pageTime = timed(pagePictures);
            const Timing spumuxTime = pageTime.wall < 0 ? Timing { -1, 0 } : timed(spumux);
            if (spumuxTime.wall < 0) {
                std::fprintf(stderr, "production-bench: %s\n", qPrintable(failure));
                return 1;
            }
            print(QStringLiteral("menu page 1 (its pictures)"), pageTime, kMenuSeconds);
            print(QStringLiteral("spumux of page 1"), spumuxTime, 0);
        }
        // The reset and the reading enclose the encoding alone, so the figure leaves out the
        // single steps before it and the authoring after it.
        resetPeak();
        const Timing all = timed(encodeDisc(whole));
        const double wholePeak = peakSinceResetMiB();
        // A failed step hands a negative time on, and the steps after it are skipped. The one test
        // of imageTime therefore covers the encoding, dvdauthor and mkisofs.
        const Timing authorTime = all.wall < 0 ? Timing { -1, 0 } : timed(author);
        const Timing imageTime = authorTime.wall < 0 ? Timing { -1, 0 } : timed(image);
        if (imageTime.wall < 0) {
            std::fprintf(stderr, "production-bench: %s\n", qPrintable(failure));
            return 1;
        }
        print(QStringLiteral("the whole encoding at once"), all, 0);
        std::printf("  %-30s %7.1f MiB\n", "the whole encoding's peak", wholePeak);
        // Adds up the encoded streams lying directly in the output folder. Both speeds below
        // divide this same total: 500 MB in 10 s gives 50 MB/s. The lower bound of a millisecond
        // keeps a very short time from dividing by zero.
        const int64_t streamBytes = [&] {
            int64_t bytes = 0;
            for (const QFileInfo &f : QDir(ours).entryInfoList({ "*.dvd" }, QDir::Files))
                bytes += f.size();
            return bytes;
        }();
        print(QStringLiteral("dvdauthor (%1 MB)").arg(streamBytes / 1000000), authorTime, 0);
        print(QStringLiteral("mkisofs"), imageTime, 0);
        std::printf("  %-30s %7.2f MB/s, mkisofs %7.2f MB/s\n", "dvdauthor",
            double(streamBytes) / 1e6 / std::max(authorTime.wall, 1e-3),
            double(streamBytes) / 1e6 / std::max(imageTime.wall, 1e-3));
        if (!oursOnly) {
            const Timing floorTime = timed([&] {
                freshFolder(theirs);
                return runFfmpegAtOnce(floorRuns);
            });
            const Timing targetTime = timed([&] {
                freshFolder(theirs);
                bool made = true;
                // The run stands before "&& made" so that it is carried out even after an earlier
                // one failed; the other way round, the rest would be skipped.
                for (const QStringList &run : targetRuns)
                    made = runFfmpeg(run) && made;
                return made;
            });
            print(QStringLiteral("floor (%1 pieces at once)").arg(floorRuns.size()), floorTime, 0);
            print(QStringLiteral("ffmpeg -target one by one"), targetTime, 0);
            // Ratios of wall time, where less than 1 means ours was faster: 30 s against a floor
            // of 20 s prints 1.50.
            std::printf("  ours at once over floor %6.2f, over ffmpeg -target %6.2f\n",
                all.wall / std::max(floorTime.wall, 1e-3),
                all.wall / std::max(targetTime.wall, 1e-3));
        }
    }
    std::printf("ours    peak %7.1f MiB\n", peakMiB());
    // Printed to be held against the measured times: the first figure against the cpu time of the
    // whole encoding, the second, which spreads that cost over the usable cores, against its wall
    // time.
    std::printf("bar estimate (DVDWorkCost): encoding %.1f cpu s, %.2f s on %d cores\n",
        DVDWorkCost::encodingCost(*whole),
        DVDWorkCost::encodingSeconds(
            DVDWorkCost::encodingCost(*whole), Platform::RunBudget::usableCores()),
        Platform::RunBudget::usableCores());
    return 0;
}
