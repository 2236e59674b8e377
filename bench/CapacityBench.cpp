// The size estimate of a large project: 99 titles of three clips each (one kept in four
// ranges, one merged of three chapters), on eleven list pages, and a menu page for every
// list page and every title. Prints the median and the slowest of the runs, in
// milliseconds, against the goal of 20 ms a recomputation: the estimate alone, and the main
// window's whole refresh (estimate, bar and quality popup) on the offscreen platform.
//
//   capacity-bench [--runs N]

#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDCapacity.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <Controller/MainWindowController.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Median and slowest of runs of work, in milliseconds.
void measure(const char *what, int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: runs %d  median %.3f ms  slowest %.3f ms  (goal <= 20 ms)\n", what, runs,
        times[times.size() / 2], times.back());
}

constexpr int64_t second = 1'000'000;
constexpr int titles = 99;
constexpr int titlesPerListPage = 9;

std::shared_ptr<MediaData> clip(int64_t start, double seconds, int ranges)
{
    auto section = std::make_shared<MediaSectionItem>();
    section->setStartTimeInMedia(start);
    section->setEndTimeInMedia(start + int64_t(seconds * second));
    auto movie = std::make_shared<VCMovie>();
    movie->setTrimStart(section->startTimeInMedia());
    movie->setTrimStop(section->endTimeInMedia());
    VCMovie::TrimList kept;
    for (int i = 0; i < ranges; ++i) {
        auto range = std::make_shared<MovieTrimItem>();
        range->setStart(double(start) / second + i * seconds / ranges);
        range->setDuration(seconds / ranges / 2);
        kept.push_back(range);
    }
    movie->setTrimArray(kept);
    auto media = std::make_shared<MediaData>();
    media->setSectionItem(section);
    media->setVcmovie(movie);
    return media;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 200;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }

    auto dataRoot = std::make_shared<DataResource>();
    auto dvdRoot = std::make_shared<DVDResource>();
    DataResource &data = *dataRoot;
    DVDResource &dvd = *dvdRoot;
    DVDResource::PageList pages;
    std::shared_ptr<DVDPageData> listPage;
    for (int t = 0; t < titles; ++t) {
        if (t % titlesPerListPage == 0) {
            listPage = std::make_shared<DVDPageData>();
            data.addDvdPageToArray(listPage);
            pages.push_back(std::make_shared<DVDPage>());
        }
        auto title = std::make_shared<DVDTitleData>();
        title->addMediaData(clip(0, 600, 0));
        title->addMediaData(clip(5 * second, 300, 4));
        auto merged = clip(0, 900, 0);
        MediaData::MediaList chapters;
        for (int c = 0; c < 3; ++c) {
            auto chapter = clip(c * 300 * second, 300, 0);
            chapter->setIsSubMedia(true);
            chapters.push_back(chapter);
        }
        merged->setSubMediaArray(chapters);
        title->addMediaData(merged);
        listPage->addTitleData(title);
        auto sub = std::make_shared<DVDPage>();
        sub->setIsSubPage(true);
        pages.push_back(sub);
    }
    dvd.setPageArray(pages);

    int64_t bytes = 0;
    measure("estimate", runs, [&] { bytes = DVDCapacity::totalUsedSpace(data, dvd); });
    std::printf("estimate of %d titles, %zu menu pages: %lld bytes\n", titles, pages.size(),
        static_cast<long long>(bytes));

    ControllerFunction::appDelegate().setRoots({ dvdRoot, dataRoot });
    MainWindowController window;
    window.setup();
    measure("window refresh", runs, [&] { window.changeCapacityValue(); });
    measure("quality popup rebuild", runs, [&] { window.setDvdQualityMenu(); });
    ControllerFunction::appDelegate().setRoots({});
    return 0;
}
