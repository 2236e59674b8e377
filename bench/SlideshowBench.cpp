// Milliseconds per frame of the photo slideshow templates (960 x 720, through the frame engine
// as production asks for frames: one after another on one thread, photos loaded as the
// template needs them, frames sharpened) and of the menu transitions (854 x 480), drawn with
// the shipped sets. "mean" is the wall time a frame takes on average, "cpu" the processor
// time it takes on all threads, "p95" and "worst" the wall time that 95 % of the frames stay
// within and the slowest frame's (the frames of a transition cost more than those of a still
// photo); each is the run of the best mean of three. With --one-core the process is held to
// one processor first, so mean and cpu both become the cost of one thread. "--only TEXT"
// keeps the templates and transitions whose name holds TEXT.
//
//     slideshow-bench [--one-core] [--resources DIR] [--only TEXT]

#include "Transition/TransitionManager.h"
#include "Transition/TransitionQtzRenderer.h"
#include "slideshow/RenderController.h"
#include "slideshow/SlideshowRenderController.h"

#include <composition/PhotoTimeline.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <sched.h>

namespace {

struct Figures
{
    double mean = 0, cpu = 0, p95 = 0, worst = 0;
};

double cpuMilliseconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs frame(i) for i in [0, count) after one warm-up frame.
Figures measureOnce(int count, const std::function<void(int)> &frame)
{
    frame(0);
    Figures figures;
    std::vector<double> times;
    const double cpuStart = cpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const auto before = std::chrono::steady_clock::now();
        frame(i);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
                .count());
    }
    figures.mean
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count()
        / count;
    figures.cpu = (cpuMilliseconds() - cpuStart) / count;
    std::sort(times.begin(), times.end());
    figures.p95 = times[size_t(double(times.size() - 1) * 0.95)];
    figures.worst = times.back();
    return figures;
}

// The best of three runs: other work on the machine only ever adds time.
Figures measure(int count, const std::function<void(int)> &frame)
{
    Figures best = measureOnce(count, frame);
    for (int run = 1; run < 3; ++run) {
        const Figures next = measureOnce(count, frame);
        if (next.mean < best.mean)
            best = next;
    }
    return best;
}

// A sample picture brought to the 4:3 box that covers the display, as the model prepares
// photos.
Platform::CIImage prepared(const QImage &picture, QSize display)
{
    const QSize box = 4 * display.height() > 3 * display.width()
        ? QSize(display.height() * 4 / 3, display.height())
        : QSize(display.width(), display.width() * 3 / 4);
    const QImage covering
        = picture.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return Platform::CIImage::fromQImage(covering.copy(
        QRect(QPoint((covering.width() - box.width()) / 2, (covering.height() - box.height()) / 2),
            box)));
}

void print(const QString &name, const Figures &f)
{
    std::printf(
        "  %-20s %8.2f %8.2f %8.2f %8.2f\n", qPrintable(name), f.mean, f.cpu, f.p95, f.worst);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString resources = QStringLiteral(VELMORA_SOURCE_DIR "/Velmora/Resources");
    bool oneCore = false;
    QString only;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument = argv[i];
        if (argument == "--one-core") {
            oneCore = true;
        } else if (argument == "--resources" && i + 1 < argc) {
            resources = QString::fromLocal8Bit(argv[++i]);
        } else if (argument == "--only" && i + 1 < argc) {
            only = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(
                stderr, "usage: slideshow-bench [--one-core] [--resources DIR] [--only TEXT]\n");
            return 2;
        }
    }
    if (oneCore) {
        // Before any worker thread exists, so that all of them inherit it.
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(sched_getcpu(), &set);
        sched_setaffinity(0, sizeof set, &set);
    }
    qputenv("VELMORA_RESOURCES", resources.toLocal8Bit());
    QGuiApplication app(argc, argv);

    QList<QImage> samples;
    for (int i = 0; i < 8; ++i)
        samples << QImage(resources + QStringLiteral("/Preview%1.png").arg(i));

    // Ten photos at 25 frames a second over the template's whole time line.
    const QSize display(960, 720);
    constexpr int photos = 10;
    constexpr double fps = 25;
    RenderController &library = RenderController::sharedRenderController();
    std::printf("goal: p95 within 8 ms a frame\n");
    std::printf("slideshow templates, ms per %dx%d frame%s:\n", display.width(), display.height(),
        oneCore ? " (one core)" : "");
    std::printf("  %-20s %8s %8s %8s %8s\n", "template", "mean", "cpu", "p95", "worst");
    for (size_t t = 0; t < library.quartzsCount(); ++t) {
        const auto info = library.informationAtIndex(t);
        const QString name = info.at("QuartzName").toString();
        if (!name.contains(only))
            continue;
        SlideshowRenderController::Slideshow slideshow;
        slideshow.name = name;
        for (int i = 0; i < photos; ++i) {
            const Platform::CIImage photo = prepared(samples[i % samples.size()], display);
            slideshow.photos.push_back([photo](const QSizeF &) { return photo; });
        }
        const double length = Platform::PhotoTimeline(info.at("NormalDuration").toDouble(),
            info.at("FirstRatio").toDouble(), info.at("LastRatio").toDouble(), 0)
                                  .totalLength(photos);
        SlideshowRenderController engine(library);
        engine.setup(slideshow, display, 0);
        const int frames = int(length * fps);
        print(name, measure(frames, [&](int i) { engine.imageAtTime(i / fps); }));
    }

    const QSize menu(854, 480);
    const TransitionManager &catalogue = TransitionManager::manager();
    const QImage first = samples[0].scaled(menu, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage second = samples[2].scaled(menu, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage black(resources + "/Black.png");
    std::printf("menu transitions, ms per %dx%d frame%s:\n", menu.width(), menu.height(),
        oneCore ? " (one core)" : "");
    std::printf("  %-20s %8s %8s %8s %8s\n", "transition", "mean", "cpu", "p95", "worst");
    for (const QString &name : catalogue.allCompositionNamesResort()) {
        if (!name.contains(only))
            continue;
        const auto renderer = TransitionQtzRenderer::initOffScreenWithSize(
            menu, catalogue.compositionForName(name));
        if (!renderer)
            continue;
        // The menu drawer's steps: a frame, then its snapshot picture.
        constexpr int frames = 100;
        print(name, measure(frames, [&](int i) {
            renderer->renderAtTime(double(i) / (frames - 1), first, second, black);
            renderer->snapshotImage();
        }));
    }
    return 0;
}
