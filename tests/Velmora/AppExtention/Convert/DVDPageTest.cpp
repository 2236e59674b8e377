/*
 * Tests how a DVDPage draws itself and its DVDPageItem objects, mostly by rendering a page with
 * pictureAtTime and probing single pixels or comparing whole images. The helpers build pages and
 * items from flat colours, sample photos or generated clips, so that the expected colour at a
 * point follows from the geometry. Positions passed to the probes are page units with y growing
 * upwards, while QImage rectangles count rows from the top. The project aspect, the excerpt maker
 * and the shadow cache are shared state that the tests set, clear or reset around the drawing they
 * check. The threaded tests first record the expected pictures on one thread, then compare
 * concurrent drawings with them.
 */
#include <AppExtention/Convert/BackPictureItem.h>
#include <AppExtention/Convert/BackgroundRenderData.h>
#include <AppExtention/Convert/ButtonType.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/ExcerptFrameSource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/SegmentsMovie.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <Transition/TransitionManager.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "TestSupport.h"
#include "support/MenuFixtures.h"
#include "support/PictureProbe.h"
#include "support/ProjectFixtures.h"
#include "support/SlideshowFixtures.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <disc/DLBitmapImage.h>
#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryFrameResource.h>
#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenu.h>
#include <menus/DVDMenuBackgroundResource.h>
#include <menus/DVDMenuItem.h>
#include <menus/DVDShadowCache.h>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using MenuFixtures::filled;
using MenuFixtures::ProjectAspect;

// Colours and probes.
using namespace PictureProbe;

namespace {

// A page that draws no background: only its items show.
std::shared_ptr<DVDPage> barePage()
{
    auto page = std::make_shared<DVDPage>();
    // Asking for a drawer without setting one leaves the page transparent, which is what makes the
    // isClear checks of the tests below meaningful. The last row of
    // TheBackgroundIsThePictureOrTheAnimatedOne checks this same state.
    page->setUse_menu_drawer(true);
    return page;
}

// With the frame picture, the rounding and the shadow switched off, the drawn shape is exactly the
// frame rectangle, so a test can probe right up to its edges. The source is one flat colour, so
// stretching 40x30 to another shape does not change what a probe finds.
std::shared_ptr<DVDPageItem> pictureItem(const QRectF &frame, const QColor &colour)
{
    auto item = std::make_shared<DVDPageItem>();
    item->setFrame(frame);
    item->setUseFrame(false);
    item->setTitleRoundValue(0);
    item->setHasShadow(false);
    item->setTitleLocalImage(filled(colour, 40, 30));
    item->setTitleUseImageFrom(DVDPageItem::ImageFromLocalImage);
    return item;
}

// A static text on a green backdrop, its frame fitted round its centre.
std::shared_ptr<DVDPageItem> textItem(const QPointF &centre, const QColor &backdrop)
{
    auto item = std::make_shared<DVDPageItem>();
    item->setType(DVDPageItem::StaticText);
    auto text = std::make_shared<EffectTextImage>();
    text->setTextString(QStringLiteral("Menu"));
    text->setBackgroundType(EffectTextImage::BackgroundColor);
    text->setBackgroundColor(backdrop);
    text->setBackgroundRadius(0.3);
    text->setHasOutline(true);
    text->setTextOutlineColor(kBlack);
    text->setOutlineWidth(40);
    // The text and the item are linked in both directions before the fitting call below, because
    // that call is made on the text but the frame it has to change belongs to the item.
    text->setMedia(item);
    item->setTextSource(text);
    // The 1x1 frame is only a starting position: the fitting call replaces its size with that of
    // the rendered text, round this point. Tests therefore read the item's frame afterwards
    // instead of assuming a width.
    item->setFrame(QRectF(centre, QSizeF(1, 1)));
    text->updaeDVDPageItemFrameWhenSizeChanged(*text);
    return item;
}

// Both items get an 80x70 frame but pictures of other proportions. The button keeps its picture's
// shape and leaves clear bands above and below, while the thumbnail is stretched over the whole
// frame.
TEST(DVDPage, AButtonPictureIsFittedIntoItsFrameAndAThumbnailFillsIt)
{
    // Aspect 1 makes the page 854x480 and aspect 0 makes it 640x480. The page looks the aspect up
    // when it is asked for its size, so it has to be set before drawing.
    const ProjectAspect wide(1);
    auto page = barePage();
    auto button = page->playButtonItem();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), QRectF(450, 10, 80, 70));
    // The 160x70 picture is scaled by 80/160 to 80x35 and centred in the frame's height: 10 + (70
    // - 35) / 2 = 27.5. That is why y = 28 and y = 61 below are red, while 26 and 63 are clear.
    button->setButtonResource(std::make_shared<MenuFixtures::PictureButton>(filled(kRed, 160, 70)));
    button->setHasShadow(false);
    auto thumbnail = pictureItem(QRectF(100, 200, 80, 70), kBlue);
    page->setItemArray({ button, thumbnail });

    const QImage picture = page->pictureAtTime(0);
    ASSERT_EQ(picture.size(), QSize(854, 480));
    // Drawn at (450, 27.5, 80, 35).
    EXPECT_TRUE(near(at(picture, 451, 28), kRed));
    EXPECT_TRUE(near(at(picture, 528, 61), kRed));
    EXPECT_TRUE(PictureProbe::isClear(at(picture, 490, 26)));
    EXPECT_TRUE(PictureProbe::isClear(at(picture, 490, 63)));
    EXPECT_TRUE(PictureProbe::isClear(at(picture, 449, 45)));
    // The thumbnail covers its whole frame.
    EXPECT_TRUE(near(at(picture, 100, 200), kBlue));
    EXPECT_TRUE(near(at(picture, 179, 269), kBlue));
    EXPECT_TRUE(PictureProbe::isClear(at(picture, 181, 240)));
}

TEST(DVDPage, AnItemsShadowIsItsShapeMovedAndBlurred)
{
    const ProjectAspect wide(1);
    auto page = barePage();
    auto item = pictureItem(QRectF(100, 200, 100, 80), kRed);
    item->setHasShadow(true);
    item->setShadowOffsetValue(20);
    // The item covers y 200 to 280, so an offset of 20 straight down puts the shadow at y 180 to
    // 260. The probe at 190 meets the shadow alone, 178 lies just below it, and 240 lies where
    // item and shadow overlap.
    item->setShadowAngleValue(-90); // straight down
    item->setShadowBlursizeValue(0);
    item->setShadowColor(QColor(0, 0, 255, 128));
    page->setItemArray({ item });
    QImage picture = page->pictureAtTime(0);
    EXPECT_TRUE(near(at(picture, 150, 190), QColor(0, 0, 255, 128))); // under the item
    EXPECT_TRUE(near(at(picture, 150, 240), kRed)); // the item over its shadow
    EXPECT_TRUE(PictureProbe::isClear(at(picture, 150, 285))); // nothing above
    EXPECT_TRUE(PictureProbe::isClear(at(picture, 150, 178)));

    // Blurred: it fades past the item's moved rectangle instead of ending at it.
    item->setShadowBlursizeValue(6);
    picture = page->pictureAtTime(0);
    // The shadow's sharp edge was at y = 180 and its right edge at x = 200. The probes at y = 177
    // and x = 203 lie 3 units outside those edges, so some alpha there comes from the blur. The
    // probe at y = 120 is 60 units away and has to stay clear.
    EXPECT_GT(at(picture, 150, 177).alpha(), 5);
    EXPECT_LT(at(picture, 150, 177).alpha(), 120);
    EXPECT_GT(at(picture, 203, 220).alpha(), 5);
    EXPECT_TRUE(PictureProbe::isClear(at(picture, 150, 120)));
}

// The shadows a page draws come from renderings kept across drawings; after any change of an
// item, the page is the one drawn with nothing kept.
TEST(DVDPage, KeptShadowsFollowEveryChangeOfAnItem)
{
    const ProjectAspect wide(1);
    auto page = barePage();
    DVDPage::ItemList items;
    // The frames start at x 40, 300 and 560 and are 180 wide, which leaves gaps of 80. The middle
    // one is moved by 13 and widened by 24 below, ending at 517, so it never reaches its
    // neighbour.
    for (int i = 0; i < 3; ++i) {
        auto item
            = pictureItem(QRectF(40 + 260 * i, 200, 180, 120), QColor::fromHsv(i * 90, 200, 220));
        item->setTitleRoundValue(0.2);
        item->setHasShadow(true);
        item->setShadowOffsetValue(6);
        item->setShadowBlursizeValue(8);
        item->setShadowAngleValue(315);
        item->setShadowColor(QColor(0, 0, 0, 180));
        items.push_back(item);
    }
    auto text = textItem(QPointF(427, 420), kGreen);
    text->setHasShadow(true);
    items.push_back(text);
    auto button = page->playButtonItem();
    button->setButtonResource(std::make_shared<MenuFixtures::PictureButton>(filled(kRed, 160, 70)));
    button->setHasShadow(true);
    items.push_back(button);
    page->setItemArray(items);
    const auto item = items[1];

    // The changes add up: each one starts from the state the earlier ones left. The order matters
    // for the last steps on the item, as "shadow on" would change nothing if "shadow off" had not
    // come before it.
    const struct
    {
        const char *name;
        std::function<void()> change;
    } changes[] = {
        { "moved", [&] { item->setFrame(item->frame().translated(13, -7)); } },
        { "resized", [&] { item->setFrame(item->frame().adjusted(0, 0, 24, 10)); } },
        { "rounder", [&] { item->setTitleRoundValue(0.5); } },
        { "other picture", [&] { item->setTitleLocalImage(filled(kBlue, 40, 30)); } },
        { "colour", [&] { item->setShadowColor(QColor(200, 0, 0, 120)); } },
        { "blur", [&] { item->setShadowBlursizeValue(3); } },
        { "distance", [&] { item->setShadowOffsetValue(14); } },
        { "angle", [&] { item->setShadowAngleValue(200); } },
        { "shadow off", [&] { item->setHasShadow(false); } },
        { "shadow on", [&] { item->setHasShadow(true); } },
        { "other text",
            [&] {
                // Changing the string alone leaves the item's frame at the old text's size, so the
                // frame is fitted again as textItem does it.
                text->textSource()->setTextString(QStringLiteral("Menu two"));
                text->textSource()->updaeDVDPageItemFrameWhenSizeChanged(*text->textSource());
            } },
        { "button",
            [&] {
                // The frame and the colour stay the same, but the shape does not. In a frame 80
                // wide, 160x70 is drawn 35 high and 100x70 is drawn 56 high, so a shadow looked up
                // by frame alone would be the wrong one.
                button->setButtonResource(
                    std::make_shared<MenuFixtures::PictureButton>(filled(kRed, 100, 70)));
            } },
    };
    DVDShadowCache &cache = DVDShadowCache::shared();
    // This first drawing fills the cache, so that the first change already meets kept shadows that
    // belong to the old state.
    QImage before = page->pictureAtTime(0);
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        c.change();
        // The drawing with the kept shadows has to come before the clear, or there would be
        // nothing stale to catch. The second drawing then serves twice: it is the reference for
        // this change, and it fills the cache again for the next one.
        const QImage kept = page->pictureAtTime(0);
        cache.clear();
        const QImage fresh = page->pictureAtTime(0);
        EXPECT_EQ(kept, fresh);
        // Without this check a change that had no visible effect would pass the comparison above
        // and prove nothing about the cache.
        EXPECT_NE(kept, before);
        before = kept;
    }
    // Drawn again unchanged: every shadow is a kept one.
    const auto hits = cache.figures().hits;
    EXPECT_EQ(page->pictureAtTime(0), before);
    // Five items cast a shadow here: the three pictures, the text and the button. The cache was
    // refilled by the last reference drawing of the loop, so drawing the unchanged page finds all
    // five.
    EXPECT_EQ(cache.figures().hits, hits + 5);
}

TEST(DVDPage, AStaticTextOverAThumbnailIsOnTop)
{
    const ProjectAspect wide(1);
    auto page = barePage();
    auto text = textItem(QPointF(300, 240), kGreen);
    auto thumbnail = pictureItem(QRectF(150, 140, 300, 200), kRed);
    // Listed first, drawn last.
    page->setItemArray({ text, thumbnail });
    const QImage picture = page->pictureAtTime(0);
    const QRectF frame = text->frame();
    // The backdrop's left edge, where no letter is: green over the red picture.
    const QColor backdrop = at(picture, int(frame.x() + 3), int(frame.center().y()));
    // The probe is 3 units inside the left edge at half height, away from the corners that the
    // backdrop's radius rounds off. The thumbnail spans x 150 to 450 and y 140 to 340, so it lies
    // under this point as well.
    EXPECT_TRUE(near(backdrop, kGreen)) << PictureProbe::describe(backdrop);
    EXPECT_TRUE(near(at(picture, 160, 150), kRed));
    // And in itemArray's order the thumbnail would cover it.
    page->setItemArray({ thumbnail });
    EXPECT_TRUE(
        near(at(page->pictureAtTime(0), int(frame.x() + 3), int(frame.center().y())), kRed));
}

// A new page takes its default background's size from the picture's header: pages are
// mostly given another background, and a picture decoded once stays shared with the template
// (8 MiB for the default one) for the rest of the run.
TEST(DVDPage, ANewPageSizesItsDefaultBackgroundWithoutDecodingIt)
{
    const auto library = DVDLibraryResource::share();
    const auto background
        = DVDPage::findDVDResources(library->backgrounds(), QStringLiteral("AColor_01"));
    ASSERT_TRUE(background);
    (void)library->buttons(); // the catalogue read before, not counted
    std::shared_ptr<DVDPage> page;
    const TestSupport::Cost cost = TestSupport::costOf([&] { page = std::make_shared<DVDPage>(); });
    // The limit is half of the 8 MiB the decoded picture takes, so decoding it inside the
    // constructor would exceed it, while reading the header and building the page's objects stays
    // well below.
    EXPECT_LT(cost.peakBytes, int64_t(4) * 1024 * 1024);

    // The picture is decoded only after the measurement. The resource keeps a decoded picture, so
    // asking for it earlier would hide the cost this test looks for.
    const QImage decoded = background->backgroundImage();
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(background->backgroundSize(), decoded.size());
    // The canvas worked out from the header's size has to equal the one worked out from the real
    // pixels, and the crop of a new page starts as the whole canvas.
    EXPECT_EQ(
        page->imageCanvasRect(), ControllerFunction::imageCanvasWithMax16_9RectWithImage(decoded));
    EXPECT_EQ(page->imageCropRect(), page->imageCanvasRect());
}

TEST(DVDPage, TheBackgroundIsThePictureOrTheAnimatedOne)
{
    const ProjectAspect wide(1);
    auto plain = std::make_shared<DVDPage>();
    const auto resource = plain->backgourndPictureResource();
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->name(), QStringLiteral("AColor_01"));
    const QImage background = resource->backgroundImage();
    ASSERT_FALSE(background.isNull());
    const QColor backgroundColour
        = background.pixelColor(background.width() / 2, background.height() / 2);

    struct Case
    {
        const char *what;
        bool useDrawer;
        bool withDrawer;
        enum { Nothing, Picture, Drawer } shows;
    };
    // Another background resource: the page draws it, not the one it drew before.
    const auto other = DVDPage::findDVDResources(
        DVDLibraryResource::share()->backgrounds(), QStringLiteral("AColor_04"));
    ASSERT_TRUE(other);
    ASSERT_NE(other, resource);
    const QImage otherPicture = other->backgroundImage();
    const QColor otherColour
        = otherPicture.pixelColor(otherPicture.width() / 2, otherPicture.height() / 2);
    // The two backgrounds must differ clearly, or the check after the switch would also pass with
    // the old picture still showing.
    ASSERT_FALSE(near(otherColour, backgroundColour));
    // The page is drawn once before its resource is replaced, so a background kept from that first
    // drawing would show up in the next one.
    EXPECT_TRUE(near(at(plain->pictureAtTime(0), 427, 240), backgroundColour));
    plain->setBackgourndPictureResource(other);
    EXPECT_TRUE(near(at(plain->pictureAtTime(0), 427, 240), otherColour));

    const Case cases[] = {
        { "the picture", false, false, Case::Picture },
        { "a drawer that is not used", false, true, Case::Picture },
        { "the drawer", true, true, Case::Drawer },
        { "a drawer asked for and missing", true, false, Case::Nothing },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto page = std::make_shared<DVDPage>();
        // The drawer is made for every row but attached only where the row says so. Its call count
        // shows that a page not using its drawer does not even ask it to draw, which the colour
        // alone could not tell.
        auto drawer = std::make_shared<MenuFixtures::SolidDrawer>(kBlue);
        page->setUse_menu_drawer(c.useDrawer);
        if (c.withDrawer)
            page->setMenu_drawer(drawer);
        const QImage picture = page->pictureAtTime(2500000);
        ASSERT_EQ(picture.size(), QSize(854, 480));
        const QColor centre = at(picture, 427, 240);
        switch (c.shows) {
        case Case::Nothing:
            EXPECT_TRUE(PictureProbe::isClear(centre)) << PictureProbe::describe(centre);
            break;
        case Case::Picture:
            EXPECT_TRUE(near(centre, backgroundColour)) << PictureProbe::describe(centre);
            EXPECT_EQ(drawer->calls, 0);
            break;
        case Case::Drawer:
            EXPECT_TRUE(near(centre, kBlue));
            EXPECT_EQ(drawer->calls, 1);
            // The page hands its time on unchanged, in microseconds, so 2500000 is 2.5 s. The
            // width the drawer receives is that of the whole page.
            EXPECT_EQ(drawer->lastTime, 2500000);
            EXPECT_EQ(drawer->lastRectWidth, 854);
            break;
        }
    }
}

// In the expected rows y and height stay, the width becomes height times 16/9 or 4/3, and the crop
// keeps its centre unless x would fall below 0. For 1920x1080 at 4:3 the width is 1440 and x is
// (1920 - 1440) / 2 = 240. For the crop at x = 100 the centre is 420 and the new width 853.33,
// which would give x = -6.67, so it becomes 0.
TEST(DVDPage, TheCropFollowsAnAspectSwitch)
{
    struct Case
    {
        int64_t aspect;
        QRectF crop;
        QRectF expected;
    };
    const Case cases[] = {
        { 1, { 0, 0, 640, 480 }, { 0, 0, 853.33333333333337, 480 } },
        { 0, { 0, 0, 1920, 1080 }, { 240, 0, 1440, 1080 } },
        { 1, { 100, 50, 640, 480 }, { 0, 50, 853.33333333333337, 480 } },
        { 0, { 0, 0, 640, 360 }, { 80, 0, 480, 360 } },
        { 2, { 0, 0, 1920, 1080 }, { 240, 0, 1440, 1080 } }, // any aspect but 1 is 4:3 here
    };
    for (const Case &c : cases) {
        const ProjectAspect project(c.aspect);
        DVDPage page;
        page.setImageCropRect(c.crop);
        page.changedBackgroundImageCropRectIfAspectChanged();
        const QRectF r = page.imageCropRect();
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-4) << c.aspect;
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-4) << c.aspect;
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-4) << c.aspect;
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-4) << c.aspect;
    }
}

TEST(DVDPage, WhatTheAuthoringLibraryReads)
{
    // This one is not const because the aspect is switched halfway. The page made at 4:3 has to
    // report the 16:9 size afterwards, which shows that it does not store its size when it is
    // made.
    ProjectAspect project(0);
    auto page = std::make_shared<DVDPage>();
    EXPECT_EQ(page->aspectType(), DVDAspectType4x3);
    EXPECT_EQ(page->menuSize(), QSizeF(640, 480));
    EXPECT_EQ(page->menuRect(), QRectF(0, 0, 640, 480));
    EXPECT_EQ(page->imageAtTime(DVDPageItem::stillTime).extent(), QRectF(0, 0, 640, 480));
    project.set(1);
    EXPECT_EQ(page->menuSize(), QSizeF(854, 480));
    page->setMenuDuration(12.5);
    EXPECT_EQ(page->duration(), 12.5);
    auto item = std::make_shared<DVDPageItem>();
    page->setItemArray({ item, page->playButtonItem() });
    EXPECT_EQ(page->items(), (QList<Platform::ObjectPtr> { item, page->playButtonItem() }));
    EXPECT_FALSE(page->parent());
    page->setParent(item);
    EXPECT_EQ(page->parent(), item);
}

TEST(DVDPage, TheArchiveHoldsTheAnimatedBackgroundButNotTheDiscPlansLinks)
{
    const QStringList keys = DVDPage().allCoderKeys();
    // The positions are checked as well as the names: the two keys of the animated background come
    // last, after the other twelve.
    ASSERT_EQ(keys.size(), 14);
    EXPECT_EQ(keys[12], QStringLiteral("menu_drawer"));
    EXPECT_EQ(keys[13], QStringLiteral("use_menu_drawer"));

    auto page = std::make_shared<DVDPage>();
    auto item = std::make_shared<DVDPageItem>();
    page->setItemArray({ item });
    // The parent is set on purpose, so that its absence after unarchiving shows that the archive
    // leaves it out. With nothing set, the check below would hold in any case.
    page->setParent(item);
    page->setImageCropRect(QRectF(10, 20, 300, 200));
    page->setUse_menu_drawer(true);
    QString error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(page));
    const auto back
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data, &error).toObject<DVDPage>();
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_FALSE(back->parent());
    EXPECT_FALSE(back->dvd());
    EXPECT_FALSE(back->menu_drawer());
    EXPECT_TRUE(back->use_menu_drawer());
    EXPECT_EQ(back->imageCropRect(), QRectF(10, 20, 300, 200));
    ASSERT_EQ(back->itemArray().size(), 1u);

    // A drawer that draws nothing is refused.
    const QString dir = TestSupport::freshFolder(QStringLiteral("page-drawer"));
    ASSERT_TRUE(TestSupport::writeFile(dir + QStringLiteral("/page"), data));
    // The copy differs from the archive that was just read back successfully in what stands under
    // the page's menu_drawer key: a DVDPageItem, which is no drawer. The whole page is refused,
    // not just that value, and the error has to name the key.
    ASSERT_TRUE(ProjectFixtures::craftArchive(dir + QStringLiteral("/page"),
        dir + QStringLiteral("/crafted"),
        { QStringLiteral("own-key"), QStringLiteral("DVDPage"), QStringLiteral("menu_drawer"),
            QStringLiteral("DVDPageItem") }));
    // Cleared so that the message checked below can only come from the second unarchiving.
    error.clear();
    EXPECT_FALSE(Platform::KeyedUnarchiver::unarchiveTopLevelObject(
        TestSupport::readFile(dir + QStringLiteral("/crafted")), &error)
                     .toObject<DVDPage>());
    EXPECT_TRUE(error.contains(QLatin1String("menu_drawer"))) << error.toStdString();
}

// A page with something of every kind: a framed title with a shadow and its moving excerpt,
// an unframed one, a text with outline and backdrop, the three buttons, and an animated
// background.
std::shared_ptr<DVDPage> busyPage(const std::shared_ptr<DVDTitleData> &title)
{
    auto page = std::make_shared<DVDPage>();
    auto framed = std::make_shared<DVDPageItem>();
    framed->setFrame(QRectF(60, 200, 240, 180));
    framed->setMedia(title);
    framed->setShadowOffsetValue(8);
    framed->setShadowAngleValue(-45);
    auto rounded = std::make_shared<DVDPageItem>();
    rounded->setFrame(QRectF(400, 200, 240, 180));
    rounded->setUseFrame(false);
    rounded->setTitleRoundValue(0.4);
    rounded->setMedia(title);
    // The order is relied on by callers: the slideshow test takes the framed title from index 1.
    // Both titles show the same media, so one drawing of the page needs two excerpts of the same
    // clips.
    page->setItemArray({ textItem(QPointF(427, 420), kGreen), framed, rounded,
        page->preButtonItem(), page->playButtonItem(), page->nextButtonItem() });
    page->setMenu_drawer(std::make_shared<MenuFixtures::SolidDrawer>(kBlue));
    page->setUse_menu_drawer(true);
    return page;
}

TEST(DVDPage, OnePageDrawnFromTwoThreadsAtOnce)
{
    const ProjectAspect wide(1);
    // The maker is set on the class, not on one item, so it applies to all items until it is
    // reset. It has to be in place before the first drawing, as the excerpts are asked for while
    // the page is drawn.
    DVDPageItem::setExcerptMaker([](const DVDPageItem &) {
        return std::make_shared<MenuFixtures::SolidExcerpt>(4000000, kRed);
    });
    auto title = std::make_shared<DVDTitleData>();
    auto clip = std::make_shared<MediaData>();
    clip->setPreviewImage(filled(kWhite, 32, 18));
    title->addMediaData(clip);
    const auto page = busyPage(title);
    const DVDTime times[] = { 0, 1000000, DVDPageItem::stillTime, 2000000 };
    // The reference pictures are drawn on this thread before the others start, so a mismatch later
    // can only come from the drawings running together or from the excerpts being dropped.
    std::vector<QImage> expected;
    for (const DVDTime t : times)
        expected.push_back(page->pictureAtTime(t));
    ASSERT_FALSE(expected[0].isNull());
    // The framed title's frame is (60, 200, 240, 180), so its centre is (180, 290). Red comes from
    // the excerpt and white from the clip's preview picture, which is what stillTime shows.
    EXPECT_TRUE(near(at(expected[0], 180, 290), kRed)); // the excerpt in the framed title
    EXPECT_TRUE(near(at(expected[2], 180, 290), kWhite)); // the still

    std::atomic<int> mismatches { 0 };
    const auto draw = [&] {
        for (int round = 0; round < 3; ++round)
            for (size_t i = 0; i < std::size(times); ++i) {
                // A new time drops the excerpts, as the menu movie does.
                if (round == 1)
                    for (const auto &item : page->itemArray())
                        item->setCurrentTime(times[i]);
                if (page->pictureAtTime(times[i]) != expected[i])
                    ++mismatches;
            }
    };
    std::thread a(draw);
    std::thread b(draw);
    a.join();
    b.join();
    // The maker is reset after both threads have ended, since a drawing still running could ask
    // for an excerpt. Left in place, it would give the later tests flat colours instead of real
    // moving excerpts.
    DVDPageItem::setExcerptMaker(nullptr);
    EXPECT_EQ(mismatches, 0);
}

// A still of a clip as its preview picture: a frame of an ffmpeg test pattern.
QImage clipThumbnail(const QString &pattern)
{
    // The pattern is part of the file name, so each pattern gets a file of its own. The size is
    // the same as in patternTitle, so the preview picture and the clip have the same shape.
    const QString path
        = TestSupport::mediaFixture(QStringLiteral("menu-thumbnail-%1.png").arg(pattern),
            { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                pattern + QStringLiteral("=size=320x180:rate=1"), QStringLiteral("-frames:v"),
                QStringLiteral("1") });
    return QImage(path);
}

// 4 s of the pattern, moving, as a clip of a title: its first frame as the preview picture.
std::shared_ptr<DVDTitleData> patternTitle(const QString &pattern)
{
    const QString path = TestSupport::mediaFixture(QStringLiteral("menu-clip-%1.mp4").arg(pattern),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            pattern + QStringLiteral("=size=320x180:rate=10"), QStringLiteral("-t"),
            QStringLiteral("4"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
            QStringLiteral("-q:v"), QStringLiteral("3") });
    auto title = std::make_shared<DVDTitleData>();
    auto clip = std::make_shared<MediaData>();
    clip->setPreviewImage(clipThumbnail(pattern));
    clip->setVcmovie(VCMovie::movieWithPath(path));
    title->addMediaData(clip);
    return title;
}

// The centre part of a sample picture that fills a page of that size.
QImage pagePicture(int index, const QSize &size)
{
    // Expanding makes the photo cover the size in both directions, and the overhang is cut equally
    // on both sides. A 1000x1000 photo for an 854x480 page becomes 854x854 and loses (854 - 480) /
    // 2 = 187 rows at the top and as many at the bottom.
    const QImage photo = SlideshowFixtures::samplePhoto(index);
    const QImage filled
        = photo.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return filled.copy(QRect(
        QPoint((filled.width() - size.width()) / 2, (filled.height() - size.height()) / 2), size));
}

// A background slideshow of three sample pictures joined by that transition, 3.0 s and
// 0.8 s, as the background dialog makes it.
std::shared_ptr<BackgroundRenderData> pageSlideshow(const QString &transition, int firstPicture)
{
    auto drawer = BackgroundRenderData::defaultDrawer();
    drawer->setRenderName(transition);
    BackgroundRenderData::PictureList pictures;
    for (int i = 0; i < 3; ++i) {
        auto picture = std::make_shared<BackPictureItem>();
        // Both shapes are supplied, so the same slideshow can be drawn on a 16:9 or a 4:3 page.
        // The template test needs this, as its menus come in both.
        picture->setPreviewImage16_9(pagePicture(firstPicture + i, QSize(854, 480)));
        picture->setPreviewImage4_3(pagePicture(firstPicture + i, QSize(640, 480)));
        pictures.push_back(picture);
    }
    drawer->setImageItemArray(pictures);
    return drawer;
}

// A point of the page at least 16 units from every item's frame (shadows and frame
// pictures spill over it); (-1, -1) when there is none.
QPoint freePoint(const DVDPage &page, const QSizeF &size)
{
    // The search goes in steps of 8 from the bottom left and returns the first hit, in the same
    // page units that the probes take. Callers have to check for the negative result before
    // probing.
    for (int y = 8; y < int(size.height()); y += 8)
        for (int x = 8; x < int(size.width()); x += 8) {
            bool covered = false;
            for (const auto &item : page.itemArray())
                covered
                    = covered || item->frame().adjusted(-16, -16, 16, 16).contains(QPointF(x, y));
            if (!covered)
                return QPoint(x, y);
        }
    return QPoint(-1, -1);
}

// A real background slideshow and real moving excerpts: the transition renderer and the
// clips' movie are shared by every drawing of the page.
TEST(DVDPage, OnePageWithItsSlideshowAndMovingExcerptsDrawnFromTwoThreadsAtOnce)
{
    const ProjectAspect wide(1);
    const QString video = ProjectFixtures::numberedVideo(6);
    ASSERT_FALSE(video.isEmpty());
    auto title = std::make_shared<DVDTitleData>();
    for (const int64_t start : { 0, 3000000 }) {
        auto clip = std::make_shared<MediaData>();
        auto movie = VCMovie::movieWithPath(video);
        // The two clips are cut from one video, 0 to 2 s and 3 to 5 s, so the excerpt has to cross
        // a gap in the source and cannot be right by simply playing the file through.
        movie->setTrimStart(start);
        movie->setTrimStop(start + 2000000);
        clip->setVcmovie(movie);
        clip->setPreviewImage(filled(kWhite, 32, 24));
        title->addMediaData(clip);
    }
    const auto page = busyPage(title);
    page->setMenu_drawer(pageSlideshow(QStringLiteral("Zoom Dissolve"), 0));
    const DVDTime times[] = { 3400000, 0, 1000000, DVDPageItem::stillTime, 6900000, 3600000 };
    std::vector<QImage> expected;
    for (const DVDTime t : times)
        expected.push_back(page->pictureAtTime(t));
    ASSERT_FALSE(expected[0].isNull());
    // The excerpts move (pictures 9 and 35 of the video), and the background is in its
    // transition at 3.4 s but not at 1 s.
    const QRect framed = Platform::GraphicsContext::flippedRect(
        page->itemArray()[1]->frame().adjusted(20, 20, -20, -20), expected[0].height())
                             .toRect();
    EXPECT_GT(maxDifference(expected[0].copy(framed), expected[1].copy(framed)), 64);
    // The top left corner of the page holds no item, so it shows the slideshow alone. At 3.4 s it
    // must differ from the first picture, and at 1 s it must match it within a small tolerance for
    // scaling and colour conversion.
    EXPECT_GT(maxDifference(expected[0].copy(QRect(0, 0, 40, 40)),
                  pagePicture(0, QSize(854, 480)).copy(QRect(0, 0, 40, 40))),
        16);
    EXPECT_LE(maxDifference(expected[2].copy(QRect(0, 0, 40, 40)),
                  pagePicture(0, QSize(854, 480)).copy(QRect(0, 0, 40, 40))),
        2);

    std::atomic<int> mismatches { 0 };
    const auto draw = [&](size_t first) {
        for (int round = 0; round < 3; ++round)
            for (size_t i = 0; i < std::size(times); ++i) {
                // The threads start three places apart in a list of six times. They therefore
                // mostly want different times at the same moment, which is the hard case for a
                // renderer and a movie that both of them use.
                const size_t k = (first + i) % std::size(times);
                // A new time drops the excerpts, as the menu movie does.
                if (round == 1)
                    for (const auto &item : page->itemArray())
                        item->setCurrentTime(times[k]);
                if (maxDifference(page->pictureAtTime(times[k]), expected[k]) != 0)
                    ++mismatches;
            }
    };
    std::thread a(draw, 0);
    std::thread b(draw, 3);
    a.join();
    b.join();
    EXPECT_EQ(mismatches, 0);
}

// The page the menu dialogs make of a template menu: its background, a framed title per
// thumbnail place (of the titles given, in order), its buttons; with a text and a shadow.
std::shared_ptr<DVDPage> pageFromTemplate(
    const DVDMenu &menu, const std::vector<std::shared_ptr<DVDTitleData>> &titles)
{
    auto page = std::make_shared<DVDPage>();
    const auto background = menu.backgroundResource();
    page->setBackgourndPictureResource(background);
    // A template without a background resource gives an empty image here instead of a null access.
    const QRectF canvas = ControllerFunction::imageCanvasWithMax16_9RectWithImage(
        background ? background->backgroundImage() : QImage());
    page->setImageCanvasRect(canvas);
    page->setImageCropRect(canvas);
    // The canvas is made for 16:9, so a 16:9 page can use it as its crop unchanged. For the other
    // shape the crop has to be narrowed, and that works on the crop set just above, so the order
    // matters.
    if (page->aspectType() != DVDAspectType16x9)
        page->changedBackgroundImageCropRectIfAspectChanged();
    DVDPage::ItemList items;
    size_t next = 0;
    for (const auto &object : menu.items()) {
        const auto *element = dynamic_cast<const DVDMenuItem *>(object.get());
        if (!element)
            continue;
        // A button place reuses the page's own button item and takes over the template's picture
        // and frame. A kind that is neither play nor previous is treated as the next button.
        if (const auto button = element->buttonResource()) {
            const long kind = ButtonType::type(*button);
            auto item = kind == DVDPageItem::PlayButton ? page->playButtonItem()
                : kind == DVDPageItem::PreviousButton   ? page->preButtonItem()
                                                        : page->nextButtonItem();
            item->setButtonResource(button);
            item->setFrame(element->frame());
            item->updateItemImage();
            // A thumbnail place takes the next title in order, and a place for which no title is
            // left is skipped. A template with 5 places and 3 titles gives 3 items, which is the
            // count the test below expects.
            items.push_back(item);
        } else if (const auto frame = element->frameResource(); frame && next < titles.size()) {
            auto item = std::make_shared<DVDPageItem>();
            item->setFrameResource(frame);
            item->setFrame(element->frame());
            item->setMedia(titles[next++]);
            item->setShadowOffsetValue(6);
            item->setShadowAngleValue(-45);
            items.push_back(item);
        }
    }
    const QSizeF size = page->menuSize();
    // The text is added last because the template test finds it with itemArray().back(). Its place
    // is measured from the page's size, so it is centred near the top of both page shapes.
    items.push_back(textItem(QPointF(size.width() / 2, size.height() - 50), QColor(0, 96, 160)));
    page->setItemArray(items);
    return page;
}

TEST(DVDPage, EveryShippedTemplateMenuWithThreeTitles)
{
    std::vector<std::shared_ptr<DVDTitleData>> titles;
    for (const QString &pattern : { QStringLiteral("testsrc2"), QStringLiteral("smptehdbars"),
             QStringLiteral("mandelbrot") }) {
        titles.push_back(patternTitle(pattern));
        const auto clip = titles.back()->mediaDataArray().front();
        ASSERT_EQ(clip->previewImage().size(), QSize(320, 180)) << pattern.toStdString();
        ASSERT_TRUE(clip->vcmovie()) << pattern.toStdString();
    }
    const auto menus = DVDLibraryResource::share()->menus();
    ASSERT_EQ(menus.size(), 10);
    const QStringList transitions = TransitionManager::manager().allCompositionNamesResort();
    ASSERT_FALSE(transitions.isEmpty());
    const QString out = ProjectFixtures::testOutputFolder(QStringLiteral("menu-pages"));
    std::set<std::pair<int, int>> sizes;
    int index = 0;
    for (const auto &menu : menus) {
        SCOPED_TRACE(menu->identifier().toStdString());
        // The project takes the aspect of each template before its page is made, because
        // pageFromTemplate and the drawing both depend on it.
        const ProjectAspect project(menu->aspectType());
        const auto page = pageFromTemplate(*menu, titles);
        const QImage picture = page->pictureAtTime(DVDPageItem::stillTime);
        ASSERT_EQ(picture.size(), menu->menuSize().toSize());
        EXPECT_EQ(picture.size(),
            menu->aspectType() == DVDAspectType4x3 ? QSize(640, 480) : QSize(854, 480));
        ASSERT_TRUE(
            picture.save(out + QLatin1Char('/') + menu->identifier() + QStringLiteral(".png")));

        // Opaque everywhere (the background covers the page), the thumbnails show their
        // clips' pictures, and the text its backdrop.
        EXPECT_EQ(at(picture, 0, 0).alpha(), 255);
        EXPECT_EQ(at(picture, picture.width() - 1, picture.height() - 1).alpha(), 255);
        int thumbnails = 0;
        int places = 0;
        for (const auto &object : menu->items())
            places += dynamic_cast<const DVDMenuItem *>(object.get())->frameResource() != nullptr;
        for (const auto &item : page->itemArray()) {
            if (item->type() != DVDPageItem::Title)
                continue;
            ++thumbnails;
            const QRectF f = item->frame();
            // The centre of a thumbnail must not be black, as it would be if the clip's picture
            // were missing. The tolerance of 2 keeps dark but real colours from being counted as
            // black.
            EXPECT_FALSE(near(at(picture, int(f.center().x()), int(f.center().y())), kBlack, 2));
        }
        // Either all of the template's places are filled or, when it has more than three, all
        // three titles are used.
        EXPECT_EQ(thumbnails, std::min(places, 3));
        const QRectF text = page->itemArray().back()->frame();
        EXPECT_TRUE(
            near(at(picture, int(text.x() + 3), int(text.center().y())), QColor(0, 96, 160)));

        // The same page moving: its titles show their clips' excerpts and its background
        // is a slideshow half way through its first transition (3.4 s of 3.0 s and 0.8 s),
        // a different transition for each template.
        const QString transition = transitions[index % transitions.size()];
        SCOPED_TRACE(transition.toStdString());
        const auto slideshow = pageSlideshow(transition, index);
        page->setMenu_drawer(slideshow);
        page->setUse_menu_drawer(true);
        const DVDTime time = 3400000;
        const QImage moving = page->pictureAtTime(time);
        ASSERT_EQ(moving.size(), picture.size());
        sizes.insert({ moving.width(), moving.height() });
        ASSERT_TRUE(moving.save(
            out + QLatin1Char('/') + menu->identifier() + QStringLiteral(" moving.png")));
        EXPECT_EQ(at(moving, 0, 0).alpha(), 255);
        EXPECT_EQ(at(moving, moving.width() - 1, moving.height() - 1).alpha(), 255);
        for (const auto &item : page->itemArray()) {
            if (item->type() != DVDPageItem::Title)
                continue;
            EXPECT_TRUE(std::dynamic_pointer_cast<SegmentsMovie>(item->item_segment_movie()));
            const QRectF f = item->frame();
            const QColor shown = at(moving, int(f.center().x()), int(f.center().y()));
            EXPECT_FALSE(near(shown, kBlack, 2)) << describe(shown);
        }
        // Where no item lies, the page shows the slideshow's own picture then.
        const QImage background = DLBitmapImage::imageDrawnWith(
            moving.size(), [&](Platform::GraphicsContext &, QPainter &) {
                slideshow->drawInRect(QRectF(QPointF(0, 0), moving.size()), time);
            });
        const QPoint free = freePoint(*page, moving.size());
        ASSERT_GE(free.x(), 0);
        EXPECT_TRUE(near(at(moving, free.x(), free.y()), at(background, free.x(), free.y()), 2));
        // Neither the first picture nor the second, but the transition between them.
        for (const int shown : { index, index + 1 })
            EXPECT_GT(maxDifference(background, pagePicture(shown, moving.size())), 32) << shown;
        ++index;
    }
    // Ten templates save two pictures each, the still and the moving one.
    EXPECT_EQ(TestSupport::filesIn(out).size(), 20);
    // Both page shapes.
    EXPECT_EQ(sizes, (std::set<std::pair<int, int>> { { 640, 480 }, { 854, 480 } }));
}

TEST(DVDPage, AResourceIsFoundByItsNameOrElseTheListsFirst)
{
    const auto backgrounds = DVDLibraryResource::share()->backgrounds();
    const auto frames = DVDLibraryResource::share()->frames();
    ASSERT_GE(backgrounds.size(), 2);
    ASSERT_FALSE(frames.isEmpty());
    // A plain search written apart from the function under test, so the expected values do not
    // come from the code they check. It gives null when no name matches, and the loop below
    // asserts that the expected value is not null.
    const auto named = [](const auto &list, const QString &name) {
        for (const auto &resource : list)
            if (resource && resource->name() == name)
                return resource;
        return typename std::decay_t<decltype(list)>::value_type();
    };
    const auto second = backgrounds.at(1);
    ASSERT_TRUE(second);
    // If the second name equalled the first, a lookup that ignored names and always gave the first
    // entry would still pass the first row.
    ASSERT_NE(second->name(), backgrounds.first()->name());

    struct Case
    {
        const char *what;
        QString name;
        std::shared_ptr<DVDMenuBackgroundResource> expected;
    };
    const Case cases[] = {
        { "a template's name", second->name(), second },
        { "the default page background", QStringLiteral("AColor_01"),
            named(backgrounds, QStringLiteral("AColor_01")) },
        { "a name no template has", QStringLiteral("no such background"), backgrounds.first() },
        { "an empty name", QString(), backgrounds.first() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.expected);
        EXPECT_EQ(DVDPage::findDVDResources(backgrounds, c.name), c.expected);
    }
    // The same rule for frames: an item's default frame is the one named "01".
    EXPECT_EQ(DVDPage::findDVDResources(frames, QStringLiteral("01")),
        named(frames, QStringLiteral("01")));
    EXPECT_EQ(DVDPage::findDVDResources(frames, QStringLiteral("no such frame")), frames.first());
    // An empty list has nothing to give.
    EXPECT_FALSE(DVDPage::findDVDResources(decltype(backgrounds)(), QStringLiteral("AColor_01")));
    EXPECT_FALSE(DVDPage::findDVDResources(decltype(frames)(), QString()));
}

} // namespace

// The items' pictures of a frame: items that show different clips are drawn side by side,
// items that show one clip one after another on one thread; each picture is its item's, in
// the items' order.
TEST(DVDPage, ItemsOfDifferentClipsAreDrawnSideBySideThoseOfOneClipInTurn)
{
    const ProjectAspect wide(1);
    // Each excerpt notes the thread that draws it and how many draw at once.
    struct Drawn
    {
        std::mutex mutex;
        std::map<const DVDPageItem *, std::set<std::thread::id>> threads;
        // Counting by clip and not over all excerpts allows different clips to overlap freely,
        // while two drawings of the same clip raise mostAtOnce to 2.
        std::map<const MediaData *, int> drawing; // at once, by clip
        int mostAtOnce = 0; // of any one clip
    } drawn;
    struct NotingExcerpt : MenuFixtures::SolidExcerpt
    {
        // The item, its clip and the colour it shows.
        NotingExcerpt(Drawn &d, const DVDPageItem &i, const MediaData *m, const QColor &c)
            : SolidExcerpt(4000000, c)
            , drawn(d)
            , item(i)
            , clip(m)
        {
        }
        Platform::CIImage ciImageAtTime(int64_t time) override
        {
            {
                std::lock_guard lock(drawn.mutex);
                drawn.threads[&item].insert(std::this_thread::get_id());
                drawn.mostAtOnce = std::max(drawn.mostAtOnce, ++drawn.drawing[clip]);
            }
            // The pause is taken outside the lock, with the clip still counted as being drawn. It
            // widens the moment in which a second drawing of that clip would be noticed; holding
            // the lock here would force the excerpts to take turns and hide the fault.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            {
                std::lock_guard lock(drawn.mutex);
                --drawn.drawing[clip];
            }
            return SolidExcerpt::ciImageAtTime(time);
        }
        Drawn &drawn;
        const DVDPageItem &item;
        const MediaData *clip;
    };
    const QColor colours[] = { kRed, kGreen, kBlue, kWhite };
    DVDPageItem::setExcerptMaker(
        [&](const DVDPageItem &item) -> std::shared_ptr<ExcerptFrameSource> {
            const auto medias = item.getMovieMediasForItem();
            const MediaData *clip = medias.empty() ? nullptr : medias.front().get();
            // The frames start at x 10, 110, 210 and 310, so dividing by 100 gives 0 to 3, the
            // item's own index. The colour thus identifies the item and not the clip, which lets
            // two items of one clip be told apart.
            const int colour = int(item.frame().x()) / 100 % 4;
            return std::make_shared<NotingExcerpt>(drawn, item, clip, colours[colour]);
        });
    // Four titles of three clips: the first two titles show the same clip.
    std::vector<std::shared_ptr<DVDTitleData>> titles;
    std::vector<std::shared_ptr<MediaData>> clips;
    for (int i = 0; i < 3; ++i) {
        clips.push_back(std::make_shared<MediaData>());
        clips.back()->setPreviewImage(filled(kWhite, 32, 18));
    }
    DVDPage::ItemList items;
    for (int i = 0; i < 4; ++i) {
        auto title = std::make_shared<DVDTitleData>();
        // The indexes for i = 0 to 3 are 0, 0, 1 and 2, so the first two titles share a clip and
        // the others have one each.
        title->addMediaData(clips[size_t(std::max(0, i - 1))]);
        titles.push_back(title);
        auto item = std::make_shared<DVDPageItem>();
        item->setFrame(QRectF(100 * i + 10, 200, 90, 60));
        item->setUseFrame(false);
        item->setMedia(title);
        items.push_back(item);
    }
    // The text has no clip. It checks that such an item still gets its picture at its own place in
    // the result.
    items.push_back(textItem(QPointF(427, 420), kGreen));

    const std::vector<QImage> pictures = DVDPage::itemPictures(items, 1000000);
    // The maker refers to local variables of this test, so it must be removed before they go out
    // of scope.
    DVDPageItem::setExcerptMaker(nullptr);
    // The record is copied before the loop below draws items again on this thread. Those drawings
    // could otherwise add a second thread to an item's set and break the checks at the end.
    const auto threads = [&] {
        std::lock_guard lock(drawn.mutex);
        return drawn.threads;
    }();

    ASSERT_EQ(pictures.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(pictures[i].isNull());
        EXPECT_EQ(pictures[i].size(), items[i]->pictureAtTime(1000000).size());
    }
    // The frames are 90x60, so (45, 30) is the centre of the item's own picture. The first two
    // items share a clip but have different colours, so swapped results would be seen.
    for (size_t i = 0; i < 4; ++i) // each in the colour of its own excerpt
        EXPECT_TRUE(near(at(pictures[i], 45, 30), colours[i % 4])) << i;
    EXPECT_EQ(drawn.mostAtOnce, 1); // one clip is never drawn twice at once
    // The two items of the shared clip on one thread.
    ASSERT_EQ(threads.count(items[0].get()), 1u);
    ASSERT_EQ(threads.count(items[1].get()), 1u);
    // One thread per item shows that an item was not drawn on several threads. Only then does
    // comparing the first entry of both sets prove that the two items shared a thread.
    ASSERT_EQ(threads.at(items[0].get()).size(), 1u);
    ASSERT_EQ(threads.at(items[1].get()).size(), 1u);
    EXPECT_EQ(*threads.at(items[0].get()).begin(), *threads.at(items[1].get()).begin());
}
