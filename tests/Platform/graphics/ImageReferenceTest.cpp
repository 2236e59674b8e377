// Every built-in filter, the composites and the resampling on fixed pictures, against
// the pixels they gave when the reference was recorded: a kernel made faster must give the
// same picture to within a level per channel.
#include "PixelReference.h"
#include "TestSupport.h"
#include "support/FilterFixtures.h"
#include <graphics/CIFilter.h>
#include <graphics/CIVector.h>

#include <QColor>
#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

using FilterFixtures::apply;
using Platform::CIColor;
using Platform::CIFilter;
using Platform::CIImage;
using Platform::CIVector;
using TestSupport::PixelReference;

namespace {

// The rectangles and offsets further down are written out in numbers for pictures of 48 by 32.
// kAround becomes (-6, -4, 60, 40), so it reaches from x = -6 to 54 and from y = -4 to 36; a
// change of size here means going through those numbers again and recording the references anew.
constexpr int kWidth = 48, kHeight = 32;
// Wider than the pictures, so what lies around them is checked too.
const QRectF kAround(-6, -4, kWidth + 12, kHeight + 8);

CIImage opaquePicture()
{
    return CIImage::fromQImage(TestSupport::patternImage(kWidth, kHeight));
}

// Every alpha from 0 to 255 occurs, with colours that premultiply to uneven values.
CIImage translucentPicture()
{
    QImage img = TestSupport::translucentPatternImage(kWidth, kHeight, 29, 3);
    // One corner pixel is made fully opaque with a known colour, whatever the pattern put there.
    img.setPixelColor(0, 0, QColor(200, 100, 50, 255));
    return CIImage::fromQImage(img);
}

// The picture over its own extent when that is finite and larger than kAround (blurs grow),
// else over kAround.
QImage rendered(const CIImage &image)
{
    const QRectF extent = image.extent();
    // An extent of (0, 0, 62, 32) sticks out past x = 54 and is rendered over (-6, -4, 68, 40),
    // the union of both. toAlignedRect rounds outwards, so a fractional extent keeps its partly
    // covered edge pixels. An infinite or empty extent has no usable size of its own and falls
    // through to kAround.
    if (!image.isInfinite() && !extent.isEmpty() && !kAround.contains(extent))
        return image.render(extent.united(kAround).toAlignedRect());
    return image.render(kAround);
}

// Filter settings travel in a QVariantMap, so vectors and colours have to be wrapped before they
// can stand in the table.
QVariant vec(double x, double y)
{
    return QVariant::fromValue(CIVector::make(x, y));
}

QVariant vec(double x, double y, double z)
{
    return QVariant::fromValue(CIVector::make(x, y, z));
}

QVariant rgb(double r, double g, double b, double a = 1)
{
    return QVariant::fromValue(CIColor { r, g, b, a });
}

// One filter with its settings. The label goes into the reference with the rendered picture and
// into the failure message, so it has to be unique in the table; the input picture is not part of
// the case, because each test supplies its own.
struct FilterCase
{
    const char *label;
    const char *name;
    QVariantMap values;
};

// The settings of the effect presets and the pipeline's colour controls, and some that
// drive the colour out of range.
const std::vector<FilterCase> &filterCases()
{
    // Built at the first call and shared by both filter tests. A case added here adds a picture to
    // four references: the opaque, the translucent, the cropped colour and the infinite colour
    // one.
    static const std::vector<FilterCase> cases = {
        { "controls 1970", "CIColorControls",
            { { "inputSaturation", 0.8281 }, { "inputBrightness", 0.1744 },
                { "inputContrast", 1.5788 } } },
        { "controls grey", "CIColorControls",
            { { "inputSaturation", 0.0 }, { "inputBrightness", 0.3592 },
                { "inputContrast", 1.6258 } } },
        { "controls vivid", "CIColorControls",
            { { "inputSaturation", 1.9 }, { "inputBrightness", 0.3 }, { "inputContrast", 1.78 } } },
        { "controls dim", "CIColorControls",
            { { "inputSaturation", 1.2 }, { "inputBrightness", -0.4 }, { "inputContrast", 0.6 } } },
        { "controls pipeline", "CIColorControls",
            { { "inputSaturation", 1.2 }, { "inputBrightness", 0.1 }, { "inputContrast", 1.2 } } },
        { "hue 3.14", "CIHueAdjust", { { "inputAngle", 3.14 } } },
        { "hue 1", "CIHueAdjust", { { "inputAngle", 1.0 } } },
        { "exposure 3", "CIExposureAdjust", { { "inputEV", 3.0 } } },
        { "exposure -1", "CIExposureAdjust", { { "inputEV", -1.0 } } },
        { "invert", "CIColorInvert", {} },
        { "monochrome grey", "CIColorMonochrome",
            { { "inputColor", rgb(0.6, 0.6, 0.6) }, { "inputIntensity", 1.0 } } },
        { "monochrome copper half", "CIColorMonochrome",
            { { "inputColor", rgb(43 / 255.0, 222 / 255.0, 248 / 255.0) },
                { "inputIntensity", 0.5 } } },
        { "sepia", "CISepiaTone", { { "inputIntensity", 1.0 } } },
        { "sepia half", "CISepiaTone", { { "inputIntensity", 0.5 } } },
        { "blur 10", "CIGaussianBlur", { { "inputRadius", 10.0 } } },
        { "blur 1.5", "CIGaussianBlur", { { "inputRadius", 1.5 } } },
        { "sharpen 10", "CISharpenLuminance", { { "inputSharpness", 10.0 } } },
        { "gloom 30", "CIGloom", { { "inputRadius", 30.0 }, { "inputIntensity", 1.0 } } },
        { "bloom 40", "CIBloom", { { "inputRadius", 40.0 }, { "inputIntensity", 1.0 } } },
        { "spot light", "CISpotLight",
            { { "inputLightPosition", vec(400, 400, 1000) },
                { "inputLightPointsAt", vec(200, 200, 0) }, { "inputBrightness", 4.5 },
                { "inputConcentration", 1.5 } } },
        { "line screen", "CILineScreen",
            { { "inputCenter", vec(0, 0) }, { "inputAngle", 180.0 }, { "inputWidth", 5.0 },
                { "inputSharpness", 0.7 } } },
        { "hexagons", "CIHexagonalPixellate",
            { { "inputCenter", vec(0, 0) }, { "inputScale", 8.0 } } },
    };
    return cases;
}

// Call it after the last picture has been added. Each mismatch becomes a non-fatal failure, so one
// run lists them all instead of stopping at the first.
void expectMatches(const PixelReference &reference, int tolerance)
{
    for (const QString &failure : reference.check(tolerance))
        ADD_FAILURE() << failure.toStdString();
}

} // namespace

// Runs the whole filter table on three inputs and keeps one reference for each input, so a
// mismatch shows at once which kind of picture it belongs to.
TEST(ImageReference, filtersOnOpaqueAndTranslucentPictures)
{
    const struct
    {
        const char *name;
        CIImage picture;
    } inputs[] = {
        { "opaque", opaquePicture() },
        { "translucent", translucentPicture() },
        // A colour with an extent: its surroundings inside the extent are the colour.
        { "cropped colour",
            CIImage::constantColor({ 0.8, 0.4, 0.2, 0.6 }).cropped(QRectF(4, 4, 30, 20)) },
    };
    for (const auto &input : inputs) {
        // The reference name is made from the input's name with dashes for spaces: "cropped
        // colour" gives "filters-cropped-colour". Renaming an input therefore asks for another
        // reference.
        PixelReference reference(QStringLiteral("filters-")
            + QString::fromLatin1(input.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        for (const FilterCase &c : filterCases()) {
            const CIImage out = apply(QString::fromLatin1(c.name), input.picture, c.values);
            // A null result ends the test here, before anything is compared, because there would
            // be nothing to render.
            ASSERT_FALSE(out.isNull()) << c.label;
            reference.add(QString::fromLatin1(c.label), rendered(out));
        }
        SCOPED_TRACE(input.name);
        expectMatches(reference, 1);
    }
}

// The whole table runs here too, blurs and pixellation included, on a colour without edges. An
// infinite extent can't be rendered as a whole, so a window of 8 by 4 pixels stands for it; it
// runs from x = -3 to 5 and so has pixels on both sides of the origin.
TEST(ImageReference, colourFiltersOnAnInfiniteColour)
{
    PixelReference reference(QStringLiteral("filters-infinite-colour"));
    const CIImage colour = CIImage::constantColor({ 0.3, 0.6, 0.9, 0.8 });
    for (const FilterCase &c : filterCases()) {
        const CIImage out = apply(QString::fromLatin1(c.name), colour, c.values);
        ASSERT_FALSE(out.isNull()) << c.label;
        reference.add(QString::fromLatin1(c.label), out.render(QRectF(-3, 5, 8, 4)));
    }
    expectMatches(reference, 1);
}

TEST(ImageReference, compositesOfLayers)
{
    const CIImage opaque = opaquePicture();
    // Moved to x from 5 to 53 and y from 3 to 35, so it overlaps the opaque picture only in part
    // and each has a strip the other doesn't cover, all of it still within kAround.
    const CIImage translucent = translucentPicture().translated(5, 3);
    const CIImage layer
        = CIImage::constantColor({ 1, 0.5, 0.25, 0.5 }).cropped(QRectF(10, 8, 12, 6));
    // Cut from (20, 4) and moved to (11, 15), so its pixels must be looked up at a place other
    // than the one they are drawn at.
    const CIImage picturedLayer
        = translucentPicture().cropped(QRectF(20, 4, 14, 9)).translated(-9, 11);
    // Lies at x from 38 to 58 and y from 26 to 38, past the opaque picture's edges at 48 and 32
    // and past those of kAround as well.
    const CIImage overhanging
        = translucentPicture().cropped(QRectF(0, 0, 20, 12)).translated(38, 26);
    // Reaches from (-8, -4) to (56, 36) and so lies under every pixel of kAround: the background
    // is opaque wherever the result is looked at.
    const CIImage black = CIImage::constantColor({ 0, 0, 0, 1 }).cropped(QRectF(-8, -4, 64, 40));
    const CIImage tint = CIImage::constantColor({ 0, 0, 1, 0.25 });
    const CIImage empty = CIImage::emptyImage();
    // The source becomes inputImage and the background inputBackgroundImage, in the order the
    // label reads. By the usual Porter-Duff rules "in" weights the source by the background's
    // alpha and "out" by one minus it, so swapping the two gives a different picture, and an empty
    // background leaves "out" with the whole source.
    const struct
    {
        const char *label;
        const char *name;
        CIImage source, background;
    } cases[] = {
        { "translucent over opaque", "CISourceOverCompositing", translucent, opaque },
        { "opaque over translucent", "CISourceOverCompositing", opaque, translucent },
        { "small layer over opaque", "CISourceOverCompositing", layer, opaque },
        { "small layer over translucent", "CISourceOverCompositing", layer, translucent },
        { "pictured layer over opaque", "CISourceOverCompositing", picturedLayer, opaque },
        { "overhanging layer over opaque", "CISourceOverCompositing", overhanging, opaque },
        { "translucent over black", "CISourceOverCompositing", translucent, black },
        { "opaque over black", "CISourceOverCompositing", opaque, black },
        { "small layer over tint", "CISourceOverCompositing", layer, tint },
        { "tint over opaque", "CISourceOverCompositing", tint, opaque },
        { "translucent over empty", "CISourceOverCompositing", translucent, empty },
        { "empty over translucent", "CISourceOverCompositing", empty, translucent },
        { "translucent in opaque", "CISourceInCompositing", translucent, opaque },
        { "opaque in translucent", "CISourceInCompositing", opaque, translucent },
        { "translucent in tint", "CISourceInCompositing", translucent, tint },
        { "tint in translucent", "CISourceInCompositing", tint, translucent },
        { "translucent out opaque", "CISourceOutCompositing", translucent, opaque },
        { "small layer out translucent", "CISourceOutCompositing", layer, translucent },
        { "translucent out empty", "CISourceOutCompositing", translucent, empty },
        { "tint out translucent", "CISourceOutCompositing", tint, translucent },
    };
    PixelReference reference(QStringLiteral("composites"));
    for (const auto &c : cases) {
        auto f = CIFilter::filterWithName(QString::fromLatin1(c.name));
        f->setValue("inputImage", QVariant::fromValue(c.source));
        f->setValue("inputBackgroundImage", QVariant::fromValue(c.background));
        const CIImage out = f->outputImage();
        ASSERT_FALSE(out.isNull()) << c.label;
        // The window is fixed here, unlike in rendered: tint makes some results infinite, and what
        // overhangs past x = 54 or y = 36 is not compared.
        reference.add(QString::fromLatin1(c.label), out.render(kAround));
    }
    // Layers laid one over the other, as the frame edit pipeline does.
    reference.add(QStringLiteral("stacked layers"),
        layer.composited(translucent.composited(opaque.composited(black))).render(kAround));
    expectMatches(reference, 1);
}

TEST(ImageReference, resampledPictures)
{
    const CIImage translucent = translucentPicture();
    QTransform turn;
    // The turn is about the origin, not the picture's middle: the corner (48, 32) goes to about
    // (25.6, 51.7), outside kAround, so only part of the turned picture is compared.
    turn.rotate(30);
    const CIImage black = CIImage::constantColor({ 0, 0, 0, 1 }).cropped(QRectF(-8, -4, 64, 40));
    // Chosen so that pixels don't map one to one. The move by (0.5, 0.25) puts every sample
    // between pixels, and the colour cropped to (3, 2, 20, 10) scales to (4.5, 3, 30, 15), whose
    // left and right edges fall in the middle of a pixel.
    const struct
    {
        const char *label;
        CIImage image;
    } cases[] = {
        { "scaled 0.75", translucent.scaled(0.75, 0.75) },
        { "scaled 1.3 by 0.9", opaquePicture().scaled(1.3, 0.9) },
        { "half-pixel move", translucent.translated(0.5, 0.25) },
        { "turned 30 degrees", translucent.transformed(turn) },
        { "cropped colour scaled",
            CIImage::constantColor({ 0.2, 0.9, 0.5, 0.7 })
                .cropped(QRectF(3, 2, 20, 10))
                .scaled(1.5, 1.5) },
        { "over black scaled", translucent.composited(black).scaled(0.875, 0.875) },
    };
    PixelReference reference(QStringLiteral("resampled"));
    for (const auto &c : cases)
        reference.add(QString::fromLatin1(c.label), c.image.render(kAround));
    // Here render itself does the scaling, from 48 by 32 down to 24 by 16, instead of a transform
    // on the image.
    reference.add(QStringLiteral("rendered smaller"),
        translucent.render(QRectF(0, 0, kWidth, kHeight), QSize(kWidth / 2, kHeight / 2)));
    expectMatches(reference, 1);
}
