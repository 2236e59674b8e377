/*
 * Stores what the loader read for one template; the compositions are shared by pointer, and the
 * const members fix everything at construction.
 */
#include "slideshow/QuartzItem.h"

QuartzItem::QuartzItem(std::shared_ptr<const Platform::QCComposition> composition,
    std::shared_ptr<const Platform::QCComposition> compositionIndexs, const QString &name,
    const QImage &thumbnail, const Platform::ValueMap &information)
    : m_composition(std::move(composition))
    , m_compositionIndexs(std::move(compositionIndexs))
    , m_name(name)
    , m_thumbnail(thumbnail)
    , m_information(information)
{
}
