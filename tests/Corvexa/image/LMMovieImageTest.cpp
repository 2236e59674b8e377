#include <image/LMFFImage.h>
#include <image/LMMovieImage.h>

#include "TestSupport.h"
#include "support/PixelProbe.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <QFont>
#include <QImage>
#include <QTextLayout>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using Platform::CIImage;

using namespace PixelProbe;

namespace {

// An owned RGBA frame; paint(x, yUp) gives each pixel's colour, y counted from the bottom
// row as the pipeline's coordinates are.
std::shared_ptr<LMFFImage> rgbaFrame(
    int width, int height, const std::function<Rgb(int, int)> &paint)
{
    AVFrame *frame = av_frame_alloc();
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_RGBA;
    if (av_frame_get_buffer(frame, 32) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    for (int row = 0; row < height; ++row) {
        uint8_t *p = frame->data[0] + row * frame->linesize[0];
        for (int x = 0; x < width; ++x) {
            const Rgb c = paint(x, height - 1 - row);
            p[4 * x] = uint8_t(c.r);
            p[4 * x + 1] = uint8_t(c.g);
            p[4 * x + 2] = uint8_t(c.b);
            p[4 * x + 3] = 255;
        }
    }
    return LMFFImage::imageWithFrame(frame, true);
}

std::shared_ptr<LMFFImage> solidFrame(int width, int height, Rgb colour)
{
    return rgbaFrame(width, height, [colour](int, int) { return colour; });
}

// A cached frame holding the picture, uncropped, rendered into the output size.
std::shared_ptr<LMMovieImage> frameWith(
    const std::shared_ptr<LMFFImage> &picture, QSizeF output, int zoomType = 2)
{
    auto frame = std::make_shared<LMMovieImage>();
    frame->cache_frame_image_from_ffimage(picture);
    const QSizeF size = picture->image_size();
    frame->setOriginSize(size);
    frame->setCropRect(QRectF(QPointF(0, 0), size));
    frame->setOutputSize(output);
    frame->setZoomType(zoomType);
    return frame;
}

Rendered render(LMMovieImage &frame)
{
    const CIImage out = frame.currentEffectImage();
    EXPECT_FALSE(out.isNull());
    return { out.render(out.extent()), out.extent() };
}

struct Probe
{
    int x, y;
    Rgb expected;
};

struct ZoomCase
{
    const char *name;
    int zoomType;
    QSize source;
    QSize output;
    std::vector<Probe> probes;
};

// The source is red with a blue band through its middle rows and green top rows, so the
// probes tell the stretch, the fit and the pan-and-scan cut apart.
Rgb zoomSource(int x, int y, QSize size)
{
    (void)x;
    if (y >= size.height() - 40)
        return kGreen;
    if (std::abs(y - size.height() / 2) < 10)
        return kBlue;
    return kRed;
}

} // namespace

TEST(LMMovieImageZoom, placesThePictureByZoomType)
{
    const std::vector<ZoomCase> cases = {
        { "aspect fit", 2, { 640, 480 }, { 854, 480 },
            { { 106, 100, kBlack }, { 107, 100, kRed }, { 746, 100, kRed }, { 747, 100, kBlack },
                { 427, 240, kBlue }, { 427, 479, kGreen } } },
        { "aspect fit, type 5", 5, { 640, 480 }, { 854, 480 },
            { { 106, 100, kBlack }, { 107, 100, kRed }, { 746, 100, kRed },
                { 747, 100, kBlack } } },
        { "stretch", 1, { 640, 480 }, { 854, 480 },
            { { 0, 100, kRed }, { 853, 100, kRed }, { 0, 479, kGreen }, { 427, 240, kBlue } } },
        { "4:3 box", 4, { 640, 480 }, { 854, 480 },
            { { 106, 100, kBlack }, { 107, 100, kRed }, { 746, 100, kRed },
                { 747, 100, kBlack } } },
        { "4:3 box stretches a wide source", 4, { 720, 480 }, { 854, 480 },
            { { 106, 100, kBlack }, { 108, 100, kRed }, { 745, 100, kRed }, { 747, 100, kBlack },
                { 427, 479, kGreen } } },
        // 16:9 in 720 x 480 is 720 x 405 from y 37.5.
        { "16:9 box", 3, { 640, 480 }, { 720, 480 },
            { { 360, 36, kBlack }, { 360, 39, kRed }, { 0, 100, kRed }, { 719, 100, kRed },
                { 360, 441, kGreen }, { 360, 444, kBlack } } },
        { "16:9 box fills a wide output", 3, { 640, 480 }, { 854, 480 },
            { { 0, 100, kRed }, { 853, 100, kRed }, { 427, 479, kGreen } } },
        // Fit to width: 854 x 640.5 from y -80.25; the green top rows are cut.
        { "pan and scan", 6, { 640, 480 }, { 854, 480 },
            { { 0, 100, kRed }, { 853, 100, kRed }, { 427, 240, kBlue }, { 427, 479, kRed },
                { 427, 0, kRed } } },
        { "zoom type 0 places nothing", 0, { 640, 480 }, { 854, 480 },
            { { 427, 240, kBlack }, { 200, 100, kBlack } } },
        { "zoom type 7 places nothing", 7, { 640, 480 }, { 854, 480 },
            { { 427, 240, kBlack }, { 200, 100, kBlack } } },
    };
    for (const ZoomCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size = c.source;
        auto frame = frameWith(rgbaFrame(size.width(), size.height(),
                                   [size](int x, int y) { return zoomSource(x, y, size); }),
            QSizeF(c.output), c.zoomType);
        const CIImage out = frame->currentEffectImage();
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.extent(), QRectF(QPointF(0, 0), QSizeF(c.output)));
        const Rendered r = render(*frame);
        for (const Probe &p : c.probes) {
            SCOPED_TRACE(testing::Message() << "probe " << p.x << ", " << p.y);
            EXPECT_TRUE(near(r.at(p.x, p.y), p.expected, 8)) << r.at(p.x, p.y);
        }
    }
}

TEST(LMMovieImageZoom, imageRectFollowsTheTable)
{
    const QRectF out(0, 0, 854, 480);
    const QRectF picture(-320, -240, 640, 480);
    EXPECT_EQ(LMMovieImage::imageRect(picture, 1, out), out);
    // Single-precision divisors: the rectangles are within a thousandth of a pixel.
    auto expectNear = [](const QRectF &a, const QRectF &b) {
        EXPECT_NEAR(a.x(), b.x(), 1e-3);
        EXPECT_NEAR(a.y(), b.y(), 1e-3);
        EXPECT_NEAR(a.width(), b.width(), 1e-3);
        EXPECT_NEAR(a.height(), b.height(), 1e-3);
    };
    expectNear(LMMovieImage::imageRect(picture, 2, out), QRectF(107, 0, 640, 480));
    expectNear(LMMovieImage::imageRect(picture, 5, out), QRectF(107, 0, 640, 480));
    expectNear(LMMovieImage::imageRect(picture, 4, out), QRectF(107, 0, 640, 480));
    const QRectF wide = LMMovieImage::imageRect(picture, 3, out);
    EXPECT_NEAR(wide.width(), 853.33, 0.01);
    EXPECT_NEAR(wide.height(), 480, 0.01);
    const QRectF panscan = LMMovieImage::imageRect(picture, 6, out);
    EXPECT_NEAR(panscan.width(), 854, 0.01);
    EXPECT_NEAR(panscan.height(), 640.5, 0.01);
    EXPECT_NEAR(panscan.y(), -80.25, 0.01);
    EXPECT_EQ(LMMovieImage::imageRect(picture, 0, out), QRectF());
    EXPECT_EQ(LMMovieImage::imageRect(picture, 7, out), QRectF());
}

TEST(LMMovieImageZoom, emptyOutputGivesAnEmptyPicture)
{
    auto frame = frameWith(solidFrame(64, 48, kRed), QSizeF(0, 0));
    const CIImage out = frame->currentEffectImage();
    ASSERT_FALSE(out.isNull());
    EXPECT_TRUE(out.extent().isEmpty());
}

TEST(LMMovieImageZoom, noPictureGivesNoImage)
{
    LMMovieImage frame;
    frame.setOutputSize(QSizeF(720, 480));
    EXPECT_TRUE(frame.currentCIImage().isNull());
    EXPECT_TRUE(frame.currentEffectImage().isNull());
    EXPECT_TRUE(frame.originFFImage() == nullptr);
}

TEST(LMMovieImageGeometry, rotationBy90TurnsCounterClockwiseAndFits)
{
    // A green marker at the source's top right.
    auto frame = frameWith(
        rgbaFrame(720, 480, [](int x, int y) { return x >= 660 && y >= 420 ? kGreen : kRed; }),
        QSizeF(720, 480));
    frame->setRotate(90);
    const Rendered r = render(*frame);
    // Turned upright, the picture is 320 x 480 from x 200; the top right went to the top left.
    EXPECT_EQ(r.at(198, 240), kBlack);
    EXPECT_TRUE(near(r.at(203, 240), kRed, 8)) << r.at(203, 240);
    EXPECT_TRUE(near(r.at(517, 240), kRed, 8)) << r.at(517, 240);
    EXPECT_EQ(r.at(522, 240), kBlack);
    EXPECT_TRUE(near(r.at(210, 470), kGreen, 8)) << r.at(210, 470);
    EXPECT_TRUE(near(r.at(510, 470), kRed, 8)) << r.at(510, 470);
    EXPECT_TRUE(near(r.at(210, 10), kRed, 8)) << r.at(210, 10);
    EXPECT_TRUE(frame->hasEffects());
}

TEST(LMMovieImageGeometry, flipsMirrorThePicture)
{
    // Green in the left quarter, blue in the bottom quarter, red elsewhere.
    auto paint = [](int x, int y) { return x < 160 ? kGreen : y < 120 ? kBlue : kRed; };
    struct Case
    {
        bool h, v;
        Probe left, right, bottom, top;
    } cases[] = {
        { false, false, { 10, 240, kGreen }, { 630, 240, kRed }, { 320, 10, kBlue },
            { 320, 470, kRed } },
        { true, false, { 10, 240, kRed }, { 630, 240, kGreen }, { 320, 10, kBlue },
            { 320, 470, kRed } },
        { false, true, { 10, 240, kGreen }, { 630, 240, kRed }, { 320, 10, kRed },
            { 320, 470, kBlue } },
        { true, true, { 10, 240, kRed }, { 630, 240, kGreen }, { 320, 10, kRed },
            { 320, 470, kBlue } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "hflip " << c.h << " vflip " << c.v);
        auto frame = frameWith(rgbaFrame(640, 480, paint), QSizeF(640, 480));
        frame->setHflip(c.h);
        frame->setVflip(c.v);
        const Rendered r = render(*frame);
        for (const Probe &p : { c.left, c.right, c.bottom, c.top })
            EXPECT_EQ(r.at(p.x, p.y), p.expected) << p.x << ", " << p.y;
        EXPECT_EQ(frame->hasEffects(), c.h || c.v);
    }
}

TEST(LMMovieImageGeometry, cropTakesThePartAndFillsTheOutput)
{
    // Quadrants: bottom left red, bottom right blue, top left green, top right white.
    auto paint = [](int x, int y) {
        if (y < 240)
            return x < 320 ? kRed : kBlue;
        return x < 320 ? kGreen : Rgb { 255, 255, 255 };
    };
    auto frame = frameWith(rgbaFrame(640, 480, paint), QSizeF(640, 480), 1);
    frame->setCropRect(QRectF(320, 0, 320, 240));
    Rendered r = render(*frame);
    for (const Probe &p :
        { Probe { 0, 0, kBlue }, Probe { 639, 479, kBlue }, Probe { 320, 240, kBlue } })
        EXPECT_TRUE(near(r.at(p.x, p.y), p.expected)) << p.x << ", " << p.y << r.at(p.x, p.y);
    EXPECT_FALSE(frame->hasEffects());

    // A crop across the middle keeps its proportions under aspect fit: 320 x 240 doubles.
    frame->setZoomType(2);
    frame->setCropRect(QRectF(160, 120, 320, 240));
    r = render(*frame);
    EXPECT_TRUE(near(r.at(100, 100), kRed)) << r.at(100, 100);
    EXPECT_TRUE(near(r.at(540, 100), kBlue)) << r.at(540, 100);
    EXPECT_TRUE(near(r.at(100, 380), kGreen)) << r.at(100, 380);
}

TEST(LMMovieImageGeometry, displaySizeCorrectsProportions)
{
    // 720 x 480 pixels shown as 840 x 480: aspect fit into 854 x 480 spans x 7 to 847.
    auto frame = frameWith(solidFrame(720, 480, kRed), QSizeF(854, 480));
    frame->setDisplaySize(QSizeF(840, 480));
    const Rendered r = render(*frame);
    EXPECT_EQ(r.at(5, 240), kBlack);
    EXPECT_TRUE(near(r.at(9, 240), kRed, 8)) << r.at(9, 240);
    EXPECT_TRUE(near(r.at(845, 240), kRed, 8)) << r.at(845, 240);
    EXPECT_EQ(r.at(849, 240), kBlack);
}

TEST(LMMovieImageFilters, neutralSettingsAddNoFilter)
{
    LMMovieImage frame;
    EXPECT_TRUE(frame.effectFilter().empty());
    EXPECT_FALSE(frame.hasEffects());
    frame.setSaturation(0.5004f);
    frame.setBrightness(0.4995f);
    frame.setContrast(0.2505f);
    frame.setHue(0.5009f);
    frame.setSharpness(0.4991f);
    EXPECT_TRUE(frame.effectFilter().empty());
    EXPECT_FALSE(frame.hasEffects());
}

TEST(LMMovieImageFilters, settingsAwayFromNeutralAddTheirFilter)
{
    struct Case
    {
        const char *name;
        std::function<void(LMMovieImage &)> set;
        QString filter;
        std::vector<std::pair<QString, double>> inputs;
    } cases[] = {
        { "saturation", [](LMMovieImage &f) { f.setSaturation(0.502f); }, "CIColorControls",
            { { "inputSaturation", 1.004 }, { "inputBrightness", 0 }, { "inputContrast", 1 } } },
        { "brightness", [](LMMovieImage &f) { f.setBrightness(0.75f); }, "CIColorControls",
            { { "inputSaturation", 1 }, { "inputBrightness", 0.5 }, { "inputContrast", 1 } } },
        { "contrast", [](LMMovieImage &f) { f.setContrast(0.5f); }, "CIColorControls",
            { { "inputContrast", 2 } } },
        { "hue", [](LMMovieImage &f) { f.setHue(0.75f); }, "CIHueAdjust",
            { { "inputAngle", 1.57 } } },
        { "sharpness", [](LMMovieImage &f) { f.setSharpness(1.0f); }, "CISharpenLuminance",
            { { "inputSharpness", 1.0 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LMMovieImage frame;
        c.set(frame);
        const LMMovieImage::FilterList filters = frame.effectFilter();
        ASSERT_EQ(filters.size(), 1u);
        EXPECT_EQ(filters[0]->name(), c.filter);
        for (const auto &[key, value] : c.inputs)
            EXPECT_NEAR(filters[0]->value(key).toDouble(), value, 1e-5) << key.toStdString();
        EXPECT_TRUE(frame.hasEffects());
    }

    LMMovieImage all;
    all.setSaturation(0.6f);
    all.setHue(0.6f);
    all.setSharpness(0.6f);
    all.setEffectName("Color Invert");
    QStringList names;
    for (const auto &f : all.effectFilter())
        names << f->name();
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(
        names.mid(0, 3), QStringList({ "CIColorControls", "CIHueAdjust", "CISharpenLuminance" }));
}

TEST(LMMovieImageFilters, colourControlsChangeThePixels)
{
    auto frame = frameWith(solidFrame(64, 48, { 100, 100, 100 }), QSizeF(64, 48));
    frame->setBrightness(0.6f); // +0.2
    const Rgb c = render(*frame).at(32, 24);
    EXPECT_TRUE(near(c, { 151, 151, 151 }, 3)) << c;
}

TEST(LMMovieImageFilters, presetByNameAppliesAFreshCopy)
{
    auto frame = frameWith(solidFrame(64, 48, kRed), QSizeF(96, 48));
    frame->setEffectName("Color Invert");
    Rendered r = render(*frame);
    EXPECT_TRUE(near(r.at(48, 24), { 0, 255, 255 })) << r.at(48, 24);
    // The preset runs before the black background goes under: the sides stay black.
    EXPECT_EQ(r.at(2, 24), kBlack);
    EXPECT_TRUE(frame->hasEffects());
    // A second frame gets the same result: the preset kept no state of the first.
    r = render(*frame);
    EXPECT_TRUE(near(r.at(48, 24), { 0, 255, 255 })) << r.at(48, 24);

    frame->setEffectName("No Such Effect");
    EXPECT_TRUE(frame->effectFilter().empty());
    r = render(*frame);
    EXPECT_EQ(r.at(48, 24), kRed);
}

TEST(LMMovieImageOverlays, watermarkIsLaidOverAtItsPlaceAndOpacity)
{
    auto frame = frameWith(solidFrame(640, 480, kRed), QSizeF(640, 480));
    // Half-transparent white over (100, 50, 40, 30), straight components.
    const CIImage mark = CIImage::constantColor({ 1, 1, 1, 0.5 }).cropped(QRectF(100, 50, 40, 30));
    frame->setWatermark(mark);
    EXPECT_TRUE(frame->hasEffects());
    const Rendered r = render(*frame);
    EXPECT_TRUE(near(r.at(110, 60), { 255, 128, 128 }, 2)) << r.at(110, 60);
    EXPECT_TRUE(near(r.at(139, 79), { 255, 128, 128 }, 2)) << r.at(139, 79);
    EXPECT_EQ(r.at(99, 60), kRed);
    EXPECT_EQ(r.at(140, 60), kRed);
    EXPECT_EQ(r.at(110, 80), kRed);
}

TEST(LMMovieImageOverlays, watermarkStaysOverACollapsedPicture)
{
    auto frame = frameWith(solidFrame(640, 480, kRed), QSizeF(640, 480), 0);
    frame->setWatermark(CIImage::constantColor({ 0, 0, 1, 1 }).cropped(QRectF(0, 0, 10, 10)));
    const Rendered r = render(*frame);
    EXPECT_EQ(r.at(5, 5), kBlue);
    EXPECT_EQ(r.at(320, 240), kBlack);
}

namespace {

// Counts text renders.
class CountingMovieImage : public LMMovieImage
{
public:
    int renders = 0;
    CIImage subtitleImageWithAttributedString(const SubtitleText &text) override
    {
        ++renders;
        return LMMovieImage::subtitleImageWithAttributedString(text);
    }
};

QFont testFont(double points)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    return font;
}

// The height of one line of the font laid out at 72 dpi, as subtitles are.
double lineHeight(const QFont &font)
{
    QImage device(1, 1, QImage::Format_RGBA8888_Premultiplied);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    QTextLayout layout(QStringLiteral("X"), font, &device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    return line.height();
}

// The text of the first cue of a SubRip file.
QString subtitleTextOf(const QString &srt)
{
    const QStringList lines = QString::fromUtf8(TestSupport::readFile(srt)).split('\n');
    return lines.value(2).trimmed();
}

// A blue 720 x 480 picture with white 40-point subtitles at position 0.1.
void showBlueWithSubtitles(LMMovieImage &frame)
{
    frame.cache_frame_image_from_ffimage(solidFrame(720, 480, kBlue));
    frame.setCropRect(QRectF(0, 0, 720, 480));
    frame.setOutputSize(QSizeF(720, 480));
    frame.setSubtitleFont(testFont(40));
    frame.setSubtitleColor(Qt::white);
    frame.setSubtitlePosition(0.1f);
}

} // namespace

TEST(LMMovieImageSubtitle, placedAtItsPositionCentredAndCachedByText)
{
    CountingMovieImage frame;
    showBlueWithSubtitles(frame);
    frame.setSubtitleCurrentString("  Hello\n");

    const CIImage out = frame.currentEffectImage();
    const CIImage subtitle = frame.subtitleImage();
    ASSERT_FALSE(subtitle.isNull());
    EXPECT_EQ(frame.renders, 1);
    EXPECT_EQ(frame.subtitleImageString(), QStringLiteral("  Hello\n"));
    const QRectF e = subtitle.extent();
    EXPECT_NEAR(e.y(), 48, 0.01);
    EXPECT_NEAR(e.center().x(), 360, 0.6);
    // 40 points at 72 dpi are 40 pixels: one line is a little higher than that.
    EXPECT_GT(e.height(), 40);
    EXPECT_LT(e.height(), 56);
    EXPECT_GT(e.width(), 80);
    EXPECT_LT(e.width(), 160);

    // White text pixels inside the box, the picture around it.
    const QImage rendered = out.render(out.extent());
    int white = 0;
    for (int y = int(e.top()); y < int(e.bottom()); ++y)
        for (int x = int(e.left()); x < int(e.right()); ++x)
            white += rendered.pixelColor(x, 479 - y) == QColor(Qt::white);
    EXPECT_GT(white, 50);
    EXPECT_EQ(rendered.pixelColor(360, 479 - 20), QColor(Qt::blue));
    EXPECT_EQ(rendered.pixelColor(360, 479 - 200), QColor(Qt::blue));

    // The same text again, or only a new font: the cached picture.
    frame.setSubtitleCurrentString("  Hello\n");
    frame.currentEffectImage();
    frame.setSubtitleFont(testFont(20));
    frame.currentEffectImage();
    EXPECT_EQ(frame.renders, 1);
    frame.clearSubtitleCache();
    frame.currentEffectImage();
    EXPECT_EQ(frame.renders, 2);
    EXPECT_LT(frame.subtitleImage().extent().height(), 30);
    frame.setSubtitleCurrentString("Other");
    frame.currentEffectImage();
    EXPECT_EQ(frame.renders, 3);

    // An empty text shows nothing.
    frame.setSubtitleCurrentString(QStringLiteral(""));
    EXPECT_TRUE(frame.currentSubtitleImage().isNull());
    EXPECT_TRUE(frame.hasEffects()); // the last rendered picture is still held
}

TEST(LMMovieImageSubtitle, neverReachesAboveTheOutput)
{
    CountingMovieImage frame;
    frame.setOutputSize(QSizeF(720, 480));
    frame.setSubtitleFont(testFont(100));
    frame.setSubtitleColor(Qt::yellow);
    frame.setSubtitlePosition(0.1f);
    frame.setSubtitleCurrentString("one\ntwo\nthree\nfour\nfive\nsix");
    const CIImage subtitle = frame.currentSubtitleImage();
    ASSERT_FALSE(subtitle.isNull());
    // 432 pixels above the position hold three whole 100-point lines.
    EXPECT_NEAR(subtitle.extent().height(), 3 * lineHeight(testFont(100)), 1);
    EXPECT_LE(subtitle.extent().height(), 432);
    EXPECT_NEAR(subtitle.extent().y(), 48, 0.01);
    EXPECT_LE(subtitle.extent().top() + subtitle.extent().height(), 480.5);
}

namespace {

// The subtitle a frame of 720 x 480 draws for the text at position 0.1 (432 pixels above
// it), white in that font, as a picture.
QImage subtitlePicture(const QString &text, const QFont &font)
{
    LMMovieImage frame;
    frame.setOutputSize(QSizeF(720, 480));
    frame.setSubtitleFont(font);
    frame.setSubtitleColor(Qt::white);
    frame.setSubtitlePosition(0.1f);
    frame.setSubtitleCurrentString(text);
    const CIImage subtitle = frame.currentSubtitleImage();
    return subtitle.isNull() ? QImage() : subtitle.render(subtitle.extent());
}

} // namespace

// Only whole lines are drawn, and when text is left over the last one shown ends in an
// ellipsis: the picture is that of the visible lines written out with the ellipsis.
TEST(LMMovieImageSubtitle, showsWholeLinesOnlyAndTruncatesTheLastOneShown)
{
    const QString ellipsis(QChar(0x2026));
    const struct
    {
        const char *name;
        double points;
        QString text;
        int lines; // that fit
        QString shown;
    } cases[] = {
        { "five 80-point lines", 80, "one\ntwo\nthree\nfour\nfive", 4,
            "one\ntwo\nthree\nfour" + ellipsis },
        { "six 100-point lines", 100, "one\ntwo\nthree\nfour\nfive\nsix", 3,
            "one\ntwo\nthree" + ellipsis },
        { "four 80-point lines fit", 80, "one\ntwo\nthree\nfour", 4, "one\ntwo\nthree\nfour" },
        { "a last line too long for the width", 80, "one\ntwo\nthree\nfourfourfourfour\nfive", 4,
            "one\ntwo\nthree\nfourfour" + ellipsis },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = testFont(c.points);
        const QImage picture = subtitlePicture(c.text, font);
        ASSERT_FALSE(picture.isNull());
        EXPECT_NEAR(picture.height(), c.lines * lineHeight(font), 1);
        if (c.shown.endsWith(ellipsis) && c.shown.contains(QLatin1String("fourfour"))) {
            // Cut where the width ends: as wide as the output at most, wider than "four".
            EXPECT_LE(picture.width(), 720);
            EXPECT_GT(picture.width(), subtitlePicture(QStringLiteral("four"), font).width());
            continue;
        }
        EXPECT_EQ(picture, subtitlePicture(c.shown, font));
    }
    // No 80-point line fits into 40 pixels: nothing is shown.
    LMMovieImage high;
    high.setOutputSize(QSizeF(720, 480));
    high.setSubtitleFont(testFont(80));
    high.setSubtitlePosition(1 - 40.0f / 480);
    high.setSubtitleCurrentString(QStringLiteral("one"));
    EXPECT_TRUE(high.currentSubtitleImage().isNull());
}

// A subtitle of one line of 400,000 characters: only what fits is laid out, so the cost of
// a render stays bounded (it took 14 s a frame when the whole line was laid out).
TEST(LMMovieImageSubtitle, anEndlessLineCostsABoundedRender)
{
    const QString srt = TestSupport::badInputCopy(QStringLiteral("F10-srt-400k-char-line.srt.gz"));
    ASSERT_FALSE(srt.isEmpty());
    const QString line = subtitleTextOf(srt);
    ASSERT_GE(line.size(), 400000);
    for (const double points : { 8.0, 12.0, 80.0 }) {
        SCOPED_TRACE(points);
        QImage picture;
        const TestSupport::Cost cost
            = TestSupport::costOf([&] { picture = subtitlePicture(line, testFont(points)); });
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
        ASSERT_FALSE(picture.isNull());
        EXPECT_LE(picture.width(), 720);
        EXPECT_LE(picture.height(), 432);
        // Whole lines, the page filled.
        const double lines = picture.height() / lineHeight(testFont(points));
        EXPECT_NEAR(lines, std::round(lines), 0.05);
        EXPECT_GT(picture.height() + lineHeight(testFont(points)), 432);
    }
}

// A cue just under the subtitle file's cap, on frame after frame: each frame reads only
// what it can show of the cue, never copies the whole of it (one 60 MB line took 18 s and
// 629 MB over 31 frames when each frame converted, copied and stripped it).
TEST(LMMovieImageSubtitle, aHugeCueCostsEachFrameOnlyWhatItShows)
{
    const QString cue = QString(16 * 1024 * 1024, QLatin1Char('w')) + QStringLiteral("\nend");
    const QImage alone = subtitlePicture(QStringLiteral("short"), testFont(12));
    QImage last;
    const TestSupport::Cost cost = TestSupport::costOf([&] {
        // Ten frames: a copy of the cue per frame already breaks both bounds, and the run
        // keeps well inside them beside a loaded machine's other tests.
        for (int frame = 0; frame < 10; ++frame)
            last = subtitlePicture(cue, testFont(12));
    });
    EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
    EXPECT_LT(cost.peakBytes, int64_t(64) * 1024 * 1024);
    ASSERT_FALSE(last.isNull());
    EXPECT_LE(last.width(), 720);
    // The page is filled with whole lines, as with a cue of what fits.
    EXPECT_GT(last.height() + lineHeight(testFont(12)), 432);
    EXPECT_LE(last.height(), 432);
    EXPECT_FALSE(alone.isNull());
}

// A movie hands out a snapshot of its cached frame for every frame; the subtitle a snapshot
// rendered serves the later snapshots of the same text, so an unchanged subtitle is laid
// out once.
TEST(LMMovieImageSubtitle, anUnchangedSubtitleIsRenderedOnceForAllSnapshots)
{
    LMMovieImage cached;
    showBlueWithSubtitles(cached);
    // Snapshots as referencedMovieImage makes them, counting their renders.
    int renders = 0;
    auto frames = [&](int count) {
        CIImage subtitle;
        for (int i = 0; i < count; ++i) {
            CountingMovieImage snapshot;
            snapshot.loadReferencedMovieImage(cached);
            snapshot.currentEffectImage();
            subtitle = snapshot.currentSubtitleImage();
            renders += snapshot.renders;
        }
        return subtitle;
    };
    cached.setSubtitleCurrentString(QStringLiteral("Hello"));
    const CIImage hello = frames(5);
    EXPECT_EQ(renders, 1);
    ASSERT_FALSE(hello.isNull());
    EXPECT_EQ(cached.subtitleImageString(), QStringLiteral("Hello"));
    EXPECT_EQ(cached.referencedMovieImage()->currentSubtitleImage().extent(), hello.extent());

    // A new text is rendered once more, and so is the old one again.
    cached.setSubtitleCurrentString(QStringLiteral("Other"));
    frames(5);
    EXPECT_EQ(renders, 2);
    cached.setSubtitleCurrentString(QStringLiteral("Hello"));
    frames(3);
    EXPECT_EQ(renders, 3);

    // A new look with the cache cleared renders again for the snapshots made after; one
    // made before keeps the picture of its own look.
    CountingMovieImage before;
    before.loadReferencedMovieImage(cached);
    cached.setSubtitleFont(testFont(20));
    cached.clearSubtitleCache();
    const CIImage smaller = frames(3);
    EXPECT_EQ(renders, 4);
    EXPECT_LT(smaller.extent().height(), hello.extent().height());
    EXPECT_EQ(before.currentSubtitleImage().extent(), hello.extent());
    EXPECT_EQ(before.renders, 0);

    // A snapshot that clears its cache (a thumbnail) leaves the frame's alone.
    const auto thumbnail = cached.referencedMovieImage();
    thumbnail->clearSubtitleCache();
    thumbnail->setSubtitleCurrentString({});
    EXPECT_TRUE(thumbnail->currentSubtitleImage().isNull());
    frames(2);
    EXPECT_EQ(renders, 4);
}

TEST(LMMovieImageSubtitle, backgroundAndShadow)
{
    LMMovieImage frame;
    frame.setOutputSize(QSizeF(720, 480));
    frame.setSubtitleFont(testFont(40));
    frame.setSubtitleColor(Qt::white);
    frame.setSubtitleBackgroundColor(QColor(255, 0, 0));
    frame.setSubtitleBackgroundRadius(4);
    frame.setSubtitleCurrentString("Box");
    CIImage subtitle = frame.currentSubtitleImage();
    ASSERT_FALSE(subtitle.isNull());
    QImage img = subtitle.render(subtitle.extent());
    // The fill covers the bitmap but its rounded corners.
    EXPECT_EQ(img.pixelColor(img.width() / 2, 1), QColor(255, 0, 0));
    EXPECT_LT(img.pixelColor(0, 0).alpha(), 255);

    LMMovieImage shadowed;
    shadowed.setOutputSize(QSizeF(720, 480));
    shadowed.setSubtitleFont(testFont(40));
    shadowed.setSubtitleColor(Qt::white);
    shadowed.setSubtitleShadow(LMMovieImage::Shadow { QColor(0, 255, 0), QPointF(3, -3), 2 });
    shadowed.setSubtitleCurrentString("Box");
    subtitle = shadowed.currentSubtitleImage();
    ASSERT_FALSE(subtitle.isNull());
    img = subtitle.render(subtitle.extent());
    int green = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            green += c.alpha() > 64 && c.green() > 200 && c.red() < 40;
        }
    EXPECT_GT(green, 30);
}

TEST(LMMovieImageSubtitle, noTextNoPicture)
{
    CountingMovieImage frame;
    frame.setOutputSize(QSizeF(720, 480));
    EXPECT_TRUE(frame.currentSubtitleImage().isNull());
    frame.setSubtitleCurrentString("   \n");
    EXPECT_TRUE(frame.currentSubtitleImage().isNull()); // trims to nothing to draw
    EXPECT_EQ(frame.renders, 1);
    EXPECT_TRUE(frame.currentSubtitleImage().isNull());
    EXPECT_EQ(frame.renders, 1);
}

TEST(LMMovieImageSnapshot, sharesTheBufferUntilCopied)
{
    LMMovieImage cached;
    cached.cache_frame_image_from_ffimage(solidFrame(64, 48, kRed));
    cached.setCropRect(QRectF(0, 0, 64, 48));
    cached.setOutputSize(QSizeF(64, 48));
    cached.setHflip(true);
    cached.setEffectName("Color Invert");

    auto shared = cached.referencedMovieImage();
    auto copied = cached.referencedMovieImage();
    EXPECT_EQ(shared->originFFImage(), cached.originFFImage());
    EXPECT_TRUE(shared->hflip());
    EXPECT_EQ(shared->effectName(), QStringLiteral("Color Invert"));
    EXPECT_EQ(shared->outputSize(), QSizeF(64, 48));
    copied->cache_data_image_from_referenced();
    EXPECT_NE(copied->originFFImage(), cached.originFFImage());
    EXPECT_TRUE(copied->referenced_image() == nullptr);

    cached.cache_frame_image_from_ffimage(solidFrame(64, 48, kBlue));
    auto at = [](LMMovieImage &f) {
        const QColor c = f.currentCIImage().render(QRectF(0, 0, 64, 48)).pixelColor(10, 10);
        return Rgb { c.red(), c.green(), c.blue() };
    };
    EXPECT_EQ(at(*shared), kBlue);
    EXPECT_EQ(at(*copied), kRed);
    EXPECT_EQ(at(cached), kBlue);
    // An image taken is a copy: the next decode does not change it.
    const CIImage taken = cached.currentCIImage();
    cached.cache_frame_image_from_ffimage(solidFrame(64, 48, kGreen));
    EXPECT_EQ(taken.render(QRectF(0, 0, 64, 48)).pixelColor(10, 10), QColor(Qt::blue));

    // Thumbnails: a private buffer of their own.
    auto thumbnail = cached.referencedMovieImage();
    thumbnail->cache_frame_image_to_new_rgb_data(solidFrame(32, 24, kRed));
    EXPECT_EQ(thumbnail->originFFImage()->image_size(), QSizeF(32, 24));
    EXPECT_EQ(at(cached), kGreen);
}

// A player's stored frame copies each delivered picture into a buffer of its own and hands
// out snapshots of it: a snapshot still held keeps its picture when the next one is copied
// in (the frame then takes a new buffer), and with none held the buffer is reused.
TEST(LMMovieImageSnapshot, aSnapshotHeldKeepsItsPictureWhenTheNextIsCopiedIn)
{
    const auto stored = frameWith(solidFrame(64, 48, kRed), QSizeF(64, 48));
    const auto deliver = [&stored](const Rgb &colour) {
        stored->loadReferencedMovieImage(*frameWith(solidFrame(64, 48, colour), QSizeF(64, 48)));
        stored->cache_data_image_from_referenced();
    };
    deliver(kRed);
    const std::shared_ptr<LMMovieImage> shown = stored->referencedMovieImage();
    deliver(kBlue);
    EXPECT_TRUE(near(render(*shown).at(10, 10), kRed, 2)) << render(*shown).at(10, 10);
    EXPECT_TRUE(near(render(*stored).at(10, 10), kBlue, 2)) << render(*stored).at(10, 10);

    const LMFFImage *buffer = stored->originFFImage().get();
    deliver(kGreen);
    EXPECT_EQ(stored->originFFImage().get(), buffer);
    EXPECT_TRUE(near(render(*stored).at(10, 10), kGreen, 2)) << render(*stored).at(10, 10);
}

TEST(LMMovieImageSnapshot, pictureWithoutPixelsKeepsThePrevious)
{
    LMMovieImage cached;
    cached.cache_frame_image_from_ffimage(solidFrame(64, 48, kRed));
    const auto buffer = cached.originFFImage();
    cached.cache_frame_image_from_ffimage(LMFFImage::imageWithEmptyFrame());
    cached.cache_frame_image_from_ffimage(nullptr);
    EXPECT_EQ(cached.originFFImage(), buffer);
    // A new size gets a new buffer; the same size reuses it.
    cached.cache_frame_image_from_ffimage(solidFrame(64, 48, kBlue));
    EXPECT_EQ(cached.originFFImage(), buffer);
    cached.cache_frame_image_from_ffimage(solidFrame(32, 48, kBlue));
    EXPECT_NE(cached.originFFImage(), buffer);
    EXPECT_EQ(cached.originFFImage()->image_size(), QSizeF(32, 48));
}

TEST(LMMovieImageSnapshot, snapshotsAreNeverTorn)
{
    // Alternating colours decoded into the cached buffer while another thread takes
    // snapshots: every picture a snapshot yields is one colour.
    constexpr int kWidth = 320, kHeight = 240;
    auto cached = std::make_shared<LMMovieImage>();
    const std::shared_ptr<LMFFImage> frames[2]
        = { solidFrame(kWidth, kHeight, kRed), solidFrame(kWidth, kHeight, kBlue) };
    cached->cache_frame_image_from_ffimage(frames[0]);
    cached->setCropRect(QRectF(0, 0, kWidth, kHeight));
    cached->setOutputSize(QSizeF(kWidth, kHeight));

    // The decoder keeps writing for as long as the reader takes snapshots.
    std::atomic<bool> done { false };
    std::atomic<int> decoded { 0 };
    std::thread writer([&] {
        for (int i = 0; !done; ++i) {
            cached->cache_frame_image_from_ffimage(frames[i % 2]);
            ++decoded;
            // A decoder leaves gaps between frames; without one this loop would keep the
            // buffer's lock nearly all the time and starve the reader.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    auto oneColour = [](const CIImage &image) {
        const QImage img = image.render(QRectF(0, 0, kWidth, kHeight));
        const quint32 first = *reinterpret_cast<const quint32 *>(img.constScanLine(0));
        for (int y = 0; y < img.height(); ++y) {
            const quint32 *row = reinterpret_cast<const quint32 *>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (row[x] != first)
                    return false;
        }
        return true;
    };
    int torn = 0;
    constexpr int kSnapshots = 40;
    for (int snapshots = 0; snapshots < kSnapshots; ++snapshots) {
        auto snapshot = cached->referencedMovieImage();
        if (snapshots % 2)
            snapshot->cache_data_image_from_referenced();
        torn += !oneColour(snapshot->currentCIImage());
    }
    done = true;
    writer.join();
    EXPECT_GT(decoded.load(), 1);
    EXPECT_EQ(torn, 0) << "of " << kSnapshots;
}

TEST(LMMovieImageSnapshot, settingsChangeWhileFramesRender)
{
    // The movie's editor changes settings on its thread while frames render on another.
    auto cached = std::make_shared<LMMovieImage>();
    cached->cache_frame_image_from_ffimage(solidFrame(64, 48, kRed));
    cached->setCropRect(QRectF(0, 0, 64, 48));
    cached->setOutputSize(QSizeF(64, 48));
    std::atomic<bool> done { false };
    std::thread editor([&] {
        for (int i = 0; i < 200; ++i) {
            cached->setHflip(i % 2);
            cached->setSaturation(i % 3 ? 0.5f : 0.7f);
            cached->setCropRect(QRectF(0, 0, 64 - i % 8, 48));
            cached->setSubtitleCurrentString(i % 4 ? QString() : QStringLiteral("x"));
        }
        done = true;
    });
    int frames = 0;
    while (!done || frames < 5) {
        const CIImage out = cached->referencedMovieImage()->currentEffectImage();
        EXPECT_EQ(out.extent(), QRectF(0, 0, 64, 48));
        ++frames;
    }
    editor.join();
}

namespace {

// The picture converted into another decoder format, as a decoder would hand it out.
std::shared_ptr<LMFFImage> decodedFrame(
    const std::shared_ptr<LMFFImage> &rgba, AVPixelFormat format)
{
    AVFrame *frame = av_frame_alloc();
    frame->width = rgba->frame()->width;
    frame->height = rgba->frame()->height;
    frame->format = format;
    if (av_frame_get_buffer(frame, 32) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    const std::shared_ptr<LMFFImage> image = LMFFImage::imageWithFrame(frame, true);
    return rgba->convertFrameTo(frame) ? image : nullptr;
}

struct ExportCase
{
    const char *name;
    AVPixelFormat format;
    QSizeF output;
    int zoomType;
    std::function<void(LMMovieImage &)> edit;
    bool kept; // handed out as decoded, unconverted
};

void sameSettings(LMMovieImage &frame, const ExportCase &c)
{
    frame.setCropRect(QRectF(0, 0, 64, 48));
    frame.setOutputSize(c.output);
    frame.setZoomType(c.zoomType);
    if (c.edit)
        c.edit(frame);
}

} // namespace

TEST(LMMovieImageExport, keepsTheDecodedPictureOnlyWhenNoEditChangesIt)
{
    const std::shared_ptr<LMFFImage> rgba
        = rgbaFrame(64, 48, [](int x, int y) { return zoomSource(x, y, QSize(64, 48)); });
    const ExportCase cases[] = {
        { "same proportions", AV_PIX_FMT_YUV420P, QSizeF(128, 96), 2, nullptr, true },
        { "stretched", AV_PIX_FMT_YUV420P, QSizeF(100, 40), 1, nullptr, true },
        { "letterboxed", AV_PIX_FMT_YUV420P, QSizeF(100, 40), 2, nullptr, false },
        // Fitted, the picture is 85 x 63.75 and 85.33 x 64: short by less than half a
        // pixel at the edges, as 16:9 pictures are in the 854 x 480 canvas.
        { "an eighth of a pixel short", AV_PIX_FMT_YUV420P, QSizeF(85, 64), 2, nullptr, true },
        { "a third of a pixel short", AV_PIX_FMT_YUV420P, QSizeF(86, 64), 2, nullptr, true },
        { "a pixel and more short", AV_PIX_FMT_YUV420P, QSizeF(88, 64), 2, nullptr, false },
        { "part cropped", AV_PIX_FMT_YUV420P, QSizeF(64, 48), 1,
            [](LMMovieImage &f) { f.setCropRect(QRectF(8, 8, 32, 24)); }, false },
        { "mirrored", AV_PIX_FMT_YUV420P, QSizeF(64, 48), 1,
            [](LMMovieImage &f) { f.setHflip(true); }, false },
        { "turned", AV_PIX_FMT_YUV420P, QSizeF(64, 48), 1, [](LMMovieImage &f) { f.setRotate(90); },
            false },
        { "saturated", AV_PIX_FMT_YUV420P, QSizeF(64, 48), 1,
            [](LMMovieImage &f) { f.setSaturation(0.9f); }, false },
        { "watermarked", AV_PIX_FMT_YUV420P, QSizeF(64, 48), 1,
            [](LMMovieImage &f) {
                f.setWatermark(
                    CIImage::constantColor({ 1, 1, 1, 0.5 }).cropped(QRectF(0, 0, 8, 8)));
            },
            false },
        { "subtitled", AV_PIX_FMT_YUV420P, QSizeF(64, 48), 1,
            [](LMMovieImage &f) { f.setSubtitleCurrentString(QStringLiteral("Hello")); }, false },
        { "with alpha", AV_PIX_FMT_YUVA420P, QSizeF(64, 48), 1, nullptr, false },
    };
    for (const ExportCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<LMFFImage> source = decodedFrame(rgba, c.format);
        ASSERT_TRUE(source);
        LMMovieImage exported;
        sameSettings(exported, c);
        exported.cache_frame_image_for_export(source);
        const std::shared_ptr<LMMovieImage> snapshot = exported.referencedMovieImage();
        const std::shared_ptr<LMFFImage> plain = snapshot->uneditedFrame();
        EXPECT_EQ(plain != nullptr, c.kept);
        if (plain) { // a reference to the decoder's pixels, not a copy
            EXPECT_EQ(plain->frame()->data[0], source->frame()->data[0]);
        }

        // Whatever was kept, the edited picture is the one of the ordinary decode.
        LMMovieImage ordinary;
        sameSettings(ordinary, c);
        ordinary.cache_frame_image_from_ffimage(source);
        const QImage expected = render(ordinary).image;
        EXPECT_EQ(render(*snapshot).image, expected);
        EXPECT_EQ(render(exported).image, expected);
    }
}

// A frame that scales straight writes a kept picture at the output size from the decoded
// one, without converting it whole first; one with edits still goes through them.
TEST(LMMovieImageExport, aStraightScalingFrameNeverConvertsTheWholePicture)
{
    const std::shared_ptr<LMFFImage> rgba
        = rgbaFrame(64, 48, [](int x, int y) { return zoomSource(x, y, QSize(64, 48)); });
    const std::shared_ptr<LMFFImage> source = decodedFrame(rgba, AV_PIX_FMT_YUV420P);
    ASSERT_TRUE(source);
    for (const bool edited : { false, true }) {
        SCOPED_TRACE(edited ? "edited" : "plain");
        LMMovieImage frame;
        frame.setCropRect(QRectF(0, 0, 64, 48));
        frame.setOutputSize(QSizeF(16, 12));
        frame.setScalesStraightToOutput(true);
        if (edited)
            frame.setSaturation(0.9f);
        frame.cache_frame_image_for_export(source);
        const std::shared_ptr<LMMovieImage> snapshot = frame.referencedMovieImage();
        const Rendered shown = render(*snapshot);
        EXPECT_EQ(shown.extent, QRectF(0, 0, 16, 12));
        EXPECT_EQ(snapshot->originFFImage() == nullptr, !edited);
    }
}

// The decode queue only decodes in export: an edited frame's snapshot keeps the decoded
// picture and converts it when asked for pixels of its own, on whatever thread edits it,
// after the movie has decoded the next picture into the same frame object.
TEST(LMMovieImageExport, anEditedSnapshotKeepsItsPictureWhileTheMovieDecodesOn)
{
    LMMovieImage cached;
    cached.setCropRect(QRectF(0, 0, 64, 48));
    cached.setOutputSize(QSizeF(64, 48));
    cached.setSaturation(0.9f);
    cached.cache_frame_image_for_export(decodedFrame(solidFrame(64, 48, kRed), AV_PIX_FMT_YUV420P));
    const std::shared_ptr<LMMovieImage> snapshot = cached.referencedMovieImage();
    EXPECT_FALSE(snapshot->uneditedFrame());
    cached.cache_frame_image_for_export(
        decodedFrame(solidFrame(64, 48, kBlue), AV_PIX_FMT_YUV420P));
    std::thread([&] { snapshot->cache_data_image_from_referenced(); }).join();
    const Rgb red = render(*snapshot).at(10, 10);
    EXPECT_GT(red.r, 200) << red;
    EXPECT_LT(red.b, 60) << red;
    const Rgb blue = render(*cached.referencedMovieImage()).at(10, 10);
    EXPECT_GT(blue.b, 200) << blue;
}

TEST(LMMovieImageExport, anEditMadeAfterTheDecodeStillApplies)
{
    const std::shared_ptr<LMFFImage> source
        = decodedFrame(solidFrame(64, 48, kRed), AV_PIX_FMT_YUV420P);
    ASSERT_TRUE(source);
    LMMovieImage cached;
    cached.setCropRect(QRectF(0, 0, 64, 48));
    cached.setOutputSize(QSizeF(64, 48));
    cached.cache_frame_image_for_export(source);
    const std::shared_ptr<LMMovieImage> snapshot = cached.referencedMovieImage();
    ASSERT_TRUE(snapshot->uneditedFrame());
    snapshot->setEffectName("Color Invert");
    EXPECT_FALSE(snapshot->uneditedFrame());
    const Rgb inverted = render(*snapshot).at(10, 10);
    EXPECT_TRUE(near(inverted, Rgb { 0, 255, 255 }, 6)) << inverted;

    // A private copy made from a kept picture holds that picture after the next decode.
    const std::shared_ptr<LMMovieImage> copied = cached.referencedMovieImage();
    copied->cache_data_image_from_referenced();
    cached.cache_frame_image_for_export(
        decodedFrame(solidFrame(64, 48, kBlue), AV_PIX_FMT_YUV420P));
    EXPECT_TRUE(near(render(*copied).at(10, 10), kRed, 6)) << render(*copied).at(10, 10);
    EXPECT_TRUE(near(render(cached).at(10, 10), kBlue, 6)) << render(cached).at(10, 10);
}

// A frame loads another's kept picture and settings as one step, though the settings have
// a lock of their own: a snapshot never pairs one source's picture with the other's crop.
TEST(LMMovieImageSnapshot, aLoadNeverPairsAPictureWithAnotherFramesSettings)
{
    const auto exported = [](QSize size, Rgb colour) {
        auto frame = std::make_shared<LMMovieImage>();
        frame->setCropRect(QRectF(QPointF(0, 0), size));
        frame->setOutputSize(size);
        frame->cache_frame_image_for_export(
            decodedFrame(solidFrame(size.width(), size.height(), colour), AV_PIX_FMT_YUV420P));
        return frame;
    };
    const std::shared_ptr<LMMovieImage> sources[2]
        = { exported(QSize(64, 48), kRed), exported(QSize(32, 24), kBlue) };
    const std::shared_ptr<LMFFImage> kept[2]
        = { sources[0]->uneditedFrame(), sources[1]->uneditedFrame() };
    ASSERT_TRUE(kept[0] && kept[1]);

    LMMovieImage between;
    between.loadReferencedMovieImage(*sources[0]);
    std::atomic<bool> done { false };
    std::thread loader([&] {
        for (int i = 1; !done; ++i)
            between.loadReferencedMovieImage(*sources[i % 2]);
    });
    int torn = 0;
    constexpr int kSnapshots = 2000;
    for (int i = 0; i < kSnapshots; ++i) {
        // With a crop of the other size, the kept picture would no longer be a plain stretch.
        const std::shared_ptr<LMFFImage> plain = between.referencedMovieImage()->uneditedFrame();
        torn += plain != kept[0] && plain != kept[1];
    }
    done = true;
    loader.join();
    EXPECT_EQ(torn, 0) << "of " << kSnapshots;
}
