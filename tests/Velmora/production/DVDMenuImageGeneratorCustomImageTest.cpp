#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>
#include <production/DVDMenuImageGeneratorCustomImage.h>

#include "TestSupport.h"

#include <authoring/DVDMenuImageGenerator.h>
#include <authoring/DVDMenuMake.h>
#include <disc/DVDLibrary.h>

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Platform::ObjectPtr;

const QColor kBorder = QColor::fromRgbF(0, 0, 1, 1);
const QColor kFill = QColor::fromRgbF(1, 0, 0, 0.25f);

// The open project's disc root with that highlight style while it lives; the one before
// afterwards.
class ProjectStyle
{
public:
    ProjectStyle(double borderWidth, const QColor &border = kBorder, const QColor &fill = kFill,
        int64_t aspect = DVDAspectType4x3)
        : m_before(ControllerFunction::appDelegate().dvd())
    {
        auto dvd = std::make_shared<DVDResource>();
        dvd->setAspectType(aspect);
        dvd->setBorderWidth(borderWidth);
        dvd->setBorderColor(border);
        dvd->setFillColor(fill);
        ControllerFunction::appDelegate().setDvd(dvd);
    }
    ~ProjectStyle() { ControllerFunction::appDelegate().setDvd(m_before); }

private:
    std::shared_ptr<DVDResource> m_before;
};

// A menu item whose corner radius and visibility the test sets.
class ProbeItem : public DVDPageItem
{
public:
    double roundValue() const override { return round; }
    bool isValid() const override { return valid; }
    double round = 0;
    bool valid = true;
};

std::shared_ptr<ProbeItem> probe(const QRectF &frame, double round = 0)
{
    auto item = std::make_shared<ProbeItem>();
    item->setFrame(frame);
    item->round = round;
    return item;
}

// A title text with a backdrop rounded by radius (a share of half its shorter side).
std::shared_ptr<DVDPageItem> textTitle(const QRectF &frame, double radius)
{
    auto item = std::make_shared<DVDPageItem>();
    item->setType(DVDPageItem::TextTitle);
    auto text = std::make_shared<EffectTextImage>();
    text->setTextString(QStringLiteral("Title"));
    text->setBackgroundRadius(radius);
    item->setTextSource(text);
    item->setFrame(frame);
    return item;
}

struct Menu
{
    std::shared_ptr<DVDPage> page;
    std::shared_ptr<DVDLibrary> dvd;
    DVDMenuImageGenerator generator;

    Menu(DVDPage::ItemList items, DVDVideoFormat format = DVDVideoFormatNTSC)
        : page(std::make_shared<DVDPage>())
        , dvd(std::make_shared<DVDLibrary>())
    {
        page->setItemArray(std::move(items));
        const auto project = ControllerFunction::appDelegate().dvd();
        dvd->setFormat(format);
        dvd->setAspectType(DVDAspectType(project ? project->aspectType() : 1));
        dvd->setMenus({ page });
        page->setDvd(dvd);
        generator.setMenu(page);
        generator.setDvd(dvd);
    }
    QImage paint(const QString &name) { return generator.generatorImageForName(name); }
};

// The pixel value a colour is stored as in a picture of that format.
QRgb stored(const QColor &colour, QImage::Format format)
{
    QImage one(1, 1, format);
    one.fill(Qt::transparent);
    QPainter painter(&one);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, 1, 1, colour);
    painter.end();
    return one.pixel(0, 0);
}

// Pixel values by how many pixels hold them, transparent ones left out.
std::map<QRgb, int> paintedColours(const QImage &image)
{
    std::map<QRgb, int> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb p = image.pixel(x, y); qAlpha(p) != 0)
                ++colours[p];
    return colours;
}

// The smallest rectangle of the image holding every painted pixel (rows from the top).
QRect paintedBounds(const QImage &image, const QRect &within = {})
{
    const QRect area = within.isNull() ? image.rect() : within & image.rect();
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// A y-up pixel of the picture.
QRgb at(const QImage &image, int x, int yUp)
{
    return image.pixel(x, image.height() - 1 - yUp);
}

} // namespace

// On a 4:3 page of an NTSC disc x grows by 1.125 and y stays: the item at (64, 100) of
// 64 x 28 is the button (72, 100) of 72 x 28 and is painted over (71, 99) of 74 x 30.
TEST(DVDMenuImageGeneratorCustomImage, HighlightIsARingOfTheBorderColourAroundTheFill)
{
    const struct
    {
        double borderWidth;
        int ring; // pixels
    } cases[] = {
        { 12, 9 }, // 0.3 of the 30 pixels the area is high
        { 4.9, 4 }, // whole pixels
        { 0, 0 }, // all fill
        { -3, 0 }, // no wider than the area
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.borderWidth);
        const ProjectStyle style(c.borderWidth);
        Menu menu({ probe(QRectF(64, 100, 64, 28)) });
        const QImage picture = menu.paint(QStringLiteral("menu_highlight"));
        ASSERT_EQ(picture.size(), QSize(720, 480));
        const QRgb border = stored(kBorder, picture.format());
        const QRgb fill = stored(kFill, picture.format());

        for (int x = 71; x < 71 + 74; ++x) {
            for (int y = 99; y < 99 + 30; ++y) {
                const bool inRing = x < 71 + c.ring || x >= 71 + 74 - c.ring || y < 99 + c.ring
                    || y >= 99 + 30 - c.ring;
                ASSERT_EQ(at(picture, x, y), inRing ? border : fill) << x << "," << y;
            }
        }
        std::map<QRgb, int> expected { { fill, (74 - 2 * c.ring) * (30 - 2 * c.ring) } };
        if (c.ring > 0)
            expected[border] = 74 * 30 - expected[fill];
        EXPECT_EQ(paintedColours(picture), expected);
    }
}

TEST(DVDMenuImageGeneratorCustomImage, SelectIsTheSameAreaInTranslucentBlack)
{
    const ProjectStyle style(12);
    // The last two overlap: their union is painted, the inside of either in the fill colour.
    Menu menu({ probe(QRectF(64, 100, 64, 28)), probe(QRectF(300, 300, 100, 50), 40),
        probe(QRectF(64, 300, 64, 60)), probe(QRectF(96, 330, 64, 60)) });
    const QImage highlight = menu.paint(QStringLiteral("menu_highlight"));
    const QImage select = menu.paint(QStringLiteral("menu_select"));
    // (120, 350) lies inside both: x 72..144 and 108..180, y 300..360 and 330..390.
    EXPECT_EQ(at(highlight, 120, 350), stored(kFill, highlight.format()));
    EXPECT_NE(qAlpha(at(select, 120, 350)), 0);
    const QRgb black = stored(QColor::fromRgbF(0, 0, 0, 0.35f), select.format());
    const auto colours = paintedColours(select);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours.begin()->first, black);
    for (int y = 0; y < select.height(); ++y)
        for (int x = 0; x < select.width(); ++x)
            ASSERT_EQ(qAlpha(select.pixel(x, y)) != 0, qAlpha(highlight.pixel(x, y)) != 0)
                << x << "," << y;
}

TEST(DVDMenuImageGeneratorCustomImage, PictureAtRestHoldsOneFaintPixel)
{
    const ProjectStyle style(12);
    Menu menu({ probe(QRectF(64, 100, 64, 28)) });
    const QImage picture = menu.paint(QStringLiteral("menu_image"));
    const auto colours = paintedColours(picture);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours.begin()->second, 1);
    EXPECT_EQ(colours.begin()->first, stored(QColor::fromRgbF(1, 1, 1, 0.07f), picture.format()));
    EXPECT_NE(qAlpha(at(picture, 200, 200)), 0);

    // Any other name paints nothing.
    EXPECT_TRUE(paintedColours(menu.paint(QStringLiteral("menu_other"))).empty());
}

TEST(DVDMenuImageGeneratorCustomImage, StaticInvalidAndOutsideItemsAreNotPainted)
{
    const ProjectStyle style(6);
    auto hidden = probe(QRectF(64, 100, 64, 28));
    hidden->valid = false;
    auto staticText = textTitle(QRectF(300, 100, 100, 40), 0);
    staticText->setType(DVDPageItem::StaticText);
    auto outside = probe(QRectF(700, 10, 50, 50));
    for (const DVDPage::ItemList &items :
        { DVDPage::ItemList { hidden, staticText, outside }, DVDPage::ItemList {} }) {
        Menu menu(items);
        EXPECT_TRUE(paintedColours(menu.paint(QStringLiteral("menu_highlight"))).empty());
        EXPECT_TRUE(paintedColours(menu.paint(QStringLiteral("menu_select"))).empty());
        EXPECT_EQ(paintedColours(menu.paint(QStringLiteral("menu_image"))).size(), 1u);
    }
}

TEST(DVDMenuImageGeneratorCustomImage, ColoursComeFromTheProjectWithDefaults)
{
    const QColor defaultBorder = QColor::fromRgbF(0.2f, 0.2f, 0.7f, 0.7f);
    const struct
    {
        const char *name;
        bool project;
        QColor border, fill, ring, inside;
    } cases[] = {
        { "project's colours", true, kBorder, kFill, kBorder, kFill },
        { "no border colour", true, QColor(), kFill, defaultBorder, kFill },
        // The inside keeps the colour the ring was painted with.
        { "no fill colour", true, kBorder, QColor(), kBorder, kBorder },
        { "no project", false, QColor(), QColor(), defaultBorder, defaultBorder },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = ControllerFunction::appDelegate().dvd();
        const ProjectStyle style(4, c.border, c.fill);
        if (!c.project)
            ControllerFunction::appDelegate().setDvd(nullptr);
        EXPECT_EQ(DVDMenuImageGeneratorCustomImage::getMenuItemImageDrawDVDBorderColor(), c.border);
        EXPECT_EQ(
            DVDMenuImageGeneratorCustomImage::getMenuItemImageDrawDVDBorderFillColor(), c.fill);
        EXPECT_EQ(DVDMenuImageGeneratorCustomImage::getMenuItemImageDrawDVDBorderWidth(),
            c.project ? 4 : 0);
        EXPECT_TRUE(DVDMenuImageGeneratorCustomImage::getMenuItemImageDrawUseFill());

        // Without a project the page is 16:9: the area lies elsewhere.
        Menu menu({ probe(QRectF(64, 100, 64, 28)) });
        const QImage picture = menu.paint(QStringLiteral("menu_highlight"));
        const QRect bounds = paintedBounds(picture);
        ASSERT_FALSE(bounds.isEmpty());
        if (c.project) {
            EXPECT_EQ(picture.pixel(bounds.left(), bounds.center().y()),
                stored(c.ring, picture.format()));
        }
        EXPECT_EQ(picture.pixel(bounds.center()), stored(c.inside, picture.format()));
        EXPECT_LE(paintedColours(picture).size(), 2u);
    }
}

// Corners are rounded beyond a radius of 0.9, at most to half a side; a text title rounds as
// its backdrop does.
TEST(DVDMenuImageGeneratorCustomImage, CornersFollowTheItemsRoundness)
{
    const ProjectStyle style(5);
    {
        // 0.91 is rounded, though at whole pixels it covers the same ones as a square: near
        // the corner of the area at (71, 99) the square holds a point the rounded one does not.
        const QPointF nearCorner(71.05, 99.05);
        Menu square({ probe(QRectF(64, 100, 64, 28), 0.9) });
        Menu rounded({ probe(QRectF(64, 100, 64, 28), 0.91) });
        const auto a = DVDMenuImageGeneratorCustomImage::menuButtonAreas(square.generator, 5);
        const auto b = DVDMenuImageGeneratorCustomImage::menuButtonAreas(rounded.generator, 5);
        EXPECT_TRUE(a.outer.contains(nearCorner));
        EXPECT_FALSE(b.outer.contains(nearCorner));
        EXPECT_TRUE(b.outer.contains(QPointF(71.5, 99.5)));
        EXPECT_EQ(a.outer.boundingRect(), QRectF(71, 99, 74, 30));
        EXPECT_EQ(b.outer.boundingRect(), QRectF(71, 99, 74, 30));
        EXPECT_EQ(a.inner.boundingRect(), QRectF(76, 104, 64, 20));
    }
    {
        // 40 on an area 74 x 30: radius 15 outside, about the centre (86, 114); 15 - 5
        // inside, about the same centre. Points just inside and outside each arc at 45°.
        Menu menu({ probe(QRectF(64, 100, 64, 28), 40) });
        const auto areas = DVDMenuImageGeneratorCustomImage::menuButtonAreas(menu.generator, 5);
        const double outer = 15 / std::sqrt(2.0), inner = 10 / std::sqrt(2.0);
        EXPECT_TRUE(areas.outer.contains(QPointF(86 - outer + 0.2, 114 - outer + 0.2)));
        EXPECT_FALSE(areas.outer.contains(QPointF(86 - outer - 0.2, 114 - outer - 0.2)));
        EXPECT_TRUE(areas.inner.contains(QPointF(86 - inner + 0.2, 114 - inner + 0.2)));
        EXPECT_FALSE(areas.inner.contains(QPointF(86 - inner - 0.2, 114 - inner - 0.2)));
        // Half the smaller side at most.
        Menu huge({ probe(QRectF(64, 100, 64, 28), 400) });
        EXPECT_EQ(DVDMenuImageGeneratorCustomImage::menuButtonAreas(huge.generator, 5).outer,
            areas.outer);
    }
    const struct
    {
        const char *name;
        std::shared_ptr<DVDPageItem> item;
        bool roundCorner;
    } cases[] = {
        { "radius 0.9", probe(QRectF(64, 100, 64, 28), 0.9), false },
        { "radius 40 on 74 x 30", probe(QRectF(64, 100, 64, 28), 40), true },
        { "text backdrop radius 1", textTitle(QRectF(64, 100, 64, 28), 1), true },
        { "text backdrop radius 0", textTitle(QRectF(64, 100, 64, 28), 0), false },
        { "text without a text",
            [] {
                auto item = textTitle(QRectF(64, 100, 64, 28), 1);
                item->setTextSource(nullptr);
                return item;
            }(),
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Menu menu({ c.item });
        const QImage picture = menu.paint(QStringLiteral("menu_highlight"));
        const QRgb border = stored(kBorder, picture.format());
        const QRgb fill = stored(kFill, picture.format());
        // The corner pixel, the middle of the left side and the centre.
        EXPECT_EQ(qAlpha(at(picture, 71, 99)) == 0, c.roundCorner);
        EXPECT_EQ(at(picture, 71, 99 + 15), border);
        EXPECT_EQ(at(picture, 71 + 37, 99 + 15), fill);
        EXPECT_EQ(paintedBounds(picture), QRect(71, 480 - 99 - 30, 74, 30));
        EXPECT_LE(paintedColours(picture).size(), 2u);
    }

    // Radius 15 (half the height) outside, 15 - 5 inside: along the top row only the part
    // between the two arcs is painted, and 5 rows down the inside starts at its own arc.
    Menu menu({ probe(QRectF(64, 100, 64, 28), 40) });
    const QImage picture = menu.paint(QStringLiteral("menu_highlight"));
    const QRgb fill = stored(kFill, picture.format());
    const QRect top = paintedBounds(picture, QRect(0, 480 - 99 - 30, 720, 1));
    EXPECT_NEAR(top.left(), 71 + 15 - 4, 3);
    EXPECT_NEAR(top.right(), 71 + 74 - 15 + 3, 3);
    int firstFill = -1;
    for (int x = 71; x < 71 + 74 && firstFill < 0; ++x)
        if (at(picture, x, 99 + 30 - 1 - 5) == fill)
            firstFill = x;
    EXPECT_NEAR(firstFill, 71 + 5 + 10 - 3, 3);
}

// The spumux description and the pictures of pages in each format and aspect: every button's
// area is painted over its spumux rectangle and one pixel beyond it on every side.
TEST(DVDMenuImageGeneratorCustomImage, PaintedAreasAreTheSubpictureButtonsGrownByAPixel)
{
    const struct
    {
        DVDVideoFormat format;
        int64_t aspect;
    } cases[] = {
        { DVDVideoFormatNTSC, DVDAspectType4x3 },
        { DVDVideoFormatNTSC, DVDAspectType16x9 },
        { DVDVideoFormatPAL, DVDAspectType16x9 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format * 10 + c.aspect);
        const ProjectStyle style(3, kBorder, kFill, c.aspect);
        Menu menu({ probe(QRectF(33.3, 47.7, 120.4, 60.2)), probe(QRectF(400, 250, 101, 77)),
                      textTitle(QRectF(200, 380, 180, 40), 0.5) },
            c.format);
        const QImage picture = menu.paint(QStringLiteral("menu_highlight"));
        const QString xml = DVDMenuMake::xmlConfigForMenu(menu.page, *menu.dvd);
        static const QRegularExpression buttonPattern(
            QStringLiteral("x0=\"(\\d+)\" y0=\"(\\d+)\" x1=\"(\\d+)\" y1=\"(\\d+)\""));
        int buttons = 0;
        for (auto match = buttonPattern.globalMatch(xml); match.hasNext(); ++buttons) {
            const auto m = match.next();
            const QRect button(QPoint(m.captured(1).toInt(), m.captured(2).toInt()),
                QPoint(m.captured(3).toInt(), m.captured(4).toInt()));
            // Rows from the top: from one pixel before the button's x0, y0 to its x1, y1.
            const QRect painted = button.adjusted(-1, -1, 0, 0);
            EXPECT_EQ(paintedBounds(picture, painted.adjusted(-4, -4, 4, 4)), painted)
                << xml.toStdString();
        }
        EXPECT_EQ(buttons, 3);
    }
}

// Production paints on its own thread while the preview paints the same page on another.
TEST(DVDMenuImageGeneratorCustomImage, TwoThreadsPaintTheSamePictures)
{
    const ProjectStyle style(6, kBorder, kFill, DVDAspectType16x9);
    Menu menu({ probe(QRectF(60, 60, 200, 120), 40), probe(QRectF(500, 60, 200, 120)),
        textTitle(QRectF(300, 300, 240, 60), 0.6) });
    const QImage highlight = menu.paint(QStringLiteral("menu_highlight"));
    const QImage select = menu.paint(QStringLiteral("menu_select"));
    std::atomic<int> different { 0 };
    const auto paintMany = [&] {
        DVDMenuImageGenerator generator;
        generator.setMenu(menu.page);
        generator.setDvd(menu.dvd);
        for (int i = 0; i < 20; ++i) {
            if (generator.generatorImageForName(QStringLiteral("menu_highlight")) != highlight)
                ++different;
            if (generator.generatorImageForName(QStringLiteral("menu_select")) != select)
                ++different;
        }
    };
    std::thread a(paintMany), b(paintMany);
    a.join();
    b.join();
    EXPECT_EQ(different, 0);
}

// The pictures of a page with three buttons of different shapes, written by the menu runner
// and read by the real spumux into a real menu stream.
TEST(DVDMenuImageGeneratorCustomImage, SpumuxTakesThePicturesWithFewColours)
{
    const ProjectStyle style(6, kBorder, kFill, DVDAspectType16x9);
    Menu menu({ probe(QRectF(60, 60, 200, 120), 40), probe(QRectF(500, 60, 200, 120)),
        textTitle(QRectF(300, 300, 240, 60), 0.6) });
    const QString stream = TestSupport::mediaFixture(QStringLiteral("highlight-ntsc-dvd.mpg"),
        { "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-f", "lavfi", "-i", "sine",
            "-t", "1", "-target", "ntsc-dvd" });
    ASSERT_FALSE(stream.isEmpty());
    const QString work = TestSupport::scratchDir() + QStringLiteral("/highlight-spumux");
    QDir(work).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(work));

    // The runner's own run: spumux adds the subpicture stream.
    {
        DVDMenuMake runner;
        const QString output = work + QStringLiteral("/menu0.dvd");
        runner.makeMenu(menu.page, menu.dvd, output, stream, work);
        ASSERT_TRUE(runner.start()) << runner.failureReason().toStdString();
        const auto probe = TestSupport::runProgram("ffprobe",
            { "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", output });
        EXPECT_TRUE(probe.output.contains("dvd_subtitle")) << probe.output.toStdString();
    }

    // The same pictures and description, with spumux telling how many colours each has.
    // It reads the picture at rest, the highlight and the select picture, in that order.
    const QStringList names = { "menu_image", "menu_highlight", "menu_select" };
    for (const QString &name : names)
        ASSERT_TRUE(menu.generator.generatorImageForName(name, work + "/" + name + ".png"));
    const QString xmlPath = work + QStringLiteral("/menu.xml");
    TestSupport::writeFile(xmlPath, DVDMenuMake::xmlConfigForMenu(menu.page, *menu.dvd).toUtf8());
    QProcess spumux;
    spumux.setWorkingDirectory(work);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
    spumux.setProcessEnvironment(environment);
    spumux.setStandardInputFile(stream);
    spumux.setStandardOutputFile(work + QStringLiteral("/counted.mpg"));
    spumux.start(QStringLiteral("spumux"), { QStringLiteral("-v"), QStringLiteral("2"), xmlPath });
    ASSERT_TRUE(spumux.waitForFinished(60000));
    const QString log = QString::fromUtf8(spumux.readAllStandardError());
    EXPECT_EQ(spumux.exitCode(), 0) << log.toStdString();
    static const QRegularExpression countPattern(QStringLiteral("PNG had (\\d+) colors"));
    std::vector<int> counts;
    for (auto match = countPattern.globalMatch(log); match.hasNext();)
        counts.push_back(match.next().captured(1).toInt());
    EXPECT_EQ(counts, (std::vector<int> { 2, 3, 2 })) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("ERR:"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("1 subtitles added"))) << log.toStdString();
    QDir(work).removeRecursively();
}
