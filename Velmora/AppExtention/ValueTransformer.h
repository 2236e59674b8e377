#pragma once

#include <archive/Value.h>

#include <QString>

#include <memory>

// A named conversion between a model value and what a control shows, as interface bindings
// use them: forward (model to control) and, where allowed, reverse. Layouts find a
// transformer by its class name, so the subclasses' names are part of their contract.
class ValueTransformer
{
public:
    virtual ~ValueTransformer() = default;

    virtual bool allowsReverseTransformation() const { return true; }
    virtual Platform::Value transformedValue(const Platform::Value &value) const = 0;
    // Null unless the subclass converts in reverse.
    virtual Platform::Value reverseTransformedValue(const Platform::Value &value) const;

    // The shared transformer of that class name; null for a name not known.
    static std::shared_ptr<const ValueTransformer> valueTransformerForName(const QString &name);

    // The readings of an incoming value: a number as it is, a text by its numeric prefix
    // ("50%" reads 50, "45°" 45, "x" 0), anything else 0. The integer readings truncate
    // toward zero and saturate at the int range.
    static double doubleValue(const Platform::Value &value);
    static float floatValue(const Platform::Value &value);
    static int intValue(const Platform::Value &value);
    // Truncated toward zero, saturating at the int range (NaN gives 0).
    static int truncated(double value);
    // value with one decimal as C's "%.1f" writes it in the C locale, whatever the process's
    // locale: a tie rounds to even (2.25 gives "2.2"), where QString::asprintf rounds it away
    // from zero.
    static QString oneDecimal(double value);
    // The same with count decimals (a negative count counts as 0): C's "%.*f".
    static QString fixedDecimals(double value, int count);
};
