#pragma once

#include <QImage>
#include <QSizeF>

#include <functional>
#include <memory>

class QPainter;

namespace Platform {
class GraphicsContext;
}

// An off-screen canvas: a premultiplied RGBA QImage, fully transparent when made. Drawing
// into it goes through Platform::GraphicsContext in the program's ordinary coordinates:
// origin at the bottom left, one unit per pixel. One thread at a time draws into a canvas.
class DLBitmapImage
{
public:
    // A canvas of (width + 0.5) x (height + 0.5), each truncated; null when a side comes
    // out 0 or less, or when the pixels cannot be allocated.
    static std::shared_ptr<DLBitmapImage> imageWithSize(const QSizeF &size);
    // The pixels of a new canvas of that size (as imageWithSize) after draw has drawn into
    // it, focused: its context is the calling thread's current one meanwhile. Null when no
    // canvas can be made.
    static QImage imageDrawnWith(const QSizeF &size,
        const std::function<void(Platform::GraphicsContext &context, QPainter &painter)> &draw);

    explicit DLBitmapImage(QImage bitmap);
    ~DLBitmapImage();
    DLBitmapImage(const DLBitmapImage &) = delete;
    DLBitmapImage &operator=(const DLBitmapImage &) = delete;

    // Makes a context drawing into the bitmap the calling thread's current one, saving the
    // previous one; unlockFocus ends the drawing and restores it. Calls pair up and nest.
    void lockFocus();
    void unlockFocus();
    // The context of the focused canvas; null when not focused.
    Platform::GraphicsContext *context() const;

    QSizeF size() const;
    // The pixels; read them only while the canvas is not focused.
    const QImage &bitmap_image() const { return m_bitmap_image; }
    void setBitmap_image(const QImage &bitmap);
    const QImage &bitmapImageRep() const { return m_bitmap_image; }
    // A copy of the pixels; a null image without a bitmap.
    QImage nsimage() const;

private:
    struct Focus;
    QImage m_bitmap_image;
    std::unique_ptr<Focus> m_focus;
    int m_focusDepth = 0;
};
