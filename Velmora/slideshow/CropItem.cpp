/*
 * Keeps a crop as fractions, so the same item fits a photo at any resolution; pixels appear only
 * when cropRectInSize is given a size. The archive stores those fractions unchanged.
 */
#include "slideshow/CropItem.h"

#include "AppExtention/ArchivedValues.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyedArchiver.h>

// Runs at program start, so that an archive naming this class can create it.
static const bool registered = Platform::ClassRegistry::add<CropItem>(
    QStringLiteral("CropItem"), QStringLiteral("NSObject"));

namespace {

const QString kCenterX = QStringLiteral("CI_CenterXRatio");
const QString kCenterY = QStringLiteral("CI_CenterYRatio");
const QString kWidth = QStringLiteral("CI_WidthRatio");
const QString kHeight = QStringLiteral("CI_HeightRatio");

// Within target - 0.001 .. target + 0.001, both bounds included.
bool near(double value, double target)
{
    return value >= target - 0.001 && value <= target + 0.001;
}

} // namespace

CropItem::CropItem()
{
    reset();
}

CropItem::~CropItem() = default;

void CropItem::reset()
{
    m_centerX = 0.5;
    m_centerY = 0.5;
    m_width = 1.0;
    m_height = 1.0;
}

bool CropItem::isCropped() const
{
    // All four must be near: full size with a centre of 0.502 still counts as cropped.
    return !(near(dCenterXRatio(), 0.5) && near(dCenterYRatio(), 0.5) && near(dWidthRatio(), 1.0)
        && near(dHeightRatio(), 1.0));
}

QRectF CropItem::cropRectInSize(const QSizeF &size) const
{
    // A 4000 x 3000 photo with centre (0.5, 0.25) and size (0.5, 0.5) gives 2000 x 1500 at (1000,
    // 0). Nothing is clamped, so a centre near an edge can put the rectangle partly outside.
    const double cw = size.width() * dWidthRatio();
    const double ch = size.height() * dHeightRatio();
    return QRectF(
        size.width() * dCenterXRatio() - cw / 2, size.height() * dCenterYRatio() - ch / 2, cw, ch);
}

void CropItem::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeDouble(kCenterX, dCenterXRatio());
    coder.encodeDouble(kCenterY, dCenterYRatio());
    coder.encodeDouble(kWidth, dWidthRatio());
    coder.encodeDouble(kHeight, dHeightRatio());
}

void CropItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    setDCenterXRatio(ArchivedValues::decodeDouble(coder, kCenterX));
    setDCenterYRatio(ArchivedValues::decodeDouble(coder, kCenterY));
    setDWidthRatio(ArchivedValues::decodeDouble(coder, kWidth));
    setDHeightRatio(ArchivedValues::decodeDouble(coder, kHeight));
}
