/*
 * Checks the filters by rendering their output and looking at the pixels. Most tests build a small
 * synthetic picture, run it through a filter found by name, render the resulting CIImage over a
 * rectangle and compare bytes, means or extents with those of the unfiltered render. Renders are
 * premultiplied RGBA at one pixel per unit, and comparisons allow a difference of 1 where rounding
 * to bytes can differ. Filters come from a registry shared by the whole process, which the last
 * test adds to while other threads read it.
 */
#include "TestSupport.h"
#include "support/FilterFixtures.h"
#include <graphics/CIFilter.h>
#include <graphics/CIVector.h>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using FilterFixtures::apply;
using Platform::CIColor;
using Platform::CIFilter;
using Platform::CIImage;
using Platform::CIVector;

namespace {

// An opaque picture has equal premultiplied and straight colours, so tests using it can compare
// colour bytes directly with a formula.
QImage opaquePattern(int w, int h)
{
    return TestSupport::patternImage(w, h);
}

// Premultiplied, with a range of alphas, so un-premultiplying is exercised.
QImage translucentPattern(int w, int h)
{
    return TestSupport::translucentPatternImage(w, h, 29, 3);
}

QImage render(const CIImage &img, const QRectF &rect)
{
    return img.render(rect);
}

// Largest difference between two corresponding bytes, alpha included. The loop bounds come from
// the first image alone, so the second must be at least as large, and both must hold 4 bytes per
// pixel.
int maxDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            worst = std::max(
                worst, std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])));
    return worst;
}

// Mean of one byte position over the picture: 0 to 2 are red, green and blue in a render, 3 is
// alpha. Colours are premultiplied, so a transparent pixel adds 0 to the sum but still counts in
// the area. The image must not be empty, as the area is the divisor.
double meanOf(const QImage &img, int channel)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += img.constScanLine(y)[4 * x + channel];
    return sum / (double(img.width()) * img.height());
}

// Exactly the extent of the 40 by 30 patterns, so a render over it maps each picture pixel to one
// output pixel without resampling.
const QRectF frame(0, 0, 40, 30);

} // namespace

TEST(CIFilter, namesDefaultsAndNullCases)
{
    // An unknown name and a null string both give a null pointer, so callers have to check the
    // result before using it.
    EXPECT_EQ(CIFilter::filterWithName("NoSuchFilter"), nullptr);
    EXPECT_EQ(CIFilter::filterWithName(QString()), nullptr);

    const struct
    {
        const char *name, *key;
        double value;
    } defaults[] = {
        { "CIColorControls", "inputSaturation", 1 },
        { "CIColorControls", "inputBrightness", 0 },
        { "CIColorControls", "inputContrast", 1 },
        { "CIExposureAdjust", "inputEV", 0.5 },
        { "CIGaussianBlur", "inputRadius", 10 },
        { "CIHueAdjust", "inputAngle", 0 },
        { "CISharpenLuminance", "inputSharpness", 0.4 },
        { "CISepiaTone", "inputIntensity", 1 },
        { "CIGloom", "inputRadius", 10 },
        { "CIBloom", "inputIntensity", 0.5 },
        { "CIHexagonalPixellate", "inputScale", 8 },
        { "CILineScreen", "inputWidth", 6 },
        { "CISpotLight", "inputConcentration", 0.1 },
    };
    for (const auto &d : defaults) {
        auto f = CIFilter::filterWithName(d.name);
        ASSERT_NE(f, nullptr) << d.name;
        EXPECT_EQ(f->name(), d.name);
        EXPECT_TRUE(f->inputKeys().contains(d.key)) << d.name;
        EXPECT_EQ(f->value(d.key).metaType(), QMetaType::fromType<double>()) << d.name << d.key;
        EXPECT_DOUBLE_EQ(f->value(d.key).toDouble(), d.value) << d.name << d.key;
        // Without an input image there is no output, never a crash.
        EXPECT_TRUE(f->outputImage().isNull()) << d.name;
    }
    const char *all[] = { "CIColorControls", "CIHueAdjust", "CIExposureAdjust", "CIColorInvert",
        "CIColorMonochrome", "CISepiaTone", "CIGaussianBlur", "CISharpenLuminance", "CIGloom",
        "CIBloom", "CISpotLight", "CILineScreen", "CIHexagonalPixellate", "CISourceOverCompositing",
        "CISourceInCompositing", "CISourceOutCompositing" };
    // One image serves as both input and background, so that compositing filters and single-input
    // filters can share the loop. The latter must still give output when a background has been set
    // on them.
    const CIImage img = CIImage::fromQImage(opaquePattern(8, 8));
    for (const char *name : all) {
        auto f = CIFilter::filterWithName(name);
        ASSERT_NE(f, nullptr) << name;
        f->setValue("inputImage", QVariant::fromValue(img));
        f->setValue("inputBackgroundImage", QVariant::fromValue(img));
        EXPECT_FALSE(f->outputImage().isNull()) << name;
        // A wrong type for the image gives no output either.
        f->setValue("inputImage", QString("not an image"));
        EXPECT_TRUE(f->outputImage().isNull()) << name;
    }
    // Single-precision numbers are kept as double.
    auto f = CIFilter::filterWithName("CIColorControls");
    // A float goes in and a double must come out, so code reading the value needs to handle only
    // one floating-point type. The later setDefaults() must then replace this 0.5 with the default
    // of 1.
    f->setValue("inputSaturation", 0.5f);
    EXPECT_EQ(f->value("inputSaturation").metaType(), QMetaType::fromType<double>());
    f->setDefaults();
    EXPECT_DOUBLE_EQ(f->value("inputSaturation").toDouble(), 1);
}

TEST(CIFilter, neutralSettingsAreIdentity)
{
    // Translucent pixels make this the harder case: a filter that divides by alpha, works on the
    // colour and multiplies again must still land within 1 of the byte it started from.
    const CIImage img = CIImage::fromQImage(translucentPattern(40, 30));
    const QImage before = render(img, frame);
    const struct
    {
        const char *name;
        // Keys left out keep their defaults, so an empty map tests the defaults themselves. Values
        // such as 1e-9 and a full turn of 2 pi are neutral in effect without being equal to the
        // neutral number, so a filter that only compares for equality does not pass by returning
        // its input.
        QVariantMap values;
    } cases[] = {
        { "CIColorControls", {} },
        { "CIColorControls", { { "inputSaturation", 1.0000001 } } }, // runs the kernel
        { "CIExposureAdjust", { { "inputEV", 0.0 } } },
        { "CIExposureAdjust", { { "inputEV", 1e-9 } } },
        { "CIHueAdjust", { { "inputAngle", 0.0 } } },
        { "CIHueAdjust", { { "inputAngle", 2 * M_PI } } },
        { "CISepiaTone", { { "inputIntensity", 0.0 } } },
        { "CIColorMonochrome", { { "inputIntensity", 0.0 } } },
        { "CISharpenLuminance", { { "inputSharpness", 0.0 } } },
        { "CIGloom", { { "inputIntensity", 0.0 } } },
        { "CIBloom", { { "inputIntensity", 0.0 } } },
        { "CIGaussianBlur", { { "inputRadius", 0.0 } } },
    };
    for (const auto &c : cases) {
        const CIImage out = apply(c.name, img, c.values);
        ASSERT_FALSE(out.isNull()) << c.name;
        // Matters most for the blur: with a radius of 0 it must not add the margin that larger
        // radii do.
        EXPECT_EQ(out.extent(), img.extent()) << c.name;
        EXPECT_LE(maxDifference(render(out, frame), before), 1) << c.name;
    }
}

TEST(CIFilter, colourFilterProperties)
{
    const CIImage img = CIImage::fromQImage(opaquePattern(40, 30));
    const QImage before = render(img, frame);

    // Saturation 0 gives grey; the presets' black-and-white filters too.
    const struct
    {
        const char *name;
        QVariantMap values;
    } greys[] = {
        { "CIColorControls", { { "inputSaturation", 0.0 } } },
        { "CIColorControls",
            { { "inputSaturation", 0.0 }, { "inputBrightness", 0.2 }, { "inputContrast", 1.4 } } },
        { "CIColorMonochrome",
            { { "inputColor", QVariant::fromValue(CIColor { 0.6, 0.6, 0.6, 1 }) } } },
        { "CILineScreen", {} },
    };
    for (const auto &g : greys) {
        const QImage out = render(apply(g.name, img, g.values), frame);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                // Grey means that the three colours agree within rounding. The ASSERT forms leave
                // the test at the first coloured pixel instead of reporting up to 1200 of them.
                const QRgb p = out.pixel(x, y);
                ASSERT_LE(std::abs(qRed(p) - qGreen(p)), 1) << g.name << " at " << x << "," << y;
                ASSERT_LE(std::abs(qRed(p) - qBlue(p)), 1) << g.name << " at " << x << "," << y;
                ASSERT_EQ(qAlpha(p), 255);
            }
    }

    // Inverting twice restores the picture.
    const CIImage twice = apply("CIColorInvert", apply("CIColorInvert", img));
    EXPECT_LE(maxDifference(render(twice, frame), before), 1);
    const QImage once = render(apply("CIColorInvert", img), frame);
    // The double inversion above would also pass if the filter did nothing, so a single one is
    // checked against the formula: a red of 40 must become 215.
    EXPECT_EQ(qRed(once.pixel(3, 3)), 255 - qRed(before.pixel(3, 3)));

    // Exposure by one stop doubles the colour (clamped); by six, past the range the bytes
    // are worked in, it multiplies by 64 all the same.
    for (const int stops : { 1, 6 }) {
        // The factor is 2 to the power of the stops. A green of 3 becomes 6 after one stop and 192
        // after six; a green of 100 becomes 200, then 6400, which is clamped to 255.
        const QImage brighter
            = render(apply("CIExposureAdjust", img, { { "inputEV", double(stops) } }), frame);
        for (const QPoint p : { QPoint(1, 1), QPoint(0, 0), QPoint(17, 3) })
            EXPECT_NEAR(
                qGreen(brighter.pixel(p)), std::min(255, (1 << stops) * qGreen(before.pixel(p))), 1)
                << stops << " stops at " << p.x() << "," << p.y();
    }

    // Brightness raises, contrast spreads around mid-grey.
    const QImage lifted
        = render(apply("CIColorControls", img, { { "inputBrightness", 0.2 } }), frame);
    // 0.2 of the byte range is 51. Asking for a rise of only 30 leaves room for bright pixels that
    // stop at 255.
    EXPECT_GT(meanOf(lifted, 0), meanOf(before, 0) + 30);

    // Colour filters keep alpha of a translucent picture.
    const CIImage translucent = CIImage::fromQImage(translucentPattern(40, 30));
    const QImage t0 = render(translucent, frame);
    const QImage t1 = render(apply("CISepiaTone", translucent), frame);
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 5) {
            // Sepia changes the colour only, so alpha must match exactly, with no allowance for
            // rounding.
            EXPECT_EQ(qAlpha(t1.pixel(x, y)), qAlpha(t0.pixel(x, y)));
            EXPECT_LE(qRed(t1.pixel(x, y)), qAlpha(t1.pixel(x, y))); // still premultiplied
        }
}

TEST(CIFilter, blurKeepsMeanBrightnessAndGrowsTheExtent)
{
    const CIImage img = CIImage::fromQImage(opaquePattern(80, 60));
    const QRectF whole(0, 0, 80, 60);
    for (const double radius : { 1.0, 4.0, 10.0 }) {
        const CIImage blurred = apply("CIGaussianBlur", img, { { "inputRadius", radius } });
        const QRectF grown = blurred.extent();
        // The margin must exceed two radii on the left and four over the whole width: for a radius
        // of 10, x lies below -20 and the width is above 120.
        EXPECT_LT(grown.x(), -radius * 2) << radius;
        EXPECT_GT(grown.width(), 80 + radius * 4) << radius;
        // All the colour is still there, spread into the margin.
        const QImage all = render(blurred, grown);
        // Turns a mean over the grown area into one over the original area. Were the extent to
        // grow to 120 by 100, the scale would be 12000 / 4800 = 2.5, and a mean of 40 there would
        // stand for 100 in the 80 by 60 picture. This works because the transparent margin holds
        // premultiplied colour.
        const double scale = grown.width() * grown.height() / (80.0 * 60.0);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(meanOf(all, c) * scale, meanOf(render(img, whole), c), 0.6) << radius;
        // Cropped back, an opaque picture keeps its mean away from the edges.
        const QRectF inner(20, 20, 40, 20);
        // The tolerance is wide because the blur carries colour across the border of the inner
        // rectangle, so the two means need not be equal even though nothing is lost overall.
        EXPECT_NEAR(meanOf(render(blurred, inner), 1), meanOf(render(img, inner), 1), 12) << radius;
        // This pixel lies near the centre of the picture, about 30 pixels from the nearest edge,
        // which is three times the largest radius.
        EXPECT_EQ(qAlpha(render(blurred, inner).pixel(20, 10)), 255)
            << radius; // beyond the reach of the edges
    }
    // A constant colour stays constant.
    const CIImage red = apply("CIGaussianBlur", CIImage::constantColor({ 1, 0, 0, 1 }));
    // A blur normally enlarges the extent, but an infinite one has no edge to grow and must stay
    // infinite.
    EXPECT_TRUE(red.isInfinite());
    EXPECT_EQ(red.render(QRectF(0, 0, 1, 1)).pixel(0, 0), qRgb(255, 0, 0));
    // A blurred edge is smooth: no step larger than a fraction of the edge.
    QImage half(40, 10, QImage::Format_RGBA8888);
    // Black up to x = 19 and white from x = 20, so the unblurred row has a single step of 255.
    half.fill(Qt::black);
    for (int x = 20; x < 40; ++x)
        for (int y = 0; y < 10; ++y)
            half.setPixelColor(x, y, Qt::white);
    const QImage row
        = render(apply("CIGaussianBlur", CIImage::fromQImage(half), { { "inputRadius", 4.0 } }),
            QRectF(0, 0, 40, 10));
    // Neighbours may differ by at most 40, so the step of 255 has to be spread over at least seven
    // pixels. The white half also fades towards x = 40, where the outside is transparent, and that
    // slope is held to the same limit.
    for (int x = 1; x < 40; ++x)
        EXPECT_LE(std::abs(qRed(row.pixel(x, 5)) - qRed(row.pixel(x - 1, 5))), 40) << x;
}

TEST(CIFilter, compositeFiltersObeyAlpha)
{
    const CIImage src = CIImage::fromQImage(opaquePattern(10, 10));
    QImage maskImage(10, 10, QImage::Format_RGBA8888);
    // Alpha 128 of 255 is just over half, so source-in and source-out give different bytes and
    // cannot be swapped unnoticed.
    maskImage.fill(QColor(0, 0, 0, 128));
    const CIImage mask = CIImage::fromQImage(maskImage);
    // The returned filter is used without a check, so the name has to be a registered one. The
    // argument order is source first, then background.
    auto composite = [](const char *name, const CIImage &s, const CIImage &b) {
        auto f = CIFilter::filterWithName(name);
        f->setValue("inputImage", QVariant::fromValue(s));
        f->setValue("inputBackgroundImage", QVariant::fromValue(b));
        return f->outputImage();
    };
    const QRectF r(0, 0, 10, 10);
    const QImage s = render(src, r);

    const QImage in = render(composite("CISourceInCompositing", src, mask), r);
    const QImage out = render(composite("CISourceOutCompositing", src, mask), r);
    // Offset 20 is the sixth pixel of the first row, at 4 bytes a pixel, and the loop covers its
    // colour and alpha. A source byte of 200 gives 100.4 for source-in and 99.6 for source-out;
    // the opaque alpha of 255 gives 128 and 127.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(in.constBits()[i + 20], s.constBits()[i + 20] * 128 / 255.0, 1);
        EXPECT_NEAR(out.constBits()[i + 20], s.constBits()[i + 20] * 127 / 255.0, 1);
    }
    // Source-in with an opaque background is the source, with nothing there nothing.
    EXPECT_EQ(render(composite("CISourceInCompositing", src, src), r), s);
    // The empty image is a valid, infinite and fully transparent background, unlike a null
    // CIImage, so the filter still gives output here, with alpha 0.
    EXPECT_EQ(
        qAlpha(
            render(composite("CISourceInCompositing", src, CIImage::emptyImage()), r).pixel(3, 3)),
        0);
    EXPECT_EQ(render(composite("CISourceOutCompositing", src, CIImage::emptyImage()), r), s);
    // Over: an opaque source hides anything, a transparent one shows the background.
    EXPECT_EQ(render(composite("CISourceOverCompositing", src, mask), r), s);
    EXPECT_EQ(render(composite("CISourceOverCompositing", CIImage::emptyImage(), src), r), s);
    // The background is required.
    EXPECT_TRUE(composite("CISourceOverCompositing", src, CIImage()).isNull());

    // A generator needs no input image: its colour alone is enough for output. The render is taken
    // away from the origin, at a negative x, to show that the colour has no bounds.
    auto gen = CIFilter::filterWithName("CIConstantColorGenerator");
    gen->setValue("inputColor", QVariant::fromValue(CIColor { 0, 1, 0, 1 }));
    const CIImage green = gen->outputImage();
    EXPECT_TRUE(green.isInfinite());
    EXPECT_EQ(green.render(QRectF(-50, 70, 2, 2)).pixel(1, 1), qRgb(0, 255, 0));
}

TEST(CIFilter, effectFiltersChangeThePictureAndKeepItsExtent)
{
    const CIImage img = CIImage::fromQImage(opaquePattern(40, 30));
    const QImage before = render(img, frame);
    const struct
    {
        const char *name;
        QVariantMap values;
    } cases[] = {
        { "CISharpenLuminance", { { "inputSharpness", 10.0 } } },
        { "CIGloom", { { "inputRadius", 30.0 }, { "inputIntensity", 1.0 } } },
        { "CIBloom", { { "inputRadius", 40.0 }, { "inputIntensity", 1.0 } } },
        { "CIHexagonalPixellate",
            { { "inputCenter", QVariant::fromValue(CIVector::make(0, 0)) },
                { "inputScale", 8.0 } } },
        { "CISpotLight",
            { { "inputLightPosition", QVariant::fromValue(CIVector::make(400, 400, 1000)) },
                { "inputLightPointsAt", QVariant::fromValue(CIVector::make(200, 200, 0)) },
                { "inputBrightness", 4.5 }, { "inputConcentration", 1.5 } } },
        { "CILineScreen", { { "inputAngle", 180.0 }, { "inputWidth", 5.0 } } },
        { "CIHueAdjust", { { "inputAngle", 3.14 } } },
        { "CISepiaTone", {} },
    };
    for (const auto &c : cases) {
        const CIImage out = apply(c.name, img, c.values);
        ASSERT_FALSE(out.isNull()) << c.name;
        // Radii of 30 and 40 reach across the 40 by 30 picture, yet these filters must not pass on
        // a grown extent as the plain blur does.
        EXPECT_EQ(out.extent(), img.extent()) << c.name;
        // A change above 10 is well clear of rounding, so a filter that returns its input fails
        // here.
        EXPECT_GT(maxDifference(render(out, frame), before), 10) << c.name;
    }
    // Hexagonal cells: neighbouring pixels in one cell share their colour.
    const QImage hex = render(apply("CIHexagonalPixellate", img, { { "inputScale", 8.0 } }), frame);
    // Row 15 has 39 pairs of neighbours and at least 26 must match, which leaves up to 13 for the
    // borders between cells.
    int same = 0;
    for (int x = 1; x < 40; ++x)
        same += hex.pixel(x, 15) == hex.pixel(x - 1, 15);
    EXPECT_GT(same, 25);
}

TEST(CIFilter, copyIsIndependentAndRegistryTakesNewNames)
{
    auto f = CIFilter::filterWithName("CIColorControls");
    const CIImage img = CIImage::fromQImage(opaquePattern(4, 4));
    f->setValue("inputImage", QVariant::fromValue(img));
    f->setValue("inputSaturation", 0.25);
    auto c = f->copy();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c.get(), f.get());
    // The original is changed only after the copy was made, so storage shared by the two would
    // show up as 2.0, or as a lost image, in the copy.
    f->setValue("inputSaturation", 2.0);
    f->setValue("inputImage", QVariant());
    EXPECT_DOUBLE_EQ(c->value("inputSaturation").toDouble(), 0.25);
    EXPECT_FALSE(c->outputImage().isNull());
    EXPECT_TRUE(f->outputImage().isNull());
    EXPECT_EQ(c->name(), "CIColorControls");

    // The smallest custom filter: the base class gets a name and the default values, here an image
    // key with nothing set, and outputImage() reads the current value on demand.
    class Halve : public CIFilter
    {
    public:
        Halve()
            : CIFilter("TestHalveFilter", { { "inputImage", QVariant() } })
        {
        }
        CIImage outputImage() const override
        {
            return value("inputImage").value<CIImage>().scaled(0.5, 0.5);
        }
    };
    // The registry keeps a function that makes a new filter, not a filter. Nothing here removes
    // the name again, so it stays known to tests that run later in the same process.
    CIFilter::registerFilterName("TestHalveFilter", [] { return std::make_shared<Halve>(); });
    // Several threads look names up while one registers.
    std::vector<std::thread> threads;
    // Four threads make 800 lookups in all, while the registration below changes the registry from
    // the main thread. The name they look up was there before, so none of them may get null at any
    // moment.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 200; ++k)
                EXPECT_NE(CIFilter::filterWithName("CIGaussianBlur"), nullptr);
        });
    CIFilter::registerFilterName("TestOtherFilter", [] { return std::make_shared<Halve>(); });
    // Joining is required before the vector goes out of scope, since destroying a thread that is
    // still joinable ends the program.
    for (auto &t : threads)
        t.join();
    auto h = CIFilter::filterWithName("TestHalveFilter");
    ASSERT_NE(h, nullptr);
    h->setValue("inputImage", QVariant::fromValue(img));
    // The 4 by 4 picture halved is 2 by 2, which shows that the registered class ran and not a
    // filter that passes its input through.
    EXPECT_EQ(h->outputImage().extent(), QRectF(0, 0, 2, 2));
}
