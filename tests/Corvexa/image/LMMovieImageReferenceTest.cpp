// The frame edit pipeline's output for each edit alone, each effect preset and the full
// stack, against the pixels recorded in the reference: work on the image layer must keep
// every picture to within a level per channel.
#include <image/EffectManager.h>
#include <image/LMMovieImage.h>

#include "PixelReference.h"
#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using Platform::CIImage;
using TestSupport::PixelReference;

namespace {

constexpr int kWidth = 40, kHeight = 30;

CIImage opaqueSource()
{
    return CIImage::fromQImage(TestSupport::patternImage(kWidth, kHeight));
}

CIImage translucentSource()
{
    return CIImage::fromQImage(TestSupport::translucentPatternImage(kWidth, kHeight, 13, 7));
}

using Edit = std::function<void(LMMovieImage &)>;

// The neutral settings are 0.5, 0.5 and 0.25, and values within about a thousandth of them add no
// filter; these three lie clear of that and feed one CIColorControls filter.
void colour(LMMovieImage &f)
{
    f.setSaturation(0.6f);
    f.setBrightness(0.55f);
    f.setContrast(0.3f);
}

void watermark(LMMovieImage &f)
{
    // Spans x 40 to 56. In the 60x30 output the picture ends at x 50, so the mark lies partly over
    // the picture and partly over the right black bar.
    f.setWatermark(CIImage::constantColor({ 1, 1, 1, 0.5 }).cropped(QRectF(40, 3, 16, 8)));
}

void mediaSubtitle(LMMovieImage &f)
{
    // The crop comes before the move: it picks the strip from the source's corner, whose extent
    // then becomes x 7 to 33, y 2 to 8.
    f.setMediaSubtitleImage(translucentSource().cropped(QRectF(0, 0, 26, 6)).translated(7, 2));
}

void crop(LMMovieImage &f)
{
    // Aspect fit into 60x30 scales this by 30/22, about 1.36, to roughly 40.9x30, so this case
    // exercises resampling.
    f.setCropRect(QRectF(5, 4, 30, 22));
}

struct PipelineCase
{
    QString label;
    QSize output;
    std::vector<Edit> edits;
    bool translucent = false;
};

// Each case gets a fresh frame, so no setting carries over, and the source goes straight to the
// effect step without a cached decoded picture.
QImage edited(const PipelineCase &c)
{
    LMMovieImage frame;
    frame.setOriginSize(QSizeF(kWidth, kHeight));
    frame.setCropRect(QRectF(0, 0, kWidth, kHeight));
    frame.setOutputSize(QSizeF(c.output));
    frame.setZoomType(2);
    // Type 2 is aspect fit. The edits run after these defaults, so the crop edit replaces the
    // full-frame crop.
    for (const Edit &edit : c.edits)
        edit(frame);
    const CIImage out
        = frame.applyEffectOnImage(c.translucent ? translucentSource() : opaqueSource());
    // Renders the fixed output rectangle, not the result's own extent, so the picture size depends
    // on the case alone.
    return out.render(QRectF(QPointF(0, 0), QSizeF(c.output)));
}

} // namespace

TEST(LMMovieImageReference, editsAndPresetsKeepTheirPixels)
{
    // 60x30 takes the 40x30 picture unscaled between black bars; 40x30 takes it whole.
    const QSize bars(60, 30), whole(kWidth, kHeight);
    std::vector<PipelineCase> cases = {
        { "unedited", bars, {} },
        { "unedited, translucent source", bars, {}, true },
        { "colour controls", bars, { colour } },
        { "colour controls, translucent source", whole, { colour }, true },
        { "hue and sharpness", bars, { [](LMMovieImage &f) {
             f.setHue(0.6f);
             f.setSharpness(0.7f);
         } } },
        { "watermark", bars, { watermark } },
        { "pictured watermark", whole, { [](LMMovieImage &f) {
             f.setWatermark(translucentSource().cropped(QRectF(20, 12, 14, 10)));
         } } },
        { "media subtitle", bars, { mediaSubtitle } },
        { "mirrored and turned", whole, { [](LMMovieImage &f) {
             // Together these amount to a vertical flip: the pixel at (0, 0) lands at (0, 29).
             f.setHflip(true);
             f.setRotate(180);
         } } },
        { "stack", bars,
            { colour, [](LMMovieImage &f) { f.setEffectName("Classical"); }, watermark,
                mediaSubtitle } },
        // Scaled: the crop is drawn larger.
        { "crop", bars, { crop } },
        { "stack with crop", bars,
            { crop, colour, [](LMMovieImage &f) { f.setEffectName("Classical"); }, watermark,
                mediaSubtitle } },
    };
    // The name is captured by value because the edits run after this loop, when a reference to it
    // would dangle.
    for (const QString &name : EffectManager::manager().allFilterNames())
        cases.push_back({ QStringLiteral("preset ") + name, bars,
            { [name](LMMovieImage &f) { f.setEffectName(name); } } });

    PixelReference reference(QStringLiteral("movie-image-pipeline"));
    for (const PipelineCase &c : cases)
        reference.add(c.label, edited(c));
    // The check follows the last add, and its failures are non-fatal, so one run reports them all.
    for (const QString &failure : reference.check(1))
        ADD_FAILURE() << failure.toStdString();
}
