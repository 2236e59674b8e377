#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class BgPictureShapeView;

// The background picture's crop canvas: the picture's 16:9 canvas region scaled into a fixed
// rectangle, with the crop overlay over it. It keeps the picture's canvas region and crop in
// the picture's own y-up coordinates (what a page stores) and maps them to its own y-up
// coordinates: view = picture x imageScale + imageOffsetPoint.
class BgPictureCanvasView : public QWidget
{
public:
    explicit BgPictureCanvasView(QWidget *parent = nullptr);

    // Where the canvas region is drawn, in the view's y-up coordinates; the crop becomes it.
    void updateViewBoundsWithRect(const QRectF &rect);
    // The rectangle the dialog gives: the bounds inset by 10, narrowed to 16:9 and centred.
    QRectF defaultCanvasRect() const;
    // Shows a picture with that canvas region and crop (picture coordinates).
    void flushCanvasRectDrawWithImage(
        const QImage &image, const QRectF &imageCanvasRect, const QRectF &imageCropRect);
    // Stores the overlay's crop, mapped back into picture coordinates.
    void playerCropDidChanged();

    QRectF canvasRect() const { return m_canvasRect; }
    QRectF imageCanvasRect() const { return m_imageCanvasRect; }
    QRectF imageCropRect() const { return m_imageCropRect; }
    float imageScale() const { return m_imageScale; }
    QPointF imageOffsetPoint() const { return m_imageOffsetPoint; }
    BgPictureShapeView *shapeView() const { return m_shapeView; }
    QRectF pictureToView(const QRectF &rect) const;
    QRectF viewToPicture(const QRectF &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    BgPictureShapeView *m_shapeView;
    QImage m_image;
    float m_imageScale = 1;
    QPointF m_imageOffsetPoint;
    QRectF m_canvasRect;
    QRectF m_imageCanvasRect;
    QRectF m_imageCropRect;
};
