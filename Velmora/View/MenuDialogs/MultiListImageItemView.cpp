/*
 * Draws a picture cell, moves it to its place in the list and turns a left press into a selection
 * and a possible drag. The selection is not stored here: painting and accessibility ask the
 * controller each time. A press runs in a fixed order: select, capture the look, then hand over to
 * the list.
 */
#include "View/MenuDialogs/MultiListImageItemView.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/BackPictureItem.h"
#include "AppTheme/TileKeys.h"
#include "View/MenuDialogs/BackPicTableView.h"
#include "View/MenuDialogs/BackgroundPictureWindowController.h"
#include "View/MenuDialogs/MenuDialogControls.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

MultiListImageItemView::MultiListImageItemView(std::shared_ptr<BackPictureItem> data,
    BackgroundPictureWindowController *controller, BackPicTableView *list)
    : QWidget(list)
    , m_data(std::move(data))
    , m_controller(controller)
    , m_list(list)
{
    setFocusPolicy(Qt::ClickFocus);
    AccessibleTile::install();
    setAccessibleName(m_data ? QFileInfo(m_data->path()).fileName() : QStringLiteral("Picture"));
}

QRectF MultiListImageItemView::contentRect() const
{
    return QRectF(rect()).adjusted(5, 5, -5, -5);
}

QRectF MultiListImageItemView::contentFrame() const
{
    // Measured in the parent's coordinates, while contentRect starts from the cell's own corner.
    return QRectF(geometry()).adjusted(5, 5, -5, -5);
}

QRectF MultiListImageItemView::imageRect() const
{
    // Ten points in from the cell's edge in total: a 100 by 80 cell leaves 80 by 60 for the
    // picture.
    return contentRect().adjusted(5, 5, -5, -5);
}

void MultiListImageItemView::moveTo(const QRect &frame, bool animated)
{
    // An animated call for the same target is dropped, so repeated layouts do not restart the
    // move. A call without animation goes on unless the cell is already there, which lets it cut a
    // running move short.
    if (frame == m_target && (geometry() == frame || animated))
        return;
    m_target = frame;
    // A move still running would pull the cell back to its old place.
    if (m_move)
        m_move->stop();
    if (!animated) {
        setGeometry(frame);
        return;
    }
    // No start value is set, so the move begins at the current geometry. The animation deletes
    // itself when stopped, and the QPointer m_move then becomes null.
    m_move = new QPropertyAnimation(this, "geometry", this);
    m_move->setDuration(200);
    m_move->setEndValue(frame);
    m_move->start(QAbstractAnimation::DeleteWhenStopped);
}

bool MultiListImageItemView::isMoving() const
{
    return m_move && m_move->state() == QAbstractAnimation::Running;
}

void MultiListImageItemView::setDraggedImage()
{
    if (m_data)
        m_data->setDraggedImage(grab().toImage());
}

void MultiListImageItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage preview = m_data ? m_data->previewImage() : QImage();
    if (!preview.isNull())
        painter.drawImage(
            CommonFunction::scaleRect(QRectF(QPointF(0, 0), QSizeF(preview.size())), imageRect()),
            preview);
    if (isTileSelected()) {
        MenuDialogControls::drawCellMark(painter, QRectF(rect()), 0.2);
        // The keys act on the selected picture: it shows the focus mark with the list's focus.
        if (m_list->hasFocus() || hasFocus())
            TileKeys::drawFocusMark(painter, QRectF(rect()));
    }
}

bool MultiListImageItemView::isTileSelected() const
{
    // Compares the shared object, not its path. The test of m_data keeps a cleared cell from
    // matching when nothing is selected.
    return m_data && m_controller && m_controller->selectedImageItem() == m_data;
}

void MultiListImageItemView::mousePressEvent(QMouseEvent *event)
{
    // Focus is taken before the button and border are tested, so those presses take it too.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !contentRect().contains(event->position())) {
        event->accept(); // the border neither selects nor drags
        return;
    }
    if (m_controller && m_controller->selectedImageItem() != m_data)
        m_controller->b_selectBackImageItem(m_data);
    // Comes after the selection because grab() paints the cell anew, and the selection mark
    // depends on the controller.
    setDraggedImage();
    event->accept();
    m_list->cellPressed(mapToParent(event->position()));
}
