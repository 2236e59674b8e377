#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Function/ProjectRoots.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// An import thread reads the disc root while an opening project replaces both roots: every
// reading is a whole root that stays valid while it is held, and a snapshot never mixes two
// projects.
TEST(ProjectRoots, ReadersKeepWholeRootsWhileTheProjectIsReplaced)
{
    ProjectRoots roots;
    ProjectRoots::Snapshot first = ProjectPackage::newProject();
    first.dvd->setDvdBitrate(0);
    roots.setRoots(first);
    std::atomic<bool> stop { false };
    std::atomic<int> mixed { 0 };
    std::thread reader([&] {
        while (!stop) {
            const auto dvd = roots.dvd();
            if (!dvd || dvd->dvdVideoSize().width() < 640)
                ++mixed;
            const auto snapshot = roots.snapshot();
            // Each project's two roots carry the same bit rate.
            if (snapshot.dvd->dvdBitrate() != int64_t(snapshot.dateResource->dvdPageArray().size()))
                ++mixed;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        ProjectRoots::Snapshot next = ProjectPackage::newProject();
        next.dvd->setDvdBitrate(i % 3);
        DataResource::PageList pages(size_t(i % 3));
        for (auto &page : pages)
            page = std::make_shared<DVDPageData>();
        next.dateResource->setDvdPageArray(pages);
        roots.setRoots(next);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
}

TEST(ProjectRoots, TheEditedMarkIsKept)
{
    ProjectRoots roots;
    EXPECT_FALSE(roots.isDocumentEdited());
    roots.setDocumentEdited(true);
    EXPECT_TRUE(roots.isDocumentEdited());
    EXPECT_FALSE(roots.dvd());
    EXPECT_TRUE(roots.dvdLibSource()); // the shared template library
}

} // namespace
