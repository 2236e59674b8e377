#include "View/MenuEditView/TextItem/EffectTextImage.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "View/MenuEditView/TextItem/TextSourceHolder.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <base/RectGeometry.h>
#include <disc/DLBitmapImage.h>
#include <graphics/GraphicsContext.h>
#include <menus/DVDMenu.h>

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

static const bool registered = Platform::ClassRegistry::add<EffectTextImage>(
    QStringLiteral("EffectTextImage"), QStringLiteral("CodingBase"));

namespace {

// The text laid out at 72 dpi: its letters as one outline, y-down from the top-left corner
// of the text, and its size.
struct LaidOutText
{
    QPainterPath letters;
    QSizeF size;
};

// The paint device texts are measured on, at 72 dots per inch (2835 per metre); one per
// thread, as paint devices are not shared.
QPaintDevice *device72()
{
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_RGBA8888_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

LaidOutText layOut(const EffectTextImage::AttributedString &text)
{
    LaidOutText laid;
    if (text.string.isEmpty())
        return laid;
    QString lines = text.string;
    lines.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    lines.replace(QLatin1Char('\r'), QChar::LineSeparator);
    QTextLayout layout(lines, text.font, device72());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    qreal width = 0;
    int laidOut = 0; // characters of the lines that start on the largest page
    // No page shows more: the rest of a long text would cost layout and drawing for nothing.
    const qreal most = DVDMenu::maxCanvasSide;
    for (QTextLine line = layout.createLine(); line.isValid() && y < most;
         line = layout.createLine()) {
        line.setLeadingIncluded(true);
        // Wide enough for any line: lines break at line separators only.
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, y));
        y += line.height();
        width = std::max(width, line.horizontalAdvance());
        laidOut = line.textStart() + line.textLength();
    }
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns(0, laidOut)) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            if (positions[i].x() > most)
                continue;
            laid.letters.addPath(font.pathForGlyph(glyphs[i]).translated(positions[i]));
        }
    }
    laid.size = QSizeF(std::min(width, most), std::min(y, most));
    return laid;
}

QSizeF atLeastOne(const QSizeF &size)
{
    return QSizeF(std::max(size.width(), 1.0), std::max(size.height(), 1.0));
}

// The backdrop's corner radius for a text of that size, in single precision.
float cornerRadius(const QSizeF &size, float fraction)
{
    const float shorter = std::min(float(size.width()), float(size.height()));
    return float(shorter * fraction) * 0.5f;
}

// Draws laid-out letters with the lower-left corner of their rectangle at the origin of a
// y-up painter. As the platform text system has it, a stroke width (a percentage of the
// point size) of 0 fills the letters, a positive one only strokes them, a negative one
// does both.
void drawLetters(
    QPainter &painter, const LaidOutText &laid, const QColor &colour, float stroke, qreal points)
{
    if (laid.letters.isEmpty() || !colour.isValid())
        return;
    painter.save();
    // Laid out y-down from the top-left corner: flipped upright over the text's rectangle.
    painter.translate(0, laid.size.height());
    painter.scale(1, -1);
    if (stroke <= 0)
        painter.fillPath(laid.letters, colour);
    if (stroke != 0) {
        QPen pen(colour, std::abs(double(stroke)) / 100 * points);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.strokePath(laid.letters, pen);
    }
    painter.restore();
}

} // namespace

EffectTextImage::EffectTextImage()
{
    QFont font;
    font.setPointSizeF(60);
    m_textFont.set(font);
}

EffectTextImage::~EffectTextImage() = default;

EffectTextImage::AttributedString EffectTextImage::attributedString() const
{
    return { textString(), textFont() };
}

QSizeF EffectTextImage::size() const
{
    return atLeastOne(layOut(attributedString()).size);
}

float EffectTextImage::outlineStrokeWidth() const
{
    return float(double(outlineWidth()) * textFont().pointSizeF() * 0.01 * 0.1);
}

float EffectTextImage::backgroundCornerRadius() const
{
    return cornerRadius(size(), float(backgroundRadius()));
}

void EffectTextImage::drawTextStringImage(bool outline) const
{
    Platform::GraphicsContext *context = Platform::GraphicsContext::current();
    if (QPainter *painter = context ? context->painter() : nullptr) {
        const AttributedString text = attributedString();
        drawLetters(*painter, layOut(text), outline ? textOutlineColor() : textColor(),
            outline ? outlineStrokeWidth() : 0.0f, text.font.pointSizeF());
    }
}

QImage EffectTextImage::textSourceImage() const
{
    // Laid out once for the picture: the letters are drawn up to three times.
    const AttributedString text = attributedString();
    const LaidOutText laid = layOut(text);
    const QSizeF s = atLeastOne(laid.size);
    const QSizeF bitmapSize = DVDMenu::clampedCanvasSize(s);
    const QRectF r(QPointF(0, 0), s);
    const qreal points = text.font.pointSizeF();
    const uint64_t fill = textFillType();
    const QColor colour = textColor();

    // With a gradient or a picture: the letters alone on a layer of their own, then the
    // gradient or picture kept only where they are, with their coverage.
    QImage letters;
    if (fill == FillGradient || fill == FillImage) {
        letters = DLBitmapImage::imageDrawnWith(
            bitmapSize, [&](Platform::GraphicsContext &context, QPainter &painter) {
                drawLetters(painter, laid, colour, 0, points);
                const QGradientStops stops = textGradient();
                if (fill == FillImage) {
                    context.drawImage(textImage(), r, {}, 1.0, QPainter::CompositionMode_SourceIn);
                } else if (!stops.isEmpty()) {
                    // y-up: the first colour at the top edge.
                    QLinearGradient gradient(QPointF(0, r.height()), QPointF(0, 0));
                    gradient.setStops(stops);
                    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    painter.fillRect(r, gradient);
                }
            });
    }

    return DLBitmapImage::imageDrawnWith(
        bitmapSize, [&](Platform::GraphicsContext &context, QPainter &painter) {
            const float radius = cornerRadius(s, float(backgroundRadius()));
            QPainterPath backdrop;
            backdrop.addRoundedRect(r, radius, radius);
            painter.save();
            painter.setClipPath(backdrop, Qt::IntersectClip);
            const uint64_t background = backgroundType();
            if (background == BackgroundColor)
                painter.fillPath(backdrop, backgroundColor());
            else if (background == BackgroundImage)
                context.drawImage(backgroundImage(), r);
            painter.restore();

            if (fill == FillGradient || fill == FillImage) {
                // Pixel for pixel: both bitmaps have the same rounded size.
                context.drawImage(letters, QRectF(QPointF(0, 0), QSizeF(letters.size())));
            } else {
                drawLetters(painter, laid, colour, 0, points);
            }
            if (hasOutline())
                drawLetters(painter, laid, textOutlineColor(), outlineStrokeWidth(), points);
        });
}

void EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged(const EffectTextImage &text) const
{
    const QSizeF s = text.size();
    const Platform::ObjectPtr item = text.media();
    if (auto *holder = dynamic_cast<TextSourceHolder *>(item.get())) {
        const QPointF centre = RectGeometry::centerForRect(holder->frame());
        holder->setFrame(RectGeometry::rectForCenter(centre, s));
    }
    ControllerFunction::displayMenuCanvas();
}

void EffectTextImage::setTextFont(const QFont &font)
{
    m_textFont.set(ArchivedValues::boundedFont(font));
}

void EffectTextImage::setOutlineWidth(double width)
{
    m_outlineWidth
        = std::isnan(width) ? 0.0f : float(std::clamp(width, -maxOutlineWidth, maxOutlineWidth));
}

void EffectTextImage::setTextString(const QString &text)
{
    m_textString.set(text.left(maxTextLength));
}

const Platform::KeyValueTable &EffectTextImage::keyValueTable() const
{
    using T = EffectTextImage;
    using ItemLink = ObjectLink<TextSourceHolder>;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<T>(
                  QStringLiteral("backgroundType"), &T::backgroundType, &T::setBackgroundType)
              .property<T>(
                  QStringLiteral("backgroundImage"), &T::backgroundImage, &T::setBackgroundImage)
              .property<T>(
                  QStringLiteral("backgroundColor"), &T::backgroundColor, &T::setBackgroundColor)
              .property<T>(
                  QStringLiteral("backgroundRadius"), &T::backgroundRadius, &T::setBackgroundRadius)
              .property<T>(QStringLiteral("textFont"), &T::textFont, &T::setTextFont)
              // Read as it stands, so that a longer text is refused below.
              .property<T>(QStringLiteral("textString"), &T::textString,
                  [](T &t, const QString &text) { t.m_textString.set(text); })
              .property<T>(QStringLiteral("alignment"), &T::alignment, &T::setAlignment)
              .property<T>(QStringLiteral("textFillType"), &T::textFillType, &T::setTextFillType)
              .property<T>(QStringLiteral("textImage"), &T::textImage, &T::setTextImage)
              .property<T>(QStringLiteral("textGradient"), &T::textGradient, &T::setTextGradient)
              .property<T>(QStringLiteral("textColor"), &T::textColor, &T::setTextColor)
              .property<T>(
                  QStringLiteral("textOutlineColor"), &T::textOutlineColor, &T::setTextOutlineColor)
              .property<T>(QStringLiteral("hasOutline"), &T::hasOutline, &T::setHasOutline)
              .property<T>(QStringLiteral("outlineWidth"), &T::outlineWidth, &T::setOutlineWidth)
              .property<T>(
                  QStringLiteral("media"), [](const T &t) { return ItemLink { t.media() }; },
                  [](T &t, const ItemLink &v) { t.setMedia(v.object.lock()); });
    return table;
}

QStringList EffectTextImage::allCoderKeys() const
{
    return { QStringLiteral("backgroundType"), QStringLiteral("backgroundImage"),
        QStringLiteral("backgroundColor"), QStringLiteral("backgroundRadius"),
        QStringLiteral("textFont"), QStringLiteral("textString"), QStringLiteral("alignment"),
        QStringLiteral("textFillType"), QStringLiteral("textImage"), QStringLiteral("textGradient"),
        QStringLiteral("textColor"), QStringLiteral("textOutlineColor"),
        QStringLiteral("hasOutline"), QStringLiteral("outlineWidth"), QStringLiteral("media") };
}

void EffectTextImage::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    if (!coder.failed() && textString().size() > maxTextLength)
        coder.fail(QStringLiteral("\"textString\" holds %1 characters; a text holds at most %2")
                       .arg(textString().size())
                       .arg(maxTextLength));
}
