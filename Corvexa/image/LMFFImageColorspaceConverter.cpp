/*
 * Turns a picture given as an FFmpeg frame, raw bytes, a drawing context or an image into one
 * output frame of fixed size and format. Each route ends in convertFrame, which allocates the
 * output on first use and then converts 32-bit RGB to YUV itself or runs a cached scaler. An
 * opaque image is rendered straight into a pixel buffer on its way there; other pictures are drawn
 * into a drawing context that lasts between calls, so earlier pictures show through transparent
 * parts. Size and format have to be set before the first conversion, and an output buffer that
 * somebody else still references is replaced instead of overwritten.
 */
#include "image/LMFFImageColorspaceConverter.h"
#include "core/LMFFHolders.h"

#include "core/CorvexaLog.h"
#include "core/LMFFLog.h"
#include "core/LMPixelFormat.h"
#include "image/LMRGBToYUV420.h"

#include <graphics/CIImage.h>
#include <graphics/GraphicsContext.h>
#include <graphics/ImageKernels.h>

#include <cstring>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Line sizes are rounded up to a multiple of this: an RGBA row of 101 pixels has 404 bytes and
// takes 416. The buffer size and the plane layout must be computed with the same value, or the
// planes would not fit the buffer.
constexpr int kOutputBufferAlign = 16;

QString pictureText(const AVFrame *frame)
{
    return LMFFLog::pictureSubject(frame->width, frame->height, frame->format);
}

// Free callback of the borrowed buffers. Passing null in its place would select FFmpeg's default
// callback, which frees the pixels, and those belong to the wrapped frame.
void keepBuffer(void *, uint8_t *) { }

// A frame over the same planes whose buffer reference frees nothing: the scaler's frame
// interface keeps references, and would otherwise copy an unreferenced source or
// allocate a destination of its own.
LMFFFramePtr borrowedFrame(const AVFrame *frame)
{
    LMFFFramePtr borrowed(av_frame_alloc());
    if (!borrowed) {
        LMFFLog::failed("av_frame_alloc", "a frame over a " + pictureText(frame), AVERROR(ENOMEM));
        return nullptr;
    }
    borrowed->width = frame->width;
    borrowed->height = frame->height;
    borrowed->format = frame->format;
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        borrowed->data[i] = frame->data[i];
        borrowed->linesize[i] = frame->linesize[i];
    }
    // The buffer only has to exist for the frame to count as reference-counted, so its size of 1
    // says nothing about the planes, which are reached through data. The wrapped frame must
    // outlive the borrowed one.
    borrowed->buf[0] = av_buffer_create(frame->data[0], 1, keepBuffer, nullptr, 0);
    if (!borrowed->buf[0]) {
        LMFFLog::failed(
            "av_buffer_create", "a frame over a " + pictureText(frame), AVERROR(ENOMEM));
        return nullptr;
    }
    return borrowed;
}

// Equal to sws_getContext with these arguments, but scaling slices on that many threads,
// which gives the same pixels.
SwsContext *threadedScaler(int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH,
    AVPixelFormat dstFormat, int flags, int threads)
{
    const QString subject = QStringLiteral("a scaler from %1 to %2")
                                .arg(LMFFLog::pictureSubject(srcW, srcH, srcFormat),
                                    LMFFLog::pictureSubject(dstW, dstH, dstFormat));
    // Held by the smart pointer until the end, so that each early return frees the context;
    // release() then hands it to the caller.
    LMFFSwsPtr context(sws_alloc_context());
    if (!context) {
        LMFFLog::failed("sws_alloc_context", subject, AVERROR(ENOMEM));
        return nullptr;
    }
    // These have to be set between sws_alloc_context and sws_init_context, which builds the scaler
    // from them.
    const std::pair<const char *, int64_t> options[] = { { "srcw", srcW }, { "srch", srcH },
        { "src_format", srcFormat }, { "dstw", dstW }, { "dsth", dstH },
        { "dst_format", dstFormat }, { "sws_flags", flags }, { "threads", threads } };
    for (const auto &[name, value] : options) {
        if (const int error = av_opt_set_int(context.get(), name, value, 0); error < 0) {
            LMFFLog::failed("av_opt_set_int", subject + " (" + name + ")", error);
            return nullptr;
        }
    }
    if (const int error = sws_init_context(context.get(), nullptr, nullptr); error < 0) {
        LMFFLog::failed("sws_init_context", subject, error);
        return nullptr;
    }
    return context.release();
}

} // namespace

// Expects width, height and format to be set on the output frame. The former buffer is only
// unreferenced: whoever still holds it keeps its picture, and it returns to the pool when the last
// reference goes.
bool LMFFImageColorspaceConverter::takeOutputBuffer()
{
    AVFrame *out = m_outputFrame.get();
    const AVPixelFormat format = AVPixelFormat(out->format);
    const int size = av_image_get_buffer_size(format, out->width, out->height, kOutputBufferAlign);
    if (size <= 0) {
        LMFFLog::failed("av_image_get_buffer_size", "a " + pictureText(out), size);
        return false;
    }
    // The pool hands out buffers of a single size, the one computed on the call that creates it,
    // so the output's size and format must not change afterwards.
    if (!m_pool)
        m_pool.reset(av_buffer_pool_init(size_t(size), nullptr));
    AVBufferRef *buffer = m_pool ? av_buffer_pool_get(m_pool.get()) : nullptr;
    if (!buffer) {
        LMFFLog::failed(m_pool ? "av_buffer_pool_get" : "av_buffer_pool_init",
            "a " + pictureText(out), AVERROR(ENOMEM));
        return false;
    }
    // Dropped only now that a new buffer is in hand: when the pool has none to give, the frame
    // keeps its former picture.
    av_buffer_unref(&out->buf[0]);
    out->buf[0] = buffer;
    // Lays the planes into the buffer just as the size was computed. For YUV 4:2:0 at 100x50, luma
    // rows take 112 bytes and chroma rows 64, so the planes need 5600 + 1600 + 1600 = 8800 bytes.
    const int error = av_image_fill_arrays(out->data, out->linesize, buffer->data, format,
        out->width, out->height, kOutputBufferAlign);
    if (error < 0)
        LMFFLog::failed("av_image_fill_arrays", "a " + pictureText(out), error);
    return error >= 0;
}

// The returned frame belongs to the converter and is overwritten by the next source of the same
// size, so it is good for the current conversion only.
const AVFrame *LMFFImageColorspaceConverter::sourceAsPlanes(const AVFrame *source)
{
    AVFrame *planes = m_sourcePlanes.get();
    // Comparing the size is enough, because this frame is always made as YUV 4:2:0.
    if (!planes || planes->width != source->width || planes->height != source->height) {
        m_sourcePlanes.reset(av_frame_alloc());
        planes = m_sourcePlanes.get();
        if (!planes) {
            LMFFLog::failed("av_frame_alloc", "a " + pictureText(source), AVERROR(ENOMEM));
            return nullptr;
        }
        planes->width = source->width;
        planes->height = source->height;
        planes->format = AV_PIX_FMT_YUV420P;
        if (const int error = av_frame_get_buffer(planes, kOutputBufferAlign); error < 0) {
            LMFFLog::failed("av_frame_get_buffer", "a " + pictureText(planes), error);
            // Without this the next source of the same size would find a frame that matches but
            // has no planes.
            m_sourcePlanes.reset();
            return nullptr;
        }
    }
    return lm_rgb32_to_yuv420p(source, planes) ? planes : nullptr;
}

// Allocates the frame structure only; its pixels come with the first conversion. If even this
// fails, convertFrame refuses each picture.
LMFFImageColorspaceConverter::LMFFImageColorspaceConverter()
    : m_outputFrame(av_frame_alloc())
{
    m_outputFormat.pix_fmt = LM_PIX_FMT_RGBA;
    if (!m_outputFrame)
        LMFFLog::failed("av_frame_alloc", QStringLiteral("the colour converter's output frame"),
            AVERROR(ENOMEM));
}

LMFFImageColorspaceConverter::~LMFFImageColorspaceConverter() = default;

bool LMFFImageColorspaceConverter::isOutputEmpty() const
{
    return !m_outputFrame || !m_outputFrame->data[0];
}

int LMFFImageColorspaceConverter::outputWidth() const
{
    return isOutputEmpty() ? m_outputFormat.width : m_outputFrame->width;
}

int LMFFImageColorspaceConverter::outputHeight() const
{
    return isOutputEmpty() ? m_outputFormat.height : m_outputFrame->height;
}

bool LMFFImageColorspaceConverter::convertFrame(const AVFrame *frame)
{
    if (!m_outputFrame)
        return false;
    AVFrame *out = m_outputFrame.get();
    if (!out->data[0]) {
        if (m_outputFormat.width <= 0 || m_outputFormat.height <= 0)
            return false;
        const AVPixelFormat format = lm_to_av_pix_fmt(m_outputFormat.pix_fmt);
        if (format == AV_PIX_FMT_NONE) {
            qCWarning(lcCorvexa) << "colour converter: unknown output format"
                                 << m_outputFormat.pix_fmt;
            return false;
        }
        out->width = m_outputFormat.width;
        out->height = m_outputFormat.height;
        out->format = format;
        if (!takeOutputBuffer()) {
            out->width = out->height = 0;
            qCWarning(lcCorvexa) << "colour converter: cannot allocate a" << m_outputFormat.width
                                 << "x" << m_outputFormat.height << "output picture";
            return false;
        }
    }
    if (!frame || !frame->data[0] || frame->width <= 0 || frame->height <= 0
        || !sws_isSupportedInput(AVPixelFormat(frame->format)))
        return false;

    // An encoder still holding the last picture keeps it: this one goes to a fresh buffer.
    if (!av_frame_is_writable(out) && !takeOutputBuffer())
        return false;
    // A drawn picture in RGB gets its YUV from our own conversion at its own size, then,
    // when it is of another size, from the scaler's planar path: for a slideshow's 960x720
    // canvas the two take half the time of the scaler's own path from RGB.
    if (out->format == AV_PIX_FMT_YUV420P
        && lm_rgb32_to_yuv420p_takes(frame->format, frame->width, frame->height)) {
        // At equal size our own conversion writes straight into the output and no scaler is
        // needed.
        if (frame->width == out->width && frame->height == out->height)
            return lm_rgb32_to_yuv420p(frame, out);
        // A 1920x1080 RGBA picture for a 1280x720 output becomes 1920x1080 planes here and is
        // scaled below. When the planes cannot be had, frame still points at the RGB source and
        // the scaler converts that directly.
        if (const AVFrame *planes = sourceAsPlanes(frame))
            frame = planes;
    }

    // Threads that already convert pictures side by side (in a serial scope) gain nothing
    // from slices of each picture on further threads: they only wait for one another.
    const int threads = Platform::ImageKernels::isSerial() ? 1 : LMFFCodecThreads::scaler;
    // Built after frame may have been replaced by its planes, so the source format here is the one
    // the scaler really reads. The thread count belongs to the key: entering or leaving a serial
    // scope makes a new scaler.
    const SwsKey key { frame->width, frame->height, frame->format, out->width, out->height,
        out->format, threads };
    if (!m_sws || !(key == m_swsKey)) {
        m_sws.reset(threadedScaler(frame->width, frame->height, AVPixelFormat(frame->format),
            out->width, out->height, AVPixelFormat(out->format), SWS_BILINEAR, threads));
        // Stored even when no scaler could be made; the null check above then makes the next call
        // try again.
        m_swsKey = key;
    }
    if (!m_sws) // threadedScaler logged why
        return false;
    LMFFFramePtr source = borrowedFrame(frame);
    LMFFFramePtr destination = borrowedFrame(out);
    // The -1 stands for a borrowed frame that could not be made, and leads to the plain call
    // below.
    const int scaled = source && destination
        ? sws_scale_frame(m_sws.get(), destination.get(), source.get())
        : -1;
    // sws_scale takes bare plane pointers and needs no reference-counted frames, so it can be
    // tried even when borrowing failed. The failure of sws_scale_frame is logged only if it was
    // really called.
    if (scaled < 0) {
        if (source && destination)
            LMFFLog::failed("sws_scale_frame",
                QStringLiteral("%1 to %2").arg(pictureText(frame), pictureText(out)), scaled);
        if (const int height = sws_scale(m_sws.get(), frame->data, frame->linesize, 0,
                frame->height, out->data, out->linesize);
            height < 0)
            LMFFLog::failed("sws_scale",
                QStringLiteral("%1 to %2").arg(pictureText(frame), pictureText(out)), height);
    }
    return true;
}

// Wraps the caller's bytes in a frame without copying them, so they have to stay readable until
// the call returns.
bool LMFFImageColorspaceConverter::convertBytes(const uint8_t *bytes, qsizetype length, int format)
{
    const int w = outputWidth();
    const int h = outputHeight();
    const AVPixelFormat avFormat = lm_to_av_pix_fmt(format);
    if (w <= 0 || h <= 0 || avFormat == AV_PIX_FMT_NONE) {
        qCWarning(lcCorvexa) << "colour converter: cannot take" << w << "x" << h
                             << "bytes of format" << format;
        return false;
    }
    // Default line sizes carry no padding: the picture is exactly this long.
    const int needed = av_image_get_buffer_size(avFormat, w, h, 1);
    // A 101x51 picture in YUV 4:2:0 needs 5151 luma bytes and twice 51 x 26 = 1326 chroma bytes,
    // 7803 in all. A negative result is an FFmpeg error code and needs its own test, as any length
    // would be at least that large.
    if (!bytes || needed < 0 || length < needed) {
        qCWarning(lcCorvexa) << "colour converter: a" << w << "x" << h << "picture of format"
                             << format << "needs" << needed << "bytes, got" << length;
        return false;
    }

    LMFFFramePtr source(av_frame_alloc());
    if (!source) {
        LMFFLog::failed(
            "av_frame_alloc", "a " + LMFFLog::pictureSubject(w, h, avFormat), AVERROR(ENOMEM));
        return false;
    }
    source->width = w;
    source->height = h;
    source->format = avFormat;
    // Only read by the scaler; FFmpeg's plane pointers are not const.
    if (const int error = av_image_fill_linesizes(source->linesize, avFormat, w); error < 0) {
        LMFFLog::failed("av_image_fill_linesizes", "a " + pictureText(source.get()), error);
        return false;
    }
    // Splits the bytes into planes by the line sizes just filled in. The frame gets no buffer
    // reference, so freeing it leaves the bytes with the caller.
    if (const int error = av_image_fill_pointers(
            source->data, avFormat, h, const_cast<uint8_t *>(bytes), source->linesize);
        error < 0) {
        LMFFLog::failed("av_image_fill_pointers", "a " + pictureText(source.get()), error);
        return false;
    }
    return convertFrame(source.get());
}

bool LMFFImageColorspaceConverter::convertContext(Platform::GraphicsContext &context)
{
    const QImage *target = context.image();
    if (!target || target->isNull())
        return false;
    QImage pixels = *target; // shares the bytes; a copy only for other formats
    AVPixelFormat format = AV_PIX_FMT_RGBA;
    switch (pixels.format()) {
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
        break;
    // Qt defines these as 32-bit values 0xAARRGGBB, so the byte order in memory depends on the
    // machine. Opaque orange, 0xFFFF8000, is stored as 00 80 FF FF on little-endian, which is B,
    // G, R, A; on big-endian the picture goes through the converted copy below.
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            format = AV_PIX_FMT_BGRA;
            break;
        }
        Q_FALLTHROUGH();
    default:
        pixels = target->convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        if (pixels.isNull())
            return false;
        break;
    }

    LMFFFramePtr source(av_frame_alloc());
    if (!source) {
        LMFFLog::failed("av_frame_alloc",
            "a " + LMFFLog::pictureSubject(pixels.width(), pixels.height(), format),
            AVERROR(ENOMEM));
        return false;
    }
    // pixels stays in scope until convertFrame returns and so keeps the bytes behind this frame
    // alive.
    source->width = pixels.width();
    source->height = pixels.height();
    source->format = format;
    source->linesize[0] = int(pixels.bytesPerLine());
    // Only read by the scaler; constBits does not detach the QImage.
    source->data[0] = const_cast<uint8_t *>(pixels.constBits());
    return convertFrame(source.get());
}

std::shared_ptr<Platform::GraphicsContext> LMFFImageColorspaceConverter::createCGContext() const
{
    const int w = outputWidth();
    const int h = outputHeight();
    if (w <= 0 || h <= 0)
        return nullptr;
    QImage image(w, h, QImage::Format_RGBX8888);
    if (image.isNull()) {
        qCWarning(lcCorvexa) << "colour converter: cannot make a" << w << "x" << h
                             << "drawing context";
        return nullptr;
    }
    // The memory of a new QImage is uninitialised and would show through the transparent parts of
    // the first picture drawn.
    image.fill(Qt::black);
    return Platform::GraphicsContext::owningImage(image);
}

bool LMFFImageColorspaceConverter::createContext()
{
    if (!m_context)
        m_context = createCGContext();
    return m_context != nullptr;
}

// Puts the drawing context in the state it would have if the last picture had been drawn. Say an
// opaque red picture was rendered directly and a half-transparent one follows: without the copy it
// would blend with whatever was drawn before the red. Copying just the last picture is enough,
// since each directly rendered one is opaque and covers the whole context.
void LMFFImageColorspaceConverter::catchUpContext()
{
    // The flag stays set while there is no context, so one created later still receives the
    // picture.
    if (!m_contextBehind || !m_context)
        return;
    m_contextBehind = false;
    QImage *target = m_context->image();
    if (!target || target->size() != m_rendered.size() || target->depth() != 32)
        return;
    // Opaque premultiplied RGBA and RGBX share their bytes.
    const size_t rowBytes = size_t(m_rendered.width()) * 4;
    // Copied row by row because the two images may have different line sizes.
    for (int y = 0; y < m_rendered.height(); ++y)
        std::memcpy(target->scanLine(y), m_rendered.constScanLine(y), rowBytes);
}

bool LMFFImageColorspaceConverter::renderAtOutputSize(const Platform::CIImage &image)
{
    const int w = outputWidth();
    const int h = outputHeight();
    const QRectF extent = image.extent();
    if (w <= 0 || h <= 0 || image.isNull() || extent.isEmpty() || image.isInfinite())
        return false;
    // Rendered into the spare buffer, so a refused picture leaves the last one intact
    // for catchUpContext.
    if (m_renderTarget.size() != QSize(w, h)) {
        m_renderTarget = QImage(w, h, QImage::Format_RGBA8888_Premultiplied);
        if (m_renderTarget.isNull())
            return false;
    }
    uchar *pixels = m_renderTarget.bits();
    const int bytesPerRow = int(m_renderTarget.bytesPerLine());
    // What drawImage does over the whole context: the extent rendered at the output size.
    image.render(extent, pixels, w, h, bytesPerRow);
    // Drawing source-over keeps what lies under transparent pixels; only an opaque
    // picture replaces the context whole.
    // Pairs of pixels are ANDed (bytes 3 and 7 of the result are the AND of the alphas),
    // with no early exit inside a row.
    for (int y = 0; y < h; ++y) {
        const uchar *row = pixels + qsizetype(y) * bytesPerRow;
        // All bits set is the neutral start for AND. An alpha below 255 has at least one zero bit,
        // which survives to the end of the row: 255 AND 254 gives 254.
        uint64_t all = ~uint64_t(0);
        int x = 0;
        for (; x + 1 < w; x += 2) {
            uint64_t pair;
            std::memcpy(&pair, row + 4 * x, 8);
            all &= pair;
        }
        // Going back to bytes with memcpy keeps the positions 3 and 7 right on either byte order.
        uchar bytes[8];
        std::memcpy(bytes, &all, 8);
        // With an odd width the last pixel has no partner: for w = 5 the loop stops at x = 4, and
        // that pixel's alpha is read here from byte 19 of the row.
        if (bytes[3] != 255 || bytes[7] != 255 || (x < w && row[4 * x + 3] != 255))
            return false;
    }
    // The former picture's buffer becomes the next render target. At a constant size the first two
    // opaque pictures allocate one buffer each, and from then on the two alternate.
    m_rendered.swap(m_renderTarget);
    return true;
}

bool LMFFImageColorspaceConverter::convertBitmapImage(const QImage &bitmap)
{
    m_renderedDirectly = false;
    if (!createContext())
        return false;
    // Has to precede the drawing: done afterwards, it would cover the new picture with the older
    // one.
    catchUpContext();
    m_context->drawImage(bitmap, QRectF(QPointF(0, 0), QSizeF(m_context->size())));
    m_context->end();
    return convertContext(*m_context);
}

bool LMFFImageColorspaceConverter::convertImage(const LMBitmapImage::Picture &picture)
{
    m_renderedDirectly = false;
    const auto *image = std::get_if<Platform::CIImage>(&picture);
    if (image && renderAtOutputSize(*image)) {
        if (!m_renderedFrame)
            m_renderedFrame.reset(av_frame_alloc());
        if (!m_renderedFrame)
            LMFFLog::failed("av_frame_alloc",
                QStringLiteral("the colour converter's rendered frame"), AVERROR(ENOMEM));
        if (m_renderedFrame) {
            AVFrame *source = m_renderedFrame.get();
            source->width = m_rendered.width();
            source->height = m_rendered.height();
            source->format = AV_PIX_FMT_RGBA;
            source->linesize[0] = int(m_rendered.bytesPerLine());
            // Set anew for each picture, because the swap in renderAtOutputSize makes m_rendered
            // alternate between two buffers.
            source->data[0] = m_rendered.bits();
            m_renderedDirectly = true;
            // Marked before the conversion, so the context receives this picture later even if
            // convertFrame refuses it, just as the drawn path would have left it there.
            m_contextBehind = true;
            return convertFrame(source);
        }
    }
    if (!createContext())
        return false;
    catchUpContext();
    drawImage(picture, *m_context);
    m_context->end();
    return convertContext(*m_context);
}

// LMBitmapImage::drawImage is handed no target, so the call sits inside drawInImage of the bitmap
// that wraps the context.
void LMFFImageColorspaceConverter::drawImage(
    const LMBitmapImage::Picture &picture, Platform::GraphicsContext &context)
{
    const std::shared_ptr<LMBitmapImage> bitmap = LMBitmapImage::imageWithCGContext(&context);
    const QRectF whole = bitmap->drawRect();
    bitmap->drawInImage([&] { LMBitmapImage::drawImage(picture, whole); });
}

QImage LMFFImageColorspaceConverter::outputImage() const
{
    if (isOutputEmpty() || m_outputFrame->format != AV_PIX_FMT_RGBA)
        return {};
    const AVFrame *out = m_outputFrame.get();
    // Copies of this QImage share the same memory; a caller that keeps the picture past the next
    // conversion needs QImage::copy().
    return QImage(out->data[0], out->width, out->height, out->linesize[0],
        QImage::Format_RGBA8888_Premultiplied);
}
