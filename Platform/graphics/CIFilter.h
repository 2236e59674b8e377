#pragma once

#include "graphics/CIImage.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Platform {

// A configured image operation looked up by name ("CIColorControls", "CIGaussianBlur", ...).
// Inputs are set by key; numbers are kept as double, colours as CIColor, positions as
// CIVector and images as CIImage inside the QVariant. A filter is not itself thread-safe:
// each thread configures its own copy (see copy()). The registry is thread-safe.
class CIFilter
{
public:
    // Makes the output from the current inputs; kernels of built-in filters are such
    // functions.
    using Kernel = std::function<CIImage(const QVariantMap &inputs)>;

    // A filter of that name whose inputs are the keys of defaults (an invalid value for
    // an input without a default, such as "inputImage").
    explicit CIFilter(const QString &name, const QVariantMap &defaults = {}, Kernel kernel = {});
    virtual ~CIFilter();

    // A new filter with default inputs; null for an unknown name.
    static std::shared_ptr<CIFilter> filterWithName(const QString &name);
    // Adds or replaces a name; the constructor runs on every filterWithName of it.
    static void registerFilterName(
        const QString &name, std::function<std::shared_ptr<CIFilter>()> constructor);
    static QStringList filterNames();

    QString name() const;
    // An invalid value clears the input; numbers of any numeric type are stored as double.
    void setValue(const QString &key, const QVariant &value);
    QVariant value(const QString &key) const;
    void setDefaults();
    QStringList inputKeys() const;
    QVariantMap inputs() const;

    // Null when "inputImage" is an input and is not set to an image, or when the kernel
    // refuses the inputs.
    virtual CIImage outputImage() const;
    // A filter of the same kind with the same inputs; images are shared (they are
    // immutable), everything else is copied.
    virtual std::shared_ptr<CIFilter> copy() const;

protected:
    CIFilter(const CIFilter &) = default;
    CIFilter &operator=(const CIFilter &) = default;

private:
    QString m_name;
    QVariantMap m_defaults;
    QVariantMap m_values;
    Kernel m_kernel;
};

} // namespace Platform
