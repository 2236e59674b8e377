#pragma once

// Filters applied by name, for the tests of the image layer.

#include <graphics/CIFilter.h>

#include <QString>
#include <QVariantMap>

namespace FilterFixtures {

// The output of the named filter on the input with those further inputs; null for a name
// that has no filter.
inline Platform::CIImage apply(
    const QString &name, const Platform::CIImage &input, const QVariantMap &values = {})
{
    auto f = Platform::CIFilter::filterWithName(name);
    if (!f)
        return {};
    f->setValue("inputImage", QVariant::fromValue(input));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        f->setValue(it.key(), it.value());
    return f->outputImage();
}

} // namespace FilterFixtures
