/*
 * Wraps one FFmpeg frame or packet in a shared object and converts pixels into forms that can be
 * displayed. The factories fix whether the object frees its frame or merely borrows it. RGBA
 * frames are handed out without a copy, while 4:2:0 frames are first packed into tightly joined
 * planes, from which an RGB picture can be computed. Scaling works on frames passed in and keeps
 * one cached context per object, so an object with no frame at all can serve as a scaler. The time
 * getters combine a packet's timestamp with a stored display time and offset.
 */
#include "image/LMFFImage.h"
#include "core/LMFFHolders.h"

#include "core/CorvexaLog.h"
#include "core/LMFFLog.h"
#include "core/LMPixelFormat.h"
#include "image/LMDataImage.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFrameBufferAlign = 32;
constexpr AVRational kMicroseconds { 1, 1000000 };

// Chroma of 4:2:0 covers two pixels each way; an odd last column or row gets its own
// sample, as in FFmpeg's plane layout.
constexpr int32_t chromaSize(int32_t lumaSize)
{
    // 1919 gives 960, the same as 1920; plain division would give 959 and lose the last column's
    // chroma.
    return (lumaSize + 1) / 2;
}

using FramePtr = LMFFFramePtr;

QString pictureText(const AVFrame *frame)
{
    return LMFFLog::pictureSubject(frame->width, frame->height, frame->format);
}

} // namespace

// With owned true the destructor frees the frame; with false the caller keeps it and must not free
// it while the image still uses it. A null frame is allowed and makes the pixel getters answer
// empty results.
std::shared_ptr<LMFFImage> LMFFImage::imageWithFrame(AVFrame *frame, bool owned)
{
    std::shared_ptr<LMFFImage> image(new LMFFImage);
    image->m_frame = frame;
    image->m_isOwned = owned;
    return image;
}

std::shared_ptr<LMFFImage> LMFFImage::imageWithFrame(AVFrame *frame)
{
    return imageWithFrame(frame, false);
}

// The new frame has neither pixels nor dimensions: its size and format must be set before
// alloc_frame_image_buffer can give it a buffer.
std::shared_ptr<LMFFImage> LMFFImage::imageWithEmptyFrame()
{
    AVFrame *frame = av_frame_alloc();
    if (!frame) {
        LMFFLog::failed("av_frame_alloc", QStringLiteral("an empty image"), AVERROR(ENOMEM));
        return nullptr;
    }
    return imageWithFrame(frame, true);
}

std::shared_ptr<LMFFImage> LMFFImage::imageWithPacket(const AVPacket *packet)
{
    std::shared_ptr<LMFFImage> image(new LMFFImage);
    image->m_is_packet = true;
    if (!image->setPacket(packet))
        return nullptr;
    image->m_isOwned = packet != nullptr;
    return image;
}

LMFFImage::~LMFFImage()
{
    m_sws.reset();
    // av_frame_free clears the pointer it is given, so a local copy is passed once the member is
    // null. A borrowed frame is left to its owner.
    AVFrame *frame = m_frame;
    m_frame = nullptr;
    if (m_isOwned && frame) {
        av_frame_unref(frame);
        av_frame_free(&frame);
    }
    // The packet is freed by its holder: an empty packet holds nothing to free.
}

bool LMFFImage::setPacket(const AVPacket *packet)
{
    if (!m_packet) {
        m_packet.reset(av_packet_alloc());
        if (!m_packet) {
            LMFFLog::failed("av_packet_alloc", QStringLiteral("a packet image"), AVERROR(ENOMEM));
            return false;
        }
        // An empty packet sits at time 0.
        m_packet->pts = 0;
        m_packet->dts = 0;
    }
    // The old contents go first, since av_packet_ref overwrites the destination without releasing
    // it. The argument must therefore not be this image's own packet.
    av_packet_unref(m_packet.get());
    if (!packet)
        return true;
    const int err = av_packet_ref(m_packet.get(), packet);
    if (err < 0) {
        LMFFLog::failed("av_packet_ref",
            QStringLiteral("a packet of stream %1, %2 bytes")
                .arg(packet->stream_index)
                .arg(packet->size),
            err);
        return false;
    }
    return true;
}

AVPacket *LMFFImage::getPacket() const
{
    return m_is_packet ? m_packet.get() : nullptr;
}

bool LMFFImage::isKeyPacket() const
{
    const AVPacket *packet = getPacket();
    return packet && (packet->flags & AV_PKT_FLAG_KEY);
}

QSizeF LMFFImage::image_size() const
{
    return m_frame ? QSizeF(m_frame->width, m_frame->height) : QSizeF(0, 0);
}

bool LMFFImage::alloc_frame_image_buffer()
{
    if (!m_frame)
        return false;
    // av_frame_get_buffer needs width, height and format filled in and a frame that has no buffer
    // yet; called on one that has, it would leak the old buffer.
    const int err = av_frame_get_buffer(m_frame, kFrameBufferAlign);
    if (err < 0) {
        LMFFLog::failed("av_frame_get_buffer", "a " + pictureText(m_frame), err);
        return false;
    }
    return true;
}

int64_t LMFFImage::get_pkt_offset_time() const
{
    return m_pkt_display_time - m_pkt_time_offset;
}

int64_t LMFFImage::get_image_display_in_movie_time() const
{
    const int64_t offset = get_pkt_offset_time();
    const AVPacket *packet = getPacket();
    if (!packet || packet->pts == AV_NOPTS_VALUE || m_time_base.num <= 0 || m_time_base.den <= 0)
        return offset;
    // With pts 90000 in units of 1/90000 s the packet adds 1000000 µs; a display time of 5000000
    // and an offset of 2000000 then give 4000000 in all.
    return offset + av_rescale_q(packet->pts, m_time_base, kMicroseconds);
}

void LMFFImage::set_movie_real_start_time(int64_t time)
{
    // Subtracts from the stored time instead of replacing it, so a second call shifts the image
    // further.
    m_pkt_display_time -= time;
}

std::shared_ptr<LMDataImage> LMFFImage::get_rgba_image() const
{
    // The row length must be positive: a bottom-up frame has a negative one, and its data[0] is
    // not the lowest address of the pixels.
    if (!m_frame || m_frame->format != AV_PIX_FMT_RGBA || !m_frame->data[0]
        || m_frame->linesize[0] <= 0 || m_frame->height <= 0)
        return nullptr;
    auto image = std::make_shared<LMDataImage>();
    image->setWidth(m_frame->width);
    image->setHeight(m_frame->height);
    image->setFormat(LM_PIX_FMT_RGBA);
    image->setBytes_per_row(m_frame->linesize[0]);
    // fromRawData copies nothing, so the bytes stay the frame's: the frame must outlive every
    // array that still shares them. Row padding is included, matching the row length set above.
    image->setData(QByteArray::fromRawData(reinterpret_cast<const char *>(m_frame->data[0]),
        qsizetype(m_frame->linesize[0]) * m_frame->height));
    return image;
}

std::shared_ptr<LMDataImage> LMFFImage::get_cached_yuv_image() const
{
    if (!m_frame || m_frame->format != AV_PIX_FMT_YUV420P || m_frame->width <= 0
        || m_frame->height <= 0)
        return nullptr;
    for (int plane = 0; plane < 3; ++plane) {
        if (!m_frame->data[plane] || m_frame->linesize[plane] <= 0)
            return nullptr;
    }
    const int32_t w = m_frame->width;
    const int32_t h = m_frame->height;
    const int32_t widths[3] = { w, chromaSize(w), chromaSize(w) };
    const int32_t heights[3] = { h, chromaSize(h), chromaSize(h) };
    // A 5 × 3 picture has 3 × 2 chroma planes: 15 + 2 * 6 = 27 bytes, inside the 30 that w * h * 2
    // reserves.
    const qsizetype planesSize = qsizetype(w) * h + 2 * qsizetype(widths[1]) * heights[1];
    // w x h x 2 holds the planes except for the tiniest odd sizes (1 x 1 needs 3 bytes).
    QByteArray bytes(std::max(qsizetype(w) * h * 2, planesSize), '\0');
    char *out = bytes.data();
    for (int plane = 0; plane < 3; ++plane) {
        const uint8_t *row = m_frame->data[plane];
        for (int32_t y = 0; y < heights[plane]; ++y) {
            // Copies only the pixels of a row and leaves out its padding, so that the planes lie
            // back to back as fillYUVData expects.
            std::memcpy(out, row, size_t(widths[plane]));
            out += widths[plane];
            row += m_frame->linesize[plane];
        }
    }

    auto image = std::make_shared<LMDataImage>();
    image->setWidth(w);
    image->setHeight(h);
    image->setFormat(LM_PIX_FMT_YUV420P);
    image->setBytes_per_row(w);
    image->setData(bytes);
    return image;
}

bool LMFFImage::fillYUVData(
    const LMDataImage &image, int32_t widths[3], int32_t heights[3], const uint8_t *planes[3])
{
    const int32_t w = std::max(image.width(), 0);
    const int32_t h = std::max(image.height(), 0);
    widths[0] = w;
    widths[1] = widths[2] = chromaSize(w);
    heights[0] = h;
    heights[1] = heights[2] = chromaSize(h);
    // Widths and heights are filled in even on failure, while null planes mark that there is
    // nothing to read.
    planes[0] = planes[1] = planes[2] = nullptr;

    const qsizetype lumaSize = qsizetype(w) * h;
    const qsizetype chromaPlaneSize = qsizetype(widths[1]) * heights[1];
    if (lumaSize == 0 || image.data().size() < lumaSize + 2 * chromaPlaneSize)
        return false;
    const auto *bytes = reinterpret_cast<const uint8_t *>(image.data().constData());
    planes[0] = bytes;
    // For 4 × 2 the luma takes 8 bytes, so U starts at 8 and V at 10. The pointers are valid only
    // as long as the image keeps these bytes.
    planes[1] = bytes + lumaSize;
    planes[2] = bytes + lumaSize + chromaPlaneSize;
    return true;
}

Platform::CIImage LMFFImage::get_yuv_ciimage() const
{
    const std::shared_ptr<LMDataImage> packed = get_cached_yuv_image();
    if (!packed)
        return {};
    int32_t widths[3], heights[3];
    const uint8_t *planes[3];
    if (!fillYUVData(*packed, widths, heights, planes))
        return {};

    const int32_t w = packed->width();
    const int32_t h = packed->height();
    LMDataImage rgba;
    rgba.setWidth(w);
    rgba.setHeight(h);
    rgba.setFormat(LM_PIX_FMT_RGBA);
    rgba.setBytes_per_row(w * 4);
    QByteArray bytes(qsizetype(w) * 4 * h, '\0');
    const auto clamp = [](double value) {
        // Truncated toward zero, then clamped.
        return uint8_t(std::clamp(int(value), 0, 255));
    };
    for (int32_t y = 0; y < h; ++y) {
        // The chroma planes are rounded up, so (x/2, y/2) always has a sample.
        const uint8_t *luma = planes[0] + qsizetype(y) * widths[0];
        const uint8_t *uRow = planes[1] + qsizetype(y / 2) * widths[1];
        const uint8_t *vRow = planes[2] + qsizetype(y / 2) * widths[2];
        auto *out = reinterpret_cast<uint8_t *>(bytes.data()) + qsizetype(y) * w * 4;
        for (int32_t x = 0; x < w; ++x, out += 4) {
            const double Y = luma[x];
            const double U = int(uRow[x / 2]) - 128;
            const double V = int(vRow[x / 2]) - 128;
            // Full-range conversion: Y is used without an offset. Y 100, U 128 and V 228 give red
            // 100 + 140.2, cut to 240, green 100 - 71.4, cut to 28, and blue 100.
            out[0] = clamp(Y + 1.402 * V);
            out[1] = clamp(Y - 0.344 * U - 0.714 * V);
            out[2] = clamp(Y + 1.772 * U);
            out[3] = 255;
        }
    }
    rgba.setData(bytes);
    return rgba.ciimage();
}

bool LMFFImage::convertFrame(const AVFrame *source, AVFrame *destination)
{
    if (!source || !source->data[0] || source->width <= 0 || source->height <= 0
        || !sws_isSupportedInput(AVPixelFormat(source->format)))
        return false;
    if (!destination || !destination->data[0] || destination->width <= 0 || destination->height <= 0
        || !sws_isSupportedOutput(AVPixelFormat(destination->format)))
        return false;

    // release() gives the context up first because sws_getCachedContext either returns it again,
    // when sizes and formats match, or frees it and makes a new one; otherwise the holder would
    // free it a second time.
    m_sws.reset(sws_getCachedContext(m_sws.release(), source->width, source->height,
        AVPixelFormat(source->format), destination->width, destination->height,
        AVPixelFormat(destination->format), SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_sws) {
        LMFFLog::failed("sws_getCachedContext",
            "a scaler from " + pictureText(source) + " to " + pictureText(destination),
            AVERROR(EINVAL));
        return false;
    }
    if (const int height = sws_scale(m_sws.get(), source->data, source->linesize, 0, source->height,
            destination->data, destination->linesize);
        height < 0)
        LMFFLog::failed(
            "sws_scale", pictureText(source) + " to " + pictureText(destination), height);
    return true;
}

bool LMFFImage::convertFrameTo(AVFrame *destination)
{
    return convertFrame(m_frame, destination);
}

bool LMFFImage::convertColorSpaceToBitmapContext(LMDataImage &image)
{
    if (!image.isImageValid())
        return false;
    // The RGBA result keeps the source's row length, which holds its pixels only when
    // they already take 4 bytes each.
    if (!lm_is_pix_fmt_32bit_packed(image.format())
        || image.bytes_per_row() < qsizetype(image.width()) * 4) {
        qCWarning(lcCorvexa) << "bitmap conversion needs 4-byte pixels, not format"
                             << image.format() << "with" << image.bytes_per_row()
                             << "bytes per row for width" << image.width();
        return false;
    }

    FramePtr source(av_frame_alloc());
    FramePtr destination(av_frame_alloc());
    if (!source || !destination) {
        LMFFLog::failed("av_frame_alloc", QStringLiteral("a bitmap conversion"), AVERROR(ENOMEM));
        return false;
    }
    QByteArray converted(image.data().size(), '\0');
    for (AVFrame *f : { source.get(), destination.get() }) {
        f->width = image.width();
        f->height = image.height();
        f->linesize[0] = image.bytes_per_row();
    }
    source->format = lm_to_av_pix_fmt(image.format());
    // Only read by the scaler; FFmpeg's plane pointers are not const.
    source->data[0] = reinterpret_cast<uint8_t *>(const_cast<char *>(image.data().constData()));
    destination->format = AV_PIX_FMT_RGBA;
    destination->data[0] = reinterpret_cast<uint8_t *>(converted.data());
    if (!convertFrame(source.get(), destination.get()))
        return false;
    // The image changes only after convertFrame has accepted the job, so the false returns above
    // leave it as it was. Width, height and row length stay the same.
    image.setFormat(LM_PIX_FMT_RGBA);
    image.setData(converted);
    return true;
}
