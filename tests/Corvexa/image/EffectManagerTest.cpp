/*
 * Tests the named effect presets, the filters that can be chained or faded, and a few image
 * helpers, mostly by comparing rendered pixels. A generated picture is wrapped as a CIImage,
 * handed to a filter under "inputImage", read back through outputImage() and rendered to a QImage,
 * which can be compared byte for byte. One table of preset names and filter names drives both the
 * order test and the rendering test. The manager is a shared object, so several tests change the
 * copies it hands out and then ask again to see that the stored presets did not move.
 */
#include <image/ArrayFilter.h>
#include <image/EffectManager.h>
#include <image/VEAlphaFilter.h>
#include <image/VantrelPrivate.h>

#include <graphics/CIColor.h>
#include <graphics/CIFilter.h>
#include <graphics/CIImage.h>
#include <graphics/CIVector.h>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Platform::CIColor;
using Platform::CIFilter;
using Platform::CIImage;
using Platform::CIVector;

namespace {

// Varied colours and alphas (straight), so premultiplication and every channel matter.
QImage testPicture(int w = 64, int h = 48)
{
    // The picture is the same on each run. Pixel (1, 0), for instance, is red 37, green 5, blue 7
    // and alpha 40 + 29 = 69. Alpha stays within 40 to 255, so no pixel is fully transparent and
    // loses its colour when premultiplied.
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y,
                QColor((x * 37 + y * 11) % 256, (x * 5 + y * 23) % 256, (x * y + 7) % 256,
                    40 + (x * 29 + y * 3) % 216));
    return img;
}

// Matches the default size of testPicture(). A picture of another size or position needs its own
// rectangle passed to pixelsOf().
const QRectF kFrame(0, 0, 64, 48);

QImage pixelsOf(const CIImage &image, const QRectF &rect = kFrame)
{
    // Rendering a given rectangle instead of the image's own extent keeps results the same size,
    // so the output of a filter that grows its extent can still be compared with the input.
    return image.render(rect);
}

CIImage runFilter(const std::shared_ptr<CIFilter> &filter, const CIImage &input)
{
    // The input is set by key, so this works through the base class for single filters and chains
    // alike. The filter keeps the input afterwards.
    filter->setValue("inputImage", QVariant::fromValue(input));
    return filter->outputImage();
}

CIImage applyNamed(const QString &name, const CIImage &input, const QVariantMap &values = {})
{
    // Looks the filter up by its own name, not by a preset name, which gives the tests a result
    // that does not pass through the manager.
    auto f = CIFilter::filterWithName(name);
    // An unknown name yields a null image, which a caller sees through isNull().
    if (!f)
        return {};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        f->setValue(it.key(), it.value());
    return runFilter(f, input);
}

bool rectContains(const QRectF &outer, const QRectF &inner)
{
    // Shared edges count as contained, so a filter that keeps its extent passes as well as one
    // that grows it. For the inner rectangle (0, 0, 64, 48), an outer one of (-30, -30, 124, 108)
    // reaches 94 and 78 and passes.
    return outer.left() <= inner.left() && outer.top() <= inner.top()
        && outer.right() >= inner.right() && outer.bottom() >= inner.bottom();
}

// The preset names in the order they are offered, with the filter each is made of.
const struct
{
    const char *name;
    // What name() reports for the preset's filter. A chained preset reports "ArrayFilter", and
    // several presets share one filter, so this name alone does not tell presets apart; their
    // inputs are checked separately.
    const char *filter;
} kPresets[] = {
    { "1935", "CIColorControls" },
    { "1955", "CIColorControls" },
    { "1960", "CIColorControls" },
    { "1970", "CIColorControls" },
    { "Color Invert", "CIColorInvert" },
    { "Exposure", "CIExposureAdjust" },
    { "Blur", "CIGaussianBlur" },
    { "Sharpen", "CISharpenLuminance" },
    { "Vibrance", "CIColorControls" },
    { "Big Softie", "CIColorControls" },
    { "SpotLight", "CISpotLight" },
    { "Line Screen", "CILineScreen" },
    { "Black White", "CIColorMonochrome" },
    { "Blackout B&W", "ArrayFilter" },
    { "Color Control", "CIHueAdjust" },
    { "Monochrome", "CIColorMonochrome" },
    { "Glow", "ArrayFilter" },
    { "Gloom", "CIGloom" },
    { "Bloom", "CIBloom" },
    { "Pixellate", "CIHexagonalPixellate" },
    { "Bright", "CIColorControls" },
    { "Copper", "CIColorMonochrome" },
    { "Classical", "CISepiaTone" },
    { "New Effection", "CIColorMonochrome" },
};

} // namespace

TEST(EffectManager, offersTheTwentyFourPresetsInOrder)
{
    const QStringList names = EffectManager::manager().allFilterNames();
    // Fatal on purpose: the loop below indexes 24 names and would run past the end of a shorter
    // list.
    ASSERT_EQ(names.size(), 24);
    EXPECT_EQ(names.first(), "1935");
    EXPECT_EQ(names.last(), "New Effection");
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(names[i], kPresets[i].name) << i;
        auto f = EffectManager::manager().filterWithName(names[i]);
        ASSERT_NE(f, nullptr) << kPresets[i].name;
        EXPECT_EQ(f->name(), kPresets[i].filter) << kPresets[i].name;
    }

    // The static list has to follow the same order as the names, so that an index into one fits
    // the other.
    const QList<std::shared_ptr<CIFilter>> all = EffectManager::allFilters();
    ASSERT_EQ(all.size(), 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(all[i]->name(), kPresets[i].filter) << i;
    // Fresh copies, not the stored presets.
    EXPECT_NE(EffectManager::allFilters().first(), all.first());
}

TEST(EffectManager, presetsCarryTheirInputs)
{
    // Scalar inputs are held as doubles with float precision. 1.353 passed through float is no
    // longer the double 1.353, so an exact comparison needs the expected value rounded the same
    // way; 10.0 is the same either way.
    auto f = [](double v) { return QVariant(double(float(v))); };
    // Colour components are not rounded through float, unlike the scalars above, and alpha is
    // fixed at 1.
    auto colour = [](double r, double g, double b) {
        return QVariant::fromValue(CIColor { r, g, b, 1 });
    };
    // member -1 is the preset filter itself, otherwise the member of its chain.
    const struct
    {
        const char *preset;
        int member;
        const char *filter;
        const char *key;
        // Compared for both value and type, so an entry must be built with the exact type the
        // preset stores.
        QVariant expected;
    } cases[] = {
        { "1935", -1, "CIColorControls", "inputSaturation", f(0) },
        { "1935", -1, "CIColorControls", "inputBrightness", f(0.00949) },
        { "1935", -1, "CIColorControls", "inputContrast", f(1.353) },
        { "1970", -1, "CIColorControls", "inputSaturation", f(0.8281) },
        { "Vibrance", -1, "CIColorControls", "inputBrightness", f(-0.02) },
        { "Bright", -1, "CIColorControls", "inputContrast", f(1.78) },
        { "Exposure", -1, "CIExposureAdjust", "inputEV", f(3.0) },
        { "Blur", -1, "CIGaussianBlur", "inputRadius", f(10.0) },
        { "Sharpen", -1, "CISharpenLuminance", "inputSharpness", f(10.0) },
        // Inputs the table does not name keep the filter's defaults.
        { "Sharpen", -1, "CISharpenLuminance", "inputRadius", QVariant(1.69) },
        { "SpotLight", -1, "CISpotLight", "inputLightPosition",
            QVariant::fromValue(CIVector::make(400, 400, 1000)) },
        { "SpotLight", -1, "CISpotLight", "inputLightPointsAt",
            QVariant::fromValue(CIVector::make(200, 200, 0)) },
        { "SpotLight", -1, "CISpotLight", "inputConcentration", f(1.5) },
        { "SpotLight", -1, "CISpotLight", "inputColor", colour(1, 1, 1) },
        { "Line Screen", -1, "CILineScreen", "inputCenter",
            QVariant::fromValue(CIVector::make(0, 0)) },
        { "Line Screen", -1, "CILineScreen", "inputAngle", f(180.0) },
        { "Line Screen", -1, "CILineScreen", "inputWidth", f(5.0) },
        { "Black White", -1, "CIColorMonochrome", "inputColor", colour(0.6, 0.6, 0.6) },
        { "Blackout B&W", 0, "CIColorMonochrome", "inputIntensity", f(1.0) },
        { "Blackout B&W", 1, "CIExposureAdjust", "inputEV", f(2.5478) },
        { "Color Control", -1, "CIHueAdjust", "inputAngle", f(3.14) },
        { "Monochrome", -1, "CIColorMonochrome", "inputColor",
            colour(0.5176470588235295, 97 / 255.0, 153 / 255.0) },
        { "Glow", 0, "CIGloom", "inputRadius", f(30.0) },
        { "Glow", 1, "CIColorControls", "inputBrightness", f(0.25) },
        { "Glow", 1, "CIColorControls", "inputContrast", f(2.2) },
        { "Bloom", -1, "CIBloom", "inputRadius", f(40.0) },
        { "Pixellate", -1, "CIHexagonalPixellate", "inputScale", f(8.0) },
        { "Copper", -1, "CIColorMonochrome", "inputColor",
            colour(43 / 255.0, 222 / 255.0, 248 / 255.0) },
        { "Classical", -1, "CISepiaTone", "inputIntensity", f(1.0) },
        { "New Effection", -1, "CIColorMonochrome", "inputColor",
            colour(252 / 255.0, 146 / 255.0, 41 / 255.0) },
    };
    for (const auto &c : cases) {
        std::shared_ptr<CIFilter> filter = EffectManager::manager().filterWithName(c.preset);
        ASSERT_NE(filter, nullptr) << c.preset;
        if (c.member >= 0) {
            auto chain = std::dynamic_pointer_cast<ArrayFilter>(filter);
            ASSERT_NE(chain, nullptr) << c.preset;
            // The size is checked before indexing. The two chained presets have two members each,
            // and the table uses member 0 or 1.
            ASSERT_EQ(chain->filters().size(), 2) << c.preset;
            // From here on the chain member stands in for the preset, so the same checks serve
            // both kinds of row. The row "Glow", 1 ends up testing the brightness and contrast of
            // its CIColorControls.
            filter = chain->filters()[c.member];
        }
        EXPECT_EQ(filter->name(), c.filter) << c.preset;
        const QVariant stored = filter->value(c.key);
        EXPECT_EQ(stored, c.expected) << c.preset << " " << c.key;
        // QVariant equality converts between numeric types, so an int 10 would equal a double
        // 10.0. Comparing the meta types as well catches an input stored with the wrong type.
        EXPECT_EQ(stored.metaType(), c.expected.metaType()) << c.preset << " " << c.key;
    }
    // The exact value: 132/255 is kept as the nearest double, not a float's.
    const CIColor mono = EffectManager::manager()
                             .filterWithName("Monochrome")
                             ->value("inputColor")
                             .value<CIColor>();
    EXPECT_EQ(mono.r, 0.5176470588235295);
    EXPECT_NE(mono.r, double(float(132 / 255.0)));
}

TEST(EffectManager, handsOutIndependentCopies)
{
    auto a
        = std::dynamic_pointer_cast<ArrayFilter>(EffectManager::manager().filterWithName("Glow"));
    auto b
        = std::dynamic_pointer_cast<ArrayFilter>(EffectManager::manager().filterWithName("Glow"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    ASSERT_EQ(a->filters().size(), 2);
    ASSERT_EQ(b->filters().size(), 2);
    // The members must differ too. A copy that duplicated just the chain and shared its members
    // would pass the pointer check above and still let one caller change another's effect.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(a->filters()[i], b->filters()[i]) << i;

    // Configuring one copy leaves the stored preset alone.
    a->filters()[1]->setValue("inputContrast", 9.0);
    auto plain = EffectManager::manager().filterWithName("1935");
    plain->setValue("inputContrast", 9.0);
    auto again
        = std::dynamic_pointer_cast<ArrayFilter>(EffectManager::manager().filterWithName("Glow"));
    // The expected value is 2.2 rounded to float and widened again. The plain double 2.2 differs
    // by about 5e-8, far more than this comparison allows.
    EXPECT_DOUBLE_EQ(again->filters()[1]->value("inputContrast").toDouble(), double(2.2f));
    EXPECT_DOUBLE_EQ(
        EffectManager::manager().filterWithName("1935")->value("inputContrast").toDouble(),
        double(1.353f));
}

TEST(EffectManager, unknownNamesGiveNothing)
{
    // Lookup is exact: case and a trailing space matter. "CIGloom" is the filter behind the preset
    // "Gloom", but it is not itself a preset name.
    for (const char *name : { "", "No Such Effect", "effectNames", "glow", "Glow ", "CIGloom" })
        EXPECT_EQ(EffectManager::manager().filterWithName(name), nullptr) << name;
    // A null QString is distinct from the empty one in the list above, so it gets its own check.
    EXPECT_EQ(EffectManager::manager().filterWithName(QString()), nullptr);
}

TEST(EffectManager, everyPresetRendersTheTestPicture)
{
    const CIImage input = CIImage::fromQImage(testPicture());
    // The untouched input goes through the same rendering path as the results, so a difference
    // comes from the filter and not from the conversion.
    const QImage before = pixelsOf(input);
    for (const auto &p : kPresets) {
        auto f = EffectManager::manager().filterWithName(p.name);
        ASSERT_NE(f, nullptr) << p.name;
        const CIImage out = runFilter(f, input);
        ASSERT_FALSE(out.isNull()) << p.name;
        // A preset may spread beyond the picture, as a blur does, but must not cut any of it off.
        EXPECT_TRUE(rectContains(out.extent(), input.extent())) << p.name;
        // Each preset visibly changes a varied picture.
        EXPECT_NE(pixelsOf(out), before) << p.name;
    }
}

TEST(EffectManager, concurrentCopiesAreSafe)
{
    // Every test runs in its own process, so the threads race to make the manager too.
    const CIImage input = CIImage::fromQImage(testPicture(16, 12));
    // The workers merely count what goes wrong, and the verdict is given once on the main thread.
    // The counter is atomic because eight threads may raise it together.
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run. The rest is captured by reference, which holds because the threads are
        // joined before these locals go away.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const QStringList names = EffectManager::manager().allFilterNames();
                if (names.size() != 24)
                    ++failures;
                for (const QString &name : names) {
                    auto f = EffectManager::manager().filterWithName(name);
                    // A missing filter is counted and not used. Otherwise each thread runs the
                    // filters in 4 of its 20 rounds, shifted by its number: thread 0 in rounds 0,
                    // 5, 10 and 15, thread 1 in rounds 4, 9, 14 and 19. Copying therefore overlaps
                    // with filtering in other threads.
                    if (!f)
                        ++failures;
                    else if ((round + t) % 5 == 0 && runFilter(f, input).isNull())
                        ++failures;
                }
            }
        });
    }
    // Joining comes before the count is read, and a std::thread destroyed while still joinable
    // would end the process.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(ArrayFilter, isMadeByNameAndPassesInputThroughWhenEmpty)
{
    auto f = CIFilter::filterWithName("ArrayFilter");
    ASSERT_NE(f, nullptr);
    auto chain = std::dynamic_pointer_cast<ArrayFilter>(f);
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(chain->filters().isEmpty());
    // With neither members nor input there is nothing to pass on, and the result is a null image,
    // not an error.
    EXPECT_TRUE(chain->outputImage().isNull());

    // Moving the picture off the origin shows that an empty chain keeps the position as well as
    // the pixels.
    const CIImage input = CIImage::fromQImage(testPicture()).translated(5, 7);
    chain->setValue("inputImage", QVariant::fromValue(input));
    const CIImage out = chain->outputImage();
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.extent(), input.extent());
    EXPECT_EQ(out.row(out.pixelRect().y()), input.row(input.pixelRect().y())); // same pixels
}

TEST(ArrayFilter, chainsMembersInOrder)
{
    const CIImage input = CIImage::fromQImage(testPicture());
    const QVariantMap ev { { "inputEV", 1.0 } };
    auto chainOf = [&](const char *first, const char *second) {
        auto a = CIFilter::filterWithName(first);
        auto b = CIFilter::filterWithName(second);
        // The braces copy the shared pointers, not the filters, so the value set here reaches the
        // members put into the chain.
        for (const auto &f : { a, b })
            if (f->name() == "CIExposureAdjust")
                f->setValue("inputEV", 1.0);
        auto chain = ArrayFilter::filterWithName();
        chain->setFilters({ a, b });
        chain->setInputImage(input);
        return chain;
    };
    const QImage invertThenExpose
        = pixelsOf(chainOf("CIColorInvert", "CIExposureAdjust")->outputImage());
    const QImage exposeThenInvert
        = pixelsOf(chainOf("CIExposureAdjust", "CIColorInvert")->outputImage());
    // Guards the comparisons below: if the two orders gave equal pixels, a chain running its
    // members backwards would go unnoticed. With one EV doubling a component, 0.25 inverted then
    // exposed gives 1.5, while exposed then inverted it gives 0.5.
    EXPECT_NE(invertThenExpose, exposeThenInvert);

    // Nested calls run from the inside out, so this inverts first and exposes second, like the
    // first chain.
    const QImage byHand1
        = pixelsOf(applyNamed("CIExposureAdjust", applyNamed("CIColorInvert", input), ev));
    const QImage byHand2
        = pixelsOf(applyNamed("CIColorInvert", applyNamed("CIExposureAdjust", input, ev)));
    EXPECT_EQ(invertThenExpose, byHand1);
    EXPECT_EQ(exposeThenInvert, byHand2);

    // A copy keeps the input and the order, with members of its own.
    auto chain = chainOf("CIColorInvert", "CIExposureAdjust");
    auto copy = std::dynamic_pointer_cast<ArrayFilter>(chain->copy());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->filters().size(), 2);
    EXPECT_NE(copy->filters()[0], chain->filters()[0]);
    EXPECT_EQ(copy->filters()[0]->name(), "CIColorInvert");
    // No input is set on the copy, so matching pixels prove that it brought the input along.
    EXPECT_EQ(pixelsOf(copy->outputImage()), invertThenExpose);
}

TEST(VEAlphaFilter, scalesEveryComponent)
{
    const CIImage input = CIImage::fromQImage(testPicture()).translated(-3, 11);
    const QRectF rect = input.extent();
    const QImage before = pixelsOf(input, rect);

    const CIImage half = VantrelPrivate::imageByApplyingAlphaVE(input, 0.5f);
    ASSERT_FALSE(half.isNull());
    EXPECT_EQ(half.extent(), input.extent());
    const QImage after = pixelsOf(half, rect);
    // Tracks |2 * after - before| over the four bytes of each pixel. A byte of 201 may become 100
    // or 101, both off by 1, while 200 must become exactly 100.
    int worst = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width() * 4; ++x)
            worst = std::max(worst,
                std::abs(2 * int(after.constScanLine(y)[x]) - int(before.constScanLine(y)[x])));
    EXPECT_LE(worst, 1); // halved, rounded

    const CIImage same = VantrelPrivate::imageByApplyingAlphaVE(input, 1.0f);
    EXPECT_EQ(same.extent(), input.extent());
    EXPECT_EQ(pixelsOf(same, rect), before);

    // Zero and negative alpha both give full transparency, so a negative factor does not reach the
    // pixels.
    for (float gone : { 0.f, -1.f }) {
        const QImage none = pixelsOf(VantrelPrivate::imageByApplyingAlphaVE(input, gone), rect);
        QImage transparent(none.size(), none.format());
        transparent.fill(0);
        EXPECT_EQ(none, transparent) << gone;
    }
    EXPECT_TRUE(VantrelPrivate::imageByApplyingAlphaVE(CIImage(), 0.5f).isNull());
}

TEST(VEAlphaFilter, fadesConstantColoursAndCopies)
{
    // An infinite picture has no buffer: its colour fades too and it stays infinite.
    const CIImage red = CIImage::constantColor({ 1, 0, 0, 1 });
    const CIImage faded = VantrelPrivate::imageByApplyingAlphaVE(red, 0.5f);
    EXPECT_TRUE(faded.isInfinite());
    const QImage px = faded.render(QRectF(100, 100, 2, 2));
    // Red is premultiplied, so it fades along with alpha: 0.5 * 255 = 127.5, which may round
    // either way.
    EXPECT_NEAR(px.constScanLine(0)[0], 128, 1);
    EXPECT_EQ(px.constScanLine(0)[1], 0);
    EXPECT_NEAR(px.constScanLine(0)[3], 128, 1);

    auto f = CIFilter::filterWithName("VEAlphaFilter");
    auto alpha = std::dynamic_pointer_cast<VEAlphaFilter>(f);
    ASSERT_NE(alpha, nullptr);
    EXPECT_FLOAT_EQ(alpha->alpha(), 1.f);
    alpha->setAlpha(0.25f);
    alpha->setInputImage(red);
    auto copy = std::dynamic_pointer_cast<VEAlphaFilter>(alpha->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->alpha(), 0.25f);
    EXPECT_NEAR(copy->outputImage().render(QRectF(0, 0, 1, 1)).constScanLine(0)[3], 64, 1);
}

TEST(VantrelPrivate, scaleToSize)
{
    const CIImage input = CIImage::fromQImage(testPicture());
    // Both sides must exceed 1 for scaling to happen. One side of exactly 1 is enough to leave the
    // picture as it is.
    const QSizeF unchanged[] = { { 1, 96 }, { 0.5, 96 }, { 128, 1 }, { 0, 0 }, { -5, 200 } };
    for (const QSizeF &size : unchanged) {
        const CIImage out = VantrelPrivate::scaleCIImageToSize(input, size);
        EXPECT_EQ(out.extent(), input.extent()) << size.width() << "x" << size.height();
        EXPECT_EQ(out.row(0), input.row(0)) << size.width() << "x" << size.height();
    }
    const CIImage doubled = VantrelPrivate::scaleCIImageToSize(input, { 128, 96 });
    EXPECT_EQ(doubled.extent(), QRectF(0, 0, 128, 96));
    // About the origin: a moved picture moves as well.
    const CIImage moved = VantrelPrivate::scaleCIImageToSize(input.translated(10, 20), { 32, 96 });
    // The factors are 32 / 64 = 0.5 and 96 / 48 = 2, so the origin (10, 20) moves to (5, 40).
    EXPECT_EQ(moved.extent(), QRectF(5, 40, 32, 96));
    EXPECT_TRUE(VantrelPrivate::scaleCIImageToSize(CIImage(), { 128, 96 }).isNull());
    const CIImage infinite = VantrelPrivate::emptyInfiniteImage();
    EXPECT_TRUE(VantrelPrivate::scaleCIImageToSize(infinite, { 128, 96 }).isInfinite());
}

TEST(VantrelPrivate, emptyInfiniteImageAndColours)
{
    const CIImage empty = VantrelPrivate::emptyInfiniteImage();
    ASSERT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isInfinite());
    EXPECT_EQ(empty.outsideColor(), (CIColor { 0, 0, 0, 0 }));
    const CIImage picture = CIImage::fromQImage(testPicture());
    EXPECT_EQ(pixelsOf(picture.composited(empty)), pixelsOf(picture));

    const CIColor c = VantrelPrivate::ciColor(QColor(132, 97, 153, 51));
    EXPECT_NEAR(c.r, 132 / 255.0, 1e-6);
    EXPECT_NEAR(c.g, 97 / 255.0, 1e-6);
    EXPECT_NEAR(c.b, 153 / 255.0, 1e-6);
    EXPECT_NEAR(c.a, 0.2, 1e-6);
    // Other colour models come out as RGB.
    const CIColor red = VantrelPrivate::ciColor(QColor::fromHsvF(0, 1, 1));
    // Hue 0 at full saturation and value is pure red. Its raw HSV components read as RGB would
    // give (0, 1, 1) instead.
    EXPECT_NEAR(red.r, 1, 1e-6);
    EXPECT_NEAR(red.g, 0, 1e-6);
    EXPECT_NEAR(red.b, 0, 1e-6);
    EXPECT_NEAR(red.a, 1, 1e-6);
}
