/*
 * Draws transitions between two framed pictures and compares the frames with each picture drawn
 * alone. The helpers fill the canvas with the same background before drawing, which lets the ends
 * of a transition be compared bit for bit. One test runs every named kind at its ends, its middle
 * and outside its range; the others check circles near their ends, the names and easing, and which
 * part of the frame changes first.
 */
#include "TestSupport.h"
#include <composition/PictureTransition.h>

#include <QImage>

#include <gtest/gtest.h>

using Platform::CIImage;
using Platform::CompositionCanvas;
using Platform::CompositionTexture;
using Platform::FramedPicture;
using Platform::PictureTransition;

namespace {

QImage frameOf(PictureTransition::Kind kind, QSize size, const FramedPicture &a,
    const FramedPicture &b, double progress)
{
    // The background colour has to equal the one in alone(), because cards leave part of the frame
    // uncovered and that part is compared too.
    CompositionCanvas canvas(size);
    canvas.fill(CompositionCanvas::premultiplied(0.2, 0.3, 0.4));
    PictureTransition::draw(kind, canvas, a, b, progress, 0.2);
    return canvas.snapshotImage();
}

QImage alone(QSize size, const FramedPicture &picture)
{
    CompositionCanvas canvas(size);
    canvas.fill(CompositionCanvas::premultiplied(0.2, 0.3, 0.4));
    PictureTransition::drawPicture(canvas, picture);
    return canvas.snapshotImage();
}

// Without a border the picture simply fills rect; the white card colour is set in either case.
FramedPicture framed(QImage image, QRectF rect, double border = 0)
{
    FramedPicture picture;
    picture.texture = CompositionTexture(CIImage::fromQImage(image));
    picture.rect = rect;
    picture.border = border;
    picture.cardColour = CompositionCanvas::premultiplied(1, 1, 1);
    return picture;
}

} // namespace

TEST(PictureTransition, everyKindIsExactAtItsEndsAndChangesBetween)
{
    for (const QSize size : { QSize(640, 480), QSize(854, 480), QSize(96, 72) }) {
        // The rectangle is in canvas units and covers the frame, so the first pair leaves no
        // background visible, unlike the inset cards of the second pair.
        const QRectF whole(QPointF(0, 0), QSizeF(size));
        // Whole frames, and cards on a background (a border, not covering the frame).
        const FramedPicture pictures[][2] = {
            { framed(TestSupport::patternImage(size.width(), size.height()), whole),
                framed(TestSupport::patternImage(size.height(), size.width())
                           .scaled(size)
                           .mirrored(true, false),
                    whole) },
            { framed(TestSupport::patternImage(60, 40),
                  whole.adjusted(
                      size.width() / 8, size.height() / 6, -size.width() / 8, -size.height() / 6),
                  3),
                framed(TestSupport::patternImage(30, 50),
                    whole.adjusted(size.width() / 4, size.height() / 10, -size.width() / 4,
                        -size.height() / 10),
                    3) },
        };
        // The kinds come from the name list, so a newly named kind is tested here without a change
        // to this loop.
        for (const QString &name : PictureTransition::kindNames()) {
            // Dereferenced without a check, which relies on each listed name being one that
            // kindNamed finds.
            const auto kind = *PictureTransition::kindNamed(name);
            for (const auto &pair : pictures) {
                SCOPED_TRACE(testing::Message() << qPrintable(name) << " " << size.width());
                const QImage first = alone(size, pair[0]), second = alone(size, pair[1]);
                EXPECT_EQ(frameOf(kind, size, pair[0], pair[1], 0), first);
                EXPECT_EQ(frameOf(kind, size, pair[0], pair[1], 1), second);
                // The middle must differ from both pictures; a kind that merely jumped from one to
                // the other would pass the checks at the ends.
                const QImage middle = frameOf(kind, size, pair[0], pair[1], 0.5);
                EXPECT_NE(middle, first);
                EXPECT_NE(middle, second);
                // Progress outside 0..1 is limited.
                EXPECT_EQ(frameOf(kind, size, pair[0], pair[1], -0.3), first);
                EXPECT_EQ(frameOf(kind, size, pair[0], pair[1], 1.7), second);
            }
        }
    }
}

TEST(PictureTransition, circlesChangeTheFrameFromTheirFirstMoments)
{
    const QSize size(640, 480);
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    QImage red(size, QImage::Format_RGBA8888_Premultiplied), blue = red;
    red.fill(Qt::red);
    // blue began as a copy sharing red's pixels; fill detaches it first, so red keeps its colour.
    blue.fill(Qt::blue);
    for (const auto kind :
        { PictureTransition::Kind::CircleOpen, PictureTransition::Kind::CircleClose }) {
        // At 0.05 the second picture must already show somewhere, and at 0.95 some of the first
        // must remain. With plain colours a single changed pixel is enough to make the frames
        // differ.
        for (const double progress : { 0.05, 0.95 }) {
            SCOPED_TRACE(testing::Message() << int(kind) << " at " << progress);
            const QImage frame
                = frameOf(kind, size, framed(red, whole), framed(blue, whole), progress);
            EXPECT_NE(frame, alone(size, framed(red, whole)));
            EXPECT_NE(frame, alone(size, framed(blue, whole)));
        }
    }
}

TEST(PictureTransition, kindsAreNamedAndEasingKeepsItsEnds)
{
    // Adding or removing a kind means changing this count.
    EXPECT_EQ(PictureTransition::kindNames().size(), 10);
    EXPECT_EQ(PictureTransition::kindNamed("Cube"), PictureTransition::Kind::Cube);
    // Names match by exact case, and an unknown one gives an empty result.
    EXPECT_FALSE(PictureTransition::kindNamed("cube"));
    EXPECT_DOUBLE_EQ(PictureTransition::eased(0), 0);
    EXPECT_DOUBLE_EQ(PictureTransition::eased(0.5), 0.5);
    EXPECT_DOUBLE_EQ(PictureTransition::eased(1), 1);
    // The curve starts slower than a straight line, yet passes through 0.5 at the middle.
    EXPECT_LT(PictureTransition::eased(0.1), 0.1);
    // Progress beyond the end is held at 1.
    EXPECT_DOUBLE_EQ(PictureTransition::eased(7), 1);
}

TEST(PictureTransition, eachKindRevealsTheSecondPictureWhereItShould)
{
    // Red passing into blue on a 100 x 50 frame; points in image coordinates (top row 0).
    struct Case
    {
        PictureTransition::Kind kind;
        double progress;
        // Colours are compared exactly, so each point has to lie well clear of the moving edge,
        // where the pictures may be blended.
        QPoint blueAt, redAt;
    };
    using K = PictureTransition::Kind;
    // For Push, half progress eases to exactly 0.5, so the edge is at column 50 with blue to its
    // right: column 90 is blue and column 10 red.
    const Case cases[] = {
        { K::Push, 0.5, { 90, 25 }, { 10, 25 } }, // in from the right
        { K::WipeRight, 0.3, { 2, 25 }, { 97, 25 } }, // left side first
        { K::WipeDown, 0.3, { 50, 1 }, { 50, 48 } }, // top rows first
        { K::CircleOpen, 0.4, { 50, 25 }, { 1, 1 } }, // the middle first
        { K::CircleClose, 0.4, { 1, 1 }, { 50, 25 } }, // the corners first
    };
    const QSize size(100, 50);
    const QRectF whole(0, 0, 100, 50);
    QImage red(size, QImage::Format_RGBA8888_Premultiplied), blue = red;
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        // The snapshot has its top row first, which is why the points above can be used on it
        // without a flip.
        const QImage frame
            = frameOf(c.kind, size, framed(red, whole), framed(blue, whole), c.progress);
        EXPECT_EQ(frame.pixelColor(c.blueAt), QColor(Qt::blue));
        EXPECT_EQ(frame.pixelColor(c.redAt), QColor(Qt::red));
    }
}
