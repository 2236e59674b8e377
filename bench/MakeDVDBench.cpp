// The whole encoding phase of a disc against ffmpeg's own DVD target doing the same streams:
// a disc of four titles (or --titles N, 1 to 99) of generated 1280x720 clips and two menu
// pages with music and two title buttons each (for the first four titles, those there are).
// ffmpeg's six runs are timed one after another and all started at once (as a shell's & and wait
// would). Each round times the three, the order reversed every other round so that neither side
// always runs on a machine the other has just warmed or heated. Prints each round's wall and CPU
// seconds, the ratios (ours over ffmpeg's sequential and over its parallel runs), their
// means, and our peak resident memory.
//
//   makedvd-bench [--seconds S] [--menu-seconds S] [--jobs N] [--titles N] [--rounds N]
//                 [--work FOLDER] [--ours-only 1] [--floor 1]
//
// --floor 1 also times, each round, what FFmpeg alone must do for the titles' pictures: each
// title cut in the pieces ours uses, one ffmpeg run a piece (decoding from the piece's start,
// scaling, MPEG-2 with the rate-distortion decision ours uses, one thread each), all at
// once; no sound, menus, subpictures or multiplexing: about the least our run can take, as
// it does that work and more (one process a piece costs a little more than one thread).
//
// --ours-only 1 times our side alone (no ffmpeg runs, no ratios), for peak memory and wall
// time against an older build.
//
// Inputs are made with the ffmpeg program into the work folder (a temporary one unless
// given) and kept there for later runs. ffmpeg's side has no button subpictures, ours runs
// spumux for them (its CPU counts on our side). Other work on the machine moves the figures.

#include "RunTiming.h"

#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/MusicData.h>
#include <AppExtention/Convert/VCVideoConverter.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <production/DVDChapterVideo.h>
#include <production/DVDTitleVideo.h>
#include <production/MakeDVDVideo.h>

#include <convert/LMTitleEncoder.h>
#include <disc/DVDLibrary.h>
#include <output/LMFFMovieFileOutput.h>
#include <threads/RunBudget.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using RunTiming::freshFolder;
using RunTiming::input;
using RunTiming::peakMiB;
using RunTiming::runFfmpeg;
using RunTiming::runFfmpegAtOnce;
using RunTiming::timed;
using RunTiming::Timing;

constexpr int kBitrateKbits = 6000;
constexpr int kMaxTitles = 99;
constexpr int kButtonTitles = 4; // two buttons on each of the two pages

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    int seconds = 60, menuSeconds = 15, jobs = 0, titleCount = kButtonTitles, rounds = 2;
    bool oursOnly = false, floor = false;
    QString work;
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == u"--seconds")
            seconds = arguments[i + 1].toInt();
        else if (arguments[i] == u"--menu-seconds")
            menuSeconds = arguments[i + 1].toInt();
        else if (arguments[i] == u"--jobs")
            jobs = arguments[i + 1].toInt();
        else if (arguments[i] == u"--titles")
            titleCount = std::clamp(arguments[i + 1].toInt(), 1, kMaxTitles);
        else if (arguments[i] == u"--rounds")
            rounds = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == u"--ours-only")
            oursOnly = arguments[i + 1].toInt() != 0;
        else if (arguments[i] == u"--floor")
            floor = arguments[i + 1].toInt() != 0;
        else if (arguments[i] == u"--work")
            work = arguments[i + 1];
    }
    QTemporaryDir temporary;
    if (work.isEmpty())
        work = temporary.path();
    QDir().mkpath(work);

    const QString length = QString::number(seconds);
    QStringList clips;
    for (int n = 0; n < titleCount; ++n) {
        clips << input(work, QStringLiteral("in-%1-%2.mp4").arg(n).arg(length),
            { "-f", "lavfi", "-i",
                QStringLiteral("testsrc2=size=1280x720:rate=30:duration=%1").arg(length), "-f",
                "lavfi", "-i",
                QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
                    .arg(300 + 100 * n)
                    .arg(length),
                "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac" });
    }
    const QString music = input(work, QStringLiteral("music.wav"),
        { "-f", "lavfi", "-i", "sine=frequency=550:sample_rate=48000:duration=20", "-ac", "2" });
    if (clips.contains(QString()) || music.isEmpty()) {
        std::fprintf(stderr, "makedvd-bench: the inputs could not be made with ffmpeg\n");
        return 1;
    }

    // The project's highlight style, which the menu subpictures are drawn with.
    auto project = std::make_shared<DVDResource>();
    project->setAspectType(DVDAspectType4x3);
    ControllerFunction::appDelegate().setDvd(project);

    auto disc = std::make_shared<DVDLibrary>();
    disc->setFormat(DVDVideoFormatNTSC);
    disc->setAspectType(DVDAspectType4x3);
    disc->setDvdBitrate(kBitrateKbits);
    QList<Platform::ObjectPtr> titles, menus;
    DVDPage::ItemList items[2];
    for (int n = 0; n < titleCount; ++n) {
        auto chapter = std::make_shared<DVDChapterVideo>();
        chapter->setMovies({ VCMovie::movieWithPath(clips[n]) });
        if (n < kButtonTitles) {
            auto item = std::make_shared<DVDPageItem>();
            item->setFrame(QRectF(80 + 260 * (n % 2), 300 - 120 * (n / 2), 200, 80));
            items[n / 2].push_back(item);
            chapter->setTitles({ item });
        }
        auto title = std::make_shared<DVDTitleVideo>();
        title->setChapters({ chapter });
        titles << title;
    }
    for (auto &pageItems : items) {
        auto page = std::make_shared<DVDPage>();
        page->setMenuDuration(menuSeconds);
        page->setMusic(MusicData::musicDataWithPath(music));
        page->setItemArray(pageItems);
        page->setDvd(disc);
        menus << page;
    }
    disc->setTitles(titles);
    disc->setMenus(menus);

    const QString ours = work + QStringLiteral("/ours");
    const QString theirs = work + QStringLiteral("/ffmpeg");
    const QString rate = QStringLiteral("%1k").arg(kBitrateKbits);
    std::vector<QStringList> ffmpegRuns;
    for (int n = 0; n < titleCount; ++n)
        ffmpegRuns.push_back({ "-i", clips[n], "-target", "ntsc-dvd", "-aspect", "4:3", "-b:v",
            rate, theirs + QStringLiteral("/title%1.dvd").arg(n) });
    for (int n = 0; n < 2; ++n)
        ffmpegRuns.push_back({ "-f", "lavfi", "-i",
            QStringLiteral("color=c=darkblue:size=720x480:rate=30000/1001:duration=%1")
                .arg(menuSeconds),
            "-stream_loop", "-1", "-i", music, "-t", QString::number(menuSeconds), "-target",
            "ntsc-dvd", "-aspect", "4:3", "-b:v", rate,
            theirs + QStringLiteral("/menu%1.dvd").arg(n) });
    // The titles' pictures in our pieces, with our encoder's settings (see --floor).
    std::vector<QStringList> pieceRuns;
    {
        const LMFFMovieFileOutputFormat format
            = LMTitleEncoder::dvdFormat(false, 4.0f / 3.0f, kBitrateKbits * 1000);
        const int64_t frames = int64_t(seconds) * format.framerate / format.frameTime;
        const int pieces = VCVideoConverter::automaticPieces(frames, format, Platform::RunBudget());
        const QString gop = QString::number(LMFFMovieFileOutput::dvdGopSize(format));
        for (int n = 0; n < titleCount; ++n)
            for (int k = 0; k < pieces; ++k) {
                const double start = double(seconds) * k / pieces;
                const double end = double(seconds) * (k + 1) / pieces;
                pieceRuns.push_back({ "-threads", "1", "-ss", QString::number(start), "-t",
                    QString::number(end - start), "-i", clips[n], "-an", "-threads", "1",
                    "-filter_threads", "1", "-target", "ntsc-dvd", "-aspect", "4:3", "-b:v", rate,
                    "-g", gop, "-mbd", "rd", "-flags", "+cgop", "-sc_threshold", "1000000000", "-f",
                    "mpeg2video", theirs + QStringLiteral("/piece%1-%2.m2v").arg(n).arg(k) });
            }
    }

    QString failure;
    const auto runOurs = [&] {
        freshFolder(ours);
        MakeDVDVideo encoder;
        encoder.setParallelJobs(jobs);
        encoder.makeDVDVideo(disc, ours);
        if (encoder.isFailed())
            failure = encoder.failureReason();
        return !encoder.isFailed();
    };
    const auto runSequential = [&] {
        freshFolder(theirs);
        bool made = true;
        for (const QStringList &run : ffmpegRuns)
            made = made && runFfmpeg(run);
        return made;
    };
    const auto runParallel = [&] {
        freshFolder(theirs);
        return runFfmpegAtOnce(ffmpegRuns);
    };
    const auto runPieces = [&] {
        freshFolder(theirs);
        return runFfmpegAtOnce(pieceRuns);
    };

    std::printf("disc: %d titles of %d s 1280x720, 2 menu pages of %d s; jobs %s; %d cores\n",
        titleCount, seconds, menuSeconds,
        jobs > 0 ? qPrintable(QString::number(jobs)) : "one a job, up to the places",
        Platform::RunBudget::usableCores());
    double sumSequential = 0, sumParallel = 0, sumCpu = 0;
    double ourPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        Timing our, sequential, parallel, pieces;
        if (oursOnly) {
            our = timed(runOurs);
            ourPeak = std::max(ourPeak, peakMiB());
            if (our.wall < 0) {
                std::fprintf(stderr, "makedvd-bench: %s\n", qPrintable(failure));
                return 1;
            }
            std::printf(
                "round %d: ours  wall %7.2f s  cpu %7.2f s\n", round + 1, our.wall, our.cpu);
            continue;
        }
        if (round % 2 == 0) {
            our = timed(runOurs);
            ourPeak = std::max(ourPeak, peakMiB());
            sequential = timed(runSequential);
            parallel = timed(runParallel);
            if (floor)
                pieces = timed(runPieces);
        } else {
            if (floor)
                pieces = timed(runPieces);
            parallel = timed(runParallel);
            sequential = timed(runSequential);
            our = timed(runOurs);
            ourPeak = std::max(ourPeak, peakMiB());
        }
        if (our.wall < 0) {
            std::fprintf(stderr, "makedvd-bench: %s\n", qPrintable(failure));
            return 1;
        }
        if (sequential.wall < 0 || parallel.wall < 0 || pieces.wall < 0) {
            std::fprintf(stderr, "makedvd-bench: ffmpeg failed\n");
            return 1;
        }
        std::printf("round %d (%s first)\n", round + 1, round % 2 == 0 ? "ours" : "ffmpeg");
        std::printf("  ours             wall %7.2f s  cpu %7.2f s\n", our.wall, our.cpu);
        std::printf(
            "  ffmpeg sequence  wall %7.2f s  cpu %7.2f s\n", sequential.wall, sequential.cpu);
        std::printf("  ffmpeg at once   wall %7.2f s  cpu %7.2f s\n", parallel.wall, parallel.cpu);
        if (floor)
            std::printf("  floor (%zu pieces) wall %7.2f s  cpu %7.2f s  over at once %6.3f\n",
                pieceRuns.size(), pieces.wall, pieces.cpu,
                pieces.wall / std::max(parallel.wall, 1e-9));
        const double overSequential = our.wall / std::max(sequential.wall, 1e-9);
        const double overParallel = our.wall / std::max(parallel.wall, 1e-9);
        const double cpuOverParallel = our.cpu / std::max(parallel.cpu, 1e-9);
        std::printf("  ratio  wall/sequence %6.3f  wall/at once %6.3f  cpu/at once %6.3f\n",
            overSequential, overParallel, cpuOverParallel);
        sumSequential += overSequential;
        sumParallel += overParallel;
        sumCpu += cpuOverParallel;
    }
    std::printf("ours    peak %7.1f MiB\n", ourPeak);
    if (oursOnly)
        return 0;
    std::printf("mean    wall/sequence %6.3f  wall/at once %6.3f  cpu/at once %6.3f\n",
        sumSequential / rounds, sumParallel / rounds, sumCpu / rounds);
    return 0;
}
