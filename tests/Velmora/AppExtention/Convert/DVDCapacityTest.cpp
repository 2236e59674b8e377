/*
 * Checks how the length of a project is added up and turned into disc space, and how a size is
 * turned back into a bitrate. The helpers make clips, menu pages, music and slideshow backgrounds
 * of known length, and Project places the clips in one title beside the disc settings. Clip and
 * menu seconds give the total length, the length and bitrate give bytes, and the bytes give the
 * bar value and the text. Menu durations are tested apart, because updating them writes the result
 * into the pages.
 */
#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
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
#include <AppExtention/Convert/MusicData.h>

#include <gtest/gtest.h>

namespace {

constexpr int64_t second = 1'000'000; // media time is in microseconds

// Start and duration are in seconds here, unlike the section and movie times in clip, which are in
// microseconds.
std::shared_ptr<MovieTrimItem> trim(double start, double duration)
{
    auto range = std::make_shared<MovieTrimItem>();
    range->setStart(start);
    range->setDuration(duration);
    return range;
}

// A clip over a section of that many seconds, kept in those ranges (none keeps it whole).
std::shared_ptr<MediaData> clip(
    double sectionSeconds, std::vector<std::shared_ptr<MovieTrimItem>> ranges = {})
{
    auto section = std::make_shared<MediaSectionItem>();
    // The section starts at 2 s, so a length taken from the end time alone would be wrong: a 10 s
    // clip runs from 2,000,000 to 12,000,000.
    section->setStartTimeInMedia(2 * second);
    section->setEndTimeInMedia(2 * second + int64_t(sectionSeconds * second));
    auto movie = std::make_shared<VCMovie>();
    // The movie covers exactly the section. Shortening a clip is left to the trim ranges.
    movie->setTrimStart(section->startTimeInMedia());
    movie->setTrimStop(section->endTimeInMedia());
    movie->setTrimArray(std::move(ranges));
    auto media = std::make_shared<MediaData>();
    media->setSectionItem(section);
    media->setVcmovie(movie);
    return media;
}

std::shared_ptr<DVDPage> page(double menuSeconds)
{
    auto p = std::make_shared<DVDPage>();
    p->setMenuDuration(menuSeconds);
    return p;
}

// The list page made here holds titles and is not a menu page. Menu pages with a duration belong
// to dvd, and a test has to add them itself.
struct Project
{
    DataResource data;
    DVDResource dvd;

    explicit Project(std::vector<std::shared_ptr<MediaData>> clips)
    {
        auto title = std::make_shared<DVDTitleData>();
        for (auto &media : clips)
            title->addMediaData(media);
        auto listPage = std::make_shared<DVDPageData>();
        listPage->addTitleData(title);
        data.addDvdPageToArray(listPage);
    }
};

TEST(DVDCapacity, SizeEstimateOfAnHour)
{
    // The expected bytes equal seconds x rate / 8, times 1.024 cubed, times a factor that shrinks
    // as the rate grows, with the fraction dropped. For 4000: 3600 x 4,000,000 / 8 =
    // 1,800,000,000, x 1.073741824 x 1.08 = 2,087,354,105. The factor is 2.2 at 500 and 1 at 8000.
    const struct
    {
        int64_t kbits;
        int64_t bytes;
    } cases[] = {
        { 4000, 2'087'354'105 },
        { 8000, 3'865'470'566 },
        { 500, 531'502'202 },
        { 2000, 1'198'295'875 }, // factor 1.24
        // Rates outside 500..8000 are estimated at the nearest end; a rate of 0 or below
        // no longer divides by zero or turns the estimate negative.
        { 499, 531'502'202 },
        { 0, 531'502'202 },
        { -4000, 531'502'202 },
        { 8001, 3'865'470'566 },
        { 9800, 3'865'470'566 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kbits);
        EXPECT_EQ(DVDCapacity::bytesForSeconds(3600, c.kbits), c.bytes);
    }
    // A length of zero or less needs no space, so the result never turns negative with the length.
    EXPECT_EQ(DVDCapacity::bytesForSeconds(0, 4000), 0);
    EXPECT_EQ(DVDCapacity::bytesForSeconds(-10, 4000), 0);
}

TEST(DVDCapacity, ProjectEstimateBarAndText)
{
    Project project({ clip(1800), clip(1800) });
    // Keeps the 15 s page out of the estimate. The two clips make 3600 s, so the bytes match the
    // 4000 row of the hour table.
    project.dvd.setUseNoMenu(true);
    project.dvd.setPageArray({ page(15) });
    project.dvd.setDvdBitrate(4000);
    const int64_t bytes = DVDCapacity::totalUsedSpace(project.data, project.dvd);
    EXPECT_EQ(bytes, 2'087'354'105);
    // A megabyte in this text is 1,000,000 bytes; with 1,048,576 the number would be 1990.
    EXPECT_EQ(DVDCapacity::showString(bytes), QStringLiteral("Need Spend DVD Space: 2087 MB"));
    // 2,087,354,105 / 4,700,000,000 is about 0.444, a share of the disc and not a percentage.
    EXPECT_NEAR(DVDCapacity::capacityValue(bytes, 0), 0.444, 0.001);
    // D9 changes only the bar's value.
    EXPECT_NEAR(DVDCapacity::capacityValue(bytes, 1), 2087354105.0 / 8.3e9, 1e-6);
    EXPECT_EQ(DVDCapacity::discCapacity(0), 4'700'000'000);
    EXPECT_EQ(DVDCapacity::discCapacity(1), 8'300'000'000);

    // A rate below 500 is estimated as 500 and left as it is.
    project.dvd.setDvdBitrate(300);
    EXPECT_EQ(DVDCapacity::totalUsedSpace(project.data, project.dvd), 531'502'202);
    EXPECT_EQ(project.dvd.dvdBitrate(), 300);

    // More than a disc: the value passes 1, the text shows the whole estimate.
    Project big({ clip(3 * 3600) });
    big.dvd.setUseNoMenu(true);
    big.dvd.setDvdBitrate(8000);
    // Three hours at 8000 come to about 11,596,000,000 bytes, roughly 2.47 times the smaller disc.
    const int64_t over = DVDCapacity::totalUsedSpace(big.data, big.dvd);
    EXPECT_GT(DVDCapacity::capacityValue(over, 0), 1.0f);
    EXPECT_EQ(DVDCapacity::showString(over), QStringLiteral("Need Spend DVD Space: 11596 MB"));
}

// A clip lasts as long as its ranges together, but no longer than its section. Two ranges of 8 s
// add up to 16 and are cut to 10; they cover the same seconds and are still not merged, which
// would give 8.
TEST(DVDCapacity, ClipLengths)
{
    const struct
    {
        const char *name;
        std::shared_ptr<MediaData> media;
        double seconds;
    } cases[] = {
        { "whole", clip(10), 10 },
        { "trimmed to 4 s", clip(10, { trim(2, 1.5), trim(6, 2.5) }), 4 },
        { "ranges longer than the section", clip(10, { trim(2, 8), trim(2, 8) }), 10 },
        { "no section", std::make_shared<MediaData>(), 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(DVDCapacity::totalMediaDataTime(*c.media), c.seconds);
    }

    // Compared in single precision: a length that a float cannot hold comes back rounded.
    const auto fine = clip(10, { trim(2, 0.1) });
    // An exact comparison on purpose: 0.1f widened to double differs slightly from 0.1, so an
    // unrounded result would fail.
    EXPECT_EQ(DVDCapacity::totalMediaDataTime(*fine), double(0.1f));

    // A merged clip with chapters counts its chapters; a chapter counts itself.
    auto merged = clip(30);
    auto first = clip(10, { trim(2, 3) });
    first->setIsSubMedia(true);
    auto other = clip(20);
    other->setIsSubMedia(true);
    merged->setSubMediaArray({ first, other });
    // 3 s kept of the first chapter plus the whole 20 s of the other. The merged clip's own 30 s
    // are not added.
    EXPECT_DOUBLE_EQ(DVDCapacity::totalMediaDataTime(*merged), 23);
    EXPECT_DOUBLE_EQ(DVDCapacity::totalMediaDataTime(*first), 3);
    // One chapter only: the clip itself.
    merged->setSubMediaArray({ first });
    EXPECT_DOUBLE_EQ(DVDCapacity::totalMediaDataTime(*merged), 30);
}

TEST(DVDCapacity, DiscLengthCountsSlideshowsAndMenus)
{
    auto slideshow = std::make_shared<MediaData>();
    // The slideshow has no section, which would make an ordinary clip count as 0 s. With this flag
    // its length comes from the image duration.
    slideshow->setIsImageData(true);
    slideshow->setImageDataDuration(12.5);
    Project project({ clip(10, { trim(2, 4) }), slideshow });
    auto sub = page(30);
    sub->setIsSubPage(true);
    // A sub page counts like any other page: 16.5 s of clips and 65 s of menus make 81.5 s.
    project.dvd.setPageArray({ page(15), page(20), sub });
    EXPECT_DOUBLE_EQ(
        DVDCapacity::p_dvdTotalVideoTime(project.data, project.dvd), 4 + 12.5 + 15 + 20 + 30);
    project.dvd.setUseNoMenu(true);
    EXPECT_DOUBLE_EQ(DVDCapacity::p_dvdTotalVideoTime(project.data, project.dvd), 4 + 12.5);

    // With no pages the menus add nothing here, although getCurrentDVDMenuDuration answers 15 for
    // the same case.
    DataResource empty;
    DVDResource none;
    EXPECT_DOUBLE_EQ(DVDCapacity::p_dvdTotalVideoTime(empty, none), 0);
    EXPECT_EQ(DVDCapacity::totalUsedSpace(empty, none), 0);
}

// Three pictures last 3 x 4 s plus 2 x 1 s between neighbours, 14 s in all. Only the number of
// pictures matters, so the items stay blank. Whether a page uses the background is set on the
// page, not here.
std::shared_ptr<BackgroundRenderData> slideshowBackground(size_t pictures)
{
    auto drawer = std::make_shared<BackgroundRenderData>();
    drawer->setUseRenderDurAsMenuDur(true);
    drawer->setEveryImageDuration(4);
    drawer->setEveryRenderDuration(1);
    BackgroundRenderData::PictureList list;
    for (size_t i = 0; i < pictures; ++i)
        list.push_back(std::make_shared<BackPictureItem>());
    drawer->setImageItemArray(list);
    return drawer;
}

std::shared_ptr<MusicData> music(double seconds)
{
    auto movie = std::make_shared<VCMovie>();
    // Starts at 1 s, so the music's length is stop minus start; the stop time alone would be 1 s
    // too long.
    movie->setTrimStart(1 * second);
    movie->setTrimStop(1 * second + int64_t(seconds * second));
    auto m = std::make_shared<MusicData>();
    m->setVcmovie(movie);
    return m;
}

// A slideshow in use decides first, whatever the music switch says, and one without pictures
// leaves the page's value alone even when there is music. Otherwise the switch takes the music's
// length, or 15 s without music. With the switch off, a page keeps its duration unless it is too
// short, as 0.5 s is, and then gets 15 s.
TEST(DVDCapacity, MenuDurationRules)
{
    enum Background { none, slideshow, emptySlideshow, slideshowNotInUse };
    const struct
    {
        const char *name;
        bool musicLength;
        Background background;
        double musicSeconds; // 0 for no music
        double before;
        double after;
    } cases[] = {
        { "slideshow sets the length", true, slideshow, 7, 20, 3 * 4 + 2 * 1 },
        { "slideshow without pictures keeps it", true, emptySlideshow, 7, 20, 20 },
        { "slideshow not in use: music", true, slideshowNotInUse, 7, 20, 7 },
        { "music length", true, none, 42.5, 20, 42.5 },
        { "no music with music length", true, none, 0, 20, 15 },
        { "no music with music length, short", true, none, 0, 0.5, 15 },
        { "short page", false, none, 42.5, 0.5, 15 },
        { "long page", false, none, 42.5, 20, 20 },
        { "slideshow without music length", false, slideshow, 0, 20, 14 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DVDResource dvd;
        dvd.setUseBackMusicLengthAsPageDuration(c.musicLength);
        auto p = page(c.before);
        if (c.background != none) {
            p->setMenu_drawer(slideshowBackground(c.background == emptySlideshow ? 0 : 3));
            p->setUse_menu_drawer(c.background != slideshowNotInUse);
        }
        if (c.musicSeconds > 0)
            p->setMusic(music(c.musicSeconds));
        dvd.setPageArray({ p });
        DVDCapacity::b_updateDvdMenuDuration(dvd);
        // The update changes the page itself, so the result is read from the page and becomes the
        // input of the second update.
        EXPECT_NEAR(p->menuDuration(), c.after, 1e-9);
        // Every update gives the same.
        DVDCapacity::b_updateDvdMenuDuration(dvd);
        EXPECT_NEAR(p->menuDuration(), c.after, 1e-9);
    }
}

// Only the first page counts, and 1 s or less is replaced by 15 s: { 1, 30 } gives 15 and not 30,
// while 1.5 is kept.
TEST(DVDCapacity, CurrentMenuDuration)
{
    const struct
    {
        std::vector<double> pages;
        double seconds;
    } cases[] = {
        { {}, 15 },
        { { 20, 30 }, 20 },
        { { 1, 30 }, 15 },
        { { 0.5 }, 15 },
        { { 1.5 }, 1.5 },
    };
    for (const auto &c : cases) {
        DVDResource dvd;
        DVDResource::PageList pages;
        for (double s : c.pages)
            pages.push_back(page(s));
        dvd.setPageArray(pages);
        EXPECT_DOUBLE_EQ(DVDCapacity::getCurrentDVDMenuDuration(dvd), c.seconds);
    }
}

TEST(DVDCapacity, SizeAndRateConversions)
{
    // The size is rounded to whole megabytes: 2087.35 becomes 2087 and 531.50 becomes 532. A rate
    // of 0 is raised to 500 first, as in the byte estimate.
    EXPECT_EQ(DVDCapacity::p_dvdBitrateToSize(3600, 4000), 2087.0f);
    EXPECT_EQ(DVDCapacity::p_dvdBitrateToSize(3600, 8000), 3865.0f);
    EXPECT_EQ(DVDCapacity::p_dvdBitrateToSize(3600, 500), 532.0f);
    EXPECT_EQ(DVDCapacity::p_dvdBitrateToSize(3600, 0), 532.0f);
    EXPECT_EQ(DVDCapacity::p_dvdBitrateToSize(0, 4000), 0.0f);

    // Going back from size to rate is not exact, because the megabytes were already rounded: 4000
    // gives 2087 MB, which returns 3999, and 8000 gives 3865 MB, which returns 7998.
    const struct
    {
        const char *name;
        double seconds;
        float megabytes;
        int64_t kbits;
    } cases[] = {
        { "2087 MB over an hour", 3600, 2087, 3999 },
        { "3865 MB over an hour", 3600, 3865, 7998 },
        // Clamped: a size under the lowest rate's, or over the highest's.
        { "too small", 3600, 100, 500 },
        { "too large", 3600, 9000, 8000 },
        // Nothing to divide: the lowest rate.
        { "size 0", 3600, 0, 500 },
        { "negative size", 3600, -5, 500 },
        { "length 0", 0, 2087, 500 },
        // Under a second counts as one.
        { "one second", 1, 1, 7402 },
        { "half a second", 0.5, 1, 7402 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DVDCapacity::p_dvdSizeToBitrate(c.seconds, c.megabytes), c.kbits);
    }
}

// Titles and rates are matched by position, so both lists must keep the same order: index 2 is
// Standard at 4000. The lookup wants an exact rate and returns -1 for 3000 instead of the nearest
// preset.
TEST(DVDCapacity, QualityPresets)
{
    EXPECT_EQ(DVDCapacity::menuItemTitles(),
        (QStringList { "Higher", "High", "Standard", "Smaller", "Lower" }));
    EXPECT_EQ(
        DVDCapacity::qualityValueArray(), (std::vector<int64_t> { 8000, 6000, 4000, 2000, 500 }));
    EXPECT_EQ(DVDCapacity::presetIndexOfRate(4000), 2);
    EXPECT_EQ(DVDCapacity::presetIndexOfRate(3000), -1);
}

} // namespace
