// The production of a photo disc through the real path, step by step: a slideshow title of
// twelve photos (about a minute) and a menu page whose background is a slideshow of three
// photos with music, encoded by MakeDVDVideo (frames, transitions, encoding, spumux), then
// authored by dvdauthor and made into an image by mkisofs. The title and the page are also
// encoded alone, so that each one's cost shows. Beside them, ffmpeg's DVD target on a clip
// of the same length, run one after another. Prints each step's wall and CPU seconds (this
// process and its waited-for children) for every round; the order of ours and ffmpeg's is
// reversed every other round.
//
//   slideshow-disc-bench [--rounds N] [--photo-size WxH] [--work FOLDER] [--ours-only 1]
//                        [--only title|page]
//
// --only encodes just that part, every round, and nothing else (for a profiler).
//
// Photos are made with the ffmpeg program into the work folder (a temporary one unless
// given). Other work on the machine moves the figures.

#include "BenchBackground.h"
#include "RunTiming.h"

#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/MusicData.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <authoring/DVDFSMake.h>
#include <authoring/DVDImageMake.h>
#include <production/DVDChapterVideo.h>
#include <production/DVDTitleVideo.h>
#include <production/ImageRenderVideo.h>
#include <production/MakeDVDVideo.h>
#include <slideshow/PhotoItem.h>
#include <slideshow/RenderItem.h>

#include <disc/DVDLibrary.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using RunTiming::freshFolder;
using RunTiming::runFfmpeg;
using RunTiming::timed;
using RunTiming::Timing;

constexpr int kPhotos = 12;
constexpr int kMenuPhotos = 3;

// A disc of those titles and pages, PAL 4:3 at a new project's rate, as a new project makes it.
std::shared_ptr<DVDLibrary> discOf(
    const QList<Platform::ObjectPtr> &titles, const std::vector<std::shared_ptr<DVDPage>> &pages)
{
    auto disc = std::make_shared<DVDLibrary>();
    disc->setFormat(DVDVideoFormatPAL);
    disc->setAspectType(DVDAspectType4x3);
    disc->setDvdBitrate(DVDResource().dvdBitrate()); // a new project's rate
    QList<Platform::ObjectPtr> menus;
    for (const auto &page : pages) {
        page->setDvd(disc);
        menus << page;
    }
    disc->setTitles(titles);
    disc->setMenus(menus);
    return disc;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The slideshow templates and transitions the program ships; without them every frame is
    // black and the figures mean nothing.
    if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
        qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    int rounds = 2;
    bool oursOnly = false;
    QString work, only, photoSize = QStringLiteral("800x600");
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == u"--rounds")
            rounds = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == u"--photo-size")
            photoSize = arguments[i + 1];
        else if (arguments[i] == u"--ours-only")
            oursOnly = arguments[i + 1].toInt() != 0;
        else if (arguments[i] == u"--work")
            work = arguments[i + 1];
        else if (arguments[i] == u"--only")
            only = arguments[i + 1];
    }
    QTemporaryDir temporary;
    if (work.isEmpty())
        work = temporary.path();
    QDir().mkpath(work);
    PhotoItem::updateAppTempPath(work + QStringLiteral("/photo-copies"));

    QStringList photos;
    for (int i = 0; i < kPhotos; ++i) {
        const QString path = work + QStringLiteral("/photo%1-%2.jpg").arg(i).arg(photoSize);
        if (QFileInfo(path).size() == 0
            && !runFfmpeg({ "-f", "lavfi", "-i",
                QStringLiteral("testsrc2=size=%1:rate=1:duration=1").arg(photoSize), "-vf",
                QStringLiteral("hue=h=%1").arg(i * 30), "-frames:v", "1", path })) {
            std::fprintf(stderr, "slideshow-disc-bench: ffmpeg could not make the photos\n");
            return 1;
        }
        photos << path;
    }
    const QString music = work + QStringLiteral("/music.wav");
    if (QFileInfo(music).size() == 0
        && !runFfmpeg({ "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=6",
            "-ac", "2", music })) {
        std::fprintf(stderr, "slideshow-disc-bench: ffmpeg could not make the music\n");
        return 1;
    }

    auto project = std::make_shared<DVDResource>();
    project->setAspectType(DVDAspectType4x3);
    ControllerFunction::appDelegate().setDvd(project);

    // The slideshow title, as the content tree makes it from imported photos.
    const auto show = RenderItem::renderItemWithPhotoPaths(photos);
    if (!show) {
        std::fprintf(stderr, "slideshow-disc-bench: no slideshow of the photos\n");
        return 1;
    }
    const double showSeconds = show->slideshowDuration();
    auto movie = std::make_shared<ImageRenderVideo>();
    movie->setImageRender(show);
    auto clip = std::make_shared<VCMovie>();
    clip->setMovie(movie);
    clip->setTrimStart(0);
    clip->setTrimStop(int64_t(showSeconds * 1e6));
    auto button = std::make_shared<DVDPageItem>();
    button->setFrame(QRectF(80, 300, 200, 80));
    auto chapter = std::make_shared<DVDChapterVideo>();
    chapter->setMovies({ clip });
    chapter->setTitles({ button });
    auto title = std::make_shared<DVDTitleVideo>();
    title->setChapters({ chapter });

    // The page: a slideshow background of three photos with their transitions, and music.
    const auto drawer = BenchBackground::slideshowOf(photos, kMenuPhotos);
    const double menuSeconds = drawer->p_totalTime();
    const auto pageOf = [&](bool withButton) {
        auto page = std::make_shared<DVDPage>();
        page->setMenu_drawer(drawer);
        page->setUse_menu_drawer(true);
        page->setMenuDuration(menuSeconds);
        page->setMusic(MusicData::musicDataWithPath(music));
        if (withButton)
            page->setItemArray({ button });
        return page;
    };
    const auto whole = discOf({ title }, { pageOf(true) });
    const auto titleOnly = discOf({ title }, {});
    const auto pageOnly = discOf({}, { pageOf(false) });

    const QString ours = work + QStringLiteral("/ours");
    QString failure;
    const auto encode = [&](const std::shared_ptr<DVDLibrary> &disc) {
        return [&failure, &ours, disc] {
            freshFolder(ours);
            MakeDVDVideo encoder;
            encoder.makeDVDVideo(disc, ours);
            if (encoder.isFailed())
                failure = encoder.failureReason();
            return !encoder.isFailed();
        };
    };
    const auto author = [&] {
        DVDFSMake make;
        if (!make.dvdHelper(whole, ours))
            failure = QStringLiteral("dvdauthor failed");
        return failure.isEmpty();
    };
    const auto image = [&] {
        DVDImageMake make;
        if (!make.volumeHelper(QStringLiteral("Holiday"), ours))
            failure = QStringLiteral("mkisofs failed");
        return failure.isEmpty();
    };
    const QString theirs = work + QStringLiteral("/ffmpeg");
    const double length = showSeconds + menuSeconds;
    const auto ffmpeg = [&] {
        freshFolder(theirs);
        return runFfmpeg({ "-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=800x600:rate=25:duration=%1").arg(length), "-f", "lavfi",
            "-i", QStringLiteral("sine=frequency=660:sample_rate=48000:duration=%1").arg(length),
            "-target", "pal-dvd", "-aspect", "4:3", theirs + QStringLiteral("/all.mpg") });
    };

    std::printf("disc: a slideshow title of %d %s photos (%.1f s), a page with a slideshow "
                "background of %d photos and music (%.1f s); PAL 4:3\n",
        kPhotos, qPrintable(photoSize), showSeconds, kMenuPhotos, menuSeconds);
    const auto print = [](const char *step, const Timing &t) {
        std::printf("  %-28s wall %7.2f s  cpu %7.2f s\n", step, t.wall, t.cpu);
    };
    if (!only.isEmpty()) {
        if (only != u"title" && only != u"page") {
            std::fprintf(stderr, "slideshow-disc-bench: --only takes title or page\n");
            return 1;
        }
        for (int round = 0; round < rounds; ++round) {
            const Timing t = timed(encode(only == u"title" ? titleOnly : pageOnly));
            if (t.wall < 0) {
                std::fprintf(stderr, "slideshow-disc-bench: %s\n", qPrintable(failure));
                return 1;
            }
            print(only == u"title" ? "encode: the slideshow title" : "encode: the menu page", t);
        }
        return 0;
    }
    for (int round = 0; round < rounds; ++round) {
        Timing theirTime;
        if (!oursOnly && round % 2 == 1)
            theirTime = timed(ffmpeg);
        const Timing titleTime = timed(encode(titleOnly));
        const Timing pageTime = timed(encode(pageOnly));
        const Timing encodeTime = timed(encode(whole));
        const Timing authorTime = encodeTime.wall < 0 ? Timing {} : timed(author);
        const Timing imageTime = authorTime.wall < 0 ? Timing {} : timed(image);
        if (!oursOnly && round % 2 == 0)
            theirTime = timed(ffmpeg);
        if (!failure.isEmpty() || titleTime.wall < 0 || pageTime.wall < 0) {
            std::fprintf(stderr, "slideshow-disc-bench: %s\n", qPrintable(failure));
            return 1;
        }
        std::printf("round %d\n", round + 1);
        print("encode: the slideshow title", titleTime);
        print("encode: the menu page", pageTime);
        print("encode: the disc", encodeTime);
        print("dvdauthor", authorTime);
        print("mkisofs", imageTime);
        const double total = encodeTime.wall + authorTime.wall + imageTime.wall;
        std::printf("  %-28s wall %7.2f s\n", "production", total);
        if (!oursOnly) {
            print("ffmpeg -target pal-dvd", theirTime);
            std::printf(
                "  ratio production / ffmpeg %6.3f\n", total / std::max(theirTime.wall, 1e-9));
        }
    }
    return 0;
}
