#pragma once

#include <QString>

class QLineEdit;

// The numeric text-field operations of the slideshow sheets: numbers printed with a count of
// decimals and an optional unit suffix ("5.0S"), what a user may type, clamping to a range
// and putting back the text from before an edit that is not a number. Plain functions; the
// fields are used on the GUI thread.
class ViewControllerCommon
{
public:
    // Clamping is applied only when clamp is true; min and max are inclusive.
    struct Range
    {
        bool clamp = false;
        double min = 0;
        double max = 0;
    };

    // The value with count decimals (a negative count counts as 0), "." as the point.
    static QString stringFromValue(double value, long count);
    static QString stringFromValue(double value, long count, const QString &suffix);
    static void textFieldSetValue(
        QLineEdit &field, double value, long count, const QString &suffix);

    // True when every character is an ASCII digit or a point, with at most one point; the
    // empty text is allowed.
    static bool isContentAllowed(const QString &text);
    // True when the text ends with exactly suffix (same case) and the rest is allowed.
    static bool isContentAllowed(const QString &text, const QString &suffix);
    // The text without as many trailing characters as suffix has; empty when the text is
    // shorter than suffix.
    static QString stringWithoutSuffix(const QString &text, const QString &suffix);
    // The number read from the field's text without suffix (0 when none can be read); the
    // field is left as it was.
    static double valueOfTextField(const QLineEdit &field, const QString &suffix);

    // The end of an edit: text that is not allowed is replaced by original; otherwise the
    // number is clamped to range and written back with count decimals (and suffix).
    static void endInTextField(
        QLineEdit &field, long count, const Range &range, const QString &original);
    static void endInTextField(QLineEdit &field, long count, const Range &range,
        const QString &original, const QString &suffix);

private:
    static double clamped(double value, const Range &range);
};
