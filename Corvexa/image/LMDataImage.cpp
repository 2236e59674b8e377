/*
 * Gives raw pixel bytes three uses: as a QImage or image-processing image to read, as a graphics
 * context to draw into, and as an FFmpeg frame. Reading wraps the bytes in place where QImage has
 * a matching layout and reorders them into a copy otherwise; drawing works only in place. The
 * geometry fields are set independently of the data, so each of these paths checks them against
 * the data's length first. Implicit sharing of the byte array keeps copies and pictures apart from
 * later drawings.
 */
#include "image/LMDataImage.h"

#include "core/CorvexaLog.h"
#include "core/LMFFLog.h"
#include "core/LMPixelFormat.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <graphics/GraphicsContext.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <cstring>

namespace {

// Exists for its initialiser, which registers the class under its name and its base's name during
// static initialisation.
const bool registered = Platform::ClassRegistry::add<LMDataImage>(
    QStringLiteral("LMDataImage"), QStringLiteral("CodingBase"));

// Where R, G, B and A sit in a pixel of each 4-byte format.
struct ByteOrder
{
    int format;
    int r, g, b, a;
};
// For ARGB the bytes lie A, R, G, B, so red is at offset 1 and alpha at 0; convertedCopy then
// writes s[1], s[2], s[3], s[0].
constexpr ByteOrder kByteOrders[] = {
    { LM_PIX_FMT_ARGB, 1, 2, 3, 0 },
    { LM_PIX_FMT_RGBA, 0, 1, 2, 3 },
    { LM_PIX_FMT_ABGR, 3, 2, 1, 0 },
    { LM_PIX_FMT_BGRA, 2, 1, 0, 3 },
};

const ByteOrder *byteOrder(int format)
{
    for (const ByteOrder &order : kByteOrders) {
        if (order.format == format)
            return &order;
    }
    return nullptr;
}

// The QImage format that reads the bytes as they lie; Invalid where there is none.
QImage::Format qimageFormat(int format)
{
    switch (format) {
    case LM_PIX_FMT_RGBA:
        return QImage::Format_RGBA8888_Premultiplied;
    case LM_PIX_FMT_BGRA:
        // ARGB32 is a 32-bit word 0xAARRGGBB: bytes B, G, R, A on little-endian only.
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? QImage::Format_ARGB32_Premultiplied
                                               : QImage::Format_Invalid;
    // ARGB and ABGR end here: they can be read through convertedCopy but not drawn into.
    default:
        return QImage::Format_Invalid;
    }
}

// QImage needs every row of wrapped 32-bit pixels to start on a 4-byte boundary. An aligned start
// is not enough: with 42 bytes a row, the second row would begin 2 bytes off.
bool onWordBoundaries(const void *bytes, int32_t bytesPerRow)
{
    return reinterpret_cast<quintptr>(bytes) % 4 == 0 && bytesPerRow % 4 == 0;
}

// Reorders each pixel into R, G, B, A without touching the values, so premultiplied colours stay
// premultiplied. The caller must have checked that the bytes cover the geometry.
QImage convertedCopy(
    const uchar *bytes, int32_t width, int32_t height, int32_t bytesPerRow, const ByteOrder &order)
{
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return image;
    for (int32_t y = 0; y < height; ++y) {
        // Widened before multiplying: row 60000 at 40000 bytes a row starts at 2,400,000,000,
        // beyond the int32_t range.
        const uchar *s = bytes + qsizetype(y) * bytesPerRow;
        uchar *o = image.scanLine(y);
        for (int32_t x = 0; x < width; ++x, s += 4, o += 4) {
            o[0] = s[order.r];
            o[1] = s[order.g];
            o[2] = s[order.b];
            o[3] = s[order.a];
        }
    }
    return image;
}

} // namespace

LMDataImage::LMDataImage() = default;
LMDataImage::~LMDataImage() = default;

// Each key has a property of the same name in keyValueTable; a new stored field needs an entry in
// both, and a line in copy and cacheFromDataImage.
QStringList LMDataImage::allCoderKeys() const
{
    return { QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("duration"),
        QStringLiteral("bytes_per_row"), QStringLiteral("format"), QStringLiteral("data") };
}

const Platform::KeyValueTable &LMDataImage::keyValueTable() const
{
    // Built once, on the first call, on top of the base's table. The qualified call is needed: a
    // plain keyValueTable() would dispatch back to this override.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<LMDataImage>("duration", &LMDataImage::duration, &LMDataImage::setDuration)
              .property<LMDataImage>("width", &LMDataImage::width, &LMDataImage::setWidth)
              .property<LMDataImage>("height", &LMDataImage::height, &LMDataImage::setHeight)
              .property<LMDataImage>(
                  "bytes_per_row", &LMDataImage::bytes_per_row, &LMDataImage::setBytes_per_row)
              .property<LMDataImage>("format", &LMDataImage::format, &LMDataImage::setFormat)
              .property<LMDataImage>("data", &LMDataImage::data, &LMDataImage::setData);
    return table;
}

std::shared_ptr<LMDataImage> LMDataImage::copy() const
{
    auto made = std::make_shared<LMDataImage>();
    made->m_duration = m_duration;
    made->m_width = m_width;
    made->m_height = m_height;
    made->m_bytes_per_row = m_bytes_per_row;
    made->m_format = m_format;
    // Shares the buffer until one side writes through data(), which detaches it. Borrowed memory
    // stays borrowed in the copy.
    made->m_data = m_data;
    return made;
}

QSizeF LMDataImage::size() const
{
    return QSizeF(m_width, m_height);
}

QRectF LMDataImage::drawRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

bool LMDataImage::isImageValid() const
{
    return m_width > 0 && m_height > 0 && m_bytes_per_row > 0
        && m_data.size() >= qsizetype(m_height) * m_bytes_per_row;
}

bool LMDataImage::fillAVFrame(AVFrame *frame) const
{
    if (!frame || m_data.isEmpty() || m_width <= 0 || m_height <= 0)
        return false;
    const AVPixelFormat avFormat = lm_to_av_pix_fmt(m_format);
    const auto subject = [this] {
        return QStringLiteral("a %1x%2 data image of format %3, %4 bytes a row")
            .arg(m_width)
            .arg(m_height)
            .arg(m_format)
            .arg(m_bytes_per_row);
    };
    // Only the first plane has a row length. For 1920 x 1080 RGBA at 7680 bytes a row, the first
    // plane needs 7680 x 1080 = 8,294,400 bytes and the others add nothing.
    ptrdiff_t lineSizes[4] = { m_bytes_per_row, 0, 0, 0 };
    size_t planeSizes[4] = {};
    if (avFormat == AV_PIX_FMT_NONE) {
        qCWarning(lcCorvexa) << "data image: no frame layout for format" << m_format;
        return false;
    }
    if (const int error = av_image_fill_plane_sizes(planeSizes, avFormat, m_height, lineSizes);
        error < 0) {
        LMFFLog::failed("av_image_fill_plane_sizes", subject(), error);
        return false;
    }
    // The planes must lie inside the data, or FFmpeg reads past it.
    size_t needed = 0;
    for (size_t s : planeSizes)
        needed += s;
    if (needed > size_t(m_data.size())) {
        qCWarning(lcCorvexa) << "data image:" << m_data.size() << "bytes, frame needs" << needed;
        return false;
    }

    // The reset waits until the checks above have passed, so a refused image leaves the caller's
    // frame as it was. It must precede the fields below, which it would clear.
    av_frame_unref(frame);
    frame->width = m_width;
    frame->height = m_height;
    frame->format = avFormat;
    std::memset(frame->linesize, 0, sizeof frame->linesize);
    frame->linesize[0] = m_bytes_per_row;
    // The frame only reads through its planes; FFmpeg's pointer type is not const.
    auto *bytes = reinterpret_cast<uint8_t *>(const_cast<char *>(m_data.constData()));
    const int error
        = av_image_fill_pointers(frame->data, avFormat, m_height, bytes, frame->linesize);
    if (error < 0)
        LMFFLog::failed("av_image_fill_pointers", subject(), error);
    return error >= 0;
}

void LMDataImage::cacheFromDataImage(const LMDataImage &other)
{
    // Copying onto itself would hand memcpy overlapping ranges.
    if (&other == this)
        return;
    const QByteArray &source = other.m_data;
    // A new length gets a fresh deep copy, so memory the other image borrows is not borrowed here.
    // At equal length data() detaches a shared buffer before the bytes are overwritten, so earlier
    // copies keep their picture; an unshared buffer is reused without allocating.
    if (source.size() != m_data.size())
        m_data = QByteArray(source.constData(), source.size());
    else if (!source.isEmpty())
        std::memcpy(m_data.data(), source.constData(), size_t(source.size()));
    m_format = other.m_format;
    m_duration = other.m_duration;
    m_width = other.m_width;
    m_height = other.m_height;
    m_bytes_per_row = other.m_bytes_per_row;
}

QImage LMDataImage::cgImageForData(
    const QByteArray &data, int32_t width, int32_t height, int32_t bytesPerRow) const
{
    const ByteOrder *order = byteOrder(m_format);
    // The row check guards the pixel loop and the QImage alike: a width of 100 needs at least 400
    // bytes a row.
    if (!order || width <= 0 || height <= 0 || bytesPerRow < qsizetype(width) * 4
        || data.size() < qsizetype(height) * bytesPerRow)
        return {};
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const QImage::Format format = qimageFormat(m_format);
    if (format == QImage::Format_Invalid || !onWordBoundaries(bytes, bytesPerRow))
        return convertedCopy(bytes, width, height, bytesPerRow, *order);
    // The picture holds its own reference to the bytes, so it outlives this image.
    auto *held = new QByteArray(data);
    // Qt calls the cleanup when the last QImage sharing these pixels goes. While held exists the
    // buffer counts as shared, so a later write through m_data.data() detaches and leaves this
    // picture unchanged.
    return QImage(
        bytes, width, height, bytesPerRow, format,
        [](void *info) { delete static_cast<QByteArray *>(info); }, held);
}

QImage LMDataImage::cgImageRef() const
{
    return cgImageForData(m_data, m_width, m_height, m_bytes_per_row);
}

Platform::CIImage LMDataImage::ciimage() const
{
    const QImage image = cgImageRef();
    return image.isNull() ? Platform::CIImage() : Platform::CIImage::fromQImage(image);
}

Platform::CIImage LMDataImage::ciimage_raw() const
{
    // Takes the bytes without a QImage between, so there is no reordering: ARGB data gives null
    // here although ciimage can convert it.
    if (m_format != LM_PIX_FMT_RGBA || !isImageValid())
        return {};
    return Platform::CIImage::fromRGBA(reinterpret_cast<const uchar *>(m_data.constData()), m_width,
        m_height, m_bytes_per_row, true);
}

std::shared_ptr<Platform::GraphicsContext> LMDataImage::cgContextRef()
{
    // A format without a QImage layout is refused, since drawing into a converted copy would not
    // reach the bytes.
    const QImage::Format format = qimageFormat(m_format);
    if (format == QImage::Format_Invalid || m_width <= 0 || m_height <= 0 || m_data.isEmpty()
        || m_bytes_per_row < qsizetype(m_width) * 4
        || m_data.size() < qsizetype(m_height) * m_bytes_per_row)
        return nullptr;
    // data() detaches: from copies sharing the bytes, and from memory of someone else.
    auto *bytes = reinterpret_cast<uchar *>(m_data.data());
    // Tested after detaching, because the alignment that counts is that of the buffer drawn into.
    if (!onWordBoundaries(bytes, m_bytes_per_row))
        return nullptr;
    // The QImage only wraps the buffer and does not keep it alive; the non-const pointer lets
    // painting write straight into it.
    return Platform::GraphicsContext::owningImage(
        QImage(bytes, m_width, m_height, m_bytes_per_row, format));
}

bool LMDataImage::drawInImage(const std::function<void()> &block)
{
    const std::shared_ptr<Platform::GraphicsContext> context = cgContextRef();
    if (!context)
        return false;
    {
        Platform::GraphicsContext::Scope scope(*context);
        try {
            if (block)
                block();
        } catch (...) {
            // A failing drawing leaves what it drew; the caller gets its picture anyway.
        }
    }
    // Ends the drawing after the scope has restored the previous context. The result is true even
    // if the block threw or was empty.
    context->end();
    return true;
}
