/*
 * Runs an image through a list of filters as if they were one filter. The input image lives in the
 * base class's values under "inputImage", while the members are held here; outputImage() feeds
 * each member in turn.
 */
#include "image/ArrayFilter.h"

#include <QStringList>

#include <mutex>

using Platform::CIFilter;
using Platform::CIImage;

namespace {

const QString kInputImage = QStringLiteral("inputImage");

// Made by name from the moment the library is loaded, before anyone asks the manager.
[[maybe_unused]] const bool registeredAtLoad = (ArrayFilter::initialize(), true);

} // namespace

ArrayFilter::ArrayFilter()
    : CIFilter(QStringLiteral("ArrayFilter"), { { kInputImage, QVariant() } })
{
}

void ArrayFilter::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CIFilter::registerFilterName(
            QStringLiteral("ArrayFilter"), [] { return ArrayFilter::filterWithName(); });
    });
}

std::shared_ptr<ArrayFilter> ArrayFilter::filterWithName(const QString &)
{
    return std::make_shared<ArrayFilter>();
}

QList<std::shared_ptr<CIFilter>> ArrayFilter::filters() const
{
    return m_filters;
}

void ArrayFilter::setFilters(const QList<std::shared_ptr<CIFilter>> &filters)
{
    // Null entries are dropped here, so the loops in outputImage() and copy() can use each member
    // without a check.
    m_filters.clear();
    for (const auto &f : filters) {
        if (f)
            m_filters.append(f);
    }
}

CIImage ArrayFilter::inputImage() const
{
    return value(kInputImage).value<CIImage>();
}

void ArrayFilter::setInputImage(const CIImage &image)
{
    // A null image is stored as an empty variant, the same state as in a new filter.
    setValue(kInputImage, image.isNull() ? QVariant() : QVariant::fromValue(image));
}

CIImage ArrayFilter::outputImage() const
{
    CIImage current = inputImage();
    for (const auto &f : m_filters) {
        if (current.isNull())
            break;
        // This overwrites the member's own input image, which stays set after the call.
        f->setValue(kInputImage, QVariant::fromValue(current));
        current = f->outputImage();
    }
    return current;
}

std::shared_ptr<CIFilter> ArrayFilter::copy() const
{
    // The copy constructor is protected, out of reach of make_shared. It copies the pointers to
    // the same members, so the list is emptied and refilled with copies.
    std::shared_ptr<ArrayFilter> c(new ArrayFilter(*this));
    c->m_filters.clear();
    for (const auto &f : m_filters) {
        if (auto member = f->copy())
            c->m_filters.append(std::move(member));
    }
    return c;
}
