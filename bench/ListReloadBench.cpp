// The reload of a large content list: 99 titles, each holding a merged clip of three
// chapters, on one list page. Prints the first reload (which makes every row) and the
// median and slowest of the later ones (which reuse them), in milliseconds, against the goal
// of 30 ms a reload. Then, with --import, the import of 20 one-minute files (made with the
// ffmpeg program in a temporary folder): how long the GUI thread is busy at the start, and
// the time until the batch's titles are in the list, against the goal of 2 s. Runs on the
// offscreen platform unless another one is set. With --import-photos, "Add Picture" of 20
// camera JPEGs of 24 megapixels turned by their EXIF tag: the GUI thread's longest stall
// while the photos are read (goal 50 ms) and the time until their slideshow is in the list.
// With --import or --chapters, a one-minute 1080p clip of 99 chapter marks (a title's most)
// is imported once without and once with its chapters: the time and the peak memory each
// takes, against the goal of 2 s and 300 MiB above the clip alone.
//
//   list-reload-bench [--runs N] [--import] [--import-photos] [--chapters]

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
#include <QTimer>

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

// Twenty copies of one file in folder, named by name with their number.
QStringList twentyCopies(const QTemporaryDir &folder, const QString &one, const QString &name)
{
    QStringList paths;
    for (int i = 0; i < 20; ++i) {
        const QString path = folder.filePath(name.arg(i));
        QFile::copy(one, path);
        paths << path;
    }
    return paths;
}

// A list editor over a new project; finished becomes true when its import ends.
std::shared_ptr<ListEditViewControllerImp> freshImporter(bool &finished)
{
    ControllerFunction::appDelegate().setRoots(ProjectPackage::newProject());
    auto importer = ListEditViewControllerImp::create();
    QObject::connect(importer.get(), &ListEditViewControllerImp::importFinished,
        [&finished] { finished = true; });
    return importer;
}

// A camera's JPEG of width x height made by ffmpeg, with an EXIF orientation of 6 (turned a
// quarter, as a phone held upright writes it) inserted after its start marker.
bool writeCameraPhoto(const QString &path, int width, int height)
{
    const QString plain = path + QStringLiteral(".plain.jpg");
    if (QProcess::execute(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=%1x%2:rate=1").arg(width).arg(height),
                QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"),
                QStringLiteral("3"), plain })
        != 0)
        return false;
    QFile in(plain);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray jpeg = in.readAll();
    // APP1 "Exif": a big-endian TIFF header and one IFD holding the orientation (0x0112).
    const QByteArray exif = QByteArray::fromHex("ffe10022457869660000"
                                                "4d4d002a00000008"
                                                "0001"
                                                "011200030000000100060000"
                                                "00000000");
    QFile out(path);
    return jpeg.size() > 2 && out.open(QIODevice::WriteOnly)
        && out.write(jpeg.left(2) + exif + jpeg.mid(2)) == jpeg.size() + exif.size();
}

// "Add Picture" of 20 camera photos of 24 MP; the GUI thread's stalls are the gaps between
// the ticks of a timer that asks to run every millisecond.
int importPhotos()
{
    QTemporaryDir folder;
    const QString one = folder.filePath(QStringLiteral("camera.jpg"));
    if (!writeCameraPhoto(one, 6000, 4000)) {
        std::printf("import-photos: ffmpeg could not make the photo\n");
        return 1;
    }
    const QStringList paths = twentyCopies(folder, one, QStringLiteral("IMG_%1.jpg"));
    bool finished = false;
    const auto importer = freshImporter(finished);
    QElapsedTimer timer;
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    timer.start();
    sinceTick.start();
    ticks.start();
    importer->addDVDTitleDataToCurrentPageWithImagePaths(paths);
    while (!finished)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticks.stop();
    const double done = double(timer.nsecsElapsed()) / 1e6;
    std::printf("import of 20 camera photos of 24 MP (6000 x 4000, EXIF turned)\n");
    std::printf("  GUI thread, longest stall:    %8.2f ms   (goal 50 ms)\n", longest);
    std::printf("  slideshow in the list after:  %8.2f ms\n", done);
    return 0;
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
    if (app.arguments().contains(QStringLiteral("--import-photos"))) {
        if (const int failed = importPhotos())
            return failed;
    }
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
    const QStringList paths = twentyCopies(folder, one, QStringLiteral("clip%1.mp4"));
    bool finished = false;
    const auto importer = freshImporter(finished);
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
