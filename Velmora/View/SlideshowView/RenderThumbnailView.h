#pragma once

#include "AppTheme/AccessibleTile.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <memory>

class PhotoItem;
class RenderThumbnailViewDelegate;

// One photo in the slideshow editor's strip: its 80 x 80 thumbnail letterboxed in the view
// inset by 10 points, framed in yellow while it is the current photo. A press inside the
// picture and Backspace/Delete go to the delegate, the other keys too for the strip's own;
// presses in the margin are ignored. A reader sees a tile named by the user's file, selected
// while current. GUI thread only.
class RenderThumbnailView : public QWidget, public AccessibleTile
{
    Q_OBJECT
public:
    explicit RenderThumbnailView(QWidget *parent = nullptr);
    ~RenderThumbnailView() override;

    // The largest rectangle of that width / height ratio centred in frame.
    static QRectF displayFrameInFrame(const QRectF &frame, double ratio);

    const std::shared_ptr<PhotoItem> &oItem() const { return m_item; }
    // Keeps the photo and places its picture; a photo without a thumbnail leaves the
    // picture's place as it was (empty for a new view).
    void setOItem(std::shared_ptr<PhotoItem> item);
    bool bIsChoosen() const { return m_chosen; }
    void setBIsChoosen(bool chosen);
    // Non-owning; null stops the reports.
    void setODelegate(RenderThumbnailViewDelegate *delegate) { m_delegate = delegate; }
    QRectF rctDisplayFrame() const { return m_displayFrame; }
    QColor clColor() const { return m_color; }
    bool isTileSelected() const override { return m_chosen; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::shared_ptr<PhotoItem> m_item;
    RenderThumbnailViewDelegate *m_delegate = nullptr;
    bool m_chosen = false;
    QColor m_color { 255, 255, 0 };
    QRectF m_displayFrame;
};
