#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>

// The crop sheet's photo: the whole photo fitted with a 12-point margin and centred, the part
// outside the crop rectangle dimmed. Rectangles are y up (origin at the bottom left). GUI
// thread only.
class CropBackgroundView : public QWidget
{
    Q_OBJECT
public:
    explicit CropBackgroundView(QWidget *parent = nullptr);

    // Where a picture of that size is drawn in bounds of that size.
    static QRectF displayImageRect(const QSizeF &image, const QSizeF &bounds);

    void setDisplayImage(const QImage &image);
    const QImage &displayImage() const { return m_image; }
    // Recomputes displayImageFrame for the image and the current size; nothing without one.
    void makeDisplayImageRect();
    QRectF displayImageFrame() const { return m_imageFrame; }
    // The visible crop rectangle the dimming leaves out; the zero rectangle when unset.
    void setVisualCropFrame(std::function<QRectF()> frame) { m_cropFrame = std::move(frame); }
    QRectF getVisualCropFrame() const { return m_cropFrame ? m_cropFrame() : QRectF(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF down(const QRectF &up) const;

    QImage m_image;
    QRectF m_imageFrame;
    std::function<QRectF()> m_cropFrame;
};
