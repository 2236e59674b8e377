#pragma once

#include "core/CodingBase.h"

#include <graphics/CIImage.h>

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <memory>

struct AVFrame;

namespace Platform {
class GraphicsContext;
}

// A picture as raw bytes with its geometry and stored pixel format (LMPixelFormat). The
// data may wrap memory that belongs to someone else (QByteArray::fromRawData over an
// FFmpeg frame's plane, see LMFFImage::get_rgba_image): such an image is valid only while
// that memory lives and is not rewritten. Not locked: one thread at a time.
//
// The 4-byte formats hold premultiplied pixels, whatever drew them; they are read and
// drawn as such.
class LMDataImage : public CodingBase
{
public:
    LMDataImage();
    ~LMDataImage() override;

    // How long the picture lasts when written as a video frame; 100 for pictures read
    // from graphics images.
    int32_t duration() const { return m_duration; }
    void setDuration(int32_t duration) { m_duration = duration; }
    int32_t width() const { return m_width; } // pixels
    void setWidth(int32_t width) { m_width = width; }
    int32_t height() const { return m_height; } // pixels
    void setHeight(int32_t height) { m_height = height; }
    // Bytes from the start of one row to the next, first plane.
    int32_t bytes_per_row() const { return m_bytes_per_row; }
    void setBytes_per_row(int32_t bytesPerRow) { m_bytes_per_row = bytesPerRow; }
    // Stored pixel format (LMPixelFormat), not FFmpeg 5.1's number.
    int32_t format() const { return m_format; }
    void setFormat(int32_t format) { m_format = format; }
    const QByteArray &data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }

    // "width", "height", "duration", "bytes_per_row", "format", "data".
    QStringList allCoderKeys() const override;
    const Platform::KeyValueTable &keyValueTable() const override;

    // A new image with the five numbers copied and the same bytes (shared, not copied).
    std::shared_ptr<LMDataImage> copy() const;

    QSizeF size() const; // (width, height)
    QRectF drawRect() const; // (0, 0, width, height)

    // Width, height and bytes_per_row above 0, and at least height x bytes_per_row bytes.
    bool isImageValid() const;

    // Resets the frame and points its planes into the data, without copying: the frame
    // is valid only while this image's data lives, and is to be read, not written (the
    // bytes may be shared with copies). Only the first line size is set, so this serves
    // single-plane formats. False, leaving the frame alone, for a null frame, empty data,
    // a width or height of 0, a format FFmpeg cannot lay out, or data too short for the
    // planes at that line size.
    bool fillAVFrame(AVFrame *frame) const;

    // Takes the other's bytes and numbers: a new copy of its bytes when the lengths
    // differ, the bytes copied over our own buffer when they are equal.
    void cacheFromDataImage(const LMDataImage &other);

    // cgImageForData of the own bytes and geometry.
    QImage cgImageRef() const;
    // The image-processing image of cgImageRef; null when that is null.
    Platform::CIImage ciimage() const;
    // Format 28 only: an image-processing image made straight from the bytes; null for
    // other formats and for bytes too short for the geometry.
    Platform::CIImage ciimage_raw() const;
    // The picture as a representation and as an image: both are cgImageRef here.
    QImage bitmapImageRep() const { return cgImageRef(); }
    QImage nsimage() const { return cgImageRef(); }

    // A drawing context over the own bytes, for formats 28 and 30 (27 and 29 have no
    // QImage layout and get none): drawing changes the data in place. The data is
    // detached first, so copies that shared the bytes keep theirs. Null unless width and
    // height are above 0, rows hold width x 4 bytes on 4-byte boundaries and the data
    // holds height x bytes_per_row bytes. The context draws into the buffer the data has
    // now: it is valid while this image lives and its data is not replaced (setData,
    // cacheFromDataImage of another length), and copies made while it is in use share
    // what it draws.
    std::shared_ptr<Platform::GraphicsContext> cgContextRef();
    // Runs the block with cgContextRef as the current graphics context and ends the
    // drawing after it, so the bytes hold what was drawn. An exception from the block is
    // dropped. False, without running the block, when there is no context.
    bool drawInImage(const std::function<void()> &block);

    // A picture over the data with the given geometry, laid out by this image's format:
    // 28 and 30 share the bytes (the picture keeps them alive; memory of someone else
    // only as long as its owner does), 27 and 29 are converted to a copy, as are rows
    // that do not start on 4-byte boundaries. Null for other formats, a width or height
    // of 0 or less, rows shorter than width x 4 bytes, or data shorter than
    // height x bytesPerRow.
    QImage cgImageForData(
        const QByteArray &data, int32_t width, int32_t height, int32_t bytesPerRow) const;

private:
    int32_t m_duration = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bytes_per_row = 0;
    int32_t m_format = 0;
    QByteArray m_data;
};
