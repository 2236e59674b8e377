#include "View/MenuDialogs/ClampedNumberField.h"

#include <algorithm>
#include <cmath>

ClampedNumberField::ClampedNumberField(const QString &name, double min, double max, int decimals,
    const QString &suffix, QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setAccessibleName(name);
    setDecimals(decimals);
    setRange(min, max);
    setSingleStep(std::pow(10.0, -decimals));
    setSuffix(suffix);
    setKeyboardTracking(false);
    // A committed text that is none of the numbers goes back to the value before it.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QString ClampedNumberField::typedText(const QString &input) const
{
    QString text = input.trimmed();
    const QString unit = suffix().trimmed();
    if (!unit.isEmpty() && text.endsWith(unit))
        text.chop(unit.size());
    if (!prefix().isEmpty() && text.startsWith(prefix()))
        text.remove(0, prefix().size());
    return text.trimmed();
}

std::optional<double> ClampedNumberField::typedNumber(const QString &input) const
{
    const QString text = typedText(input);
    bool ok = false;
    double value = locale().toDouble(text, &ok);
    if (!ok)
        value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QValidator::State ClampedNumberField::validate(QString &input, int &pos) const
{
    const QValidator::State state = QDoubleSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    // A number out of the range (or with more decimals) is taken, to be kept to the range
    // when the edit ends; so is the start of one.
    const QString text = typedText(input);
    const QString point = locale().decimalPoint();
    if (text.isEmpty() || text == QStringLiteral("-") || text == point
        || text == QStringLiteral("-") + point)
        return QValidator::Intermediate;
    return typedNumber(input) ? QValidator::Intermediate : QValidator::Invalid;
}

void ClampedNumberField::fixup(QString &input) const
{
    const std::optional<double> typed = typedNumber(input);
    if (!typed)
        return;
    const double value = std::clamp(*typed, minimum(), maximum());
    input = prefix() + textFromValue(value) + suffix();
}
