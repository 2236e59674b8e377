/*
 * Paints the backdrop and answers file drags over it. Enter and move events share one test, and
 * the drop repeats it before accepting; the callback then runs from the event loop, after
 * dropEvent has returned.
 */
#include "View/MenuEditView/MenuCanvasBgView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>

MenuCanvasBgView::MenuCanvasBgView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Menu canvas backdrop"));
    setAcceptDrops(true);
}

MenuCanvasBgView::~MenuCanvasBgView() = default;

bool MenuCanvasBgView::acceptsDrops()
{
    return QApplication::activeModalWidget() == nullptr;
}

void MenuCanvasBgView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF r = rect();
    painter.fillRect(r, QColor::fromRgbF(0.1, 0.1, 0.1));
    painter.setPen(Qt::black);
    // The half pixel centres each line on its row: in a view 100 high the lower one lies at 99.5,
    // inside the last row.
    painter.drawLine(QPointF(r.left(), r.top() + 0.5), QPointF(r.right(), r.top() + 0.5));
    painter.drawLine(QPointF(r.left(), r.bottom() - 0.5), QPointF(r.right(), r.bottom() - 0.5));
    // Drawn last, so the grey edge covers the ends of both black lines.
    painter.setPen(QColor::fromRgbF(0.34, 0.34, 0.34));
    painter.drawLine(QPointF(r.right() - 0.5, r.top()), QPointF(r.right() - 0.5, r.bottom()));
}

namespace {

// Files are offered the copy operation while no modal window is open.
void offerCopy(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls() && MenuCanvasBgView::acceptsDrops()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace

void MenuCanvasBgView::dragEnterEvent(QDragEnterEvent *event)
{
    offerCopy(event);
}

void MenuCanvasBgView::dragMoveEvent(QDragMoveEvent *event)
{
    offerCopy(event);
}

void MenuCanvasBgView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    update();
}

void MenuCanvasBgView::dropEvent(QDropEvent *event)
{
    // Tested again, because a modal window may have opened since the last move event.
    if (!event->mimeData()->hasUrls() || !acceptsDrops()) {
        event->ignore();
        return;
    }
    // Nothing is imported; the alert comes after the drop has ended.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QPointer<MenuCanvasBgView> self(this);
    // With the view as context, the call is dropped if the view is destroyed first. The callback
    // is looked up when the timer fires, so the one set at that moment runs.
    QTimer::singleShot(0, this, [self] {
        if (self && self->onFilesDropped)
            self->onFilesDropped();
    });
}
