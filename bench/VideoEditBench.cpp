// The video edit sheet's live picture: an 854x480 25 fps clip with the whole edit stack (a
// crop, an effect preset, the colour controls, a half turn and a flip, a text watermark and
// a subtitle) through the preview path the sheet uses: a frame decoded on the movie's queue,
// then both pictures drawn by VEPreviewRenderer on its worker and handed to the GUI thread.
// Prints pictures per second of that path back to back (goal >= 30, the clip has 25) and the
// rate the open sheet shows while it plays (its player ticks every 0.05 s, so at most 20).
//
//   video-edit-bench [--frames N] [--play-seconds S] [--threads N]

#include "FrameTiming.h"

#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Convert/VideoEditPlayer.h>
#include <View/VideoEditView/VEMoviePlayerDisplayView.h>
#include <View/VideoEditView/VEPreviewRenderer.h>
#include <View/VideoEditView/VideoEditWindowController.h>

#include <image/EffectManager.h>
#include <image/PlayableFrame.h>
#include <process/ChildProcess.h>
#include <timeline/LMFFMovie.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int argument(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

bool makeClip(const QString &path, const QString &subtitle)
{
    QFile srt(subtitle);
    if (!srt.open(QIODevice::WriteOnly))
        return false;
    srt.write("1\n00:00:00,000 --> 00:00:20,000\nA subtitle line over the picture\n\n");
    srt.close();
    Platform::ChildProcess::Launch launch;
    launch.program = Platform::ChildProcess::findProgram(QStringLiteral("ffmpeg"));
    launch.arguments = { "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc2=size=854x480:rate=25:duration=20", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000:duration=20", "-c:v", "mpeg4", "-q:v", "3", "-c:a",
        "aac", "-shortest", path };
    const auto child = Platform::ChildProcess::start(launch);
    return child && child->waitForExit().succeeded();
}

void applyEditStack(VideoEditWindowController &sheet)
{
    sheet.vcMovie()->setVideoOutputSize(QSizeF(854, 480));
    sheet.setCropRect(QRectF(40, 20, 774, 440));
    sheet.setEffectName(EffectManager::manager().allFilterNames().value(3));
    sheet.setSaturation(0.7f);
    sheet.setBrightness(0.55f);
    sheet.setContrast(0.3f);
    sheet.setHue(0.45f);
    sheet.setRotate(180);
    sheet.setHflip(true);
    sheet.setEnableWatermark(true);
    sheet.setWatermarkType(VCMovie::TextWatermark);
    sheet.setWatermarkText(QStringLiteral("Velmora"));
    sheet.setWatermarkOpacity(0.8f);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    const int threads = FrameTiming::useThreadsFromArguments(argc, argv);
    const int frames = argument(argc, argv, "--frames", 150);
    const int playSeconds = argument(argc, argv, "--play-seconds", 5);
    QApplication application(argc, argv);

    QTemporaryDir work;
    const QString clipPath = work.path() + "/clip.mp4";
    const QString subtitlePath = work.path() + "/clip.srt";
    if (!makeClip(clipPath, subtitlePath)) {
        std::fprintf(stderr, "video-edit-bench: the clip could not be made with ffmpeg\n");
        return 1;
    }
    const ProjectRoots::Snapshot project = ProjectPackage::newProject();
    const auto media = SectionDataResource::createMediaDataWithResource(
        SectionDataResource::resourceWithPath(clipPath), project);
    if (!media) {
        std::fprintf(stderr, "video-edit-bench: the clip does not open\n");
        return 1;
    }

    const auto sheet = VideoEditWindowController::create(nullptr);
    sheet->updateWindowWithMedia(media);
    applyEditStack(*sheet);
    sheet->setSubtitleEncoding(0);
    sheet->openSubtitlePath(subtitlePath);
    sheet->pause();
    application.processEvents();

    // Back to back: each frame decoded, then drawn and delivered, before the next.
    const auto movie = sheet->movie();
    int delivered = 0;
    VEPreviewRenderer renderer([&delivered](const VEPreviewRenderer::Picture &) { ++delivered; });
    const QSize box = sheet->effectPlayerView()->size();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        const int64_t time = int64_t(i) * 40000; // one frame of 25 fps
        std::shared_ptr<PlayableFrame> frame;
        movie->decodeImageAtTime(
            time, [&frame](std::shared_ptr<PlayableFrame> f) { frame = std::move(f); }, true);
        renderer.render(frame, sheet->vcMovie(), time, box, box);
        while (delivered <= i)
            application.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double pathFps = frames / (double(timer.nsecsElapsed()) / 1e9);
    std::printf("preview path, 854x480, full edit stack, both pictures into %dx%d, %d image "
                "thread(s): %.1f pictures/s over %d frames (goal >= 30; the clip has 25 fps)\n",
        box.width(), box.height(), threads, pathFps, frames);

    // The open sheet playing: pictures it shows each second, bounded by the 20 Hz tick.
    int shown = 0;
    QImage last;
    sheet->seek(0);
    sheet->player()->play();
    timer.restart();
    while (timer.elapsed() < playSeconds * 1000) {
        application.processEvents(QEventLoop::WaitForMoreEvents, 20);
        const QImage now = sheet->effectPlayerView()->picture();
        if (!now.isNull() && now.cacheKey() != last.cacheKey()) {
            ++shown;
            last = now;
        }
    }
    std::printf("open sheet playing for %d s: %.1f pictures/s shown (the player ticks at 20 Hz)\n",
        playSeconds, shown / (double(timer.elapsed()) / 1000.0));
    sheet->doneVideoEdit();
    return 0;
}
