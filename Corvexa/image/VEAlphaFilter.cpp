#include "image/VEAlphaFilter.h"

#include <algorithm>
#include <mutex>

using Platform::CIColor;
using Platform::CIFilter;
using Platform::CIImage;

namespace {

const QString kInputImage = QStringLiteral("inputImage");
const QString kAlpha = QStringLiteral("alpha");

[[maybe_unused]] const bool registeredAtLoad = (VEAlphaFilter::initialize(), true);

inline uchar scaled(uchar v, float k)
{
    return uchar(std::min(float(v) * k + 0.5f, 255.f));
}

// One row of n bytes. Blocks of a fixed 16 bytes let -O2's cheap vectoriser take the loop.
void scaleRow(const uchar *__restrict src, uchar *__restrict dst, qsizetype n, float k)
{
    qsizetype i = 0;
    for (; i + 16 <= n; i += 16) {
        for (int j = 0; j < 16; ++j)
            dst[i + j] = scaled(src[i + j], k);
    }
    for (; i < n; ++i)
        dst[i] = scaled(src[i], k);
}

} // namespace

VEAlphaFilter::VEAlphaFilter()
    : CIFilter(QStringLiteral("VEAlphaFilter"), { { kInputImage, QVariant() }, { kAlpha, 1.0 } })
{
}

void VEAlphaFilter::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CIFilter::registerFilterName(
            QStringLiteral("VEAlphaFilter"), [] { return VEAlphaFilter::filterWithName(); });
    });
}

std::shared_ptr<VEAlphaFilter> VEAlphaFilter::filterWithName(const QString &)
{
    return std::make_shared<VEAlphaFilter>();
}

float VEAlphaFilter::alpha() const
{
    const QVariant v = value(kAlpha);
    return v.isValid() ? float(v.toDouble()) : 1.f;
}

void VEAlphaFilter::setAlpha(float alpha)
{
    setValue(kAlpha, double(alpha));
}

CIImage VEAlphaFilter::inputImage() const
{
    return value(kInputImage).value<CIImage>();
}

void VEAlphaFilter::setInputImage(const CIImage &image)
{
    setValue(kInputImage, image.isNull() ? QVariant() : QVariant::fromValue(image));
}

CIImage VEAlphaFilter::outputImage() const
{
    const CIImage src = inputImage();
    if (src.isNull())
        return {};
    // NaN and negatives fade to nothing; past 256 every non-zero byte saturates anyway, and
    // the cap keeps 0 * k finite.
    const float a = alpha();
    const float k = a > 0 ? std::min(a, 256.f) : 0.f;
    if (k == 1.f)
        return src;
    // Scaling the buffer and the outside colour alike covers every form of image (pictures,
    // constant colours, infinite ones) without materialising anything.
    const CIColor o = src.outsideColor();
    const CIColor outside { std::min(o.r * k, 1.0), std::min(o.g * k, 1.0), std::min(o.b * k, 1.0),
        std::min(o.a * k, 1.0) };
    const QRect pr = src.pixelRect();
    if (pr.isEmpty())
        return CIImage::fromPixels({}, nullptr, 0, outside, src.extent());
    const qsizetype rowBytes = qsizetype(pr.width()) * 4;
    std::shared_ptr<uchar[]> pixels(new uchar[size_t(rowBytes) * size_t(pr.height())]);
    for (int y = 0; y < pr.height(); ++y)
        scaleRow(src.row(pr.y() + y), pixels.get() + y * rowBytes, rowBytes, k);
    return CIImage::fromPixels(pr, pixels, rowBytes, outside, src.extent());
}

std::shared_ptr<CIFilter> VEAlphaFilter::copy() const
{
    return std::shared_ptr<CIFilter>(new VEAlphaFilter(*this));
}
