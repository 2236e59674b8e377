// The start of the disc preview on a first disc as a new user makes it (MotionMenuDisc: a
// 40 s menu with a slideshow background, music and four moving title buttons), saved and
// opened again as its package: the main window's "Preview" is pressed, and the bench prints how
// long the press took, when the menu's first picture reached the window, and the GUI thread's
// longest stall from the press to two seconds after that picture (goal <= 50 ms), for every run and
// as medians. Then the parts of the start one by one, on the bench's own thread: the disc
// description, the highlight picture, the page's first and later pictures (a frame more than 0.1 s
// after the one before seeks every moving excerpt), and the preview's first picture (the moving
// buttons as they are at hand), so that where the time goes shows.
//
//   preview-start-bench [--runs N] [--work FOLDER] [--slow-button]
//
// With --slow-button, the case of a slow button on a busy machine: the 16:9 clip is a 60 s
// 1080p H.264 of one GOP (a key frame at its start only), its button's excerpt starts 50 s
// into it (its first frame decodes 1500 pictures of 1080p), and every core but one is kept
// busy while the preview starts and its parts are measured. The media are made with the
// ffmpeg program into the work folder (a temporary one unless given). Other work on the
// machine moves the figures.

#include "support/MotionMenuDisc.h"

#include <Controller/MainWindowController.h>
#include <production/DVDDiscDescription.h>
#include <production/DVDMenuVideo.h>
#include <production/DVDPagePlayerPrivate.h>
#include <production/DVDPlayer.h>
#include <production/PreviewDVD/DVDPlayCtrl.h>

#include <authoring/DVDMenuImageGenerator.h>
#include <disc/DVDLibrary.h>
#include <graphics/GraphicsContext.h>
#include <image/PlayableFrame.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The longest gap between the GUI thread's turns, measured by a 1 ms timer while armed.
struct StallMeter
{
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;

    StallMeter()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { turn(); });
        clock.start();
    }
    void turn()
    {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
    void arm()
    {
        last = clock.nsecsElapsed();
        longest = 0;
        timer.start();
    }
    double disarm()
    {
        turn();
        timer.stop();
        return double(longest) / 1e6;
    }
};

// Runs the event loop until done or seconds have passed; false on the time.
bool runUntil(const std::function<bool()> &done, double seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double msOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Every core but one kept busy for the object's life.
struct BusyMachine
{
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;

    explicit BusyMachine(bool busy)
    {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; busy && i + 1 < cores; ++i)
            threads.emplace_back([this] {
                volatile unsigned spin = 0;
                while (!stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyMachine()
    {
        stop = true;
        for (auto &thread : threads)
            thread.join();
    }
};

// The slow button's clip: 60 s of 1080p at 30 pictures a second in one GOP; empty when
// ffmpeg cannot make it.
QString makeLongGopClip(const QString &folder)
{
    const QString path = folder + QStringLiteral("/wide-one-gop.mp4");
    if (QFileInfo(path).size() > 0)
        return path;
    const bool made = MotionMenuDisc::runFfmpeg({ "-f", "lavfi", "-i",
        "testsrc2=size=1920x1080:rate=30:duration=60", "-c:v", "libx264", "-preset", "veryfast",
        "-pix_fmt", "yuv420p", "-x264-params", "keyint=1800:min-keyint=1800:scenecut=0", path });
    return made ? path : QString();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
        qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    int runs = 3;
    QString work;
    bool slowButton = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--slow-button")
            slowButton = true;
        else if (arguments[i] == u"--runs" && i + 1 < arguments.size())
            runs = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == u"--work" && i + 1 < arguments.size())
            work = arguments[++i];
    }
    QTemporaryDir temporary;
    if (work.isEmpty())
        work = temporary.path();

    MotionMenuDisc::Media media;
    if (!MotionMenuDisc::makeMedia(work, media)) {
        std::fprintf(stderr, "preview-start-bench: ffmpeg could not make the media\n");
        return 1;
    }
    const QString slowClip = slowButton ? makeLongGopClip(work) : QString();
    if (slowButton) {
        if (slowClip.isEmpty()) {
            std::fprintf(stderr, "preview-start-bench: ffmpeg could not make the slow clip\n");
            return 1;
        }
        media.videos[2] = slowClip;
    }
    ProjectRoots &open = ControllerFunction::appDelegate();
    if (const QString failure = MotionMenuDisc::build(media, open); !failure.isEmpty()) {
        std::fprintf(stderr, "preview-start-bench: %s\n", qPrintable(failure));
        return 1;
    }
    // Opened from its package, as a person opens a project: nothing is decoded yet.
    const QString package = work + QStringLiteral("/Motion.velmora");
    QDir(package).removeRecursively();
    if (const auto saved = ProjectPackage::saveAndLoadDocumentAtPath(package, open); !saved.ok) {
        std::fprintf(stderr, "preview-start-bench: %s\n", qPrintable(saved.message));
        return 1;
    }
    const auto page = open.dvd()->pageArray().front();
    if (slowButton)
        for (const auto &item : page->itemArray()) {
            const auto clips = item->getMovieMediasForItem();
            if (!clips.empty() && clips.front() && clips.front()->path() == slowClip)
                item->setTitleVideoImageTime(int64_t(50) * 1000000);
        }
    std::printf("disc: 3 videos and a slideshow of 10 photos under a %.1f s menu with a "
                "slideshow background, music and %zu items\n",
        page->menuDuration(), page->itemArray().size());

    MainWindowController window;
    ControllerFunction::setMainController(
        std::shared_ptr<MainWindowController>(&window, [](MainWindowController *) {}));
    window.setup();
    window.show();
    runUntil([] { return false; }, 0.5);
    DVDPlayCtrl *preview = window.dvdPlay();
    const auto player = preview->player();

    if (slowButton)
        std::printf("case: the 16:9 clip's button starts 50 s into a 60 s 1080p H.264 of one "
                    "GOP, every core but one kept busy\n");
    std::vector<double> presses, pictures, stalls;
    StallMeter meter;
    const BusyMachine busy(slowButton);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        meter.arm();
        clock.start();
        window.previewButton()->click();
        const double press = double(clock.nsecsElapsed()) / 1e6;
        const bool shown = runUntil(
            [&] {
                return DVDLibrary::asMenuPage(player->current_play())
                    && player->movie_image() != nullptr;
            },
            60);
        const double picture = double(clock.nsecsElapsed()) / 1e6;
        runUntil([] { return false; }, 2);
        const double stall = meter.disarm();
        std::printf("run %d: press %.1f ms  first picture %s%.1f ms  longest GUI stall %.1f ms\n",
            run + 1, press, shown ? "" : "not within 60 s: ", picture, stall);
        presses.push_back(press);
        pictures.push_back(picture);
        stalls.push_back(stall);
        preview->closeDVD();
        runUntil([] { return false; }, 0.5);
    }
    std::printf("median of %d: press %.1f ms  first picture %.1f ms (goal <= 1000 ms)  "
                "longest GUI stall %.1f ms (goal <= 50 ms)\n",
        runs, median(presses), median(pictures), median(stalls));

    // The parts, one by one, on this thread.
    std::shared_ptr<DVDLibrary> disc;
    std::printf("part: disc description %.1f ms\n",
        msOf([&] { disc = DVDDiscDescription::getDVDObj(*open.dvd()); }));
    std::printf("part: highlight picture %.1f ms\n", msOf([&] {
        DVDMenuImageGenerator generator;
        generator.setDvd(disc);
        generator.setMenu(page);
        generator.generatorImageForName(QStringLiteral("menu_highlight"));
    }));
    const auto menuVideo
        = std::dynamic_pointer_cast<DVDMenuVideo>(DVDPagePlayerPrivate::vcmovies(page).front());
    std::printf("part: menu clock set to 0 %.1f ms\n", msOf([&] { menuVideo->setCurrentTime(0); }));
    const auto frameAt = [&](int64_t time) {
        return msOf([&] {
            menuVideo->decodeImageAtTime(
                time, [](auto) {}, true);
        });
    };
    std::printf("part: first picture %.1f ms\n", frameAt(0));
    std::printf("part: picture 40 ms later %.1f ms\n", frameAt(40000));
    std::printf("part: picture 1 s later %.1f ms\n", frameAt(1040000));
    // The preview's menu movie, whose buttons show what they have at hand, drawn at the
    // time passed as a playing clock does; a button moves once its part of the picture
    // differs from the first picture's.
    const auto previewVideo = DVDPagePlayerPrivate::previewMovies(page).front();
    const auto pictureAt = [&](int64_t time) {
        QImage picture;
        previewVideo->decodeImageAtTime(
            time,
            [&](const std::shared_ptr<PlayableFrame> &frame) {
                const Platform::CIImage image
                    = frame ? frame->currentCIImage() : Platform::CIImage();
                if (!image.isNull())
                    picture = image.render(image.extent(), image.extent().size().toSize());
            },
            true);
        return picture;
    };
    QElapsedTimer playing;
    playing.start();
    const QImage first = pictureAt(0);
    std::printf(
        "part: the preview's first picture %.1f ms\n", double(playing.nsecsElapsed()) / 1e6);
    std::vector<QRect> still;
    for (const auto &item : page->itemArray())
        if (item->showsExcerpt())
            still.push_back(Platform::GraphicsContext::flippedRect(item->frame(), first.height())
                                .toAlignedRect());
    std::vector<double> moved(still.size(), -1);
    while (std::count(moved.begin(), moved.end(), -1) > 0 && playing.elapsed() < 60000) {
        const QImage now = pictureAt(playing.nsecsElapsed() / 1000);
        for (size_t i = 0; i < still.size(); ++i)
            if (moved[i] < 0 && now.copy(still[i]) != first.copy(still[i]))
                moved[i] = double(playing.nsecsElapsed()) / 1e6;
        QThread::msleep(40);
    }
    for (size_t i = 0; i < moved.size(); ++i)
        std::printf("part: the preview's moving button %zu moves at %.1f ms\n", i + 1, moved[i]);
    return 0;
}
