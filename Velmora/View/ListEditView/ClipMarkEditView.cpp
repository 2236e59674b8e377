/*
 * Paints the film-strip icon of a media row's chapter button and, on a click, passes the row's
 * clip to the chapter editor registered with ControllerFunction.
 */
#include "View/ListEditView/ClipMarkEditView.h"

#include "AppExtention/Function/ClipEditWindowController.h"
#include "AppExtention/Function/ControllerFunction.h"

#include <QPainter>

ClipMarkEditView::ClipMarkEditView(QWidget *parent)
    : RowEditButton(QStringLiteral("Chapter edit"), parent)
{
}

void ClipMarkEditView::drawIcon(QPainter &painter, const QRectF &rect) const
{
    // A strip of film with three chapter marks.
    painter.setPen(QPen(QColor::fromRgbF(0.8, 0.8, 0.8), 1.5));
    painter.setBrush(QColor::fromRgbF(0.2, 0.2, 0.2));
    // Three tenths of the height go at the top and at the bottom: a rect 40 high leaves a strip 16
    // high.
    const QRectF strip = rect.adjusted(0, rect.height() * 0.3, 0, -rect.height() * 0.3);
    painter.drawRoundedRect(strip, 2, 2);
    painter.setPen(QPen(QColor::fromRgbF(0.2, 1.0, 0.2), 2));
    // The marks stand at a quarter, half and three quarters of the width: 10, 20 and 30 in a rect
    // 40 wide.
    for (int i = 1; i <= 3; ++i) {
        const double x = rect.left() + rect.width() * i / 4.0;
        painter.drawLine(QPointF(x, rect.top() + rect.height() * 0.15),
            QPointF(x, rect.bottom() - rect.height() * 0.15));
    }
}

void ClipMarkEditView::act()
{
    // The chapter-marker editor opens as a sheet and the call returns at once.
    const auto clip = media();
    const auto editor = ControllerFunction::clipEditController();
    if (clip && editor)
        editor->showWindowWithMediaData(clip);
}
