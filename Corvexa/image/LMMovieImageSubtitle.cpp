#include "image/LMMovieImage.h"

#include <graphics/CIFilter.h>
#include <graphics/GraphicsContext.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

// Text subtitles: laid out with Qt's text layout at 72 dpi, so a point is a pixel, drawn
// upright into a bitmap and cached by their text.

using Platform::CIImage;

namespace {

QImage transparentImage(int width, int height)
{
    return Platform::GraphicsContext::textBitmap(QSize(width, height));
}

QPaintDevice *measuringDevice()
{
    return Platform::GraphicsContext::textMeasuringDevice();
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

// The outline's width in pixels: about a twelfth of the font's height, one pixel at least,
// and at most four, which reads at any size.
int outlineWidth(const QFont &font)
{
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : double(font.pixelSize());
    return std::clamp(int(std::lround(points / 12)), 1, 4);
}

// The text's coverage grown by width pixels in every direction, in near-black: laid under
// light text it edges each glyph, so the text reads on a light picture as on a dark one.
QImage outlineLayer(const QImage &text, int width)
{
    QImage grown = text.copy();
    {
        QPainter painter(&grown);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(grown.rect(), QColor(0, 0, 0, 235));
    }
    // Each pass grows the coverage by one pixel, towards the eight neighbours.
    for (int pass = 0; pass < width; ++pass) {
        QImage next = grown.copy();
        QPainter painter(&next);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0)
                    painter.drawImage(dx, dy, grown);
        painter.end();
        grown = std::move(next);
    }
    return grown;
}

// The lines of a subtitle that fit whole into width x height, top first. Only what can be
// visible is laid out, so that the cost is bounded by the output size and the font whatever
// the text holds: no more paragraphs than lines can fit, and of each no more characters
// than those lines can show. When text is left over, the last line shown ends in an
// ellipsis.
class VisibleLines
{
public:
    VisibleLines(const QString &whole, const QFont &font, qreal width, qreal height);

    qreal width() const { return m_width; } // of the widest line drawn
    qreal height() const { return m_height; } // of the lines drawn, at most the height given
    // Draws each line centred across bitmapWidth, y-down from the top.
    void draw(QPainter *painter, qreal bitmapWidth) const;

private:
    // Upper bounds on what can be visible: lines no lower than half the font's height;
    // characters no narrower than its narrowest common glyph, four of them to a glyph at most
    // (combining marks, surrogate pairs).
    static int lineBound(const QFontMetricsF &metrics, qreal height);
    static qsizetype charactersPerLineBound(const QFontMetricsF &metrics, qreal width);
    static void drawCentred(const QTextLine &line, QPainter *painter, qreal bitmapWidth);

    std::unique_ptr<QTextLayout> m_layout;
    int m_shown = 0; // lines of m_layout drawn; the last one replaced by m_ellipsized if set
    std::unique_ptr<QTextLayout> m_ellipsized;
    qreal m_width = 0;
    qreal m_height = 0;
};

int VisibleLines::lineBound(const QFontMetricsF &metrics, qreal height)
{
    const qreal lowest = std::max(metrics.height() / 2, 1.0);
    return int(std::min(std::max(height, 0.0) / lowest, 10000.0)) + 1;
}

qsizetype VisibleLines::charactersPerLineBound(const QFontMetricsF &metrics, qreal width)
{
    qreal narrowest = metrics.averageCharWidth();
    for (const QChar c : QStringLiteral(" .,:;'|!ijlI"))
        narrowest = std::min(narrowest, metrics.horizontalAdvance(c));
    narrowest = std::max(narrowest, 0.5);
    return 4 * (qsizetype(std::min(width / narrowest, 100000.0)) + 1);
}

VisibleLines::VisibleLines(const QString &whole, const QFont &font, qreal width, qreal height)
{
    const QFontMetricsF metrics(font, measuringDevice());
    const int maxLines = lineBound(metrics, height);
    const qsizetype perParagraph = maxLines * charactersPerLineBound(metrics, width);
    // Paragraphs end at CR LF, LF, CR or a line separator. The cue is only read, never
    // copied: what reaches the layout is at most maxLines paragraphs of perParagraph.
    const QStringView text(whole);
    const auto isBreak = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator;
    };
    QString visible;
    bool cut = false;
    int paragraphs = 0;
    for (qsizetype from = 0; from <= text.size(); ++paragraphs) {
        if (paragraphs == maxLines) {
            cut = true;
            break;
        }
        qsizetype end = from;
        while (end < text.size() && !isBreak(text[end]))
            ++end;
        qsizetype take = std::min(end - from, perParagraph);
        if (take < end - from) {
            cut = true;
            if (take > 0 && text.at(from + take - 1).isHighSurrogate())
                --take;
        }
        if (paragraphs > 0)
            visible += QChar::LineSeparator;
        visible += text.mid(from, take);
        const bool crlf = end + 1 < text.size() && text[end] == QLatin1Char('\r')
            && text[end + 1] == QLatin1Char('\n');
        from = end + (crlf ? 2 : 1);
    }

    m_layout = std::make_unique<QTextLayout>(visible, font, measuringDevice());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    bool overflow = false;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(width);
        // Whole lines only: the first that does not fit ends the subtitle.
        if (m_height + line.height() > height) {
            overflow = true;
            break;
        }
        line.setPosition(QPointF(0, m_height));
        m_height += line.height();
        m_width = std::max(m_width, line.naturalTextWidth());
        ++m_shown;
    }
    m_layout->endLayout();
    if (m_shown == 0 || !(overflow || cut))
        return;

    // The last line shown gets what follows it on its paragraph, a little more than fits,
    // and an ellipsis; eliding that to the width truncates it.
    const QTextLine last = m_layout->lineAt(m_shown - 1);
    qsizetype paragraphEnd = visible.indexOf(QChar::LineSeparator, last.textStart());
    if (paragraphEnd < 0)
        paragraphEnd = visible.size();
    const qsizetype length
        = std::min<qsizetype>(paragraphEnd - last.textStart(), last.textLength() + 2);
    const QString elided = metrics.elidedText(
        visible.mid(last.textStart(), length) + QChar(0x2026), Qt::ElideRight, width);
    if (elided.isEmpty())
        return;
    m_ellipsized = std::make_unique<QTextLayout>(elided, font, measuringDevice());
    QTextOption single(Qt::AlignLeft);
    single.setWrapMode(QTextOption::NoWrap);
    m_ellipsized->setTextOption(single);
    m_ellipsized->beginLayout();
    QTextLine line = m_ellipsized->createLine();
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, last.y()));
    }
    m_ellipsized->endLayout();
    m_width = line.isValid() ? line.naturalTextWidth() : 0;
    for (int i = 0; i + 1 < m_shown; ++i)
        m_width = std::max(m_width, m_layout->lineAt(i).naturalTextWidth());
}

void VisibleLines::drawCentred(const QTextLine &line, QPainter *painter, qreal bitmapWidth)
{
    line.draw(painter, QPointF((bitmapWidth - line.naturalTextWidth()) / 2, 0));
}

void VisibleLines::draw(QPainter *painter, qreal bitmapWidth) const
{
    const int plain = m_ellipsized ? m_shown - 1 : m_shown;
    for (int i = 0; i < plain; ++i)
        drawCentred(m_layout->lineAt(i), painter, bitmapWidth);
    if (m_ellipsized && m_ellipsized->lineCount() > 0)
        drawCentred(m_ellipsized->lineAt(0), painter, bitmapWidth);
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
    const std::shared_ptr<SubtitleCache> cache = subtitleCache();
    // Held while rendering: a snapshot of the same text on another thread waits for this
    // picture instead of rendering its own.
    std::lock_guard guard(cache->mutex);
    if (current.isEmpty()) {
        // Only a frame that never had text keeps a subtitle picture given to it whole.
        if (!current.isNull() || !cache->text.isNull())
            return {};
        return cache->image;
    }
    if (current == cache->text)
        return cache->image;
    CIImage rendered = subtitleImageWithAttributedString(subtitleAttributedText());
    if (!rendered.isNull())
        rendered = placedSubtitle(rendered, s.outputSize, s.subtitlePosition);
    cache->text = current;
    cache->image = rendered;
    return rendered;
}

QColor LMMovieImage::defaultSubtitleColor()
{
    return QColor(Qt::white);
}

QFont LMMovieImage::defaultSubtitleFont()
{
    QFont font;
    font.setPointSizeF(12);
    return font;
}

LMMovieImage::SubtitleText LMMovieImage::subtitleAttributedText() const
{
    const Settings s = settings();
    SubtitleText text;
    text.text = s.subtitleCurrentString.trimmed();
    // Unset colour and font fall back to the defaults instead of dropping the attributes
    // that follow them.
    text.color = s.subtitleColor.isValid() ? s.subtitleColor : defaultSubtitleColor();
    text.font = s.subtitleFont ? *s.subtitleFont : defaultSubtitleFont();
    text.shadow = s.subtitleShadow;
    return text;
}

CIImage LMMovieImage::subtitleImageWithAttributedString(const SubtitleText &text)
{
    const Settings s = settings();
    const double outputWidth = s.outputSize.width(), outputHeight = s.outputSize.height();
    const float limit = float(outputHeight * (1.0 - double(s.subtitlePosition)));

    const VisibleLines lines(text.text, text.font, std::max(outputWidth, 1.0), limit);
    const qreal textHeight = lines.height(), textWidth = lines.width();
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
        lines.draw(painter, w);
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
        else
            painter->drawImage(0, 0, outlineLayer(textLayer, outlineWidth(text.font)));
        painter->drawImage(0, 0, textLayer);
    }
    return CIImage::fromQImage(bitmap);
}
