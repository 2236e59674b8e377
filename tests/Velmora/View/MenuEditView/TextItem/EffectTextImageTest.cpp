/*
 * Checks how the text of a menu page lays itself out, paints itself as backdrop, letters and
 * outline, and comes back from a keyed archive. Drawing tests set properties on an
 * EffectTextImage, render it with textSourceImage and judge single pixels or pixel counts through
 * PictureProbe, so they need no stored reference picture. Archive tests send an object through
 * KeyedArchiver and KeyedUnarchiver, either directly or through decodeCrafted, which alters the
 * archive on disk in between. A text and its page item refer to each other, so a test that uses an
 * item sets both setTextSource and setMedia.
 */
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>

#include "TestSupport.h"
#include "support/MenuFixtures.h"
#include "support/PictureProbe.h"
#include "support/ProjectFixtures.h"

#include <AppExtention/ArchivedValues.h>
#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <base/RectGeometry.h>
#include <menus/DVDMenu.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>

// Colours and probes.
using namespace PictureProbe;

namespace {

// Fixes the size at 16 x 16 so that a case names only a colour. A test that checks the size itself
// calls MenuFixtures::filled with its own, such as 3 x 2.
QImage filled(const QColor &colour)
{
    return MenuFixtures::filled(colour, 16, 16);
}

// A text of one full block glyph: its letter covers the middle of the picture.
std::shared_ptr<EffectTextImage> blockText(double points)
{
    auto text = std::make_shared<EffectTextImage>();
    text->setTextString(QString(QChar(0x2588)));
    // The font is a copy: it is changed and handed back with setTextFont, since a change to the
    // copy alone would leave the text at its default 60 points.
    QFont font = text->textFont();
    font.setPointSizeF(points);
    text->setTextFont(font);
    return text;
}

// Archives root, lets craftArchive apply the operation to the file and decodes the result. The
// operation is a list of words: a verb such as drop, set or own-key, the class name, the key and,
// where the verb needs one, a further argument. The name becomes part of the folder, which keeps
// the files of different cases apart. A null result means that no text was found, and error then
// carries what the decoder reported.
std::shared_ptr<EffectTextImage> decodeCrafted(
    const Platform::Value &root, const QString &name, const QStringList &operation, QString *error)
{
    const QString dir = TestSupport::freshFolder(QStringLiteral("text-crafted-") + name);
    const QString plain = dir + QStringLiteral("/text");
    const QString crafted = dir + QStringLiteral("/crafted");
    // EXPECT and not ASSERT: GoogleTest allows its fatal assertions only in functions that return
    // void.
    EXPECT_TRUE(TestSupport::writeFile(plain, Platform::KeyedArchiver::archivedData(root)));
    EXPECT_TRUE(ProjectFixtures::craftArchive(plain, crafted, operation));
    const Platform::Value read
        = Platform::KeyedUnarchiver::unarchiveTopLevelObject(TestSupport::readFile(crafted), error);
    if (auto text = read.toObject<EffectTextImage>())
        return text;
    // A root that holds the text (an item): its text source.
    if (auto item = read.toObject<DVDPageItem>())
        return item->textSource();
    // A root of another class ends here even when it decodes, so a caller with such a root must
    // look at error to tell a refusal from a success.
    return {};
}

TEST(EffectTextImage, ANewTextIsWhiteTextHereAt60PointsWithoutBackdrop)
{
    EffectTextImage text;
    EXPECT_EQ(text.textString(), QStringLiteral("Text Here"));
    EXPECT_DOUBLE_EQ(text.textFont().pointSizeF(), 60);
    EXPECT_EQ(text.textColor(), kWhite);
    EXPECT_EQ(text.backgroundType(), 0u);
    // The red is held but not painted while the backdrop type is 0. The count of red pixels
    // further down relies on this default.
    EXPECT_EQ(text.backgroundColor(), kRed);
    // An invalid QColor stands for no outline colour, which is a different thing from the outline
    // being switched off; the next line checks that separately.
    EXPECT_FALSE(text.textOutlineColor().isValid());
    EXPECT_FALSE(text.hasOutline());
    EXPECT_TRUE(text.textGradient().isEmpty());
    EXPECT_FALSE(text.media());

    const QSizeF size = text.size();
    const QImage picture = text.textSourceImage();
    ASSERT_FALSE(picture.isNull());
    // The size is fractional but a picture has whole pixels. Adding 0.5 before the cut to int
    // rounds to the nearest one, so a height of 70.6 gives 71 rows.
    EXPECT_EQ(picture.size(), QSize(int(size.width() + 0.5), int(size.height() + 0.5)));
    // At 72 dpi a 60 point line is some 60 to 80 pixels high (96 dpi would make it ~93).
    EXPECT_GT(size.height(), 60);
    // At 72 dpi a point is a pixel, so the font itself takes 60 pixels and the line spacing adds
    // the rest. At 96 dpi the font alone would take 60 x 96 / 72 = 80 pixels, which this bound
    // shuts out.
    EXPECT_LT(size.height(), 80);
    EXPECT_GT(size.width(), size.height() * 3);
    // Letters in white, nothing of the red backdrop colour, the corners clear.
    EXPECT_GT(PictureProbe::count(picture, kWhite), 500);
    EXPECT_EQ(PictureProbe::count(picture, kRed, 100), 0);
    EXPECT_TRUE(PictureProbe::isClear(at(picture, 0, 0)));
    EXPECT_TRUE(PictureProbe::isClear(at(picture, picture.width() - 1, picture.height() - 1)));

    // Point sizes scale the text: half the size, half the height.
    EffectTextImage half;
    QFont font = half.textFont();
    font.setPointSizeF(30);
    half.setTextFont(font);
    // Font metrics need not halve exactly, hence the margin of 5 percent: a full height of 70
    // would accept 31.5 to 38.5.
    EXPECT_NEAR(half.size().height(), size.height() / 2, size.height() * 0.05);
}

TEST(EffectTextImage, AnEmptyTextIsOnePixelWithNoLetters)
{
    EffectTextImage text;
    text.setTextString(QString());
    // A QImage of 0 x 0 would be null, so this smallest size of one pixel is what lets
    // textSourceImage return a real picture for an empty text.
    EXPECT_EQ(text.size(), QSizeF(1, 1));
    const QImage picture = text.textSourceImage();
    ASSERT_EQ(picture.size(), QSize(1, 1));
    EXPECT_TRUE(PictureProbe::isClear(at(picture, 0, 0)));
    // Without glyphs the outline pass has nothing to follow, so the single pixel must stay clear
    // even with the outline on and a colour set.
    text.setHasOutline(true);
    text.setTextOutlineColor(kRed);
    EXPECT_TRUE(PictureProbe::isClear(at(text.textSourceImage(), 0, 0)));
}

TEST(EffectTextImage, BackdropsAndTheirCorners)
{
    struct Case
    {
        const char *what;
        // 0 is no backdrop, 1 a colour and 2 a picture. Any other number draws none, even when a
        // picture is set, as the last case shows.
        uint64_t type;
        // A fraction of half the shorter side: 0 gives square corners and 1 a full capsule.
        double radius;
        QImage picture;
        bool cornerCovered; // the lower-left corner pixel shows the backdrop
        QColor colour; // of the backdrop, where it shows
    };
    const Case cases[] = {
        { "no backdrop", 0, 0, {}, false, {} },
        { "a colour, square corners", 1, 0, {}, true, kRed },
        { "a colour, a capsule", 1, 1, {}, false, kRed },
        { "a picture, square corners", 2, 0, filled(kGreen), true, kGreen },
        { "a picture, rounded", 2, 0.5, filled(kGreen), false, kGreen },
        { "a picture type without a picture", 2, 0, {}, false, {} },
        { "an unknown type", 3, 0, filled(kGreen), false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EffectTextImage text;
        // The background colour is left alone, so the two colour cases expect the default red.
        text.setBackgroundType(c.type);
        text.setBackgroundRadius(c.radius);
        text.setBackgroundImage(c.picture);
        const QSizeF size = text.size();
        const float shorter = std::min(float(size.width()), float(size.height()));
        // For a text of 300 x 70 a radius of 1 gives 70 x 1 x 0.5 = 35, half the height, so both
        // ends become half circles; 0.5 gives 17.5. The sum is done in float to match the returned
        // value.
        EXPECT_FLOAT_EQ(text.backgroundCornerRadius(), shorter * float(c.radius) * 0.5f);
        const QImage picture = text.textSourceImage();
        ASSERT_FALSE(picture.isNull());
        // The probe counts rows upward from the bottom, so 0, 0 is the lower-left pixel and not
        // the upper-left one QImage would give.
        const QColor corner = at(picture, 0, 0);
        if (c.cornerCovered)
            EXPECT_TRUE(near(corner, c.colour)) << PictureProbe::describe(corner);
        else
            EXPECT_TRUE(PictureProbe::isClear(corner)) << PictureProbe::describe(corner);
        // The middle of the left edge shows the backdrop whenever there is one: a capsule's
        // ends are round, not cut.
        const QColor edge = at(picture, 1, picture.height() / 2);
        if (c.colour.isValid())
            EXPECT_TRUE(near(edge, c.colour)) << PictureProbe::describe(edge);
        else
            EXPECT_TRUE(PictureProbe::isClear(edge)) << PictureProbe::describe(edge);
    }
}

TEST(EffectTextImage, AlignmentLeavesThePictureUnchanged)
{
    EffectTextImage text;
    // The lines differ in length on purpose: if the alignment reached the drawing, the short line
    // would shift and the pictures would differ. With equal lines the test could not fail.
    text.setTextString(QStringLiteral("One\nlonger line"));
    const QImage before = text.textSourceImage();
    text.setAlignment(2);
    EXPECT_EQ(text.textSourceImage(), before);
    // Two lines: about twice a line's height.
    EffectTextImage one;
    // The second text keeps the default single line in the same font, so its height is that of one
    // line.
    EXPECT_NEAR(text.size().height(), 2 * one.size().height(), 2);
}

TEST(EffectTextImage, LetterFills)
{
    // Serves only to build the list of stops; where this gradient starts and ends never reaches
    // the text.
    QLinearGradient redToBlue;
    redToBlue.setStops({ { 0, kRed }, { 1, kBlue } });
    struct Case
    {
        const char *what;
        uint64_t type;
        QGradientStops gradient;
        QImage picture;
        // True where the fill falls back to the text colour: a type whose gradient or picture is
        // not set, and an unknown type even though both are set.
        bool asTextColour; // the same picture as a plain fill
    };
    const Case cases[] = {
        { "a gradient type without a gradient", 1, {}, {}, true },
        { "a picture type without a picture", 2, {}, {}, true },
        { "an unknown type", 3, redToBlue.stops(), filled(kGreen), true },
        { "a gradient", 1, redToBlue.stops(), {}, false },
        { "a picture", 2, {}, filled(kGreen), false },
    };
    const auto block = blockText(100);
    const QImage plain = block->textSourceImage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto text = blockText(100);
        text->setTextFillType(c.type);
        text->setTextGradient(c.gradient);
        text->setTextImage(c.picture);
        const QImage picture = text->textSourceImage();
        if (c.asTextColour) {
            // Drawn through a layer of its own or not: alike but for rounding.
            EXPECT_LE(PictureProbe::maxDifference(picture, plain), 2);
            continue;
        }
        // The loop below compares the two pictures pixel by pixel, so their sizes must agree
        // first. This also shows that the fill has no say in the layout.
        ASSERT_EQ(picture.size(), plain.size());
        // Only where the letter is: the clear pixels stay clear.
        int leaked = 0;
        // A leak is a pixel that is clear in the plain picture but covered in the filled one. Both
        // are read with the same x and y, so the direction of the rows does not matter here.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                leaked += PictureProbe::isClear(plain.pixelColor(x, y))
                    && !PictureProbe::isClear(picture.pixelColor(x, y));
        EXPECT_EQ(leaked, 0);
        const int mid = picture.width() / 2;
        if (c.type == 2) {
            EXPECT_TRUE(near(at(picture, mid, picture.height() / 2), kGreen));
        } else {
            // The gradient's first colour at the top.
            int top = picture.height() - 1;
            // Rows count upward in the probe, so this starts at the upper edge and walks down the
            // middle column to the first covered pixel of the letter.
            while (top > 0 && PictureProbe::isClear(at(picture, mid, top)))
                --top;
            int bottom = 0;
            // The bound at top ends the search even if the whole column were clear, since top
            // would then be 0.
            while (bottom < top && PictureProbe::isClear(at(picture, mid, bottom)))
                ++bottom;
            // Two rows inward skip the soft edge of the letter. The bounds allow for a gradient
            // that has already run a little way there: after a tenth of it red is about 230 and
            // blue about 25, well within 200 and 60.
            const QColor high = at(picture, mid, top - 2);
            const QColor low = at(picture, mid, bottom + 2);
            EXPECT_GT(high.red(), 200) << PictureProbe::describe(high);
            EXPECT_LT(high.blue(), 60) << PictureProbe::describe(high);
            EXPECT_GT(low.blue(), 200) << PictureProbe::describe(low);
            EXPECT_LT(low.red(), 60) << PictureProbe::describe(low);
        }
    }
}

TEST(EffectTextImage, OutlineWidthIsAPercentageOfThePointSize)
{
    struct Case
    {
        double width;
        double points;
        // The points times the width divided by 1000, with the width first held to -100 to 100. So
        // 20 at 60 points gives 1.2, while 200 at 100 points counts as 100 and gives 10.
        float expected;
    };
    // Held to the slider's 100, of either sign.
    const Case cases[] = { { 20, 60, 1.2f }, { 0, 60, 0.0f }, { 10, 30, 0.3f }, { 100, 100, 10.0f },
        { 200, 100, 10.0f }, { 1e30, 100, 10.0f }, { -20, 60, -1.2f }, { -1e30, 60, -6.0f },
        { std::nan(""), 60, 0.0f } };
    // The last case matters because NaN compares false with every limit, so an ordinary clamp
    // would pass it on; the expected stroke is 0.
    for (const Case &c : cases) {
        EffectTextImage text;
        // The width is set before the font, so the stroke must be worked out from the font in
        // force when it is asked for. A width of 10 followed by 30 points gives 0.3, not the 0.6
        // that the default 60 points would give.
        text.setOutlineWidth(c.width);
        QFont font = text.textFont();
        font.setPointSizeF(c.points);
        text.setTextFont(font);
        EXPECT_FLOAT_EQ(text.outlineStrokeWidth(), c.expected) << c.width << " " << c.points;
    }
}

TEST(EffectTextImage, TheOutlinePassIsDrawnOverTheLetters)
{
    // A zero width paints the letters solid in the outline colour.
    const auto solid = blockText(100);
    // The width is not set here, so this part relies on a new text having an outline width of
    // zero.
    solid->setHasOutline(true);
    solid->setTextOutlineColor(kRed);
    const auto red = blockText(100);
    red->setTextColor(kRed);
    // Exact equality means that no white of the letter below may show at the edges, and that an
    // outline without width leaves the size of the picture alone.
    EXPECT_EQ(solid->textSourceImage(), red->textSourceImage());

    // A positive width strokes the outline only: red edges round a white letter.
    const auto stroked = blockText(100);
    stroked->setHasOutline(true);
    stroked->setTextOutlineColor(kRed);
    stroked->setOutlineWidth(200); // 20 percent of 100 points: a 20 pixel pen
    const QImage picture = stroked->textSourceImage();
    const int midY = picture.height() / 2;
    const int midX = picture.width() / 2;
    EXPECT_TRUE(near(at(picture, midX, midY), kWhite))
        << PictureProbe::describe(at(picture, midX, midY));
    // Walks in from the left edge at half height to the first covered pixel. The check below then
    // looks two pixels further in, past the soft edge and inside the stroke.
    int left = 0;
    while (left < midX && PictureProbe::isClear(at(stroked->textSourceImage(), left, midY)))
        ++left;
    EXPECT_TRUE(near(at(picture, left + 2, midY), kRed))
        << PictureProbe::describe(at(picture, left + 2, midY));

    // Without an outline colour the pass draws nothing.
    const auto uncoloured = blockText(100);
    uncoloured->setHasOutline(true);
    // A width is set as well, so a pass that went ahead without a valid colour would show up in
    // the comparison.
    uncoloured->setOutlineWidth(200);
    EXPECT_EQ(uncoloured->textSourceImage(), blockText(100)->textSourceImage());
}

TEST(EffectTextImage, ResizingKeepsTheItemsCentre)
{
    auto text = std::make_shared<EffectTextImage>();
    auto item = std::make_shared<DVDPageItem>();
    item->setType(DVDPageItem::StaticText);
    item->setTextSource(text);
    // The centre is 100 + 200 / 2 = 200 and 100 + 50 / 2 = 125. A text of 120 x 40 round it starts
    // at 200 - 60 = 140 and 125 - 20 = 105.
    item->setFrame(QRectF(100, 100, 200, 50));
    text->setMedia(item);
    text->setTextString(QStringLiteral("Longer text here"));
    // Must follow setTextString, because the frame takes the size the text has at the time of this
    // call.
    text->updaeDVDPageItemFrameWhenSizeChanged(*text);
    const QSizeF s = text->size();
    EXPECT_EQ(item->frame(), RectGeometry::rectForCenter(QPointF(200, 125), s));
    EXPECT_EQ(RectGeometry::centerForRect(item->frame()), QPointF(200, 125));
    // The rule on the numbers of a 120 x 40 text.
    EXPECT_EQ(RectGeometry::rectForCenter(
                  RectGeometry::centerForRect(QRectF(100, 100, 200, 50)), QSizeF(120, 40)),
        QRectF(140, 105, 120, 40));

    // A text of no item changes nothing.
    EffectTextImage alone;
    // This text has no media, so the call must return without a frame to change.
    alone.updaeDVDPageItemFrameWhenSizeChanged(alone);
    EXPECT_EQ(item->frame(), RectGeometry::rectForCenter(QPointF(200, 125), s));
}

TEST(EffectTextImage, TheArchiveKeepsEveryValue)
{
    auto item = std::make_shared<DVDPageItem>();
    item->setType(DVDPageItem::StaticText);
    auto text = std::make_shared<EffectTextImage>();
    item->setTextSource(text);
    text->setMedia(item);
    text->setBackgroundType(1);
    // This picture is 3 x 2 and the text's is 2 x 3, so the size checks would notice if the two
    // were swapped on the way through the archive.
    text->setBackgroundImage(MenuFixtures::filled(kGreen, 3, 2));
    // The partial alpha shows that the archive keeps the fourth channel and not only red, green
    // and blue.
    text->setBackgroundColor(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f));
    text->setBackgroundRadius(0.75);
    QFont font = text->textFont();
    // A fractional size would be lost if the archive kept whole points.
    font.setPointSizeF(36.5);
    font.setWeight(QFont::Bold);
    font.setItalic(true);
    text->setTextFont(font);
    text->setTextString(QStringLiteral("Menu"));
    text->setAlignment(2);
    text->setTextFillType(1);
    text->setTextImage(MenuFixtures::filled(kBlue, 2, 3));
    text->setTextGradient({ { 0, kRed }, { 0.5, kGreen }, { 1, kBlue } });
    text->setTextColor(kBlue);
    text->setTextOutlineColor(kRed);
    text->setHasOutline(true);
    text->setOutlineWidth(12.5);

    QString error;
    const auto read = Platform::KeyedUnarchiver::unarchiveTopLevelObject(
        Platform::KeyedArchiver::archivedData(Platform::Value(item)), &error)
                          .toObject<DVDPageItem>();
    ASSERT_TRUE(read) << error.toStdString();
    const auto back = read->textSource();
    ASSERT_TRUE(back);
    // The link back must lead to the very item that was read, not to a second one decoded from the
    // same data.
    EXPECT_EQ(back->media(), read);
    EXPECT_EQ(back->backgroundType(), 1u);
    EXPECT_EQ(back->backgroundImage().size(), QSize(3, 2));
    EXPECT_EQ(back->backgroundColor(), text->backgroundColor());
    // Compared as floats, because the radius needs to survive the archive only to single
    // precision; the outline width below is treated alike.
    EXPECT_FLOAT_EQ(float(back->backgroundRadius()), 0.75f);
    EXPECT_EQ(back->textFont().family(), font.family());
    EXPECT_DOUBLE_EQ(back->textFont().pointSizeF(), 36.5);
    EXPECT_EQ(back->textFont().weight(), QFont::Bold);
    EXPECT_TRUE(back->textFont().italic());
    EXPECT_EQ(back->textString(), QStringLiteral("Menu"));
    EXPECT_EQ(back->alignment(), 2u);
    EXPECT_EQ(back->textFillType(), 1u);
    EXPECT_EQ(back->textImage().size(), QSize(2, 3));
    EXPECT_EQ(back->textGradient(), text->textGradient());
    EXPECT_EQ(back->textColor(), kBlue);
    EXPECT_EQ(back->textOutlineColor(), kRed);
    EXPECT_TRUE(back->hasOutline());
    EXPECT_FLOAT_EQ(float(back->outlineWidth()), 12.5f);
    // Equal pictures mean that everything these settings need for drawing came back together, not
    // just value by value.
    EXPECT_EQ(back->textSourceImage(), text->textSourceImage());

    // A copy shares the values.
    const auto copied = std::dynamic_pointer_cast<EffectTextImage>(text->copy());
    ASSERT_TRUE(copied);
    // The copy refers to the same item as the original: the item is not copied along with it.
    EXPECT_EQ(copied->media(), item);
    EXPECT_EQ(copied->textSourceImage(), text->textSourceImage());
}

// Each pass removes one key from the archive and leaves the other in place. The removed one must
// read as in a new text, alignment 0 or "Text Here", and the other as it was stored, so a missing
// key neither fails the decoding nor disturbs its neighbour.
TEST(EffectTextImage, KeysMissingFromAnOlderArchiveKeepTheirDefaults)
{
    auto text = std::make_shared<EffectTextImage>();
    // Both values differ from the defaults, so a default in the result can only come from the
    // dropped key.
    text->setTextString(QStringLiteral("Kept"));
    text->setAlignment(1);
    for (const char *key : { "alignment", "textString" }) {
        SCOPED_TRACE(key);
        QString error;
        const auto older = decodeCrafted(Platform::Value(text), QString::fromLatin1(key),
            { QStringLiteral("drop"), QStringLiteral("EffectTextImage"), QString::fromLatin1(key) },
            &error);
        ASSERT_TRUE(older) << error.toStdString();
        if (QLatin1String(key) == QLatin1String("alignment")) {
            EXPECT_EQ(older->alignment(), 0u);
            EXPECT_EQ(older->textString(), QStringLiteral("Kept"));
        } else {
            EXPECT_EQ(older->alignment(), 1u);
            EXPECT_EQ(older->textString(), QStringLiteral("Text Here"));
        }
    }
}

// What a project file holds draws within the bound of a hostile input: an outline width of
// 1e30 is held to the slider's, and a long text of many lines is laid out and drawn only as
// far as a page reaches; the file, saved again, reads.
TEST(EffectTextImage, ArchivedTextsDrawWithinTheBound)
{
    // 98 letters and a line break make 99 characters, so 100 lines hold 9900. The assertion below
    // keeps them within the accepted length, since a longer text would be refused instead of laid
    // out.
    QString lines;
    for (int i = 0; i < 100; ++i)
        lines += QString(98, QChar(u'A' + i % 26)) + QLatin1Char('\n');
    ASSERT_LE(lines.size(), EffectTextImage::maxTextLength);
    struct Case
    {
        const char *name;
        QString key;
        QString json;
        // The width expected after reading: 1e30 is held to 100, while the case that changes only
        // the string keeps the 20 set below.
        double outline;
    };
    // QJsonDocument takes an array or an object, not a bare string. The lines are therefore
    // wrapped in an array to have their breaks escaped, and the first and last characters, the
    // brackets, are cut off again.
    const Case cases[] = {
        { "an outline of 1e30", QStringLiteral("outlineWidth"), QStringLiteral("1e30"), 100 },
        { "100 lines", QStringLiteral("textString"),
            QString::fromUtf8(QJsonDocument(QJsonArray { lines }).toJson(QJsonDocument::Compact))
                .mid(1)
                .chopped(1),
            20 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto item = std::make_shared<DVDPageItem>();
        auto inItem = std::make_shared<EffectTextImage>();
        item->setTextSource(inItem);
        inItem->setMedia(item);
        inItem->setHasOutline(true);
        inItem->setOutlineWidth(20);
        inItem->setTextOutlineColor(Qt::red);
        QFont font = inItem->textFont();
        // A large font makes both layout and outline costly; with a small one the work might stay
        // within the bound by itself.
        font.setPointSizeF(ArchivedValues::maxFontPointSize);
        inItem->setTextFont(font);
        QString error;
        std::shared_ptr<EffectTextImage> text;
        QImage picture;
        // Reading and drawing are measured together. The results live outside the lambda so that
        // the assertions can follow it, as an ASSERT inside would leave only the lambda and not
        // the test.
        const TestSupport::Cost cost = TestSupport::costOf([&] {
            text = decodeCrafted(Platform::Value(item), c.key,
                { QStringLiteral("set"), QStringLiteral("EffectTextImage"), c.key, c.json },
                &error);
            if (text)
                picture = text->textSourceImage();
        });
        std::printf(
            "[ text ] %s: %.2f s, %.0f MiB\n", c.name, cost.seconds, cost.peakBytes / 1048576.0);
        ASSERT_TRUE(text) << error.toStdString();
        EXPECT_LE(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LE(cost.peakBytes, TestSupport::kHostileInputBytes);
        EXPECT_DOUBLE_EQ(text->outlineWidth(), c.outline);
        EXPECT_FALSE(picture.isNull());
        EXPECT_LE(text->size().width(), DVDMenu::maxCanvasSide);
        EXPECT_LE(text->size().height(), DVDMenu::maxCanvasSide);
        // Saved again, it reads as it was.
        const Platform::Value again = Platform::KeyedUnarchiver::unarchiveTopLevelObject(
            Platform::KeyedArchiver::archivedData(Platform::Value(text)), &error);
        const auto reread = again.toObject<EffectTextImage>();
        ASSERT_TRUE(reread) << error.toStdString();
        EXPECT_EQ(reread->textString(), text->textString());
        // What was saved is the held value, so a second reading gives 100 again for the first case
        // and not some further change.
        EXPECT_DOUBLE_EQ(reread->outlineWidth(), c.outline);
    }
}

TEST(EffectTextImage, CraftedValuesAreRefused)
{
    EffectTextImage text;
    struct Case
    {
        const char *key;
        Platform::Value value;
        bool accepted;
    };
    // A font is a size, a weight, a third number and a family that may be empty; each refused
    // string breaks one of these. A gradient is a list of stops joined by semicolons, each a
    // position from 0 to 1 and four colour channels, so "0 1 0 0 1" is red at the start. A
    // trailing semicolon leaves an empty stop and is refused, and 65 valid stops are refused for
    // their number alone.
    const Case cases[] = {
        { "textFont", Platform::Value(QStringLiteral("12 400 0 DejaVu Sans")), true },
        { "textFont", Platform::Value(QStringLiteral("12 400 0 ")), true },
        { "textFont", Platform::Value(QStringLiteral("0 400 0 DejaVu Sans")), false },
        { "textFont", Platform::Value(QStringLiteral("100000 400 0 DejaVu Sans")), false },
        { "textFont", Platform::Value(QStringLiteral("nan 400 0 DejaVu Sans")), false },
        { "textFont", Platform::Value(QStringLiteral("12 5000 0 DejaVu Sans")), false },
        { "textFont", Platform::Value(QStringLiteral("12 400 2 DejaVu Sans")), false },
        { "textFont", Platform::Value(QStringLiteral("DejaVu Sans")), false },
        { "textFont", Platform::Value(int64_t(12)), false },
        { "textGradient", Platform::Value(QStringLiteral("0 1 0 0 1; 1 0 0 1 1")), true },
        { "textGradient", Platform::Value(QStringLiteral("2 1 0 0 1")), false },
        { "textGradient", Platform::Value(QStringLiteral("0 1 0 0")), false },
        { "textGradient", Platform::Value(QStringLiteral("0 1 0 0 1;")), false },
        { "textGradient",
            Platform::Value(QStringList(65, QStringLiteral("0 1 0 0 1")).join(QLatin1Char(';'))),
            false },
        { "textColor", Platform::Value(QStringLiteral("1 1 1")), false },
        { "backgroundImage", Platform::Value(QByteArray("not a picture")), false },
        { "hasOutline", Platform::Value(QStringLiteral("yes")), false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(text.acceptsValueForKey(QString::fromLatin1(c.key), c.value), c.accepted)
            << c.key << " " << c.value.toString().left(40).toStdString();

    // In a project file: a text too long to lay out every frame, and a back-link to an
    // object that shows no text.
    auto page = std::make_shared<DVDPage>();
    auto item = std::make_shared<DVDPageItem>();
    auto inItem = std::make_shared<EffectTextImage>();
    item->setTextSource(inItem);
    inItem->setMedia(item);
    page->setItemArray({ item });
    QString error;
    // The set operation takes JSON, hence the quotes round the text. One character above the limit
    // is the shortest length that must be refused.
    const QString longText = QStringLiteral("\"")
        + QString(EffectTextImage::maxTextLength + 1, QLatin1Char('x')) + QStringLiteral("\"");
    EXPECT_FALSE(decodeCrafted(Platform::Value(item), QStringLiteral("long"),
        { QStringLiteral("set"), QStringLiteral("EffectTextImage"), QStringLiteral("textString"),
            longText },
        &error));
    // These words tell the refusal for length from any other failure to decode.
    EXPECT_TRUE(error.contains(QLatin1String("at most"))) << error.toStdString();
    // The next check looks at whether error is empty, so the message of this one must not linger.
    error.clear();
    // The page is the root so that the archive holds a DVDPage for the altered link to lead to.
    // The refusal itself shows in error, checked below.
    EXPECT_FALSE(decodeCrafted(Platform::Value(page), QStringLiteral("media"),
        { QStringLiteral("own-key"), QStringLiteral("EffectTextImage"), QStringLiteral("media"),
            QStringLiteral("DVDPage") },
        &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // The same file untouched reads.
    EXPECT_TRUE(decodeCrafted(Platform::Value(item), QStringLiteral("plain"),
        { QStringLiteral("set"), QStringLiteral("EffectTextImage"), QStringLiteral("textString"),
            QStringLiteral("\"short\"") },
        &error))
        << error.toStdString();
}

} // namespace
