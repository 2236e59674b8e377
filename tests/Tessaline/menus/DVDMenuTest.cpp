/*
 * Tests how DVD menu pages and their elements decide what they are, draw, copy, archive and free
 * themselves. Helpers write a small catalogue of plain-coloured pictures to disk, load it through
 * the shared library object and build elements from it. Tests then place elements on a page,
 * render it with imageAtTime and read single pixels, so a colour tells which layer won.
 * Coordinates count upwards from the bottom left. Jump targets are held weakly, so a test must
 * keep its own pointer to a target for as long as the element should have one.
 */
#include "TestSupport.h"
#include "support/TemplateFixtures.h"
#include "support/TestDisc.h"

#include <disc/DVDLibrary.h>
#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryFrameResource.h>
#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenu.h>
#include <menus/DVDMenuBackgroundResource.h>
#include <menus/DVDMenuItem.h>
#include <menus/DVDMenuTextResource.h>

#include <archive/ClassRegistry.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <base/RectGeometry.h>
#include <graphics/GraphicsContext.h>

#include <QDir>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

// Readable colours in failure messages.
void PrintTo(const QColor &colour, std::ostream *out)
{
    *out << colour.name(QColor::HexArgb).toStdString();
}

namespace {

using namespace TemplateFixtures;
using Platform::ObjectPtr;

// A text renderer drawing a white bar, pointing back at its element.
class TestTextSource : public Platform::Object, public DVDMenuTextResource
{
public:
    // The bar is 50 x 20, the proportions of the frames used later: a 104 x 44 frame less 2 units
    // on each side leaves 100 x 40, exactly twice the bar.
    Platform::CIImage textSourceImage() const override
    {
        return Platform::CIImage::constantColor({ 1, 1, 1, 1 }).cropped(QRectF(0, 0, 50, 20));
    }
    // The element hands itself over here, and the tests lock m_item to check that source and
    // element still belong together after a copy or an archive round trip.
    void setMenuItem(const ObjectPtr &item) override { m_item = item; }
    // The new source starts with no element. Whoever copies the element has to link the two again,
    // which the copy test checks.
    ObjectPtr copyTextResource() const override { return std::make_shared<TestTextSource>(); }

    // Weak because the element owns its source; a strong pointer back would keep both alive for
    // good.
    std::weak_ptr<Platform::Object> m_item;
};

// An element whose archive also says it lies behind the background.
class TestBehindItem : public DVDMenuItem
{
public:
    // The base class writes its own keys first, the level among them, and the extra key comes on
    // top. The archive test gives such an element level 4 and expects -100 after reading.
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        DVDMenuItem::encodeWithCoder(coder);
        coder.encodeBool(QStringLiteral("itemBehind"), true);
    }
};

// Runs during static initialisation, so both names are known before a test archives these classes.
// Because of the &&, the second class is added only when the first call returned true.
const bool registered = Platform::ClassRegistry::add<TestTextSource>("TestTextSource", "NSObject")
    && Platform::ClassRegistry::add<TestBehindItem>("TestBehindItem", "DVDMenuItem");

// Renders the whole extent on each call and counts from its lower left corner. The numbers equal
// page coordinates only while the extent starts at (0, 0), as it does for pages.
QColor colourAt(const Platform::CIImage &image, int x, int yUp)
{
    const QImage pixels = image.render(image.extent());
    return QColor::fromRgba(pixelAtYUp(pixels, x, yUp));
}

// Compares each channel, alpha included, and accepts a difference of up to 39. It serves for
// shadows, whose colour need not come out exact.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40 && std::abs(a.alpha() - b.alpha()) < 40;
}

// One green button, a red background, frame "ring": a yellow 5-pixel border around a
// transparent middle, whose mask is opaque on the border.
std::shared_ptr<DVDLibraryResource> drawingCatalogue()
{
    // The files must be complete before the load at the end. The part of a button's name after the
    // dash is its type, so 01-play is later found as "play".
    const QString p = freshPlugin("drawing");
    writePicture(p + "/buttons/01-play.png", { 40, 20 }, Qt::green);
    writePicture(p + "/buttons/01-next.png", { 40, 20 }, Qt::cyan);
    writePicture(p + "/backgrounds/red.png", { 64, 48 }, Qt::red);
    QImage frame(40, 40, QImage::Format_ARGB32);
    frame.fill(Qt::yellow);
    QImage mask(40, 40, QImage::Format_ARGB32);
    // What counts in a mask is its alpha: it is used to erase what lies under it, so black here is
    // just a convenient opaque colour.
    mask.fill(Qt::black);
    // Clears pixels 5 to 34 in both directions, a 30 x 30 hole that leaves 5 opaque pixels on each
    // side of the 40 x 40 picture.
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 35; ++x) {
            frame.setPixel(x, y, qRgba(0, 0, 0, 0));
            mask.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    // QImage::save does not create directories, so the folder has to exist first. The two file
    // names share the stem "ring", under which the pair is looked up.
    QDir().mkpath(p + "/frames");
    frame.save(p + "/frames/ring-frame.png");
    mask.save(p + "/frames/ring-mask.png");
    auto lib = DVDLibraryResource::share();
    lib->loadMenuResourceTemplate(p);
    return lib;
}

// The default size has the shape of the 40 x 40 ring frame, so a picture of this size is not
// cropped in a square element.
QImage solid(const QColor &colour, QSize size = { 40, 40 })
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A null target gives a button that is not valid and so is not drawn on a page. The element does
// not keep the target alive: passing a temporary would leave it without one as soon as the call is
// over.
std::shared_ptr<DVDMenuItem> buttonItem(const std::shared_ptr<DVDLibraryResource> &lib,
    const QString &button, const QRectF &frame, const ObjectPtr &target)
{
    auto item = std::make_shared<DVDMenuItem>();
    item->setButtonResource(lib->buttonResourceForPath(button));
    item->setFrame(frame);
    item->setJump(target);
    return item;
}

// Gives the element a frame resource but does not switch the frame on; tests that want the border
// call setUseFrame(true). The still picture needs both its flag and its image, since with the flag
// off the element counts as having no content.
std::shared_ptr<DVDMenuItem> pictureItem(
    const std::shared_ptr<DVDLibraryResource> &lib, const QRectF &frame, const ObjectPtr &target)
{
    auto item = std::make_shared<DVDMenuItem>();
    item->setFrameResource(lib->frameResourceForPath("ring"));
    item->setFrame(frame);
    item->setJump(target);
    item->setUseStaticImage(true);
    item->setMenuStaticImage(solid(Qt::blue));
    return item;
}

// The ratio is width over height, with the height raised to at least 1. 720 / 540 is 1.33 and
// counts as 4:3, while 720 / 480 is 1.5 and counts as 16:9. A ratio of 0 also gives 16:9, so 4:3
// is a band with a lower limit as well.
TEST(DVDMenu, AspectFollowsTheCanvasProportions)
{
    struct Case
    {
        QSizeF size;
        DVDAspectType aspect;
    };
    const Case cases[] = {
        { { 640, 480 }, DVDAspectType4x3 },
        { { 720, 540 }, DVDAspectType4x3 },
        { { 720, 480 }, DVDAspectType16x9 },
        { { 854, 480 }, DVDAspectType16x9 },
        { { 1.3, 0 }, DVDAspectType4x3 }, // 1.3 / max(0, 1)
        { { 0, 0 }, DVDAspectType16x9 },
    };
    for (const Case &c : cases) {
        DVDMenu menu;
        menu.setMenuSize(c.size);
        EXPECT_EQ(menu.aspectType(), c.aspect) << c.size.width() << " x " << c.size.height();
    }
    EXPECT_EQ(DVDMenu::menuSizeForAspectType(DVDAspectType4x3), QSizeF(640, 480));
    // A value outside the enumeration falls back to the wide canvas.
    EXPECT_EQ(DVDMenu::menuSizeForAspectType(DVDAspectType(7)), QSizeF(854, 480));

    DVDMenu menu;
    // The size also travels as a string, and both forms set the same state. The identifier's last
    // digit follows from that size: 1 for the wide page, 0 for 640 x 480. An empty category adds
    // no leading dash.
    menu.setMenuSizeObject("{854, 480}");
    menu.setName("Birthday");
    EXPECT_EQ(menu.identifier(), "Birthday-1");
    menu.setCategory("Kids");
    EXPECT_EQ(menu.identifier(), "Kids-Birthday-1");
    menu.setMenuSize({ 640, 480 });
    EXPECT_EQ(menu.identifier(), "Kids-Birthday-0");
    EXPECT_EQ(menu.menuSizeObject(), "{640, 480}");
}

// An element's kind follows from what is attached to it: a button resource makes a button, a frame
// resource a video element, and anything else is static. Static elements are valid without a
// target; the other two need one, and a disabled button is not valid even with it.
TEST(DVDMenuItem, KindsAndValidity)
{
    auto lib = drawingCatalogue();
    auto title = std::make_shared<TestTitle>();
    struct Case
    {
        const char *what;
        std::shared_ptr<DVDMenuItem> item;
        bool valid, isStatic, button, video, text, emptyHighlight;
    };
    auto plain = std::make_shared<DVDMenuItem>();
    auto text = std::make_shared<DVDMenuItem>();
    // useTextSource stores the source, switches text on and links the source back to the element.
    // setTextSource in the next case only stores it, so that element does not count as text.
    text->useTextSource(std::make_shared<TestTextSource>());
    auto textOff = std::make_shared<DVDMenuItem>();
    textOff->setTextSource(std::make_shared<TestTextSource>());
    auto disabled = buttonItem(lib, "01-play", { 0, 0, 80, 50 }, title);
    disabled->setDisabled(true);
    // The columns follow the order of the fields in Case. A picture element counts as video even
    // though its content is a still image.
    const Case cases[] = {
        { "plain", plain, true, true, false, false, false, true },
        { "text", text, true, true, false, false, true, false },
        { "text source without the flag", textOff, true, true, false, false, false, true },
        { "button with target", buttonItem(lib, "01-play", {}, title), true, false, true, false,
            false, false },
        { "button without target", buttonItem(lib, "01-play", {}, nullptr), false, false, true,
            false, false, false },
        { "disabled button", disabled, false, false, true, false, false, false },
        { "picture", pictureItem(lib, {}, title), true, false, false, true, false, true },
        { "picture without target", pictureItem(lib, {}, nullptr), false, false, false, true, false,
            true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.item->isValid(), c.valid);
        EXPECT_EQ(c.item->isStaticItem(), c.isStatic);
        EXPECT_EQ(c.item->isButtonItem(), c.button);
        EXPECT_EQ(c.item->isVideoItem(), c.video);
        EXPECT_EQ(c.item->isTextItem(), c.text);
        EXPECT_EQ(c.item->highlightModeEmptyInDVD(), c.emptyHighlight);
        EXPECT_TRUE(c.item->isAction());
        EXPECT_FALSE(c.item->forceShowItem());
    }
    EXPECT_EQ(std::dynamic_pointer_cast<TestTextSource>(text->textSource())->m_item.lock(), text);
    // The level alone decides whether an element lies behind the background, and -100 is the first
    // value on that side of the limit.
    plain->setLevel(-99);
    EXPECT_FALSE(plain->itemBehind());
    plain->setLevel(-100);
    EXPECT_TRUE(plain->itemBehind());
}

TEST(DVDMenu, DrawsBehindBackgroundAndInFront)
{
    auto lib = drawingCatalogue();
    auto title = std::make_shared<TestTitle>();
    auto menu = std::make_shared<DVDMenu>();
    menu->setMenuSize({ 640, 480 });
    menu->setBackgroundImageDrawMode(1);
    auto behind = buttonItem(lib, "01-play", { 100, 100, 80, 40 }, title);
    behind->setLevel(-100);
    auto front = buttonItem(lib, "01-play", { 300, 100, 80, 40 }, title);
    auto disabled = buttonItem(lib, "01-play", { 100, 300, 80, 40 }, title);
    disabled->setDisabled(true);
    auto noTarget = buttonItem(lib, "01-next", { 300, 300, 80, 40 }, nullptr);
    // The front button is listed before the one behind. The level, not the place in the list,
    // decides which of them the background covers.
    menu->setItems({ front, behind, disabled, noTarget });

    // Without a background the element behind it shows on the black canvas.
    Platform::CIImage page = menu->imageAtTime(0);
    ASSERT_EQ(page.extent(), QRectF(0, 0, 640, 480));
    // Both buttons are 80 x 40 and probed near the middle: (140, 120) lies in the one at (100,
    // 100), and (340, 120) in the one at (300, 100).
    EXPECT_EQ(colourAt(page, 140, 120), QColor(Qt::green));
    EXPECT_EQ(colourAt(page, 5, 5), QColor(Qt::black));

    menu->setBackgroundResource(lib->backgroundResourceForPath("red"));
    // An image shows the page as it was when asked for, so the page is drawn again after each
    // change.
    page = menu->imageAtTime(0);
    EXPECT_EQ(colourAt(page, 140, 120), QColor(Qt::red)); // hidden by the opaque background
    EXPECT_EQ(colourAt(page, 340, 120), QColor(Qt::green)); // in front
    EXPECT_EQ(colourAt(page, 301, 120), QColor(Qt::red)); // inside the 2-unit margin
    EXPECT_EQ(colourAt(page, 140, 320), QColor(Qt::red)); // disabled: not drawn
    EXPECT_EQ(colourAt(page, 340, 320), QColor(Qt::red)); // no target: not valid

    EXPECT_TRUE(disabled->imageAtTime(0).isNull());
    // The menu-thumbnail time forces a picture out of an element that is otherwise hidden, while
    // the ordinary thumbnail time respects the disabled state. The two page thumbnails below
    // differ in the same way.
    EXPECT_FALSE(disabled->imageAtTime(DVDMenuItem::menuThumbnailTime).isNull());
    EXPECT_TRUE(disabled->imageAtTime(DVDMenuItem::thumbnailTime).isNull()); // not forced

    const Platform::CIImage thumb = menu->menuThumbnailImage();
    EXPECT_EQ(colourAt(thumb, 140, 320), QColor(Qt::green)); // every element shows
    EXPECT_EQ(colourAt(thumb, 340, 320), QColor(Qt::cyan));
    EXPECT_EQ(colourAt(thumb, 140, 120), QColor(Qt::red)); // still behind
    EXPECT_EQ(colourAt(menu->thumbnailImage(), 140, 320), QColor(Qt::red));

    // The background picture is kept until it is refreshed.
    menu->setBackgroundResource(std::make_shared<DVDMenuBackgroundResource>());
    // Replacing the resource is not enough to change the page: the old red picture is still drawn
    // until updateBackgroundImage is called.
    EXPECT_EQ(colourAt(menu->imageAtTime(0), 5, 5), QColor(Qt::red));
    menu->updateBackgroundImage();
    EXPECT_EQ(colourAt(menu->imageAtTime(0), 5, 5), QColor(Qt::black));
}

TEST(DVDMenu, BackgroundModesAndPart)
{
    auto lib = drawingCatalogue();
    // Left half red, right half blue: 64 x 48.
    const QString path = QDir(TestSupport::scratchDir()).filePath("halves.png");
    QImage halves(64, 48, QImage::Format_ARGB32);
    halves.fill(Qt::red);
    // The painter is a temporary and ends with this statement, so the picture is finished before
    // it is saved.
    QPainter(&halves).fillRect(32, 0, 32, 48, Qt::blue);
    ASSERT_TRUE(halves.save(path));
    auto menu = std::make_shared<DVDMenu>();
    menu->setMenuSize({ 854, 480 });
    menu->setBackgroundResource(DVDMenuBackgroundResource::resourceWithPath(path));

    // The scale is the smaller of 854 / 64 = 13.3 and 480 / 48 = 10, so the picture becomes 640 x
    // 480 with bars of 107 on each side. x = 50 falls in the left bar; x = 200 is 93 into the
    // picture, which is source column 9, red.
    menu->setBackgroundImageDrawMode(0); // fit: 640 wide, bars left and right
    Platform::CIImage page = menu->imageAtTime(0);
    EXPECT_EQ(colourAt(page, 50, 240), QColor(Qt::black));
    EXPECT_EQ(colourAt(page, 200, 240), QColor(Qt::red));
    // Now 64 columns cover 854 units: x = 50 reads column 3, red, and x = 800 reads column 59,
    // blue. The new mode shows without a call to updateBackgroundImage.
    menu->setBackgroundImageDrawMode(2); // stretch
    page = menu->imageAtTime(0);
    EXPECT_EQ(colourAt(page, 50, 240), QColor(Qt::red));
    EXPECT_EQ(colourAt(page, 800, 240), QColor(Qt::blue));
    // The rectangle is in pixels of the source picture. Its 32 columns are stretched over the
    // whole page, so x = 800 now reads column 29, still in the red half.
    menu->setBackgroundImageRect({ 0, 0, 32, 48 }); // only the red half
    page = menu->imageAtTime(0);
    EXPECT_EQ(colourAt(page, 800, 240), QColor(Qt::red));
}

TEST(DVDMenuItem, PictureElementFrameMaskAndCorners)
{
    auto lib = drawingCatalogue();
    auto title = std::make_shared<TestTitle>();
    // The element is as large as the ring pictures, so they map one to one: (20, 20) lies in the
    // clear middle and (2, 2) on the 5-pixel border.
    auto item = pictureItem(lib, { 0, 0, 40, 40 }, title);
    item->setUseFrame(true);
    Platform::CIImage picture = item->imageAtTime(0);
    ASSERT_EQ(picture.extent(), QRectF(0, 0, 40, 40));
    EXPECT_EQ(colourAt(picture, 20, 20), QColor(Qt::blue)); // content
    EXPECT_EQ(colourAt(picture, 2, 2), QColor(Qt::yellow)); // frame picture over the mask

    // At the menu-thumbnail time only the frame picture.
    picture = item->imageAtTime(DVDMenuItem::menuThumbnailTime);
    EXPECT_EQ(colourAt(picture, 20, 20).alpha(), 0);
    EXPECT_EQ(colourAt(picture, 2, 2), QColor(Qt::yellow));

    // Without the frame: the content over the whole rectangle, no frame, no mask.
    item->setUseFrame(false);
    picture = item->imageAtTime(0);
    EXPECT_EQ(colourAt(picture, 20, 20), QColor(Qt::blue));
    EXPECT_EQ(colourAt(picture, 2, 2), QColor(Qt::blue));

    // Corners: 0.5 keeps them square; 20 on a 30-high element rounds with radius 15.
    item->setFrame({ 0, 0, 60, 30 });
    item->setRoundValue(0.5);
    EXPECT_EQ(colourAt(item->imageAtTime(0), 0, 0), QColor(Qt::blue));
    // The radius is limited to half the shorter side: min(60, 30) / 2 = 15.
    item->setRoundValue(20);
    picture = item->imageAtTime(0);
    EXPECT_EQ(colourAt(picture, 1, 1).alpha(), 0);
    EXPECT_EQ(colourAt(picture, 4, 15), QColor(Qt::blue)); // inside the radius-15 corner
    // The centre of pixel (3, 3) is 11.5 away from the corner's centre (15, 15) in both
    // directions, about 16.3 in all, which is outside 15. With radius 10 it would be 6.5 both
    // ways, about 9.2, and would stay.
    EXPECT_EQ(colourAt(picture, 3, 3).alpha(), 0); // cut by radius 15, kept by 10
    EXPECT_EQ(colourAt(picture, 30, 0), QColor(Qt::blue));

    // Behind the background: the content alone, even with the frame on.
    item->setRoundValue(0);
    item->setUseFrame(true);
    item->setLevel(-100);
    EXPECT_EQ(colourAt(item->imageAtTime(0), 2, 2), QColor(Qt::blue));

    // No content: black inside a frame, else the transparent canvas; no frame resource: no
    // picture.
    item->setUseStaticImage(false);
    item->setLevel(0);
    // The frame is still switched on from the step before, and its inner rectangle is filled with
    // black before content is drawn, so missing content leaves black.
    EXPECT_EQ(colourAt(item->imageAtTime(0), 20, 15), QColor(Qt::black));
    item->setUseFrame(false);
    EXPECT_EQ(colourAt(item->imageAtTime(0), 20, 15).alpha(), 0);
    // Without a frame resource the element is no longer a video element. It becomes static, and
    // with no text source there is nothing to draw.
    item->setFrameResource(nullptr);
    EXPECT_TRUE(item->isStaticItem());
    EXPECT_TRUE(item->imageAtTime(0).isNull());
}

// However a page or element got its size (an archive, a caller), what is drawn stays within
// what a DVD menu can use: a huge side is clamped, one that is not a number draws nothing.
TEST(DVDMenu, HugeSizesDrawClampedToWhatAMenuCanUse)
{
    auto lib = drawingCatalogue();
    auto title = std::make_shared<TestTitle>();
    const double nan = std::nan("");
    // Each side is clamped on its own and the proportions are not kept: 1e300 x 40 becomes 2048 x
    // 40. A side of exactly 2048 stays as it is. A null extent in the table stands for no picture
    // at all.
    const struct
    {
        QSizeF size;
        QRectF extent; // null: no picture
    } cases[] = {
        { { 23000, 23000 }, { 0, 0, 2048, 2048 } },
        { { 1e10, 1e10 }, { 0, 0, 2048, 2048 } }, // past int: the integral rectangle overflowed
        { { 1e300, 40 }, { 0, 0, 2048, 40 } },
        { { 2048, 30 }, { 0, 0, 2048, 30 } },
        { { nan, 40 }, {} },
        { { -5, 40 }, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(RectGeometry::stringFromSize(c.size).toStdString());
        auto item = pictureItem(lib, QRectF(QPointF(0, 0), c.size), title);
        auto menu = std::make_shared<DVDMenu>();
        menu->setMenuSize(c.size);
        // Declared outside the measured block so that the pictures can be examined after the time
        // and memory have been taken.
        Platform::CIImage element;
        Platform::CIImage page;
        const TestSupport::Cost cost = TestSupport::costOf([&] {
            element = item->imageAtTime(0);
            page = menu->imageAtTime(0);
        });
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
        if (c.extent.isNull()) {
            EXPECT_TRUE(element.isNull());
            EXPECT_TRUE(page.isNull());
            continue;
        }
        EXPECT_EQ(element.extent(), c.extent);
        EXPECT_EQ(page.extent(), c.extent);
        // (20, 20) lies inside even the lowest clamped element, which is 30 high.
        EXPECT_EQ(colourAt(element, 20, 20), QColor(Qt::blue));
    }
    EXPECT_EQ(DVDMenu::clampedCanvasSize({ 854, 480 }), QSizeF(854, 480));
    // A size of 0 x 0 counts as usable, unlike a side that is not a number.
    EXPECT_TRUE(DVDMenu::isUsableSize({ 0, 0 })); // a list without a size
    EXPECT_FALSE(DVDMenu::isUsableSize({ nan, 0 }));
}

TEST(DVDMenuItem, StaticPictureIsCroppedToTheCanvasProportions)
{
    auto lib = drawingCatalogue();
    auto title = std::make_shared<TestTitle>();
    auto item = pictureItem(lib, { 0, 0, 40, 40 }, title);
    // 80 x 40: left quarter red, middle blue, right quarter green; a square canvas shows
    // only the middle half.
    QImage wide(80, 40, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    {
        // The inner block ends the painter before the picture is handed on.
        QPainter p(&wide);
        p.fillRect(0, 0, 20, 40, Qt::red);
        p.fillRect(60, 0, 20, 40, Qt::green);
    }
    item->setMenuStaticImage(wide);
    const Platform::CIImage picture = item->imageAtTime(0);
    // Of 80 columns the crop keeps 20 to 59, so x = 1 reads column 21 and x = 38 reads column 58,
    // both just inside the blue. Squeezing the whole picture in would give red and green at these
    // places.
    EXPECT_EQ(colourAt(picture, 1, 20), QColor(Qt::blue));
    EXPECT_EQ(colourAt(picture, 38, 20), QColor(Qt::blue));
}

TEST(DVDMenu, TextButtonsAndShadow)
{
    auto lib = drawingCatalogue();
    auto menu = std::make_shared<DVDMenu>();
    menu->setMenuSize({ 640, 480 });
    auto text = std::make_shared<DVDMenuItem>();
    text->useTextSource(std::make_shared<TestTextSource>());
    text->setFrame({ 100, 100, 104, 44 });
    DVDShadow shadow;
    shadow.enabled = true;
    // Heights count upwards, so a negative offset moves the shadow down: the text at 102 to 142
    // casts it at 42 to 82, and the probe at 62 is its middle.
    shadow.offset = { 0, -60 };
    shadow.color = Qt::blue;
    text->setShadow(shadow);
    auto title = std::make_shared<TestTitle>();
    auto button = buttonItem(lib, "01-play", { 300, 100, 80, 40 }, title);
    // The still picture takes the place of the button's green catalogue picture, so magenta shows
    // that the override works for buttons too.
    button->setUseStaticImage(true);
    button->setMenuStaticImage(solid(Qt::magenta, { 40, 20 }));
    menu->setItems({ text, button });
    const Platform::CIImage page = menu->imageAtTime(0);
    EXPECT_EQ(colourAt(page, 150, 122), QColor(Qt::white));
    EXPECT_TRUE(near(colourAt(page, 150, 62), QColor(Qt::blue))); // the shadow below
    EXPECT_EQ(colourAt(page, 340, 120), QColor(Qt::magenta)); // fixed button picture
}

TEST(DVDMenu, ABlurredShadowSpreadsPastTheElement)
{
    auto menu = std::make_shared<DVDMenu>();
    menu->setMenuSize({ 640, 480 });
    auto text = std::make_shared<DVDMenuItem>();
    text->useTextSource(std::make_shared<TestTextSource>());
    text->setFrame({ 100, 100, 104, 44 }); // the text drawn at (102, 102, 100, 40)
    DVDShadow shadow;
    shadow.enabled = true;
    shadow.offset = { 0, -60 };
    shadow.blurRadius = 8;
    shadow.color = Qt::blue;
    text->setShadow(shadow);
    menu->setItems({ text });
    const Platform::CIImage page = menu->imageAtTime(0);
    EXPECT_GT(colourAt(page, 150, 62).blue(), 150); // the middle of the shadow
    // Below and beside the shadow's rectangle (42 to 82 high, 102 to 202 wide), fading.
    EXPECT_GT(colourAt(page, 150, 38).blue(), 20);
    EXPECT_GT(colourAt(page, 206, 62).blue(), 20);
    EXPECT_EQ(colourAt(page, 400, 62), QColor(Qt::black));
}

TEST(DVDMenu, ButtonsByTypeAndPlayTarget)
{
    auto lib = drawingCatalogue();
    auto title = std::make_shared<TestTitle>();
    auto other = std::make_shared<DVDMenu>();
    auto menu = std::make_shared<DVDMenu>();
    auto play1 = buttonItem(lib, "01-play", {}, nullptr);
    auto next = buttonItem(lib, "01-next", {}, other);
    auto play2 = buttonItem(lib, "01-play", {}, nullptr);
    auto slot = pictureItem(lib, {}, title);
    menu->setItems({ play1, next, slot, play2 });
    EXPECT_EQ(menu->buttonForButtonType("play"), play2); // the last one
    EXPECT_EQ(menu->buttonForButtonType("next"), next);
    EXPECT_EQ(menu->buttonForButtonType("pre"), nullptr);
    // Page targets and empty ones are skipped.
    EXPECT_EQ(menu->menuPlayJump(), title);
    slot->setJump(nullptr);
    // With the slot emptied, the page target of the next button is still there and must not be
    // returned instead.
    EXPECT_EQ(menu->menuPlayJump(), nullptr);
}

TEST(DVDMenu, CopiesElementsAndTextSourcesDeeply)
{
    auto lib = drawingCatalogue();
    auto parent = std::make_shared<DVDMenuItem>();
    auto menu = std::make_shared<DVDMenu>();
    menu->setMenuSize({ 854, 480 });
    menu->setName("Holiday");
    menu->setParent(parent);
    menu->setDuration(12);
    menu->setBackgroundResource(lib->backgroundResourceForPath("red"));
    menu->setMusic(Platform::Value("song.mp3"));
    auto text = std::make_shared<DVDMenuItem>();
    text->useTextSource(std::make_shared<TestTextSource>());
    text->setFrame({ 1, 2, 3, 4 });
    text->setRotation(30);
    auto button = buttonItem(lib, "01-play", { 5, 6, 7, 8 }, nullptr);
    menu->setItems({ text, button });

    // Elements and their text sources are made anew, while the parent and the catalogue resources
    // stay the same objects as in the original.
    const auto copy = menu->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->identifier(), "Holiday-1");
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_DOUBLE_EQ(copy->duration(), 12);
    EXPECT_EQ(copy->backgroundResource(), menu->backgroundResource()); // shared
    EXPECT_EQ(copy->music(), Platform::Value("song.mp3"));
    ASSERT_EQ(copy->items().size(), 2);
    const auto textCopy = std::dynamic_pointer_cast<DVDMenuItem>(copy->items()[0]);
    const auto buttonCopy = std::dynamic_pointer_cast<DVDMenuItem>(copy->items()[1]);
    EXPECT_NE(textCopy, text);
    EXPECT_NE(buttonCopy, button);
    EXPECT_EQ(textCopy->frame(), QRectF(1, 2, 3, 4));
    EXPECT_DOUBLE_EQ(textCopy->rotation(), 30);
    EXPECT_TRUE(textCopy->isTextItem());
    EXPECT_EQ(buttonCopy->buttonResource(), button->buttonResource());
    const auto source = std::dynamic_pointer_cast<TestTextSource>(text->textSource());
    const auto sourceCopy = std::dynamic_pointer_cast<TestTextSource>(textCopy->textSource());
    ASSERT_TRUE(sourceCopy);
    EXPECT_NE(sourceCopy, source);
    EXPECT_EQ(sourceCopy->m_item.lock(), textCopy);
    // The original link is checked as well, because a copy that shared the source would move its
    // element pointer to the new element.
    EXPECT_EQ(source->m_item.lock(), text);
    EXPECT_EQ(std::dynamic_pointer_cast<DVDMenu>(menu->copyMenuPage())->items().size(), 2);
}

TEST(DVDMenu, ArchivesPagesElementsAndBackLinks)
{
    auto lib = drawingCatalogue();
    auto menu = std::make_shared<DVDMenu>();
    menu->setMenuSize({ 854, 480 });
    menu->setName("Dark");
    menu->setCategory("Night");
    menu->setDuration(20);
    menu->setBackgroundImageRect({ 0, 0, 32, 24 });
    menu->setBackgroundImageDrawMode(1);
    menu->setBackgroundResource(lib->backgroundResourceForPath("red"));
    menu->setUse_menu_drawer(true);
    menu->setThumbnailPath("thumb.png");
    auto sub = std::make_shared<DVDMenu>();
    sub->setMenuSize({ 854, 480 });
    auto opener = std::make_shared<DVDMenuItem>();
    opener->useTextSource(std::make_shared<TestTextSource>());
    opener->setFrame({ 10, 20, 30, 40 });
    opener->setRotation(-15);
    opener->setLevel(3);
    // The opener leads to the page and the page names the opener as its parent. This loop has to
    // survive the archive with the same objects at both ends.
    opener->setJump(sub);
    sub->setParent(opener);
    auto picture = pictureItem(lib, { 50, 60, 70, 80 }, nullptr);
    picture->setUseFrame(true);
    picture->setDisabled(true);
    picture->setRoundValue(12); // not archived
    auto behind = std::make_shared<TestBehindItem>();
    behind->setLevel(4);
    menu->setItems({ opener, picture, behind });
    // These counts pin the set of archived keys: adding or removing a key in either class means
    // changing the number here too.
    EXPECT_EQ(menu->allCoderKeys().size(), 13);
    EXPECT_EQ(opener->allCoderKeys().size(), 12);

    // Both pages go into one list, so the shared objects are written in one archive and can be
    // compared by identity. The list also keeps the second page alive after reading, which a jump
    // alone would not do.
    const QByteArray archive = Platform::KeyedArchiver::archivedData(
        Platform::Value(Platform::ValueList { Platform::Value(menu), Platform::Value(sub) }));
    ASSERT_FALSE(archive.isEmpty());
    QString error;
    const auto decoded
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(archive, &error).toList();
    ASSERT_EQ(decoded.size(), 2u) << error.toStdString();
    const auto m = decoded[0].toObject<DVDMenu>();
    const auto s = decoded[1].toObject<DVDMenu>();
    ASSERT_TRUE(m && s);
    EXPECT_EQ(m->identifier(), "Night-Dark-1");
    EXPECT_DOUBLE_EQ(m->duration(), 20);
    EXPECT_EQ(m->backgroundImageRect(), QRectF(0, 0, 32, 24));
    EXPECT_EQ(m->backgroundImageDrawMode(), 1);
    EXPECT_TRUE(m->use_menu_drawer());
    EXPECT_EQ(m->thumbnailPath(), "thumb.png");
    EXPECT_EQ(m->backgroundResource()->path(), "backgrounds/red.png");
    ASSERT_EQ(m->items().size(), 3);
    const auto o = std::dynamic_pointer_cast<DVDMenuItem>(m->items()[0]);
    const auto p = std::dynamic_pointer_cast<DVDMenuItem>(m->items()[1]);
    const auto b = std::dynamic_pointer_cast<DVDMenuItem>(m->items()[2]);
    ASSERT_TRUE(o && p && b);
    EXPECT_EQ(o->frame(), QRectF(10, 20, 30, 40));
    EXPECT_DOUBLE_EQ(o->rotation(), -15);
    EXPECT_EQ(o->level(), 3);
    EXPECT_TRUE(o->isTextItem());
    EXPECT_EQ(o->jump(), s); // the page it opens
    EXPECT_EQ(s->parent(), o); // and back
    EXPECT_EQ(std::dynamic_pointer_cast<TestTextSource>(o->textSource())->m_item.lock(), o);
    EXPECT_TRUE(p->useFrame());
    EXPECT_TRUE(p->disabled());
    EXPECT_TRUE(p->useStaticImage());
    EXPECT_EQ(p->menuStaticImage().size(), QSize(40, 40));
    EXPECT_EQ(p->frameResource()->name(), "ring");
    EXPECT_DOUBLE_EQ(p->roundValue(), 0);
    // The element was written with level 4, but the itemBehind key wins and puts it at the limit
    // for lying behind the background.
    EXPECT_EQ(b->level(), -100); // "itemBehind" in the archive
}

// The pages form a ring: top holds opener, which leads to sub, which holds back, which leads to
// top. It can only be freed because some of these links are weak.
TEST(DVDMenu, PagesAndTheirOpenersFreeThemselves)
{
    std::weak_ptr<DVDMenu> pageAlive;
    std::weak_ptr<DVDMenuItem> itemAlive;
    {
        auto top = std::make_shared<DVDMenu>();
        auto sub = std::make_shared<DVDMenu>();
        auto opener = std::make_shared<DVDMenuItem>();
        auto back = std::make_shared<DVDMenuItem>();
        top->setItems({ opener });
        sub->setItems({ back });
        opener->setJump(sub);
        sub->setParent(opener);
        back->setJump(top);
        pageAlive = sub;
        itemAlive = opener;
    }
    EXPECT_TRUE(pageAlive.expired());
    EXPECT_TRUE(itemAlive.expired());

    // A target that is gone leaves the element without one, not dangling.
    auto item = std::make_shared<DVDMenuItem>();
    // The title is a temporary and is destroyed at the end of this statement, so the element's
    // target is already gone on the next line.
    item->setJump(std::make_shared<TestTitle>());
    EXPECT_EQ(item->jump(), nullptr);
}

// The first element is a button without a target and not a slot. The slots therefore start at
// index 1, which the index numbers in the next test rely on.
std::shared_ptr<DVDMenu> templatePage(const std::shared_ptr<DVDLibraryResource> &lib, int slotCount)
{
    auto page = std::make_shared<DVDMenu>();
    page->setMenuSize({ 640, 480 });
    QList<ObjectPtr> items { buttonItem(lib, "01-next", {}, nullptr) };
    for (int i = 0; i < slotCount; ++i)
        items.append(pictureItem(lib, { 10.0 * i, 0, 10, 10 }, nullptr));
    page->setItems(items);
    return page;
}

TEST(DVDMenu, AutomaticMenusStopWhenTheTemplateHasNoSlots)
{
    auto lib = drawingCatalogue();
    QList<ObjectPtr> titles;
    for (int i = 0; i < 5; ++i)
        titles.append(std::make_shared<TestTitle>());
    struct Case
    {
        int templateSlots;
        qsizetype pages;
    };
    // The first page has one slot and takes the first of five titles. With two slots per template
    // page the other four need two more pages, three in all. With no slots no page could take a
    // title, so the count must stay at one.
    for (const Case c : { Case { 0, 1 }, Case { 2, 3 } }) {
        SCOPED_TRACE(c.templateSlots);
        auto disc = std::make_shared<DVDLibrary>();
        const auto first = templatePage(lib, 1);
        disc->setMenus({ first });
        disc->setCurrentMenu(templatePage(lib, c.templateSlots));
        disc->setTitles(titles);
        // The update runs under a time limit, so an endless loop fails the test instead of hanging
        // it. The disc is captured by value and stays alive for the call even if the wait ends
        // first.
        const auto ended = TestSupport::finishedWithin(std::chrono::seconds(10), [disc] {
            disc->updateDVDMenus();
            return true;
        });
        ASSERT_TRUE(ended.has_value());
        const auto pages = disc->menus();
        ASSERT_EQ(pages.size(), c.pages);
        EXPECT_EQ(pages[0], first);
        EXPECT_EQ(std::dynamic_pointer_cast<DVDMenuItem>(first->items()[1])->jump(), titles[0]);
        if (c.pages > 1) {
            // The last page holds titles 3 and 4, so its second slot, at index 2, has the last
            // title.
            const auto copied = std::dynamic_pointer_cast<DVDMenu>(pages[2]);
            ASSERT_TRUE(copied);
            EXPECT_EQ(
                std::dynamic_pointer_cast<DVDMenuItem>(copied->items()[2])->jump(), titles[4]);
        }
    }
}

} // namespace

// A picture inside a project or a template is checked by its header before it is decoded:
// 126 KB of PNG claiming 124 MiB of pixels is refused (thirteen of them took 3.2 GB), and
// a large one is scaled to what a menu canvas can show.
TEST(HostileInput, MenuPicturesAreBoundedBeforeTheyAreDecoded)
{
    const QString bomb = TestSupport::badInput(QStringLiteral("F13-png-5800x5600-124MiB.png"));
    ASSERT_FALSE(bomb.isEmpty());
    QFile file(bomb);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bombBytes = file.readAll();

    // Capturing starts before the pictures are touched, since the refusal is also checked by its
    // log message.
    const TestSupport::LogCapture log("tessaline");
    // The same picture comes in three ways: by path, as raw bytes given to the background, and as
    // a keyed value of an element. 5800 x 5600 is about 32.5 million pixels, over the limit of 25
    // million named in the log; at 4 bytes each that makes the 124 MiB.
    const TestSupport::Cost cost = TestSupport::costOf([&] {
        const auto background = DVDMenuBackgroundResource::resourceWithPath(bomb);
        EXPECT_TRUE(background->imageData().isEmpty());
        EXPECT_TRUE(background->image().isNull());
        background->setImageData(bombBytes); // as an archive holds it
        EXPECT_TRUE(background->image().isNull());
        const auto item = std::make_shared<DVDMenuItem>();
        // The key is accepted and the call returns true although the picture is refused; the only
        // sign on the element is the null image.
        EXPECT_TRUE(item->setValueForKey(QStringLiteral("menuStaticImage"), bombBytes));
        EXPECT_TRUE(item->menuStaticImage().isNull());
    });
    // The time allowance is tripled for the three ways in, but the memory limit is that of a
    // single input.
    EXPECT_LT(cost.seconds, 3 * TestSupport::kHostileInputSeconds);
    EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
    EXPECT_TRUE(log.lines().join('\n').contains("more than 25 million"))
        << qPrintable(log.lines().join('\n'));

    // Larger than a canvas: scaled down, proportions kept.
    QImage wide(4096, 1024, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    const auto item = std::make_shared<DVDMenuItem>();
    EXPECT_TRUE(
        item->setValueForKey(QStringLiteral("menuStaticImage"), DVDLibraryResource::pngData(wide)));
    // The longer side is brought from 4096 to 2048, and the other is halved with it, from 1024 to
    // 512. This differs from the canvas size, whose sides are clamped separately.
    EXPECT_EQ(item->menuStaticImage().size(), QSize(2048, 512));
}

namespace {

// A picture of every kind of alpha and colour, straight (not premultiplied) as frame
// pictures are read.
QImage framePictureOf(int width, int height, int seed)
{
    // The values depend only on position and seed, so each run compares the same pictures. With
    // seed 1, pixel (10, 10) has red 71, green 53, blue 100 and alpha 301 % 256 = 45.
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                qRgba((x * 7 + seed) % 256, (y * 5 + seed * 3) % 256, (x * y) % 256,
                    (x * 13 + y * 17 + seed) % 256));
    return picture;
}

} // namespace

// A thumbnail in a frame gives the bytes of its steps drawn with the painter (the frame and
// mask stretched over the rectangle as they are drawn), again on a later drawing of the
// same frame, and at half a pixel.
TEST(DVDMenuItem, AThumbnailInAFrameGivesThePaintersBytesEveryTime)
{
    const QImage mask = framePictureOf(120, 90, 1);
    const QImage frame = framePictureOf(120, 90, 2);
    QImage content(30, 20, QImage::Format_RGBA8888_Premultiplied);
    content.fill(QColor(20, 160, 90));
    // The uneven margins make a shifted or mirrored drawing visible. For a 60 x 40 rectangle the
    // content covers 3 to 56 across and 2 to 37 down, more than the inner rectangle of 5 to 55 and
    // 5 to 35, so the clip has something to cut.
    const auto fill = [&](Platform::GraphicsContext &context, const QRectF &rect) {
        context.drawImage(content, rect.adjusted(3, 2, -4, -3));
    };
    // The steps with the painter alone.
    const auto painted = [&](const QRectF &rect, const QSize &size) {
        QImage canvas(size, QImage::Format_RGBA8888_Premultiplied);
        canvas.fill(Qt::transparent);
        Platform::GraphicsContext context(&canvas);
        QPainter *painter = context.painter();
        painter->save();
        const QRectF inside = rect.adjusted(5, 5, -5, -5);
        painter->fillRect(inside, Qt::black);
        painter->setClipRect(inside, Qt::IntersectClip);
        fill(context, rect);
        // The clip has to be lifted here, because the mask and the frame also cover the border
        // outside the inner rectangle.
        painter->restore();
        // Erases what is already on the canvas in proportion to the mask's alpha. It must come
        // before the frame picture, which would otherwise be erased as well.
        context.drawImage(mask, rect, {}, 1.0, QPainter::CompositionMode_DestinationOut);
        context.drawImage(frame, rect);
        painter->end();
        return canvas;
    };
    const auto drawn = [&](const QRectF &rect, const QSize &size) {
        QImage canvas(size, QImage::Format_RGBA8888_Premultiplied);
        canvas.fill(Qt::transparent);
        Platform::GraphicsContext context(&canvas);
        // The same mask and frame objects are passed for every case, so anything kept between
        // drawings must still fit when the rectangle's size changes from 60 x 40 to 50 x 34 and
        // then to 50 x 34.5.
        DVDMenuItem::drawInFrame(context, rect, mask, frame, [&] { fill(context, rect); });
        context.painter()->end();
        return canvas;
    };
    struct Case
    {
        const char *name;
        QRectF rect;
        QSize canvas;
    };
    // In the last case the rectangle runs from 2.5 to 52.5 across and from 1 to 35.5 down, so
    // three of its edges cut through the middle of a pixel.
    const Case cases[] = {
        { "at the origin", { 0, 0, 60, 40 }, { 60, 40 } },
        { "moved", { 7, 3, 50, 34 }, { 64, 44 } },
        { "at half a pixel", { 2.5, 1, 50, 34.5 }, { 64, 44 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = painted(c.rect, c.canvas);
        // Compares whole images, so a single differing pixel fails. The second call must give the
        // same result as the first.
        EXPECT_EQ(drawn(c.rect, c.canvas), expected);
        EXPECT_EQ(drawn(c.rect, c.canvas), expected) << "drawn again";
    }
}
