// LMBitmapImage's drawing of any picture, data images from QImages and aspect rules.
#include "image/LMBitmapImage.h"

#include "core/LMPixelFormat.h"
#include "image/LMDataImage.h"

#include <base/RectGeometry.h>
#include <graphics/GraphicsContext.h>

namespace {

// Joins several lambdas into one callable by inheriting from each and exposing all their call
// operators, so std::visit picks the one for the alternative held. A Picture alternative that no
// lambda accepts would not compile.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Lets the lambda types be deduced from the braces at the call.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

void LMBitmapImage::drawImage(const Picture &picture, const QRectF &rect)
{
    Platform::GraphicsContext *context = Platform::GraphicsContext::current();
    if (!context)
        return;
    std::visit(Overloaded {
                   [](std::monostate) {},
                   [&](const Platform::CIImage &image) { context->drawImage(image, rect); },
                   [&](const QImage &image) { context->drawImage(image, rect); },
                   [&](const std::shared_ptr<const LMDataImage> &image) {
                       if (image)
                           context->drawImage(image->nsimage(), rect);
                   },
                   [&](const std::shared_ptr<const LMBitmapImage> &image) {
                       // getNSImage copies the whole store, so the source's pixels are duplicated
                       // on each such draw.
                       if (image)
                           context->drawImage(image->getNSImage(), rect);
                   },
               },
        picture);
}

std::shared_ptr<LMDataImage> LMBitmapImage::getDataImageFromCGImage(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    int32_t format = LM_PIX_FMT_NONE;
    // Shares the source's pixels; the straight-alpha cases replace it with a converted image and
    // leave the caller's as it is.
    QImage pixels = image;
    switch (image.format()) {
    case QImage::Format_RGBA8888:
        pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        Q_FALLTHROUGH();
    case QImage::Format_RGBA8888_Premultiplied:
    // Needs no conversion: the skipped fourth byte is 255, which reads as opaque alpha.
    case QImage::Format_RGBX8888:
        format = lm_get_pix_fmt_by_pix_code(0x52474241); // 'RGBA'
        break;
    case QImage::Format_ARGB32:
        pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Q_FALLTHROUGH();
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        // The word 0xAARRGGBB in host order.
        format = lm_get_pix_fmt_by_pix_code(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 0x42475241 // 'BGRA'
                                                                            : 32); // ARGB
        break;
    default:
        return nullptr;
    }
    // A conversion that could not allocate its result gives a null image.
    if (pixels.isNull())
        return nullptr;

    auto data = std::make_shared<LMDataImage>();
    data->setFormat(format);
    data->setDuration(100);
    data->setWidth(pixels.width());
    data->setHeight(pixels.height());
    // Taken from the QImage and not computed as width x 4, because an image over foreign memory
    // can have longer rows.
    data->setBytes_per_row(int32_t(pixels.bytesPerLine()));
    // This constructor copies the bytes, row padding included, so the data does not depend on the
    // QImage afterwards.
    data->setData(QByteArray(reinterpret_cast<const char *>(pixels.constBits()),
        pixels.bytesPerLine() * pixels.height()));
    return data;
}

QRectF LMBitmapImage::scaleRectIn(const QRectF &a, const QRectF &b)
{
    return RectGeometry::scaleRectIn(a, b);
}

QRectF LMBitmapImage::scaleRectFull(const QRectF &a, const QRectF &b)
{
    return RectGeometry::scaleRectFull(a, b);
}
