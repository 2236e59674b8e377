#pragma once

#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include <memory>

class DVDPage;
class MenuEditShapeView;
class MenuEditViewController;

// The canvas of the "menu" tab: the current menu page in menu design space (640 or 854 x 480,
// y up), fitted into the widget with at least 8 pixels of margin and centred, through one
// transform (scale, translate, y flipped). The page is drawn by its own page drawing at the
// still time, so the canvas shows what the disc shows. The shape view lies over it with the
// same transform; the item bar, when shown, over that.
//
// The controller is non-owning and outlives the canvas. GUI thread only.
class MenuEditCanvasView : public QWidget
{
    Q_OBJECT
public:
    MenuEditCanvasView(MenuEditViewController *controller, QWidget *parent = nullptr);
    ~MenuEditCanvasView() override;

    MenuEditShapeView *shapeView() const { return m_shapeView; }
    QRectF menuCanvasRect() const;
    std::shared_ptr<DVDPage> currentMenu() const;

    // The transform from design units to a widget of that size: the design rectangle scaled
    // by k = max(width / (viewWidth - 16), height / (viewHeight - 16), 0.01) in single
    // precision, centred, y flipped. The identity for an empty design rectangle.
    static QTransform designTransform(const QSizeF &viewSize, const QRectF &design);
    QTransform designTransform() const { return m_transform; }
    // Design units per pixel of the current transform.
    double designUnitsPerPixel() const;

    // Recomputes the transform for the current design space and size; hides every child
    // other than the shape view (the item bar comes back at the next reported selection).
    void updateViewBoundsWhenMenuPageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    MenuEditViewController *m_controller;
    MenuEditShapeView *m_shapeView; // child
    QTransform m_transform;
};
