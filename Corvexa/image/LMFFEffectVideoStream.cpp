/*
 * Turns decoded video frames into edited pictures in two stages that meet in one data image.
 * writeFrame scales a frame into that image's bytes and may mirror them into a buffer obtained
 * from the caller. currentEffectImage later reads the bytes back through originImage, then crops,
 * maps and colours the picture and lays the overlays on top. Geometry, filter chaining and text
 * drawing are delegated to LMMovieImage, while the settings, the scaler and the rendered subtitle
 * are kept here. A picture must be written or set before there is anything to edit.
 */
#include "image/LMFFEffectVideoStream.h"

#include "core/CorvexaLog.h"
#include "core/LMFFHolders.h"
#include "core/LMFFLog.h"
#include "core/LMPixelFormat.h"
#include "image/LMDataImage.h"
#include "image/LMFFImage.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QFontDatabase>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

using Platform::CIFilter;
using Platform::CIImage;

namespace {

constexpr double kNeutralTolerance = 0.001;
constexpr float kSubtitlePointSize = 80;

// Rows of 4 bytes a pixel for the width rounded up to a multiple of 8.
int64_t rowLength(int width)
{
    // Widening to 64 bits keeps the sum and the product from overflowing for any int width. Width
    // 5 gives (5 + 7) / 8 = 1 block, so 8 pixels or 32 bytes; width 16 stays at 64 bytes.
    return 4 * ((int64_t(width) + 7) / 8 * 8);
}

} // namespace

LMFFEffectVideoStream::LMFFEffectVideoStream()
    : m_data_image(std::make_shared<LMDataImage>())
    , m_scaler(LMFFImage::imageWithFrame(nullptr, false))
    , m_textRenderer(std::make_unique<LMMovieImage>())
{
    m_data_image->setFormat(LM_PIX_FMT_RGBA);
}

LMFFEffectVideoStream::~LMFFEffectVideoStream() = default;

void LMFFEffectVideoStream::setData_image(const std::shared_ptr<LMDataImage> &image)
{
    m_data_image = image;
}

LMFFVideoFormat LMFFEffectVideoStream::outputDataFormat() const
{
    LMFFVideoFormat format;
    format.pix_fmt = m_data_image ? m_data_image->format() : LM_PIX_FMT_RGBA;
    format.width = int32_t(m_outputSize.width());
    format.height = int32_t(m_outputSize.height());
    return format;
}

QSizeF LMFFEffectVideoStream::integerOutputSize() const
{
    const LMFFVideoFormat format = outputDataFormat();
    return QSizeF(format.width, format.height);
}

void LMFFEffectVideoStream::writeFrame(const AVFrame *frame)
{
    writeFrame(frame, {});
}

void LMFFEffectVideoStream::writeFrame(const AVFrame *frame, const DataProvider &dataProvider)
{
    // These exits come before any state is touched, so a rejected frame leaves the previous
    // picture and buffer in place.
    if (!frame || !frame->data[0] || !m_data_image
        || !sws_isSupportedInput(AVPixelFormat(frame->format)))
        return;

    int width = int(std::lround(m_frameDisplaySize.width()));
    int height = int(std::lround(m_frameDisplaySize.height()));
    // One side below 1 replaces both sides, so a display size of 0.4 × 300 falls back to the
    // frame's full stored size.
    if (width < 1 || height < 1) {
        width = frame->width;
        height = frame->height;
    }
    const int64_t bytesPerRow = rowLength(width);
    const int64_t pictureBytes = bytesPerRow * height;
    if (width < 1 || height < 1 || bytesPerRow > INT32_MAX || pictureBytes > INT32_MAX) {
        qCWarning(lcCorvexa) << "effect stream: no picture of" << width << "x" << height;
        return;
    }

    // Asked anew for each accepted frame. Without a provider the member is cleared, which also
    // drops a buffer set through setDataBuffer, and originImage goes back to the data image
    // itself.
    m_dataBuffer = dataProvider ? dataProvider(pictureBytes) : nullptr;

    // The previous bytes are reused when there are enough of them, so the array can stay longer
    // than the picture after the size shrinks. pictureBytes is a minimum, not the exact length.
    QByteArray data = m_data_image->data();
    if (data.size() < pictureBytes)
        data = QByteArray(qsizetype(pictureBytes), '\0');

    // Rows of 4 × the padded width only lay out a packed 32-bit picture; any other format
    // would need planes the buffer does not have.
    const int32_t format = m_data_image->format();
    if (lm_is_pix_fmt_32bit_packed(format)) {
        // Drop the image's own reference first, so that only copies handed out earlier
        // (originImage) make the bytes be copied before they are written.
        m_data_image->setData(QByteArray());
        LMFFFramePtr target(av_frame_alloc());
        if (!target)
            LMFFLog::failed("av_frame_alloc",
                QStringLiteral("the effect stream's %1x%2 picture").arg(width).arg(height),
                AVERROR(ENOMEM));
        if (target) {
            target->width = width;
            target->height = height;
            target->format = lm_to_av_pix_fmt(format);
            // The frame borrows the array's memory: no AVBufferRef is attached, so freeing the
            // frame leaves the pixels alone. data() detaches a shared array, so nothing may copy
            // or resize the array between here and the end of the scaling.
            target->data[0] = reinterpret_cast<uint8_t *>(data.data());
            target->linesize[0] = int(bytesPerRow);
            m_data_image->setWidth(width);
            m_data_image->setHeight(height);
            m_data_image->setBytes_per_row(int32_t(bytesPerRow));
            m_scaler->convertFrame(frame, target.get());
        }
    } else {
        qCWarning(lcCorvexa) << "effect stream: cannot write pixel format" << format;
    }
    m_data_image->setData(data);

    if (m_dataBuffer && !m_dataBuffer->isEmpty()) {
        const qsizetype count = std::min(m_dataBuffer->size(), data.size());
        std::memcpy(m_dataBuffer->data(), data.constData(), size_t(count));
    }
}

std::shared_ptr<LMDataImage> LMFFEffectVideoStream::originImage() const
{
    if (!m_data_image || !m_dataBuffer)
        return m_data_image;
    // The copy supplies width, height, format and row length, and the caller's buffer supplies the
    // bytes, so what the caller changed in the buffer reaches the rendered picture. m_data_image
    // itself keeps its own bytes.
    std::shared_ptr<LMDataImage> image = m_data_image->copy();
    image->setData(*m_dataBuffer);
    return image;
}

CIImage LMFFEffectVideoStream::currentEffectImage()
{
    const std::shared_ptr<LMDataImage> origin = originImage();
    CIImage picture = origin ? origin->ciimage() : CIImage();
    // The media subtitle is in source coordinates, so it is merged before the crop and then
    // cropped, scaled, rotated and coloured together with the picture.
    if (!m_mediaSubtitleImage.isNull() && !picture.isNull())
        picture = sourceOverImage(m_mediaSubtitleImage, picture);
    if (picture.isNull())
        return {};
    const QRectF sourceExtent = picture.extent();
    picture = picture.cropped(m_cropRect);

    LMMovieImage::Geometry geometry;
    geometry.cropRect = m_cropRect;
    if (!sourceExtent.isEmpty() && (m_aspectType == 1 || m_aspectType == 2)) {
        // The display width of the whole picture over its stored width: one factor for any
        // crop, so a crop keeps the proportions it has on screen.
        const double height = sourceExtent.height();
        // A 720 × 576 source marked 16:9 gives 576 / 9 * 16 = 1024, so x is stretched by 1024 /
        // 720, about 1.42; marked 4:3 it gives 768 and a factor of about 1.07.
        const double width
            = m_aspectType == 2 ? std::round(height / 9 * 16) : std::round(height / 3 * 4);
        geometry.proportions = QSizeF(width / sourceExtent.width(), 1);
    }
    geometry.hflip = m_hflip;
    geometry.vflip = m_vflip;
    geometry.rotate = m_rotate;
    geometry.zoomType = m_zoomType;
    geometry.outputSize = integerOutputSize();
    const QRectF output(QPointF(0, 0), geometry.outputSize);
    QTransform map;
    if (picture.extent().isEmpty() || !LMMovieImage::geometryMap(geometry, picture.extent(), map))
        picture = LMMovieImage::collapsedImage();
    else
        picture = picture.transformed(map);

    picture = image(picture, colorFilter());

    // The colour filters have already run, so the black bars, the watermark and the text keep
    // their own colours. Later layers cover earlier ones: black, picture, watermark, then text
    // subtitle.
    static const CIImage black = CIImage::constantColor({ 0, 0, 0, 1 });
    picture = sourceOverImage(picture, black.cropped(output));
    if (!m_watermark.isNull())
        picture = sourceOverImage(m_watermark, picture);
    const CIImage subtitle = currentSubtitleImage();
    if (!subtitle.isNull())
        picture = sourceOverImage(subtitle, picture);
    return picture.cropped(output);
}

CIImage LMFFEffectVideoStream::image(const CIImage &image, int32_t zoomType, const QRectF &inRect)
{
    return LMMovieImage::image(image, zoomType, inRect);
}

CIImage LMFFEffectVideoStream::image(const CIImage &image, const FilterList &filters)
{
    return LMMovieImage::image(image, filters);
}

CIImage LMFFEffectVideoStream::translateImage(const CIImage &image, double dx, double dy)
{
    return LMMovieImage::translateImage(image, dx, dy);
}

CIImage LMFFEffectVideoStream::scaleImage(const CIImage &image, double sx, double sy)
{
    return LMMovieImage::scaleImage(image, sx, sy);
}

QRectF LMFFEffectVideoStream::scaleRectIn(const QRectF &a, const QRectF &b)
{
    return LMMovieImage::scaleRectIn(a, b);
}

QRectF LMFFEffectVideoStream::scaleRectPanscan(const QRectF &a, const QRectF &b)
{
    return LMMovieImage::scaleRectPanscan(a, b);
}

QRectF LMFFEffectVideoStream::scaleRect(const QRectF &rect, float sx, float sy)
{
    return QRectF(rect.x() * sx, rect.y() * sy, rect.width() * sx, rect.height() * sy);
}

LMFFEffectVideoStream::FilterList LMFFEffectVideoStream::colorFilter() const
{
    FilterList filters;
    const auto add = [&filters](const char *name,
                         std::initializer_list<std::pair<const char *, float>> inputs) {
        LMMovieImage::addFilter(filters, name, inputs);
    };
    // Settings map linearly onto the filter inputs: the neutral 0.5, 0.5 and 0.25 give saturation
    // 1, brightness 0 and contrast 1, which leave the picture unchanged.
    add("CIColorControls",
        { { "inputSaturation", m_saturation * 2 }, { "inputBrightness", (m_brightness - 0.5f) * 2 },
            { "inputContrast", m_contrast * 4 } });
    // The angle is in radians, 6.28 being about a full turn: a hue of 0.75 gives 1.57, a quarter
    // turn.
    add("CIHueAdjust", { { "inputAngle", float((m_hue - 0.5) * 6.28) } });
    if (std::abs(double(m_sharpness) - 0.5) > kNeutralTolerance)
        add("CISharpenLuminance", { { "inputSharpness", (m_sharpness - 0.5f) * 2 } });
    return filters;
}

LMFFEffectVideoStream::FilterList LMFFEffectVideoStream::effectFilter() const
{
    return colorFilter();
}

CIImage LMFFEffectVideoStream::composition(
    const QString &filterName, const CIImage &image, const CIImage &background)
{
    std::shared_ptr<CIFilter> filter = CIFilter::filterWithName(filterName);
    if (!filter) {
        qCWarning(lcCorvexa) << "no filter" << filterName;
        return {};
    }
    filter->setValue(QStringLiteral("inputBackgroundImage"), QVariant::fromValue(background));
    filter->setValue(QStringLiteral("inputImage"), QVariant::fromValue(image));
    return filter->outputImage();
}

CIImage LMFFEffectVideoStream::sourceOverImage(const CIImage &image, const CIImage &background)
{
    return composition(QStringLiteral("CISourceOverCompositing"), image, background);
}

CIImage LMFFEffectVideoStream::sourceInImage(const CIImage &image, const CIImage &background)
{
    return composition(QStringLiteral("CISourceInCompositing"), image, background);
}

QFont LMFFEffectVideoStream::subtitleFont() const
{
    if (m_subtitleFont)
        return *m_subtitleFont;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(kSubtitlePointSize);
    return font;
}

QColor LMFFEffectVideoStream::subtitleColor() const
{
    return m_subtitleColor.isValid() ? m_subtitleColor : QColor(Qt::white);
}

LMFFEffectVideoStream::SubtitleText LMFFEffectVideoStream::subtitleAttributedText() const
{
    SubtitleText text;
    text.text = m_subtitleCurrentString.trimmed();
    text.color = subtitleColor();
    text.font = subtitleFont();
    text.shadow = m_subtitleShadow;
    return text;
}

CIImage LMFFEffectVideoStream::currentSubtitleImage()
{
    if (m_subtitleCurrentString.isEmpty())
        return {};
    // The key is the text alone, so a new font, colour, shadow, position or output size shows only
    // after updateSubtitle. The empty check above keeps a cleared key from matching.
    if (m_subtitleCurrentString == m_subtitleImageString)
        return m_subtitleImage;
    // The key is stored before rendering, so a text that renders to nothing is remembered as null
    // and not laid out again for each picture.
    m_subtitleImageString = m_subtitleCurrentString;
    m_subtitleImage = {};
    CIImage rendered = subtitleImageWithAttributedString(subtitleAttributedText());
    if (!rendered.isNull()) {
        rendered = LMMovieImage::placedSubtitle(rendered, integerOutputSize(), m_subtitlePosition);
        m_subtitleImage = rendered;
    }
    return rendered;
}

CIImage LMFFEffectVideoStream::subtitleImageWithAttributedString(const SubtitleText &text)
{
    // The frame renderer lays out and draws the text; with no background colour set it
    // draws the text alone.
    m_textRenderer->setOutputSize(integerOutputSize());
    m_textRenderer->setSubtitlePosition(m_subtitlePosition);
    return m_textRenderer->subtitleImageWithAttributedString(text);
}

void LMFFEffectVideoStream::updateSubtitle()
{
    // The current string is kept, so the next currentSubtitleImage call renders it again with the
    // settings of that moment.
    m_subtitleImageString = QString();
    m_subtitleImage = {};
}
