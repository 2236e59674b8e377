#pragma once

#include <QDoubleSpinBox>

#include <optional>

// A number field of the menu dialogs that takes any number a person types, also one outside
// its range, and keeps it to the range when the edit ends (Return or leaving the field): in
// a field of 0.5 to 10, 12 gives 10 and 0.2 gives 0.5. Its value changes only then and on
// the arrow and Page keys, never halfway through typing.
class ClampedNumberField : public QDoubleSpinBox
{
public:
    // Named by name (its purpose); decimals digits after the point, suffix after the number.
    ClampedNumberField(const QString &name, double min, double max, int decimals,
        const QString &suffix, QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    // The text without prefix, suffix and blanks.
    QString typedText(const QString &input) const;
    // Its number; empty when it is none.
    std::optional<double> typedNumber(const QString &input) const;
};
