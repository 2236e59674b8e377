// The size estimate of a large project: 99 titles of three clips each (one kept in four
// ranges, one merged of three chapters), on eleven list pages, and a menu page for every
// list page and every title. Prints the median and the slowest of the runs, in
// milliseconds, against the goal of 20 ms a recomputation: the estimate alone, and the main
// window's whole refresh (estimate, bar and quality popup) on the offscreen platform.
//
//   capacity-bench [--runs N]

#include "BenchProject.h"

#include <AppExtention/Convert/DVDCapacity.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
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

using BenchProject::clip;
using BenchProject::second;
constexpr int titles = 99;
constexpr int titlesPerListPage = 9;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = BenchProject::runsArgument(app.arguments(), 200);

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
    BenchProject::measure(
        "estimate", runs, [&] { bytes = DVDCapacity::totalUsedSpace(data, dvd); });
    std::printf("estimate of %d titles, %zu menu pages: %lld bytes\n", titles, pages.size(),
        static_cast<long long>(bytes));

    ControllerFunction::appDelegate().setRoots({ dvdRoot, dataRoot });
    MainWindowController window;
    window.setup();
    BenchProject::measure("window refresh", runs, [&] { window.changeCapacityValue(); });
    BenchProject::measure("quality popup rebuild", runs, [&] { window.setDvdQualityMenu(); });
    ControllerFunction::appDelegate().setRoots({});
    return 0;
}
