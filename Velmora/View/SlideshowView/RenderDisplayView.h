#pragma once

#include <graphics/CIImage.h>

#include <QImage>
#include <QRectF>
#include <QWidget>

// The slideshow editor's preview: a display frame of the current ratio centred in the view,
// black until a frame arrives, then the latest rendered frame. Nothing is drawn outside the
// frame. The frame follows the view's size as well as the ratio. GUI thread
// only.
class RenderDisplayView : public QWidget
{
    Q_OBJECT
public:
    explicit RenderDisplayView(QWidget *parent = nullptr);

    double dDisplayRatio() const { return m_ratio; }
    void setDDisplayRatio(double ratio);
    // The largest rectangle of the ratio centred in the view's bounds.
    QRectF displayFrameOfRatio(double ratio) const;
    QRectF rctDisplayFrame() const { return displayFrameOfRatio(m_ratio); }

    const Platform::CIImage &imgDisplay() const { return m_image; }
    // Keeps the frame (null clears it) and redraws.
    void setImgDisplay(const Platform::CIImage &image);
    // The same with the frame already drawn as a picture (done off the GUI thread).
    void setImgDisplay(const Platform::CIImage &image, const QImage &picture);
    const QImage &displayPicture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_ratio = 16.0 / 9.0;
    Platform::CIImage m_image;
    QImage m_picture;
};
