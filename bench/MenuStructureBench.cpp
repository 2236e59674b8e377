// The menu rebuild of a large project: 99 titles of three clips each on eleven list pages,
// so eleven top pages and 99 sub pages. The first rebuild makes every page and item; each
// later one (after every change of the list) reuses them. Each run is the rebuild and the
// pass that gives new title items their slots. Prints the first rebuild's time and the median
// and the slowest of the later ones, in milliseconds, against the goal of 20 ms.
//
//   menu-structure-bench [--runs N]

#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDMenuStructure.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItemSlots.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/MediaSectionItem.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int64_t second = 1'000'000;
constexpr int titles = 99;
constexpr int titlesPerListPage = 9;
constexpr int clipsPerTitle = 3;

std::shared_ptr<MediaData> clip(int64_t start, double seconds)
{
    auto section = std::make_shared<MediaSectionItem>();
    section->setStartTimeInMedia(start);
    section->setEndTimeInMedia(start + int64_t(seconds * second));
    auto movie = std::make_shared<VCMovie>();
    movie->setTrimStart(section->startTimeInMedia());
    movie->setTrimStop(section->endTimeInMedia());
    auto media = std::make_shared<MediaData>();
    media->setSectionItem(section);
    media->setVcmovie(movie);
    return media;
}

double rebuild(const DataResource &data, DVDResource &dvd)
{
    QElapsedTimer timer;
    timer.start();
    DVDMenuStructure::flushDVDResourceBeforeEdit(data, dvd);
    DVDPageItemSlots::flushDVDPageEditWhenOpen(dvd);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 200;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }

    DataResource data;
    DVDResource dvd;
    std::shared_ptr<DVDPageData> listPage;
    for (int t = 0; t < titles; ++t) {
        if (t % titlesPerListPage == 0) {
            listPage = std::make_shared<DVDPageData>();
            data.addDvdPageToArray(listPage);
        }
        auto title = std::make_shared<DVDTitleData>();
        title->setSuperPage(listPage);
        for (int c = 0; c < clipsPerTitle; ++c) {
            auto media = clip(c * 60 * second, 60);
            media->setSuperTitleData(title);
            title->addMediaData(media);
        }
        listPage->addTitleData(title);
    }

    const double first = rebuild(data, dvd);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(rebuild(data, dvd));
    std::sort(times.begin(), times.end());
    std::printf("menu rebuild of %d titles: %zu menu pages\n", titles, dvd.pageArray().size());
    std::printf("first (makes every page and item) %.3f ms\n", first);
    std::printf("runs %d  median %.3f ms  slowest %.3f ms  (goal <= 20 ms)\n", runs,
        times[times.size() / 2], times.back());
    return 0;
}
