// The whole encoding phase of a disc against ffmpeg's own DVD target doing the same streams
// one after another: a disc of four titles (or --titles N, 1 to 4) of generated 1280x720
// clips and two menu pages with music and two title buttons each (those there are). Prints the wall
// time of both, the ratio (ours over ffmpeg's) and our peak resident memory (the ffmpeg runs start
// after it is read).
//
//   makedvd-bench [--seconds S] [--menu-seconds S] [--jobs N] [--titles N] [--work FOLDER]
//
// Inputs are made with the ffmpeg program into the work folder (a temporary one unless
// given) and kept there for later runs. ffmpeg's side has no button subpictures, ours runs
// spumux for them. Other work on the machine moves the figures.

#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/MusicData.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <production/DVDChapterVideo.h>
#include <production/DVDTitleVideo.h>
#include <production/MakeDVDVideo.h>

#include <disc/DVDLibrary.h>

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

namespace {

constexpr int kBitrateKbits = 6000;
constexpr int kMaxTitles = 4;

bool runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList { "-nostdin", "-y", "-loglevel", "error" } + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// A clip, made once into the work folder.
QString input(const QString &work, const QString &name, const QStringList &arguments)
{
    const QString path = work + QLatin1Char('/') + name;
    if (QFileInfo(path).size() > 0 || runFfmpeg(arguments + QStringList { path }))
        return path;
    return {};
}

double peakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    int seconds = 60, menuSeconds = 15, jobs = 0, titleCount = kMaxTitles;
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
        auto item = std::make_shared<DVDPageItem>();
        item->setFrame(QRectF(80 + 260 * (n % 2), 300 - 120 * (n / 2), 200, 80));
        items[n / 2].push_back(item);
        auto chapter = std::make_shared<DVDChapterVideo>();
        chapter->setMovies({ VCMovie::movieWithPath(clips[n]) });
        chapter->setTitles({ item });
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
    QDir(ours).removeRecursively();
    QDir().mkpath(ours);
    MakeDVDVideo encoder;
    encoder.setParallelJobs(jobs);
    QElapsedTimer timer;
    timer.start();
    encoder.makeDVDVideo(disc, ours);
    const double ourWall = double(timer.nsecsElapsed()) / 1e9;
    const double ourPeak = peakMiB();
    if (encoder.isFailed()) {
        std::fprintf(stderr, "makedvd-bench: %s\n", qPrintable(encoder.failureReason()));
        return 1;
    }

    const QString theirs = work + QStringLiteral("/ffmpeg");
    QDir(theirs).removeRecursively();
    QDir().mkpath(theirs);
    const QString rate = QStringLiteral("%1k").arg(kBitrateKbits);
    timer.restart();
    bool made = true;
    for (int n = 0; n < titleCount; ++n)
        made = made
            && runFfmpeg({ "-i", clips[n], "-target", "ntsc-dvd", "-aspect", "4:3", "-b:v", rate,
                theirs + QStringLiteral("/title%1.dvd").arg(n) });
    for (int n = 0; n < 2; ++n)
        made = made
            && runFfmpeg({ "-f", "lavfi", "-i",
                QStringLiteral("color=c=darkblue:size=720x480:rate=30000/1001:duration=%1")
                    .arg(menuSeconds),
                "-stream_loop", "-1", "-i", music, "-t", QString::number(menuSeconds), "-target",
                "ntsc-dvd", "-aspect", "4:3", "-b:v", rate,
                theirs + QStringLiteral("/menu%1.dvd").arg(n) });
    const double theirWall = double(timer.nsecsElapsed()) / 1e9;
    if (!made) {
        std::fprintf(stderr, "makedvd-bench: ffmpeg failed\n");
        return 1;
    }

    std::printf("disc: %d titles of %d s 1280x720, 2 menu pages of %d s; %d jobs at once\n",
        titleCount, seconds, menuSeconds, jobs > 0 ? jobs : MakeDVDVideo::defaultParallelJobs());
    std::printf("ours    wall %7.2f s  peak %7.1f MiB\n", ourWall, ourPeak);
    std::printf("ffmpeg  wall %7.2f s\n", theirWall);
    std::printf("ratio   wall %7.3f\n", ourWall / std::max(theirWall, 1e-9));
    return 0;
}
