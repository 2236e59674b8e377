// Milliseconds per frame of each built-in filter and of the image layer's composites and
// resampling, render into a reused buffer included, on one thread unless "--threads N";
// "--only TEXT" keeps the rows whose label holds TEXT.
#include "FrameTiming.h"

#include <graphics/CIFilter.h>
#include <graphics/CIImage.h>
#include <graphics/CIVector.h>

#include <QColor>
#include <QImage>

#include <cstdio>
#include <functional>
#include <vector>

using Platform::CIColor;
using Platform::CIFilter;
using Platform::CIImage;
using Platform::CIVector;

namespace {

// Each channel keeps only the low eight bits of its sum or product, so the values wrap into
// repeating ramps: at x = 40, y = 0 red is 280 - 256 = 24. With translucent set, alpha runs
// through the whole range from 0 to 255 too.
QImage frame(int w, int h, bool translucent)
{
    // This format stores red, green, blue and alpha as four bytes in that order, which the byte
    // writes below depend on.
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uchar *p = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            p[4 * x] = uchar(x * 7 + y);
            p[4 * x + 1] = uchar(x + y * 3);
            p[4 * x + 2] = uchar(x * y);
            p[4 * x + 3] = translucent ? uchar(x * 3 + y) : 255;
        }
    }
    return img;
}

// A filter by name with the inputs the effect presets give it.
struct FilterCase
{
    const char *label;
    const char *name;
    QVariantMap inputs;
    // Chooses the source frame in main; a row that leaves it out gets the opaque one.
    bool translucent = false;
};

QVariant vec(double x, double y, double z)
{
    return QVariant::fromValue(CIVector::make(x, y, z));
}

// The list is built anew for each frame size, and its order must be the same each time, since
// results are matched by row position.
std::vector<FilterCase> filterCases()
{
    const QVariantMap controls { { "inputSaturation", 0.8281 }, { "inputBrightness", 0.1744 },
        { "inputContrast", 1.5788 } };
    return {
        { "CIColorControls", "CIColorControls", controls },
        { "CIColorControls, translucent", "CIColorControls", controls, true },
        { "CIHueAdjust", "CIHueAdjust", { { "inputAngle", 3.14 } } },
        { "CIExposureAdjust", "CIExposureAdjust", { { "inputEV", 3.0 } } },
        { "CIColorInvert", "CIColorInvert", {} },
        { "CIColorMonochrome", "CIColorMonochrome",
            { { "inputColor", QVariant::fromValue(CIColor { 0.6, 0.6, 0.6, 1 }) },
                { "inputIntensity", 1.0 } } },
        { "CISepiaTone", "CISepiaTone", { { "inputIntensity", 1.0 } } },
        { "CIGaussianBlur r=10", "CIGaussianBlur", { { "inputRadius", 10.0 } } },
        { "CIGaussianBlur r=1.5", "CIGaussianBlur", { { "inputRadius", 1.5 } } },
        { "CISharpenLuminance", "CISharpenLuminance", { { "inputSharpness", 10.0 } } },
        { "CIGloom r=30", "CIGloom", { { "inputRadius", 30.0 }, { "inputIntensity", 1.0 } } },
        { "CIBloom r=40", "CIBloom", { { "inputRadius", 40.0 }, { "inputIntensity", 1.0 } } },
        { "CISpotLight", "CISpotLight",
            { { "inputLightPosition", vec(400, 400, 1000) },
                { "inputLightPointsAt", vec(200, 200, 0) }, { "inputBrightness", 4.5 },
                { "inputConcentration", 1.5 } } },
        { "CILineScreen", "CILineScreen",
            { { "inputCenter", QVariant::fromValue(CIVector::make(0, 0)) }, { "inputAngle", 180.0 },
                { "inputWidth", 5.0 }, { "inputSharpness", 0.7 } } },
        { "CIHexagonalPixellate", "CIHexagonalPixellate",
            { { "inputCenter", QVariant::fromValue(CIVector::make(0, 0)) },
                { "inputScale", 8.0 } } },
    };
}

} // namespace

int main(int argc, char **argv)
{
    const int threads = FrameTiming::useThreadsFromArguments(argc, argv);
    const QByteArray only = FrameTiming::onlyFromArguments(argc, argv);
    // These are the two columns of the printed table, whose headings and indexes are fixed, so a
    // change here needs one there.
    const QSize sizes[] = { { 854, 480 }, { 1920, 1080 } };
    std::vector<QByteArray> labels;
    std::vector<std::vector<double>> results;
    // Times run for each size in the same order of labels.
    auto record = [&](size_t &row, const char *label, const std::function<void()> &run) {
        // A row left out does not advance the index, so kept rows stay packed: "--only Blur" puts
        // the two blurs at 0 and 1.
        if (!QByteArray(label).contains(only))
            return;
        // The table grows only during the first size; the second finds its rows there and appends
        // its time as the second column.
        if (results.size() <= row) {
            results.resize(row + 1);
            labels.resize(row + 1);
        }
        labels[row] = label;
        results[row].push_back(FrameTiming::msPerFrame(run));
        ++row;
    };
    for (const QSize &size : sizes) {
        const int w = size.width(), h = size.height();
        const CIImage opaque = CIImage::fromQImage(frame(w, h, false));
        const CIImage translucent = CIImage::fromQImage(frame(w, h, true));
        const QRectF rect(0, 0, w, h);
        // Widening w first makes the product a size_t. The buffer is shared by the rows of one
        // size, so its allocation is not timed.
        std::vector<uchar> out(size_t(w) * h * 4);
        auto render = [&](const CIImage &img) { img.render(rect, out.data(), w, h, w * 4); };
        // Starting again at 0 lets the second size land on the rows of the first.
        size_t row = 0;

        for (const FilterCase &c : filterCases()) {
            auto filter = CIFilter::filterWithName(c.name);
            // The fixed inputs are set once, outside the timed work.
            for (auto it = c.inputs.cbegin(); it != c.inputs.cend(); ++it)
                filter->setValue(it.key(), it.value());
            const CIImage &src = c.translucent ? translucent : opaque;
            // Each timed run sets the image again, asks for the output and renders it. The crop
            // bounds the work to the frame, whatever extent the filter's output has.
            record(row, c.label, [&] {
                filter->setValue("inputImage", QVariant::fromValue(src));
                render(filter->outputImage().cropped(rect));
            });
        }

        // Layers as the frame edit pipeline lays them: a 100x40 watermark at half opacity,
        // a layer of half the frame, the frame over an opaque black.
        const CIImage mark
            = CIImage::constantColor({ 1, 1, 1, 0.5 }).cropped(QRectF(w - 120, 20, 100, 40));
        QImage halfImage(w / 2, h / 2, QImage::Format_RGBA8888);
        halfImage.fill(QColor(255, 255, 255, 128));
        // The shift by 10 still leaves the layer inside the frame: at 854x480 it is 427x240 and
        // ends at 437x250.
        const CIImage half = CIImage::fromQImage(halfImage).translated(10, 10);
        const CIImage black = CIImage::constantColor({ 0, 0, 0, 1 }).cropped(rect);
        // Leaves a strip at each side where only the black shows: at 1920 wide, the picture covers
        // columns 240 to 1679.
        const CIImage narrow = opaque.cropped(QRectF(w / 8, 0, w * 3 / 4, h));
        record(row, "source-over 100x40 layer", [&] { render(mark.composited(opaque)); });
        record(row, "source-over half-frame layer", [&] { render(half.composited(opaque)); });
        record(row, "source-over on black", [&] { render(narrow.composited(black)); });
        for (const char *name : { "CISourceInCompositing", "CISourceOutCompositing" }) {
            auto filter = CIFilter::filterWithName(name);
            // Both inputs are set before timing here, so a run covers only the output and its
            // render.
            filter->setValue("inputImage", QVariant::fromValue(opaque));
            filter->setValue("inputBackgroundImage", QVariant::fromValue(translucent));
            record(row, name, [&] { render(filter->outputImage()); });
        }
        // The frame shrinks, 1920x1080 to 1680x945, but the render still fills the full-size
        // buffer.
        record(row, "scale 0.875 (bilinear)", [&] { render(opaque.scaled(0.875, 0.875)); });
        // The baseline: the render cost that the other rows include.
        record(row, "render alone", [&] { render(opaque); });
    }
    std::printf("image layer on %d thread(s); ms per frame, render included\n", threads);
    std::printf("%-32s %12s %12s\n", "operation", "854x480", "1920x1080");
    // Both columns exist for each row because the label filter decides alike for both sizes. If no
    // label matched, only the headings are printed.
    for (size_t i = 0; i < results.size(); ++i)
        std::printf("%-32s %12.3f %12.3f\n", labels[i].constData(), results[i][0], results[i][1]);
    return 0;
}
