#pragma once

#include "View/ListEditView/RowEditButton.h"

// The video-edit button of a media row: opens the video edit sheet for a video clip, or
// the slideshow editor for a slideshow clip, through ControllerFunction; with no editor
// registered a click does nothing.
class VideoEditBtnView : public RowEditButton
{
    Q_OBJECT
public:
    explicit VideoEditBtnView(QWidget *parent = nullptr);
    // What a click does; the list's Return does it too.
    void act() override;

protected:
    void drawIcon(QPainter &painter, const QRectF &rect) const override;
};
