#pragma once

#include "AppTheme/AccessibleTile.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class ResortableViewDelegate;

// One item of the sort grid: its thumbnail fitted into a rounded image area, outlined in
// yellow while chosen. A press selects (Ctrl toggles), a drag of a chosen thumbnail starts a
// drag of the selection under "private.ResortableDragType", Backspace/Delete remove the
// selection. The size is class-wide: (120 r + 10) x (90 r + 10) for the resize ratio r.
// A reader sees a tile, selected while chosen. GUI thread only.
class ResortableThumbnailView : public QWidget, public AccessibleTile
{
    Q_OBJECT
public:
    static constexpr double kGap = 5;
    static const char *dragType() { return "private.ResortableDragType"; }

    // Null for a null image.
    static ResortableThumbnailView *viewWithImage(const QImage &image, QWidget *parent = nullptr);
    static QSizeF frameSize();
    static double resizeRatio();
    static void updateResizeRatio(double ratio);
    static void enableKeyboardRespond(bool respond);
    // The image area of a picture of that aspect in bounds of that size (y up, the same
    // numbers y down: it is centred).
    static QRectF displayFrame(const QSizeF &bounds, double aspect);

    const QImage &imgThumb() const { return m_image; }
    bool bIsChoosen() const { return m_chosen; }
    void setBIsChoosen(bool chosen);
    bool isTileSelected() const override { return m_chosen; }
    // The grid's current thumbnail for its keys, which shows the focus mark.
    void setFocusMarked(bool focusMarked);
    bool isFocusMarked() const { return m_focusMarked; }
    void setODelegate(ResortableViewDelegate *delegate) { m_delegate = delegate; }
    QRectF getDisplayFrame() const;
    // The frame shrunk by the gap, y up in the grid (gridHeight is the grid's height).
    QRectF hitTestFrame(double gridHeight) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit ResortableThumbnailView(const QImage &image, QWidget *parent);

    QImage m_image;
    bool m_chosen = false;
    bool m_pressed = false;
    bool m_focusMarked = false;
    ResortableViewDelegate *m_delegate = nullptr; // non-owning
};
