#pragma once

#include "AppTheme/AccessibleTile.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

class BackPicTableView;
class BackgroundPictureWindowController;
class BackPictureItem;
class QPropertyAnimation;

// One cell of the background dialog's picture list: the picture's preview for the disc's
// aspect fitted into the cell, marked while it is the selected one. A press inside its
// content selects the picture, keeps the cell's look as the picture's drag image and goes on
// to the list, which starts a drag when the pointer moves; a press in the 5-point border does
// nothing.
//
// The picture is shared with the dialog's list; the list and the dialog (non-owning) outlive
// the cell. GUI thread only.
class MultiListImageItemView : public QWidget, public AccessibleTile
{
public:
    MultiListImageItemView(std::shared_ptr<BackPictureItem> data,
        BackgroundPictureWindowController *controller, BackPicTableView *list);

    std::shared_ptr<BackPictureItem> data() const { return m_data; }
    void clearData() { m_data.reset(); }
    QRectF contentRect() const; // bounds inset by 5
    QRectF contentFrame() const; // frame inset by 5
    QRectF imageRect() const; // contentRect inset by 5
    // The frame the cell is moving to (its frame when it is not moving).
    QRect targetFrame() const { return m_target; }
    void moveTo(const QRect &frame, bool animated);
    bool isMoving() const;
    // Keeps the cell's current look as the picture's drag image.
    void setDraggedImage();
    // A reader sees a tile named by the picture's file, selected while its picture is.
    bool isTileSelected() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::shared_ptr<BackPictureItem> m_data;
    BackgroundPictureWindowController *m_controller;
    BackPicTableView *m_list;
    QRect m_target;
    QPointer<QPropertyAnimation> m_move;
};
