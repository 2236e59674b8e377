#pragma once

#include <graphics/CIFilter.h>

#include <QList>
#include <QVariantMap>

#include <memory>

// A filter that chains several filters as one: each member takes the previous member's
// output as its "inputImage". Registered as "ArrayFilter", so it can be made by name like
// any built-in filter once initialize() has run (it runs when the library loads).
//
// Not thread-safe, like every filter: outputImage() sets the input image of the member
// filters, so a chain is used by one thread at a time. copy() gives a chain of its own.
class ArrayFilter : public Platform::CIFilter
{
public:
    ArrayFilter();

    // Registers "ArrayFilter" with the filter registry; later calls do nothing.
    static void initialize();
    // The registry's constructor: a new, empty chain (the name is not used).
    static std::shared_ptr<ArrayFilter> filterWithName(const QString &name = {});

    QList<std::shared_ptr<Platform::CIFilter>> filters() const;
    void setFilters(const QList<std::shared_ptr<Platform::CIFilter>> &filters);
    Platform::CIImage inputImage() const;
    void setInputImage(const Platform::CIImage &image);

    // The input run through every member in order; the input itself with no members, null
    // when the input is not set or a member gives no output.
    Platform::CIImage outputImage() const override;
    // The same inputs with a copy of every member (members whose copy is null are left
    // out): copies never share member filters.
    std::shared_ptr<Platform::CIFilter> copy() const override;

protected:
    ArrayFilter(const ArrayFilter &) = default;

private:
    QList<std::shared_ptr<Platform::CIFilter>> m_filters;
};
