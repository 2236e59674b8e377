#include <graphics/CIImage.h>
#include <graphics/GraphicsContext.h>

#include <gtest/gtest.h>

using Platform::CIImage;
using Platform::GraphicsContext;

namespace {

// A 4 x 2 picture whose top-left pixel (as a QImage shows it) is red, the rest blue.
QImage markedPicture()
{
    QImage picture(4, 2, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(Qt::blue);
    picture.setPixelColor(0, 0, Qt::red);
    return picture;
}

} // namespace

TEST(GraphicsContext, YUpCoordinatesPutTheOriginAtTheBottomLeft)
{
    QImage canvas(10, 10, QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        GraphicsContext context(&canvas);
        ASSERT_TRUE(context.painter());
        context.painter()->setRenderHint(QPainter::Antialiasing, false);
        context.painter()->fillRect(QRectF(0, 0, 2, 3), Qt::green); // y-up: bottom-left
    }
    EXPECT_EQ(canvas.pixelColor(0, 9), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(1, 7), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(0, 6).alpha(), 0);
    EXPECT_EQ(canvas.pixelColor(0, 0).alpha(), 0);
}

TEST(GraphicsContext, PicturesComeOutUprightWhereverTheyAreDrawn)
{
    const QImage picture = markedPicture();
    const struct
    {
        const char *what;
        QRectF target;
        QPoint redPixel; // where the picture's top-left lands in the canvas (y down)
    } cases[] = {
        { "bottom-left, same size", QRectF(0, 0, 4, 2), QPoint(0, 6) },
        { "top-right, same size", QRectF(4, 6, 4, 2), QPoint(4, 0) },
        { "doubled", QRectF(0, 0, 8, 4), QPoint(0, 4) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QImage canvas(8, 8, QImage::Format_RGBA8888_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            GraphicsContext context(&canvas);
            context.drawImage(picture, c.target);
        }
        EXPECT_EQ(canvas.pixelColor(c.redPixel), QColor(Qt::red));
        const QPoint below = c.redPixel + QPoint(0, int(c.target.height()) - 1);
        EXPECT_EQ(canvas.pixelColor(below), QColor(Qt::blue));
    }
}

TEST(GraphicsContext, SourceRectanglesAreYUpAndImageProcessingImagesDrawUpright)
{
    const QImage picture = markedPicture();
    QImage canvas(4, 4, QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        GraphicsContext context(&canvas);
        // The picture's top row is y = 1 in its own y-up coordinates.
        context.drawImage(picture, QRectF(0, 0, 4, 1), QRectF(0, 1, 4, 1));
        context.drawImage(CIImage::fromQImage(picture), QRectF(0, 2, 4, 2));
    }
    EXPECT_EQ(canvas.pixelColor(0, 3), QColor(Qt::red)); // the cut-out top row
    EXPECT_EQ(canvas.pixelColor(1, 3), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::red)); // the whole picture, upright
    EXPECT_EQ(canvas.pixelColor(0, 1), QColor(Qt::blue));
}

TEST(GraphicsContext, ScopesNestAndRestoreTheCurrentContext)
{
    QImage a(2, 2, QImage::Format_RGBA8888_Premultiplied);
    QImage b(2, 2, QImage::Format_RGBA8888_Premultiplied);
    GraphicsContext ca(&a);
    GraphicsContext cb(&b);
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    {
        GraphicsContext::Scope outer(ca);
        EXPECT_EQ(GraphicsContext::current(), &ca);
        ca.painter()->setOpacity(0.5);
        {
            GraphicsContext::Scope inner(cb);
            EXPECT_EQ(GraphicsContext::current(), &cb);
        }
        EXPECT_EQ(GraphicsContext::current(), &ca);
    }
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    EXPECT_DOUBLE_EQ(ca.painter()->opacity(), 1.0); // the scope restored the state

    QImage null;
    GraphicsContext none(&null);
    EXPECT_EQ(none.painter(), nullptr);
    none.drawImage(markedPicture(), QRectF(0, 0, 1, 1)); // nothing to draw into: no crash
}
