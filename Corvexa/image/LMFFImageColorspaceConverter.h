#pragma once

#include "core/LMFFHolders.h"
#include "core/LMFFTypes.h"
#include "image/LMBitmapImage.h"

#include <QImage>
#include <QtGlobal>

#include <cstdint>
#include <memory>

struct AVFrame;

namespace Platform {
class CIImage;
class GraphicsContext;
}

// Turns pictures into one fixed output format for the movie file writer, which owns one
// converter, sets its output format when it opens its file and hands outputFrame() to
// its encoder after every conversion. Sources are stretched to the output size without
// keeping their aspect ratio. Used on the writer's thread only.
class LMFFImageColorspaceConverter
{
public:
    LMFFImageColorspaceConverter();
    ~LMFFImageColorspaceConverter();
    LMFFImageColorspaceConverter(const LMFFImageColorspaceConverter &) = delete;
    LMFFImageColorspaceConverter &operator=(const LMFFImageColorspaceConverter &) = delete;

    // pix_fmt is a stored pixel format (LMPixelFormat); 28 (RGBA) and 0 x 0 at first.
    // Read only until the first conversion allocates the output frame: from then on the
    // frame keeps its size and format, so set this once, before converting.
    LMFFVideoFormat outputFormat() const { return m_outputFormat; }
    void setOutputFormat(LMFFVideoFormat format) { m_outputFormat = format; }

    // The converted picture, owned by the converter, in a reference-counted buffer: a
    // reference taken to it (av_frame_ref, av_frame_clone; an encoder's) keeps that picture,
    // as the next conversion then writes into a new buffer; otherwise the next conversion
    // overwrites it.
    AVFrame *outputFrame() const { return m_outputFrame.get(); }
    // True while nothing has been converted (the output frame has no buffer).
    bool isOutputEmpty() const;

    // Scales and converts the frame into the output frame, allocating it on first use.
    // False, leaving the output as it was, when the output size is still 0, the buffer
    // cannot be allocated, or the source is null or in a format the scaler cannot read.
    // One bilinear scaler, kept while sources keep their size and format, converts slices
    // of the picture on a few threads (the same pixels as one pass).
    bool convertFrame(const AVFrame *frame);
    // Takes the bytes as a picture of the output size in the given stored format with
    // FFmpeg's default, unpadded line sizes and plane layout, and converts it. Refuses
    // (logged, no conversion) an unknown format, an output size of 0, and a buffer shorter
    // than that picture; length is the number of bytes readable at bytes.
    bool convertBytes(const uint8_t *bytes, qsizetype length, int format);

    // Converts the pixels of the context's QImage, whatever its size (it is stretched to
    // the output like a frame): 32-bit formats in place (bytes R, G, B, A or, on
    // little-endian, B, G, R, A), any other format through a converted copy. The pixels
    // are taken as premultiplied, which for an opaque output is the picture over black.
    // Reads the QImage as it is: end the context's drawing first. False, converting
    // nothing, for a null QImage or when convertFrame refuses.
    bool convertContext(Platform::GraphicsContext &context);
    // A new drawing context of the output size over its own QImage (RGBX8888: 4 bytes a
    // pixel, the fourth skipped; opaque black at first); the caller owns it. Null while
    // the output size is 0.
    std::shared_ptr<Platform::GraphicsContext> createCGContext() const;
    // Makes the converter's own drawing context with createCGContext when it has none;
    // false when there still is none. The context keeps the size it was made with.
    bool createContext();
    // Draws the picture over the whole own drawing context (stretched, source-over what
    // the previous picture left there), then converts the context.
    bool convertBitmapImage(const QImage &bitmap);
    // An opaque CIImage of finite extent is rendered straight at the output size into a
    // reused RGBA buffer and converted from there, skipping the drawing context: drawing
    // it would render it at that size too and copy it over the whole context, so the
    // pixels are the same (the context is brought up to date only when something is next
    // drawn into it). Every other picture, and a CIImage with any alpha below 255, is
    // drawn.
    bool convertImage(const LMBitmapImage::Picture &picture);
    // True when the last convertImage took the direct rendering above.
    bool renderedDirectly() const { return m_renderedDirectly; }
    // Draws the picture stretched over the whole context, through a bitmap wrapping it.
    static void drawImage(
        const LMBitmapImage::Picture &picture, Platform::GraphicsContext &context);
    // While the output frame is RGBA: a QImage over its first plane (premultiplied RGBA,
    // the frame's line size), sharing the converter's buffer, so it shows the last
    // conversion only until the next one and must not outlive the converter. Null before
    // the first conversion and for other output formats.
    QImage outputImage() const;

private:
    // Gives the output frame (size and format set) a buffer of its own from the pool.
    bool takeOutputBuffer();

    // The source in YUV 4:2:0 at its own size, for the scaler to take to the output's;
    // null when it cannot be had.
    const AVFrame *sourceAsPlanes(const AVFrame *source);
    // Width and height the next conversion produces: the output frame's once allocated.
    int outputWidth() const;
    int outputHeight() const;
    // Renders the picture's extent at the output size into m_rendered when the result is
    // opaque; false, m_rendered unchanged, otherwise.
    bool renderAtOutputSize(const Platform::CIImage &image);
    // Copies the last directly rendered picture into the own drawing context, where the
    // drawn path would have left it.
    void catchUpContext();

    LMFFBufferPoolPtr m_pool; // output buffers of the output size
    LMFFFramePtr m_outputFrame;
    std::shared_ptr<Platform::GraphicsContext> m_context;
    // The scaler is made again only when a source of another size or format comes.
    struct SwsKey
    {
        int srcWidth = 0, srcHeight = 0, srcFormat = -1, dstWidth = 0, dstHeight = 0,
            dstFormat = -1, threads = 0;
        bool operator==(const SwsKey &) const = default;
    };
    LMFFSwsPtr m_sws;
    SwsKey m_swsKey;
    LMFFFramePtr m_sourcePlanes; // kept for the next source of the same size
    // Premultiplied RGBA of the output size: the last directly rendered picture, and the
    // buffer the next one is rendered into; both reused by every frame.
    QImage m_rendered;
    QImage m_renderTarget;
    LMFFFramePtr m_renderedFrame; // wraps m_rendered
    bool m_renderedDirectly = false;
    bool m_contextBehind = false; // m_rendered is newer than the drawing context
    LMFFVideoFormat m_outputFormat;
};
