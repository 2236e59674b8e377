/*
 * Checks how menu pictures are painted, from the bitmap canvas up to the written PNG. A page's
 * elements are scaled from the menu canvas to the video frame, and valid ring elements leave
 * transparent holes in a plain colour unless an installed painter takes over. Painting uses y-up
 * coordinates through the current graphics context, while image rows count from the top, so the
 * tests convert between the two. Sample pixels sit on both sides of an expected edge, so that a
 * shift by one pixel shows.
 */
#include "TestSupport.h"
#include "support/TestDisc.h"

#include <authoring/DVDMenuImageGenerator.h>
#include <disc/DLBitmapImage.h>
#include <disc/DLFunc.h>

#include <graphics/GraphicsContext.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Platform::ObjectPtr;

// Installs a painter for one test and restores the plain painting afterwards.
struct PainterScope
{
    explicit PainterScope(DVDMenuImageGenerator::Painter painter)
    {
        DVDMenuImageGenerator::setPainter(std::move(painter));
    }
    // setPainter is static, so a painter left installed would also paint for generators in later
    // tests. Doing this in the destructor covers a test that an ASSERT ends early.
    ~PainterScope() { DVDMenuImageGenerator::setPainter({}); }
};

// Reads a pixel counted from the bottom row: in a picture 480 high, yUp 0 is row 479 and yUp 479
// is row 0.
QRgb pixelAtYUp(const QImage &image, int x, int yUp)
{
    return image.pixel(x, image.height() - 1 - yUp);
}

TEST(DLBitmapImage, SizesRoundToWholePixelsAndTinyOnesGiveNothing)
{
    struct Case
    {
        QSizeF size;
        QSize pixels; // empty: no canvas
    };
    // Halves round up: 719.5 becomes 720 and 0.5 becomes 1, while 480.4 drops to 480. A side of
    // 0.4 rounds to 0, which leaves no canvas however long the other side is.
    const Case cases[] = {
        { { 719.5, 480.4 }, { 720, 480 } },
        { { 720, 576 }, { 720, 576 } },
        { { 0.5, 0.5 }, { 1, 1 } },
        { { 0.4, 100 }, {} },
        { { 100, 0 }, {} },
        { { -5, 100 }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 x %2").arg(c.size.width()).arg(c.size.height()).toStdString());
        const auto canvas = DLBitmapImage::imageWithSize(c.size);
        if (c.pixels.isEmpty()) {
            EXPECT_FALSE(canvas);
            continue;
        }
        ASSERT_TRUE(canvas);
        // The canvas reports the rounded size, not the one asked for.
        EXPECT_EQ(canvas->size(), QSizeF(c.pixels));
        EXPECT_EQ(canvas->bitmapImageRep().format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_EQ(qAlpha(canvas->bitmapImageRep().pixel(0, 0)), 0); // starts transparent
        EXPECT_EQ(canvas->nsimage(), canvas->bitmapImageRep());
    }
}

TEST(DLBitmapImage, DrawsYUpAndRestoresTheCallersContext)
{
    QImage outerImage(4, 4, QImage::Format_RGBA8888_Premultiplied);
    Platform::GraphicsContext outer(&outerImage);
    // Makes the outer context current for the whole test, so that unlockFocus has something other
    // than null to restore.
    Platform::GraphicsContext::Scope outerScope(outer);

    const auto canvas = DLBitmapImage::imageWithSize({ 40, 30 });
    ASSERT_TRUE(canvas);
    canvas->lockFocus();
    // Stops here if the focus did not move, since the mark would then land in the outer image.
    ASSERT_EQ(Platform::GraphicsContext::current(), canvas->context());
    // A mark at the bottom-left corner in y-up coordinates.
    Platform::GraphicsContext::current()->painter()->fillRect(QRectF(0, 0, 5, 3), Qt::red);
    canvas->unlockFocus();
    EXPECT_EQ(Platform::GraphicsContext::current(), &outer);
    EXPECT_EQ(canvas->context(), nullptr);

    const QImage &pixels = canvas->bitmapImageRep();
    // The mark is 5 wide and 3 high from the bottom of 30 rows, so it fills rows 27 to 29 and
    // columns 0 to 4. Row 26 is the first clear one above it.
    EXPECT_EQ(QColor(pixels.pixel(0, 29)), QColor(Qt::red)); // last row of the image
    EXPECT_EQ(QColor(pixels.pixel(4, 27)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(pixels.pixel(0, 26)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0);
}

TEST(DLFunc, OutOfRangeIndexesAndOffsetsGiveNull)
{
    const QList<ObjectPtr> list
        = { std::make_shared<Platform::Object>(), std::make_shared<Platform::Object>() };
    EXPECT_EQ(DLFunc::array(list, 0), list[0]);
    EXPECT_EQ(DLFunc::array(list, 1), list[1]);
    EXPECT_EQ(DLFunc::array(list, -1), nullptr);
    EXPECT_EQ(DLFunc::array(list, 2), nullptr);
    // This form starts from an element's position and adds an offset: list[0] with 1 is index 1,
    // and with -1 it falls off the front.
    EXPECT_EQ(DLFunc::array(list, list[0], 1), list[1]);
    EXPECT_EQ(DLFunc::array(list, list[1], -1), list[0]);
    EXPECT_EQ(DLFunc::array(list, list[0], -1), nullptr);
    EXPECT_EQ(DLFunc::array(list, list[1], 1), nullptr);
    // An object that is not in the list has no position to count from, so even offset 0 gives
    // null.
    EXPECT_EQ(DLFunc::array(list, std::make_shared<Platform::Object>(), 0), nullptr);
}

// One page on a 4:3 NTSC disc whose element sizes map 1:1.125 horizontally.
struct OnePage
{
    std::shared_ptr<DVDLibrary> library = std::make_shared<DVDLibrary>();
    std::shared_ptr<TestMenuPage> page = std::make_shared<TestMenuPage>();
    DVDMenuImageGenerator generator;

    // The generator needs both the page and the library. In the tests below NTSC gives a 720 x 480
    // picture and PAL one of 720 x 576.
    explicit OnePage(DVDVideoFormat format = DVDVideoFormatNTSC)
    {
        library->setFormat(format);
        library->setMenus({ page });
        generator.setMenu(page);
        generator.setDvd(library);
    }
};

TEST(DVDMenuImageGenerator, PlainPictureIsTheColourWithHolesInsideRingElements)
{
    OnePage disc;
    // Canvas 640 x 480 onto 720 x 480: x scales by 1.125. (64, 40, 128, 80) maps to
    // (72, 40, 144, 80); the hole is 10 pixels in: (82, 50) to (206, 110).
    auto ring = disc.page->addElement("ring", TestMenuElement::Slot, { 64, 40, 128, 80 });
    ring->m_highlightEmpty = true;
    auto hidden = disc.page->addElement("hidden", TestMenuElement::Slot, { 320, 240, 128, 80 });
    hidden->m_highlightEmpty = true;
    // Flagged as a ring but not valid, so it must leave no hole. It maps to (360, 240, 144, 80),
    // which puts the sample at (400, 280) well inside it.
    hidden->m_valid = false;
    // Valid but without the ring flag. It maps to (360, 40, 144, 80), so a hole would show at the
    // sample (400, 80).
    auto solid = disc.page->addElement("solid", TestMenuElement::Slot, { 320, 40, 128, 80 });

    struct Case
    {
        const char *name;
        QColor colour;
    };
    // The last name is not one of the three menu pictures and gets the same colour as
    // menu_highlight.
    const Case cases[] = {
        { "menu_highlight", QColor::fromRgbF(0.2f, 0.2f, 0.7f, 0.7f) },
        { "menu_select", QColor::fromRgbF(1, 0, 0, 0.3f) },
        { "menu_image", QColor::fromRgbF(1, 1, 1, 0.07f) },
        { "anything", QColor::fromRgbF(0.2f, 0.2f, 0.7f, 0.7f) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = disc.generator.generatorImageForName(QString::fromLatin1(c.name));
        ASSERT_EQ(picture.size(), QSize(720, 480));
        // Compared premultiplied, as stored, within rounding.
        const QRgb expected = qPremultiply(c.colour.rgba());
        const auto isColour = [&](QRgb pixel) {
            const QRgb got = pixel; // pixel() of a premultiplied image is premultiplied
            // One step of tolerance per channel, because scaling a colour by its alpha can round
            // either way.
            return std::abs(qAlpha(got) - qAlpha(expected)) <= 1
                && std::abs(qRed(got) - qRed(expected)) <= 1
                && std::abs(qGreen(got) - qGreen(expected)) <= 1
                && std::abs(qBlue(got) - qBlue(expected)) <= 1;
        };
        EXPECT_TRUE(isColour(pixelAtYUp(picture, 0, 0)));
        EXPECT_TRUE(isColour(pixelAtYUp(picture, 719, 479)));
        // Inside the element, which starts at (72, 40), but short of the hole, which starts at
        // (82, 50).
        EXPECT_TRUE(isColour(pixelAtYUp(picture, 75, 45))); // the ring
        EXPECT_EQ(qAlpha(pixelAtYUp(picture, 82, 50)), 0); // hole corners
        // The hole spans x 82 to 205 and y 50 to 109, so this is its last pixel and (206, 110)
        // lies just outside.
        EXPECT_EQ(qAlpha(pixelAtYUp(picture, 205, 109)), 0);
        EXPECT_TRUE(isColour(pixelAtYUp(picture, 206, 110)));
        EXPECT_TRUE(isColour(pixelAtYUp(picture, 400, 280))); // hidden: no hole
        EXPECT_TRUE(isColour(pixelAtYUp(picture, 400, 80))); // not a ring: no hole
    }

    const QPainterPath mask = disc.generator.hightlightMaskForMenu(disc.page, disc.library);
    // The hole is the mapped 144 x 80 element less 10 pixels on each side, 124 x 60. A hole for
    // either of the other elements would widen these bounds.
    EXPECT_EQ(mask.boundingRect(), QRectF(82, 50, 124, 60));
}

TEST(DVDMenuImageGenerator, PageWithoutRingsIsOneColourOverThePalFrame)
{
    OnePage disc(DVDVideoFormatPAL);
    disc.page->addElement("solid", TestMenuElement::Slot, { 10, 10, 100, 100 });
    const QImage picture = disc.generator.generatorImageForName(QStringLiteral("menu_select"));
    ASSERT_EQ(picture.size(), QSize(720, 576));
    const QRgb first = picture.pixel(0, 0);
    // Rules out an untouched transparent picture, which would pass the uniformity check as well.
    EXPECT_GT(qAlpha(first), 0);
    bool uniform = true;
    // Every seventh pixel is enough: a hole for the 100 x 100 element would be far wider than the
    // step.
    for (int y = 0; y < picture.height() && uniform; y += 7)
        for (int x = 0; x < picture.width() && uniform; x += 7)
            uniform = picture.pixel(x, y) == first;
    EXPECT_TRUE(uniform);
}

TEST(DVDMenuImageGenerator, PainterReplacesThePlainPaintingAndItsExceptionsAreDropped)
{
    OnePage disc;
    auto ring = disc.page->addElement("ring", TestMenuElement::Slot, { 64, 40, 128, 80 });
    ring->m_highlightEmpty = true;
    QStringList calls;
    // Declared after disc and calls, which the painter captures by reference, so it is destroyed
    // first and the painter is gone before they are.
    PainterScope scope(
        [&](DVDMenuImageGenerator &generator, const QSizeF &size, const QString &name) {
            calls << name;
            EXPECT_EQ(generator.menu(), ObjectPtr(disc.page));
            EXPECT_EQ(size, QSizeF(720, 480));
            // The painter is not handed a surface; it draws on whatever context the generator has
            // made current.
            QPainter *p = Platform::GraphicsContext::current()->painter();
            p->fillRect(QRectF(0, 0, 10, 10), Qt::green);
            // Throws between the two rectangles, so that a picture cut short shows green without
            // blue.
            if (name == QLatin1String("menu_select"))
                throw std::runtime_error("painter failed half way");
            p->fillRect(QRectF(10, 0, 10, 10), Qt::blue);
        });

    const QImage highlight = disc.generator.generatorImageForName(QStringLiteral("menu_highlight"));
    EXPECT_EQ(QColor(pixelAtYUp(highlight, 0, 0)), QColor(Qt::green));
    EXPECT_EQ(QColor(pixelAtYUp(highlight, 15, 0)), QColor(Qt::blue));
    // Neither the plain colour nor the mask were used.
    EXPECT_EQ(qAlpha(pixelAtYUp(highlight, 400, 300)), 0);
    EXPECT_EQ(qAlpha(pixelAtYUp(highlight, 75, 45)), 0);

    const QImage select = disc.generator.generatorImageForName(QStringLiteral("menu_select"));
    // A failing painter still yields a picture, holding what was painted before the exception.
    ASSERT_FALSE(select.isNull());
    EXPECT_EQ(QColor(pixelAtYUp(select, 0, 0)), QColor(Qt::green));
    EXPECT_EQ(qAlpha(pixelAtYUp(select, 15, 0)), 0);
    // The exception must not leave the generator's own context current for whatever paints next.
    EXPECT_EQ(Platform::GraphicsContext::current(), nullptr);
    EXPECT_EQ(calls, QStringList({ "menu_highlight", "menu_select" }));
}

TEST(DVDMenuImageGenerator, WrittenPngKeepsTheYUpOrientationAndReplacesALinkNotItsTarget)
{
    OnePage disc;
    PainterScope scope([](DVDMenuImageGenerator &, const QSizeF &, const QString &) {
        // A mark at the bottom left.
        Platform::GraphicsContext::current()->painter()->fillRect(QRectF(0, 0, 8, 4), Qt::red);
    });
    const QString folder = TestSupport::scratchDir() + QStringLiteral("/generator-png");
    // Leftovers from an earlier run would make the link below fail, because its name would already
    // exist.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString victim = folder + QStringLiteral("/victim.txt");
    ASSERT_TRUE(TestSupport::writeFile(victim, "keep me"));
    const QString path = folder + QStringLiteral("/menu_highlight.png");
    // The output path starts as a link to another file. Writing through it would overwrite
    // victim.txt, so the picture has to take the link's place.
    ASSERT_TRUE(QFile::link(victim, path));

    // Given a path, the call writes the picture there and returns whether that worked.
    ASSERT_TRUE(disc.generator.generatorImageForName(QStringLiteral("menu_highlight"), path));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(TestSupport::readFile(victim), QByteArray("keep me"));

    QImage png(path);
    ASSERT_EQ(png.size(), QSize(720, 480));
    EXPECT_EQ(QColor(png.pixel(0, 479)), QColor(Qt::red)); // the PNG's last row
    // The 8 x 4 mark fills columns 0 to 7 and rows 476 to 479 of the PNG; this is its corner
    // farthest from the bottom left, and row 475 is clear.
    EXPECT_EQ(QColor(png.pixel(7, 476)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(png.pixel(0, 475)), 0);
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
}

TEST(DVDMenuImageGenerator, NoDescriptionGivesNoPictureAndNoFile)
{
    // Neither a menu nor a library is set, so there is nothing to paint: the image form returns a
    // null image and the path form returns false.
    DVDMenuImageGenerator generator;
    EXPECT_TRUE(generator.generatorImageForName(QStringLiteral("menu_image")).isNull());
    const QString path = TestSupport::scratchDir() + QStringLiteral("/no-description.png");
    EXPECT_FALSE(generator.generatorImageForName(QStringLiteral("menu_image"), path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
