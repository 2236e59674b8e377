#pragma once

#include "View/ListEditView/RowEditButton.h"

// The chapter-edit button of a media row: opens the chapter-marker editor for the clip's
// source, through ControllerFunction; with no editor registered a click does nothing.
class ClipMarkEditView : public RowEditButton
{
    Q_OBJECT
public:
    explicit ClipMarkEditView(QWidget *parent = nullptr);

protected:
    void drawIcon(QPainter &painter, const QRectF &rect) const override;
    void act() override;
};
