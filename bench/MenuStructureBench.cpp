// The menu rebuild of a large project: 99 titles of three clips each on eleven list pages,
// so eleven top pages and 99 sub pages. The first rebuild makes every page and item; each
// later one (after every change of the list) reuses them. Each run is the rebuild and the
// pass that gives new title items their slots. Prints the first rebuild's time and the median
// and the slowest of the later ones, in milliseconds, against the goal of 20 ms.
//
//   menu-structure-bench [--runs N]

#include "BenchProject.h"

#include <AppExtention/Convert/DVDMenuStructure.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItemSlots.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

using BenchProject::clip;
using BenchProject::second;
constexpr int titles = 99;
constexpr int titlesPerListPage = 9;
constexpr int clipsPerTitle = 3;

void rebuild(const DataResource &data, DVDResource &dvd)
{
    DVDMenuStructure::flushDVDResourceBeforeEdit(data, dvd);
    DVDPageItemSlots::flushDVDPageEditWhenOpen(dvd);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = BenchProject::runsArgument(app.arguments(), 200);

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

    std::printf("menu rebuild of %d titles\n", titles);
    BenchProject::measure(
        "first rebuild (makes every page and item)", 1, [&] { rebuild(data, dvd); });
    std::printf("%zu menu pages\n", dvd.pageArray().size());
    BenchProject::measure("rebuild", runs, [&] { rebuild(data, dvd); });
    return 0;
}
