/*
 * Formats, checks and reads the numbers of text fields, with or without a unit suffix. When an
 * edit ends, the text is checked first; a bad one is replaced by the original, a good one is read,
 * clamped and written back in the standard format.
 */
#include "View/SlideshowView/ViewControllerCommon.h"

#include "AppExtention/ValueTransformer.h"

#include <QLineEdit>

#include <algorithm>

// A negative count means no decimals, and more than 340 are cut to 340.
QString ViewControllerCommon::stringFromValue(double value, long count)
{
    // As C's printf in the C locale, like the value transformers' texts: a tie rounds to even.
    return ValueTransformer::fixedDecimals(value, int(std::clamp(count, 0L, 340L)));
}

QString ViewControllerCommon::stringFromValue(double value, long count, const QString &suffix)
{
    return stringFromValue(value, count) + suffix;
}

void ViewControllerCommon::textFieldSetValue(
    QLineEdit &field, double value, long count, const QString &suffix)
{
    field.setText(stringFromValue(value, count, suffix));
}

// Allows ASCII digits and at most one point, so "-1", "1e3" and "1.2.3" fail. Empty text passes,
// and reads as 0 later.
bool ViewControllerCommon::isContentAllowed(const QString &text)
{
    int points = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (++points > 1)
                return false;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

bool ViewControllerCommon::isContentAllowed(const QString &text, const QString &suffix)
{
    return text.endsWith(suffix, Qt::CaseSensitive)
        && isContentAllowed(text.left(text.size() - suffix.size()));
}

// Cuts by length without comparing, so the text must be known to end with the suffix.
QString ViewControllerCommon::stringWithoutSuffix(const QString &text, const QString &suffix)
{
    // A text shorter than the suffix has nothing before it; never cut past its start.
    if (text.size() <= suffix.size())
        return QString();
    return text.left(text.size() - suffix.size());
}

double ViewControllerCommon::valueOfTextField(const QLineEdit &field, const QString &suffix)
{
    return stringWithoutSuffix(field.text(), suffix).toDouble();
}

double ViewControllerCommon::clamped(double value, const Range &range)
{
    if (!range.clamp)
        return value;
    if (value < range.min)
        return range.min;
    if (value > range.max)
        return range.max;
    return value;
}

void ViewControllerCommon::endInTextField(
    QLineEdit &field, long count, const Range &range, const QString &original)
{
    if (!isContentAllowed(field.text())) {
        field.setText(original);
        return;
    }
    field.setText(stringFromValue(clamped(field.text().toDouble(), range), count));
}

// The suffix may be left out: with one decimal, suffix "S" and a clamping range of 1 to 20, "7"
// becomes "7.0S" and "25S" becomes "20.0S".
void ViewControllerCommon::endInTextField(QLineEdit &field, long count, const Range &range,
    const QString &original, const QString &suffix)
{
    const QString text = field.text();
    const bool plain = isContentAllowed(text);
    if (!plain && !isContentAllowed(text, suffix)) {
        field.setText(original);
        return;
    }
    // Plain text must stay whole, as cutting a one-letter suffix from "12" would leave "1".
    const QString number = plain ? text : stringWithoutSuffix(text, suffix);
    field.setText(stringFromValue(clamped(number.toDouble(), range), count, suffix));
}
