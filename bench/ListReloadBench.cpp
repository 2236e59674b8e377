// The reload of a large content list: 99 titles, each holding a merged clip of three
// chapters, on one list page. Prints the first reload (which makes every row) and the
// median and slowest of the later ones (which reuse them), in milliseconds, against the goal
// of 30 ms a reload. Then, with --import, the import of 20 one-minute files (made with the
// ffmpeg program in a temporary folder): how long the GUI thread is busy at the start, and
// the time until the batch's titles are in the list, against the goal of 2 s. Runs on the
// offscreen platform unless another one is set. With --import or --chapters, a one-minute
// 1080p clip of 99 chapter marks (a title's most) is imported once without and once with
// its chapters: the time and the peak memory each takes, against the goal of 2 s and
// 300 MiB above the clip alone.
//
//   list-reload-bench [--runs N] [--import] [--chapters]

#include <AppExtention/Convert/DVDFileSource.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <View/ListEditView/ListEditViewControllerImp.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int titles = 99;
constexpr int chapters = 3;

std::shared_ptr<MediaData> chapterOf(const std::shared_ptr<SectionDataResource> &source, int i)
{
    auto section = std::make_shared<MediaSectionItem>();
    section->setSuperResource(source);
    section->setStartTimeInMedia(int64_t(i) * 10'000'000);
    section->setEndTimeInMedia(int64_t(i + 1) * 10'000'000);
    source->addMediaSectionItem(section);
    auto media = std::make_shared<MediaData>();
    media->setSectionItem(section);
    section->setAssociatedMedia(media);
    return media;
}

// This process's peak resident size in MiB, or with reset, its resident size as the new peak.
double peakMiB(bool reset = false)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

int importChapteredClip()
{
    QTemporaryDir folder;
    const QString marks = folder.filePath(QStringLiteral("marks.txt"));
    QFile list(marks);
    if (!list.open(QIODevice::WriteOnly))
        return 1;
    list.write(";FFMETADATA1\n");
    for (int i = 0; i < 99; ++i)
        list.write(QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\n")
                       .arg(i * 60000 / 99)
                       .arg((i + 1) * 60000 / 99)
                       .toUtf8());
    list.close();
    const QString clip = folder.filePath(QStringLiteral("marked.mkv"));
    const int made = QProcess::execute(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=1920x1080:rate=25:duration=60"), QStringLiteral("-i"),
            marks, QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map_chapters"),
            QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
            QStringLiteral("-preset"), QStringLiteral("ultrafast"), clip });
    if (made != 0) {
        std::printf("chapters: ffmpeg could not make the clip\n");
        return 1;
    }
    std::printf("import of a one-minute 1080p clip of 99 chapter marks\n");
    for (const bool apply : { false, true }) {
        ControllerFunction::appDelegate().setRoots(ProjectPackage::newProject());
        auto importer = ListEditViewControllerImp::create();
        importer->setChapterQuestion([apply] { return apply; });
        bool finished = false;
        QObject::connect(importer.get(), &ListEditViewControllerImp::importFinished,
            [&finished] { finished = true; });
        const QString copy
            = folder.filePath(apply ? QStringLiteral("yes.mkv") : QStringLiteral("no.mkv"));
        QFile::copy(clip, copy);
        const double before = peakMiB(true);
        QElapsedTimer timer;
        timer.start();
        importer->addDVDTitleDataToCurrentPageWithPath({ copy });
        while (!finished)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("  %-22s %6.2f s  %7.0f MiB peak rise\n",
            apply ? "\"YES\" (99 chapters):" : "\"NO\" (the clip alone):", seconds,
            peakMiB() - before);
    }
    std::printf("  (goal: \"YES\" within 2 s and 300 MiB of \"NO\")\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 50;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    ControllerFunction::appDelegate().setRoots(ProjectPackage::newProject());
    const auto content = ControllerFunction::appDelegate().dateResource();
    auto controller = ListEditViewControllerImp::create();
    controller->view()->resize(1000, 700);
    const auto page = content->dvdPageArray().front();
    for (int t = 0; t < titles; ++t) {
        auto source = std::make_shared<SectionDataResource>();
        source->setFileSource(
            DVDFileSource::sourceWithPath(QStringLiteral("/media/clip%1.mov").arg(t)));
        content->addSectionDataResourceToArray(source);
        auto merged = std::make_shared<MediaData>();
        merged->setHasSubMedia(true);
        MediaData::MediaList list;
        for (int c = 0; c < chapters; ++c) {
            auto chapter = chapterOf(source, c);
            chapter->flushSuperMediaData(merged);
            list.push_back(chapter);
        }
        merged->setSubMediaArray(list);
        auto title = std::make_shared<DVDTitleData>();
        title->setSuperPage(page);
        title->addMediaData(merged);
        merged->flushSuperTitleData(title);
        page->addTitleData(title);
    }
    QElapsedTimer timer;
    timer.start();
    controller->reloadListTableView();
    const double first = double(timer.nsecsElapsed()) / 1e6;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        controller->reloadListTableView();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("list reload, %d titles of %d chapters (%d rows)\n", titles, chapters,
        1 + titles * (2 + chapters));
    std::printf("  first (makes the rows): %8.2f ms\n", first);
    std::printf("  later, median:          %8.2f ms\n", times[times.size() / 2]);
    std::printf("  later, slowest:         %8.2f ms   (goal 30 ms)\n", times.back());
    const bool chaptered = app.arguments().contains(QStringLiteral("--chapters"));
    if (!app.arguments().contains(QStringLiteral("--import")))
        return chaptered ? importChapteredClip() : 0;

    QTemporaryDir folder;
    const QString one = folder.filePath(QStringLiteral("minute.mp4"));
    const int made = QProcess::execute(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x240:rate=25:duration=60"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=sample_rate=48000:duration=60"), QStringLiteral("-c:v"),
            QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"), one });
    if (made != 0) {
        std::printf("import: ffmpeg could not make the clip\n");
        return 1;
    }
    QStringList paths;
    for (int i = 0; i < 20; ++i) {
        const QString path = folder.filePath(QStringLiteral("clip%1.mp4").arg(i));
        QFile::copy(one, path);
        paths << path;
    }
    ControllerFunction::appDelegate().setRoots(ProjectPackage::newProject());
    auto importer = ListEditViewControllerImp::create();
    bool finished = false;
    QObject::connect(importer.get(), &ListEditViewControllerImp::importFinished,
        [&finished] { finished = true; });
    timer.restart();
    importer->addDVDTitleDataToCurrentPageWithPath(paths);
    const double handedBack = double(timer.nsecsElapsed()) / 1e6;
    while (!finished)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double done = double(timer.nsecsElapsed()) / 1e6;
    std::printf("import of 20 one-minute files\n");
    std::printf("  GUI thread busy at the start: %8.2f ms\n", handedBack);
    std::printf("  titles in the list after:     %8.2f ms   (goal 2000 ms)\n", done);
    return importChapteredClip();
}
