#include "image/LMMovieImage.h"

#include <graphics/CIFilter.h>
#include <graphics/GraphicsContext.h>

#include <QPainter>
#include <QTextLayout>

#include <cmath>

// Text subtitles: laid out with Qt's text layout at 72 dpi, so a point is a pixel, drawn
// upright into a bitmap and cached by their text.

using Platform::CIImage;

namespace {

// 72 dots per inch.
constexpr int kDotsPerMeter72 = 2835;

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(kDotsPerMeter72);
    image.setDotsPerMeterY(kDotsPerMeter72);
    image.fill(Qt::transparent);
    return image;
}

// The paint device text is measured on; one per thread, as paint devices are not shared.
QPaintDevice *measuringDevice()
{
    thread_local QImage device = transparentImage(1, 1);
    return &device;
}

// Blurs the text's coverage, tints it and moves it by the shadow's offset; the result
// covers the bitmap.
QImage shadowLayer(const QImage &text, const LMMovieImage::Shadow &shadow)
{
    QImage tinted = text.copy();
    {
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), shadow.color);
    }
    CIImage image = CIImage::fromQImage(tinted);
    if (shadow.blurRadius > 0) {
        if (auto blur = Platform::CIFilter::filterWithName(QStringLiteral("CIGaussianBlur"))) {
            blur->setValue(QStringLiteral("inputImage"), QVariant::fromValue(image));
            // A shadow's blur radius spans about two standard deviations.
            blur->setValue(QStringLiteral("inputRadius"), shadow.blurRadius / 2);
            const CIImage blurred = blur->outputImage();
            if (!blurred.isNull())
                image = blurred;
        }
    }
    image = image.translated(shadow.offset.x(), shadow.offset.y());
    return image.render(QRectF(0, 0, text.width(), text.height()), text.size());
}

} // namespace

CIImage LMMovieImage::placedSubtitle(
    const CIImage &rendered, const QSizeF &outputSize, float position)
{
    const QRectF extent = rendered.extent();
    return rendered.translated(
        outputSize.width() / 2 - (extent.width() / 2 + extent.x()), outputSize.height() * position);
}

CIImage LMMovieImage::currentSubtitleImage()
{
    return subtitleFor(settings());
}

CIImage LMMovieImage::subtitleFor(const Settings &s)
{
    const QString &current = s.subtitleCurrentString;
    {
        std::lock_guard guard(m_mutex);
        if (current.isEmpty()) {
            // Only a frame that never had text keeps a subtitle picture given to it whole.
            if (!current.isNull() || !m_subtitleImageString.isNull())
                return {};
            return m_subtitleImage;
        }
        if (current == m_subtitleImageString)
            return m_subtitleImage;
        m_subtitleImageString = current;
        m_subtitleImage = {};
    }
    CIImage rendered = subtitleImageWithAttributedString(subtitleAttributedText());
    if (!rendered.isNull())
        rendered = placedSubtitle(rendered, s.outputSize, s.subtitlePosition);
    std::lock_guard guard(m_mutex);
    // A newer text may have been set meanwhile; its own render stores its picture.
    if (m_subtitleImageString == current)
        m_subtitleImage = rendered;
    return rendered;
}

LMMovieImage::SubtitleText LMMovieImage::subtitleAttributedText() const
{
    const Settings s = settings();
    SubtitleText text;
    text.text = s.subtitleCurrentString.trimmed();
    // Unset colour and font fall back to the platform's defaults (black, 12 points)
    // instead of dropping the attributes that follow them.
    text.color = s.subtitleColor.isValid() ? s.subtitleColor : QColor(Qt::black);
    if (s.subtitleFont) {
        text.font = *s.subtitleFont;
    } else {
        text.font = QFont();
        text.font.setPointSizeF(12);
    }
    text.shadow = s.subtitleShadow;
    return text;
}

CIImage LMMovieImage::subtitleImageWithAttributedString(const SubtitleText &text)
{
    const Settings s = settings();
    const double outputWidth = s.outputSize.width(), outputHeight = s.outputSize.height();

    QString laidOut = text.text;
    laidOut.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    laidOut.replace(QLatin1Char('\r'), QChar::LineSeparator);
    QTextLayout layout(laidOut, text.font, measuringDevice());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal textHeight = 0, textWidth = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(outputWidth, 1.0));
        line.setPosition(QPointF(0, textHeight));
        textHeight += line.height();
        textWidth = std::max(textWidth, line.naturalTextWidth());
    }
    layout.endLayout();

    const float limit = float(outputHeight * (1.0 - double(s.subtitlePosition)));
    const float bitmapHeight = std::isnan(textHeight) ? limit : std::min(float(textHeight), limit);
    const float bitmapWidth = float(textWidth);
    if (!(bitmapWidth > 0.99f) || !(bitmapHeight > 0.99f))
        return {};
    const int w = int(std::lround(bitmapWidth)), h = int(std::lround(bitmapHeight));
    QImage bitmap = transparentImage(w, h);
    QImage textLayer = transparentImage(w, h);
    if (bitmap.isNull() || textLayer.isNull())
        return {};

    {
        Platform::GraphicsContext context(&textLayer);
        QPainter *painter = context.painter();
        if (!painter)
            return {};
        // Local y-down coordinates from the bitmap's top-left, so the text stands upright
        // and its first line sits at the top.
        painter->translate(0, h);
        painter->scale(1, -1);
        painter->setPen(text.color);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            line.draw(painter, QPointF((w - line.naturalTextWidth()) / 2, 0));
        }
    }

    {
        Platform::GraphicsContext context(&bitmap);
        QPainter *painter = context.painter();
        if (!painter)
            return {};
        if (s.subtitleBackgroundColor.isValid()) {
            const double radius = std::max(0.0, std::min(s.subtitleBackgroundRadius, h / 2.0));
            painter->setPen(Qt::NoPen);
            painter->setBrush(s.subtitleBackgroundColor);
            painter->drawRoundedRect(QRectF(0, 0, w, h), radius, radius);
        }
        // Both layers are bitmaps of the same size: drawn whole, no flip is involved.
        painter->resetTransform();
        if (text.shadow)
            painter->drawImage(0, 0, shadowLayer(textLayer, *text.shadow));
        painter->drawImage(0, 0, textLayer);
    }
    return CIImage::fromQImage(bitmap);
}
