#pragma once

#include "core/LMFFHolders.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <graphics/CIImage.h>

#include <QSizeF>

#include <cstdint>
#include <memory>

struct AVFrame;
struct AVPacket;
struct SwsContext;
class LMDataImage;

// One unit of media as FFmpeg hands it over: a decoded picture (a frame) or a raw,
// still encoded packet, with the timing the writers need to place a packet on the movie
// timeline. Shared through std::shared_ptr; not copyable.
//
// Ownership: a frame is freed with the wrapper only when isOwned(); a packet wrapper
// always holds its own reference to the packet's data (av_packet_ref), so the producer
// may free its packet at once. The scaling context of convertFrame is the wrapper's own.
//
// No lock of its own: a frame wrapped without ownership belongs to the decoder and is
// used on the movie's decode queue before the next decode.
class LMFFImage
{
public:
    // A wrapper around the frame; it frees the frame when owned is true.
    static std::shared_ptr<LMFFImage> imageWithFrame(AVFrame *frame, bool owned);
    // Not owned: the caller (the decoder) keeps the frame.
    static std::shared_ptr<LMFFImage> imageWithFrame(AVFrame *frame);
    // A new, empty, owned frame; null when FFmpeg cannot allocate one.
    static std::shared_ptr<LMFFImage> imageWithEmptyFrame();
    // A packet wrapper holding a new reference to the packet (or a copy of its data when
    // it is not reference-counted); owned. A null packet gives a wrapper around an empty
    // packet, not owned. Null when FFmpeg cannot allocate.
    static std::shared_ptr<LMFFImage> imageWithPacket(const AVPacket *packet);

    ~LMFFImage();
    LMFFImage(const LMFFImage &) = delete;
    LMFFImage &operator=(const LMFFImage &) = delete;

    // Only stores the pointer; the previous frame is not freed.
    void setFrame(AVFrame *frame) { m_frame = frame; }
    AVFrame *frame() const { return m_frame; }
    // Replaces the held packet with a new reference to the given one (null empties it).
    // False when FFmpeg cannot reference it; the held packet is then empty.
    bool setPacket(const AVPacket *packet);
    bool isOwned() const { return m_isOwned; }
    void setIsOwned(bool owned) { m_isOwned = owned; }
    bool is_packet() const { return m_is_packet; }
    void setIs_packet(bool isPacket) { m_is_packet = isPacket; }
    // Time base of the packet's timestamps: the source stream's.
    AVRational time_base() const { return m_time_base; }
    void setTime_base(AVRational timeBase) { m_time_base = timeBase; }
    // Start time of the source media (its first timestamp); microseconds.
    int64_t pkt_time_offset() const { return m_pkt_time_offset; }
    void setPkt_time_offset(int64_t time) { m_pkt_time_offset = time; }
    // Position of the source media on the movie timeline; microseconds.
    int64_t pkt_display_time() const { return m_pkt_display_time; }
    void setPkt_display_time(int64_t time) { m_pkt_display_time = time; }

    // Null for packet wrappers.
    AVFrame *getFrame() const { return m_frame; }
    // The held packet of a packet wrapper; null otherwise.
    AVPacket *getPacket() const;
    bool isPacket() const { return m_is_packet; }
    bool isKeyPacket() const;

    // The frame's width and height; (0, 0) without a frame.
    QSizeF image_size() const;
    // Allocates the frame's picture buffers (alignment 32) for the width, height and
    // FFmpeg format the caller has set on it. False without a frame or on failure.
    bool alloc_frame_image_buffer();

    // pkt_display_time - pkt_time_offset: added to a source timestamp (microseconds) it
    // gives the movie time. Microseconds.
    int64_t get_pkt_offset_time() const;
    // For a packet, get_pkt_offset_time plus its presentation time in microseconds (a
    // packet without one counts as 0); otherwise get_pkt_offset_time. Microseconds.
    int64_t get_image_display_in_movie_time() const;
    // Subtracts the value (microseconds) from pkt_display_time.
    void set_movie_real_start_time(int64_t time);

    // For an RGBA frame: a data image (format 28) over the frame's first plane, not
    // copied; valid only while the frame lives and is not rewritten. Null otherwise.
    std::shared_ptr<LMDataImage> get_rgba_image() const;
    // For a YUV 4:2:0 frame: a packed copy (format 0, bytes_per_row = width) holding the
    // luma rows, then the U rows, then the V rows, back to back, chroma planes sized with
    // halves rounded up as FFmpeg lays them out; the rest of the buffer is zero. Null for
    // other frames.
    std::shared_ptr<LMDataImage> get_cached_yuv_image() const;
    // The plane geometry of a packed YUV 4:2:0 data image as get_cached_yuv_image lays it
    // out: widths (w, ceil(w/2), ceil(w/2)), heights likewise. The plane pointers are set
    // only when the data holds all three planes; otherwise they are null and the result
    // is false.
    static bool fillYUVData(
        const LMDataImage &image, int32_t widths[3], int32_t heights[3], const uint8_t *planes[3]);
    // For a YUV 4:2:0 frame: the picture converted to opaque RGBA in software (full-range
    // coefficients R = Y + 1.402 V, G = Y - 0.344 U - 0.714 V, B = Y + 1.772 U, U and V
    // centred on 128, truncated and clamped), each pixel taking the chroma sample at
    // (x/2, y/2). Null for other frames.
    Platform::CIImage get_yuv_ciimage() const;

    // Scales and converts the source picture into the destination's buffers (bilinear),
    // which must already be allocated at the destination's size and format. False, doing
    // nothing, when either frame or its first plane is missing, a size is 0 or the scaler
    // does not take the formats.
    bool convertFrame(const AVFrame *source, AVFrame *destination);
    // convertFrame from the own frame.
    bool convertFrameTo(AVFrame *destination);
    // Converts a valid data image of 4-byte packed pixels (formats 27 to 30) to RGBA
    // (format 28) in a new buffer of the same row length, which the image then takes.
    // False, leaving the image alone, for any other image.
    bool convertColorSpaceToBitmapContext(LMDataImage &image);

private:
    LMFFImage() = default;

    AVFrame *m_frame = nullptr;
    LMFFPacketPtr m_packet;
    bool m_isOwned = false;
    bool m_is_packet = false;
    AVRational m_time_base { 0, 1 };
    int64_t m_pkt_time_offset = 0;
    int64_t m_pkt_display_time = 0;
    LMFFSwsPtr m_sws;
};
