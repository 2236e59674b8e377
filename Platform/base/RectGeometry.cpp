/*
 * Fits one rectangle to another and converts rectangles, sizes and points to and from text. The
 * three scaling functions differ only in which size ratio they pass through floored as the
 * divisor; scaledAndCentred then does the placing. Writing a rectangle builds on the point and
 * size writers, and the parsers share one number scanner.
 */
#include "base/RectGeometry.h"

#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>

namespace RectGeometry {

namespace {

// Ratios are rounded to single precision before they are compared, as the frame
// pipeline's results depend on it.
float ratio(double part, double whole)
{
    return float(part / whole);
}

// A ratio that is not a number never wins (fmax and fmin take the other); no ratio at all
// gives the smallest divisor.
float floored(float d, float smallestDivisor)
{
    // The floor caps enlargement: at 0.01, a 1 x 1 rectangle aimed at 1000 x 1000 has ratio 0.001
    // and comes out 100 x 100, centred.
    return std::isnan(d) ? smallestDivisor : std::fmax(d, smallestDivisor);
}

QRectF scaledAndCentred(const QRectF &a, const QRectF &b, float d)
{
    const double width = a.width() / d;
    const double height = a.height() / d;
    return QRectF(
        b.x() + (b.width() - width) * 0.5, b.y() + (b.height() - height) * 0.5, width, height);
}

QString number(double v)
{
    std::array<char, 32> text;
    // Seventeen significant digits identify a double exactly, and to_chars ignores the locale. The
    // longest finite result, such as -2.2250738585072014e-308, has 24 characters, so the buffer
    // cannot run out and the error code goes unread.
    const auto end
        = std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::general, 17)
              .ptr;
    return QString::fromLatin1(text.data(), end - text.data());
}

template <std::size_t N> std::array<double, N> numbers(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    std::array<double, N> found {};
    std::size_t count = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext() && count < N;) {
        bool ok = false;
        const double v = it.next().captured().toDouble(&ok);
        // A number beyond double's range, such as 1e999, fails to convert and becomes 0 but still
        // takes its slot, so those after it keep their places.
        found[count++] = ok ? v : 0;
    }
    return found;
}

} // namespace

QRectF scaleRectIn(const QRectF &a, const QRectF &b, float smallestDivisor)
{
    // For a of 200 x 100 and b of 100 x 100 the ratios are 2 and 1; dividing by 2 gives 100 x 50,
    // offset 25 from b's y.
    const float d = std::fmax(ratio(a.width(), b.width()), ratio(a.height(), b.height()));
    return scaledAndCentred(a, b, floored(d, smallestDivisor));
}

QRectF scaleRectFull(const QRectF &a, const QRectF &b, float smallestDivisor)
{
    const float d = std::fmin(ratio(a.width(), b.width()), ratio(a.height(), b.height()));
    return scaledAndCentred(a, b, floored(d, smallestDivisor));
}

QRectF scaleRectPanscan(const QRectF &a, const QRectF &b, float smallestDivisor)
{
    return scaledAndCentred(a, b, floored(ratio(a.width(), b.width()), smallestDivisor));
}

QRectF rectForCenter(const QPointF &center, const QSizeF &size)
{
    return QRectF(
        center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height());
}

QPointF centerForRect(const QRectF &rect)
{
    return QPointF(rect.x() + rect.width() / 2, rect.y() + rect.height() / 2);
}

QString stringFromRect(const QRectF &rect)
{
    return QStringLiteral("{%1, %2}")
        .arg(stringFromPoint(rect.topLeft()), stringFromSize(rect.size()));
}

QString stringFromSize(const QSizeF &size)
{
    return QStringLiteral("{%1, %2}").arg(number(size.width()), number(size.height()));
}

QString stringFromPoint(const QPointF &point)
{
    return QStringLiteral("{%1, %2}").arg(number(point.x()), number(point.y()));
}

QRectF rectFromString(const QString &text)
{
    const auto v = numbers<4>(text);
    return QRectF(v[0], v[1], v[2], v[3]);
}

QSizeF sizeFromString(const QString &text)
{
    const auto v = numbers<2>(text);
    return QSizeF(v[0], v[1]);
}

QPointF pointFromString(const QString &text)
{
    const auto v = numbers<2>(text);
    return QPointF(v[0], v[1]);
}

} // namespace RectGeometry
