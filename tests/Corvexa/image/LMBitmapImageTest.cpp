/*
 * Tests a bitmap that is drawn into through a current graphics context and read back as a QImage,
 * a CIImage or a raw data image. drawInImage() makes the pixel store when it is first needed,
 * makes its context current, runs the callback and puts the previous context back, and the helpers
 * here paint through that current context. Drawing coordinates run upwards from the bottom left
 * while picture rows run downwards, so many checks use a small picture with one red corner to
 * expose flips. The remaining tests cover conversion from QImage formats and the fitting of one
 * rectangle into another.
 */
#include <core/LMPixelFormat.h>
#include <image/LMBitmapImage.h>
#include <image/LMDataImage.h>

#include <graphics/GraphicsContext.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

using Platform::GraphicsContext;

namespace {

// Four expected values compared by position, not by colour. When the bytes under test are in B, G,
// R, A order, blue is written as { 255, 0, 0, 255 }.
struct Rgba
{
    int r, g, b, a;
};

// Reads four bytes from p, which must be there. The tolerance applies to each byte on its own and
// absorbs rounding from blending and premultiplying.
bool near(const uchar *p, Rgba c, int tolerance = 2)
{
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance
        && std::abs(p[2] - c.b) <= tolerance && std::abs(p[3] - c.a) <= tolerance;
}

bool near(const QColor &colour, Rgba c, int tolerance = 2)
{
    // QColor returns straight components, so this overload checks unpremultiplied colour, while
    // the pointer overload sees the bytes as they are stored.
    const uchar bytes[4] = { uchar(colour.red()), uchar(colour.green()), uchar(colour.blue()),
        uchar(colour.alpha()) };
    return near(bytes, c, tolerance);
}

void fill(const QRectF &rect, const QColor &colour)
{
    // Needs a current context, so call it from inside a drawInImage() callback; outside one,
    // current() is null.
    QPainter *painter = GraphicsContext::current()->painter();
    // Without antialiasing the edges fall on whole pixels, and the tests can expect the
    // neighbouring pixel to be untouched.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(rect, colour);
}

// A 4 x 2 picture as a QImage shows it: top row red, green, green, green; bottom row blue.
QImage markedPicture()
{
    QImage picture(4, 2, QImage::Format_RGBA8888_Premultiplied);
    // Blue goes everywhere first and the top row is then painted over. A vertical flip swaps the
    // rows, and a horizontal one moves the red pixel from the left end to the right.
    picture.fill(Qt::blue);
    picture.setPixelColor(0, 0, Qt::red);
    for (int x = 1; x < 4; ++x)
        picture.setPixelColor(x, 0, Qt::green);
    return picture;
}

// The same picture as a data image of one of the 4-byte formats, rows padded to 20 bytes.
std::shared_ptr<LMDataImage> markedDataImage(int format)
{
    const QImage picture = markedPicture();
    // These are byte offsets within a pixel, not colour values. The starting values describe R, G,
    // B, A order, which the default branch keeps.
    int r = 0, g = 1, b = 2, a = 3;
    switch (format) {
    case LM_PIX_FMT_ARGB:
        a = 0, r = 1, g = 2, b = 3;
        break;
    case LM_PIX_FMT_ABGR:
        a = 0, b = 1, g = 2, r = 3;
        break;
    case LM_PIX_FMT_BGRA:
        b = 0, g = 1, r = 2, a = 3;
        break;
    default:
        break;
    }
    // Each row has 16 bytes of pixels and 4 of padding. A reader that assumed width * 4 would
    // start the second row inside the padding and show the wrong colours.
    QByteArray bytes(20 * 2, '\0');
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Pixel (1, 1) starts at byte 20 + 4 = 24. The colours are opaque, so straight and
            // premultiplied bytes are the same here.
            char *p = bytes.data() + y * 20 + x * 4;
            p[r] = char(c.red());
            p[g] = char(c.green());
            p[b] = char(c.blue());
            p[a] = char(c.alpha());
        }
    }
    auto image = std::make_shared<LMDataImage>();
    image->setWidth(4);
    image->setHeight(2);
    image->setBytes_per_row(20);
    image->setFormat(format);
    image->setData(bytes);
    return image;
}

} // namespace

TEST(LMBitmapImage, ImageWithSizeNeedsBothSidesAboveAlmostOnePixel)
{
    // NaN fails every ordered comparison, so the size check has to be one that a valid size
    // passes. A check that merely rejects small values would let NaN through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double width, height;
        bool made;
    } cases[] = {
        { 0.99, 100, false },
        { 100, 0.99, false },
        { 0, 0, false },
        { -5, 10, false },
        { nan, 10, false },
        { 10, nan, false },
        { 0.995, 0.995, true },
        { 1, 1, true },
        { 720, 480, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(c.width, c.height));
        // The limit lies between 0.99, which is refused, and 0.995, which is accepted, and both
        // sides have to clear it.
        EXPECT_EQ(bitmap != nullptr, c.made);
        if (bitmap) {
            EXPECT_TRUE(bitmap->is_context_empty());
            EXPECT_EQ(bitmap->context(), nullptr);
        }
    }
}

TEST(LMBitmapImage, BackingStoreIsMadeOnFirstDrawingAtTheRoundedSize)
{
    // The fractions round in opposite directions, 100.6 to 101 and 50.4 to 50, so neither
    // truncating nor rounding up would give the expected store.
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(100.6, 50.4));
    ASSERT_TRUE(bitmap);
    EXPECT_FALSE(bitmap->hasAlpha());
    // Nothing to read before the first drawing.
    EXPECT_TRUE(bitmap->getCIImage().isNull());
    EXPECT_TRUE(bitmap->getCGImageRef().isNull());
    EXPECT_EQ(bitmap->getDataImage(), nullptr);

    bool ran = false;
    ASSERT_TRUE(bitmap->drawInImage([&] { ran = true; }));
    EXPECT_TRUE(ran);
    ASSERT_FALSE(bitmap->is_context_empty());
    EXPECT_EQ(bitmap->context()->size(), QSize(101, 50));
    EXPECT_EQ(bitmap->context()->format(), QImage::Format_RGBX8888);
    // The bitmap goes on reporting the size it was asked for. Just the store and the images read
    // from it have whole-pixel sizes.
    EXPECT_EQ(bitmap->image_size(), QSizeF(100.6, 50.4));
    EXPECT_EQ(bitmap->size(), QSizeF(100.6, 50.4));
    EXPECT_EQ(bitmap->drawRect(), QRectF(0, 0, 100.6, 50.4));
    EXPECT_EQ(bitmap->getCIImage().extent(), QRectF(0, 0, 101, 50));
    // Without alpha the store starts opaque black.
    EXPECT_TRUE(near(bitmap->getCGImageRef().pixelColor(50, 25), { 0, 0, 0, 255 }));

    const auto withAlpha = LMBitmapImage::imageWithSize(QSizeF(3, 2));
    // Set before the store exists, because the format is picked when the store is made.
    withAlpha->setHasAlpha(true);
    // Makes the store without drawing anything, so the pixel read below is the initial content.
    ASSERT_TRUE(withAlpha->create_cg_context_ref());
    EXPECT_EQ(withAlpha->context()->format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(withAlpha->getCGImageRef().pixelColor(1, 1).alpha(), 0);
}

TEST(LMBitmapImage, DrawingIsYUpInEveryReadBack)
{
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(10, 8));
    bitmap->setHasAlpha(true);
    // Three columns and two rows from the bottom left corner. Height y above the bottom is picture
    // row 7 - y, so the red covers rows 7 and 6.
    ASSERT_TRUE(bitmap->drawInImage([] { fill(QRectF(0, 0, 3, 2), Qt::red); }));

    const QImage picture = bitmap->getCGImageRef();
    ASSERT_EQ(picture.size(), QSize(10, 8));
    EXPECT_TRUE(near(picture.pixelColor(0, 7), { 255, 0, 0, 255 }));
    EXPECT_TRUE(near(picture.pixelColor(2, 6), { 255, 0, 0, 255 }));
    // This pixel and the next lie just above and just to the right of the red area. The one at (0,
    // 0) would be red if the drawing were upside down.
    EXPECT_EQ(picture.pixelColor(0, 5).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(3, 7).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);

    const auto data = bitmap->getDataImage();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->format(), 28);
    EXPECT_EQ(data->duration(), 100);
    EXPECT_EQ(data->width(), 10);
    EXPECT_EQ(data->height(), 8);
    // Ten pixels of four bytes without padding, which the offset 7 * 40 below relies on.
    EXPECT_EQ(data->bytes_per_row(), 40);
    ASSERT_TRUE(data->isImageValid());
    const auto *bytes = reinterpret_cast<const uchar *>(data->data().constData());
    EXPECT_TRUE(near(bytes + 7 * 40, { 255, 0, 0, 255 })); // last row, first pixel
    EXPECT_TRUE(near(bytes, { 0, 0, 0, 0 }));

    // The image-processing image is y-up too: the red corner is at its origin.
    const QImage rendered = bitmap->getCIImage().render(QRectF(0, 0, 10, 8));
    // render() returns its rows from the top down, so the origin of the y-up image appears in the
    // last row.
    EXPECT_TRUE(near(rendered.pixelColor(0, 7), { 255, 0, 0, 255 }));
    EXPECT_EQ(rendered.pixelColor(0, 0).alpha(), 0);
}

TEST(LMBitmapImage, PixelsArePremultiplied)
{
    const QColor halfRed(255, 0, 0, 128);
    // With alpha: half-transparent red stays half-transparent, stored premultiplied.
    const auto alpha = LMBitmapImage::imageWithSize(QSizeF(4, 4));
    alpha->setHasAlpha(true);
    ASSERT_TRUE(alpha->drawInImage([&] { fill(QRectF(0, 0, 4, 4), halfRed); }));
    const auto data = alpha->getDataImage();
    ASSERT_TRUE(data);
    // Premultiplied red is 255 * 128 / 255 = 128. A straight store would hold 255 here.
    EXPECT_TRUE(
        near(reinterpret_cast<const uchar *>(data->data().constData()), { 128, 0, 0, 128 }));
    // Read back as a colour it is the straight red it was drawn with.
    EXPECT_TRUE(near(alpha->getCGImageRef().pixelColor(1, 1), { 255, 0, 0, 128 }, 3));

    // Without alpha: composited over the opaque black the store starts with.
    const auto opaque = LMBitmapImage::imageWithSize(QSizeF(4, 4));
    // Half of red over black gives 128 again, but alpha stays at 255 because the background is
    // opaque.
    ASSERT_TRUE(opaque->drawInImage([&] { fill(QRectF(0, 0, 4, 4), halfRed); }));
    EXPECT_TRUE(near(reinterpret_cast<const uchar *>(opaque->getDataImage()->data().constData()),
        { 128, 0, 0, 255 }));
}

TEST(LMBitmapImage, LaterDrawingsAddToThePixelsAndReadBacksAreSnapshots)
{
    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(4, 4));
    ASSERT_TRUE(bitmap->drawInImage([] { fill(QRectF(0, 0, 4, 4), Qt::blue); }));
    // Both read-backs are taken between the two drawings and must own their pixels. If either
    // shared the live store, the green drawn next would show up in it.
    const QImage before = bitmap->getCGImageRef();
    const Platform::CIImage ciBefore = bitmap->getCIImage();
    ASSERT_TRUE(bitmap->drawInImage([] { fill(QRectF(0, 0, 2, 4), Qt::green); }));

    const QImage after = bitmap->getCGImageRef();
    EXPECT_TRUE(near(after.pixelColor(0, 0), { 0, 255, 0, 255 }));
    EXPECT_TRUE(near(after.pixelColor(3, 0), { 0, 0, 255, 255 })); // kept from the first
    EXPECT_TRUE(near(before.pixelColor(0, 0), { 0, 0, 255, 255 }));
    EXPECT_TRUE(near(ciBefore.render(QRectF(0, 0, 4, 4)).pixelColor(0, 0), { 0, 0, 255, 255 }));
}

TEST(LMBitmapImage, DrawInImageRestoresTheCurrentContextAndDropsExceptions)
{
    const auto outer = LMBitmapImage::imageWithSize(QSizeF(4, 4));
    const auto inner = LMBitmapImage::imageWithSize(QSizeF(2, 2));
    ASSERT_EQ(GraphicsContext::current(), nullptr);
    // The contexts live only while their drawing runs: look at them from inside.
    QSize outerSize, innerSize;
    bool innerWasCurrent = false;
    bool outerCameBack = false;
    ASSERT_TRUE(outer->drawInImage([&] {
        GraphicsContext *outerContext = GraphicsContext::current();
        // A fatal assertion inside a lambda leaves the lambda, not the test, so the checks after
        // the drawing still run.
        ASSERT_NE(outerContext, nullptr);
        outerSize = outerContext->size();
        // Starts a second drawing while the first is still running. Its callback ends by throwing,
        // yet the call still reports success.
        EXPECT_TRUE(inner->drawInImage([&] {
            GraphicsContext *innerContext = GraphicsContext::current();
            innerWasCurrent = innerContext && innerContext != outerContext;
            innerSize = innerContext ? innerContext->size() : QSize();
            fill(QRectF(0, 0, 2, 2), Qt::red);
            throw std::runtime_error("dropped");
        }));
        // The outer context has to be current again even though the inner callback left through an
        // exception. Otherwise the white fill below would miss the outer bitmap.
        outerCameBack = GraphicsContext::current() == outerContext;
        fill(QRectF(0, 0, 4, 4), Qt::white);
    }));
    EXPECT_EQ(outerSize, QSize(4, 4));
    EXPECT_TRUE(innerWasCurrent);
    EXPECT_EQ(innerSize, QSize(2, 2));
    EXPECT_TRUE(outerCameBack);
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    // What was drawn before the throw stays, and the outer drawing went on.
    EXPECT_TRUE(near(inner->getCGImageRef().pixelColor(1, 1), { 255, 0, 0, 255 }));
    EXPECT_TRUE(near(outer->getCGImageRef().pixelColor(3, 3), { 255, 255, 255, 255 }));

    int runs = 0;
    // An int is not a std::exception, so this shows that other thrown types are dropped too. The
    // counter shows that the callback is not run again after the throw.
    EXPECT_TRUE(outer->drawInImage([&] {
        ++runs;
        throw 42;
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(GraphicsContext::current(), nullptr);
}

TEST(LMBitmapImage, ABitmapCarryingAPictureCannotBeDrawnInto)
{
    const QImage picture = markedPicture();
    const auto bitmap = LMBitmapImage::imageWithImage(picture);
    ASSERT_TRUE(bitmap);
    // A bitmap made from a picture has no size of its own, and drawInImage() refuses it without
    // running the callback.
    EXPECT_EQ(bitmap->size(), QSizeF(0, 0));
    // Checked first because std::get throws when the variant holds another type.
    ASSERT_TRUE(std::holds_alternative<QImage>(bitmap->data_image()));
    EXPECT_EQ(std::get<QImage>(bitmap->data_image()), picture);

    // Has to exist before the refused drawing so that it catches the message. One line is expected
    // from that call and the reads after it together.
    TestSupport::LogCapture log("corvexa");
    bool ran = false;
    EXPECT_FALSE(bitmap->drawInImage([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(bitmap->is_context_empty());
    EXPECT_TRUE(bitmap->getCIImage().isNull());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains("draw image empty"));
}

TEST(LMBitmapImage, BitmapOverACallersContextDrawsIntoIt)
{
    EXPECT_EQ(LMBitmapImage::imageWithCGContext(nullptr), nullptr);
    // Declared before the context and the bitmap and so destroyed after them. Both refer to these
    // pixels and do not replace them with their own, as the pointer check on context() shows.
    QImage canvas(20, 10, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    GraphicsContext context(&canvas);
    const auto bitmap = LMBitmapImage::imageWithCGContext(&context);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSizeF(20, 10));
    EXPECT_FALSE(bitmap->is_context_empty());
    EXPECT_EQ(bitmap->context(), &canvas);
    ASSERT_TRUE(
        bitmap->drawInImage([] { LMBitmapImage::drawImage(markedPicture(), QRectF(0, 0, 4, 2)); }));
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    // Ends the painting before the canvas itself is read. The bitmap can still produce a data
    // image afterwards.
    context.end();
    // The picture fills the bottom two of ten rows, so its top row is row 8 and its blue row is
    // row 9.
    EXPECT_TRUE(near(canvas.pixelColor(0, 8), { 255, 0, 0, 255 }));
    EXPECT_TRUE(near(canvas.pixelColor(0, 9), { 0, 0, 255, 255 }));
    // The data image of a 32-bit ARGB store carries its byte order.
    const auto data = bitmap->getDataImage();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->format(), 30);
    // Row 9 begins at 9 * 20 * 4 = 720 bytes.
    EXPECT_TRUE(near(reinterpret_cast<const uchar *>(data->data().constData()) + 9 * 80,
        { 255, 0, 0, 255 })); // B, G, R, A of blue
}

TEST(LMBitmapImage, DrawImageDrawsEveryKindOfPictureUpright)
{
    // Holds the marked picture drawn once already, so the last case checks that a bitmap drawn
    // into another one is not flipped a second time.
    const auto source = LMBitmapImage::imageWithSize(QSizeF(4, 2));
    ASSERT_TRUE(
        source->drawInImage([] { LMBitmapImage::drawImage(markedPicture(), QRectF(0, 0, 4, 2)); }));

    const struct
    {
        const char *name;
        LMBitmapImage::Picture picture;
    } cases[] = {
        { "QImage", markedPicture() },
        { "CIImage", Platform::CIImage::fromQImage(markedPicture()) },
        { "data image 27", std::shared_ptr<const LMDataImage>(markedDataImage(27)) },
        { "data image 28", std::shared_ptr<const LMDataImage>(markedDataImage(28)) },
        { "data image 29", std::shared_ptr<const LMDataImage>(markedDataImage(29)) },
        { "data image 30", std::shared_ptr<const LMDataImage>(markedDataImage(30)) },
        { "bitmap", std::shared_ptr<const LMBitmapImage>(source) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(8, 8));
        bitmap->setHasAlpha(true);
        // y-up (2, 3): the picture's top-left lands at column 2, row 3 from the top.
        ASSERT_TRUE(
            bitmap->drawInImage([&] { LMBitmapImage::drawImage(c.picture, QRectF(2, 3, 4, 2)); }));
        // The target covers columns 2 to 5 and, with 8 - 3 - 2 = 3 rows above it, rows 3 and 4.
        // Its four corners are checked first, then one pixel each to the left, above and below.
        const QImage out = bitmap->getCGImageRef();
        EXPECT_TRUE(near(out.pixelColor(2, 3), { 255, 0, 0, 255 }));
        EXPECT_TRUE(near(out.pixelColor(5, 3), { 0, 255, 0, 255 }));
        EXPECT_TRUE(near(out.pixelColor(2, 4), { 0, 0, 255, 255 }));
        EXPECT_TRUE(near(out.pixelColor(5, 4), { 0, 0, 255, 255 }));
        EXPECT_EQ(out.pixelColor(1, 3).alpha(), 0);
        EXPECT_EQ(out.pixelColor(2, 2).alpha(), 0);
        EXPECT_EQ(out.pixelColor(2, 5).alpha(), 0);
    }
}

TEST(LMBitmapImage, DataImagesAreDrawnAsPremultiplied)
{
    // Half-transparent red, premultiplied, in both byte orders with a QImage layout.
    const struct
    {
        int format;
        // The length is given explicitly because the bytes contain zeros, and a length found from
        // the terminator would stop at the first of them.
        QByteArray pixel;
    } cases[] = {
        { 28, QByteArray("\x80\x00\x00\x80", 4) },
        { 30, QByteArray("\x00\x00\x80\x80", 4) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        auto data = std::make_shared<LMDataImage>();
        data->setWidth(1);
        data->setHeight(1);
        data->setBytes_per_row(4);
        data->setFormat(c.format);
        data->setData(c.pixel);
        const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(2, 2));
        // Taken as premultiplied, red stays 128 over black. Taken as straight, it would be
        // multiplied by alpha again, 128 * 128 / 255, or about 64.
        ASSERT_TRUE(bitmap->drawInImage([&] {
            LMBitmapImage::drawImage(std::shared_ptr<const LMDataImage>(data), QRectF(0, 0, 2, 2));
        }));
        // Over opaque black: 128 of red, not the quarter a straight reading would give.
        EXPECT_TRUE(near(bitmap->getCGImageRef().pixelColor(0, 0), { 128, 0, 0, 255 }, 3));
    }
}

TEST(LMBitmapImage, DrawImageOfNothingOrWithoutContextDrawsNothing)
{
    // No current context: nothing happens.
    LMBitmapImage::drawImage(markedPicture(), QRectF(0, 0, 4, 2));

    const auto bitmap = LMBitmapImage::imageWithSize(QSizeF(4, 4));
    // With alpha the store starts transparent, so any stray drawing shows up as a non-zero alpha,
    // even a black one.
    bitmap->setHasAlpha(true);
    ASSERT_TRUE(bitmap->drawInImage([] {
        // Empty braces make a default Picture. The lines after it try an empty value of each kind
        // the variant is given in these tests.
        LMBitmapImage::drawImage({}, QRectF(0, 0, 4, 4));
        LMBitmapImage::drawImage(std::shared_ptr<const LMDataImage>(), QRectF(0, 0, 4, 4));
        LMBitmapImage::drawImage(std::shared_ptr<const LMBitmapImage>(), QRectF(0, 0, 4, 4));
        LMBitmapImage::drawImage(QImage(), QRectF(0, 0, 4, 4));
        LMBitmapImage::drawImage(Platform::CIImage(), QRectF(0, 0, 4, 4));
        // A data image without a picture layout.
        auto yuv = std::make_shared<LMDataImage>();
        yuv->setWidth(4);
        yuv->setHeight(4);
        yuv->setBytes_per_row(4);
        // The format is left at its default. The bytes are non-zero so that drawing them by
        // mistake would leave a mark.
        yuv->setData(QByteArray(24, char(200)));
        LMBitmapImage::drawImage(std::shared_ptr<const LMDataImage>(yuv), QRectF(0, 0, 4, 4));
    }));
    const QImage out = bitmap->getCGImageRef();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

TEST(LMBitmapImage, DataImageFromQImageByFormat)
{
    const QColor halfRed(255, 0, 0, 128);
    const struct
    {
        QImage::Format format;
        int lmFormat; // -1: no data image
        // In memory order, so red comes third in the rows with format 30. Formats without alpha
        // drop the 128 and keep full red with 255 in the fourth byte.
        Rgba firstBytes;
    } cases[] = {
        { QImage::Format_RGBA8888_Premultiplied, 28, { 128, 0, 0, 128 } },
        { QImage::Format_RGBA8888, 28, { 128, 0, 0, 128 } }, // premultiplied on the way
        { QImage::Format_RGBX8888, 28, { 255, 0, 0, 255 } },
        { QImage::Format_ARGB32_Premultiplied, 30, { 0, 0, 128, 128 } },
        { QImage::Format_ARGB32, 30, { 0, 0, 128, 128 } },
        { QImage::Format_RGB32, 30, { 0, 0, 255, 255 } },
        { QImage::Format_RGB888, -1, {} },
        { QImage::Format_Grayscale8, -1, {} },
        { QImage::Format_Alpha8, -1, {} },
        { QImage::Format_RGBA64, -1, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.format));
        QImage image(3, 2, c.format);
        image.fill(halfRed);
        const auto data = LMBitmapImage::getDataImageFromCGImage(image);
        if (c.lmFormat < 0) {
            EXPECT_EQ(data, nullptr);
            // Formats that give no data image have nothing further to compare.
            continue;
        }
        ASSERT_TRUE(data);
        EXPECT_EQ(data->format(), c.lmFormat);
        EXPECT_EQ(data->duration(), 100);
        EXPECT_EQ(data->width(), 3);
        EXPECT_EQ(data->height(), 2);
        EXPECT_EQ(data->bytes_per_row(), image.bytesPerLine());
        ASSERT_TRUE(data->isImageValid());
        // The data image holds its own copy, so it does not depend on the QImage staying alive.
        EXPECT_NE(data->data().constData(), reinterpret_cast<const char *>(image.constBits()));
        const auto *bytes = reinterpret_cast<const uchar *>(data->data().constData());
        EXPECT_TRUE(near(bytes, c.firstBytes));
        // The last pixel of the second row, at 12 + 8 = 20 bytes, shows that the row length is
        // right and not just the first pixel.
        EXPECT_TRUE(near(bytes + data->bytes_per_row() + 8, c.firstBytes));
    }
    EXPECT_EQ(LMBitmapImage::getDataImageFromCGImage(QImage()), nullptr);
}

TEST(LMBitmapImage, AspectFitAndFill)
{
    const QRectF hd(0, 0, 1920, 1080);
    const QRectF dvd(0, 0, 720, 480);
    // Fitting takes the smaller factor: 720 / 1920 = 0.375 against 480 / 1080 = 0.444. The height
    // becomes 405, and the spare 75 is split into 37.5 on each side.
    const QRectF fit = LMBitmapImage::scaleRectIn(hd, dvd);
    EXPECT_NEAR(fit.x(), 0, 1e-3);
    EXPECT_NEAR(fit.y(), 37.5, 1e-3);
    EXPECT_NEAR(fit.width(), 720, 1e-3);
    EXPECT_NEAR(fit.height(), 405, 1e-3);

    // Filling takes the larger factor, 0.444, so the width becomes 853.333 and overhangs by 66.667
    // on each side. This local hides the fill() helper within the test.
    const QRectF fill = LMBitmapImage::scaleRectFull(hd, dvd);
    EXPECT_NEAR(fill.x(), -66.667, 1e-3);
    EXPECT_NEAR(fill.y(), 0, 1e-3);
    EXPECT_NEAR(fill.width(), 853.333, 1e-3);
    EXPECT_NEAR(fill.height(), 480, 1e-3);

    // A zero-size content becomes a point at the area's centre.
    const QRectF none = LMBitmapImage::scaleRectIn(QRectF(5, 5, 0, 0), QRectF(10, 20, 720, 480));
    // No scale can be worked out from a zero size, yet the result must be finite. The centre is 10
    // + 720 / 2 = 370 and 20 + 480 / 2 = 260, and the content's own origin of (5, 5) plays no
    // part.
    EXPECT_EQ(none.size(), QSizeF(0, 0));
    EXPECT_NEAR(none.x(), 370, 1e-9);
    EXPECT_NEAR(none.y(), 260, 1e-9);
}
