/*
 * Draws one background cell and reports a left press to the handler, with the cell itself as the
 * argument. The cell is told its state: the owner sets the highlight and the focus mark, and each
 * setter repaints only on a real change. A press does not set the highlight by itself, so the
 * handler has to do it.
 */
#include "View/MenuDialogs/SingleBackgroundView.h"

#include "AppExtention/CommonFunction.h"
#include "AppTheme/TileKeys.h"
#include "View/MenuDialogs/MenuDialogControls.h"

#include <menus/DVDMenuBackgroundResource.h>

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

// m_image reads m_backSource and not source, which has been moved from by then. This relies on
// m_backSource being declared before m_image.
SingleBackgroundView::SingleBackgroundView(
    std::shared_ptr<DVDMenuBackgroundResource> source, QWidget *parent)
    : QWidget(parent)
    , m_backSource(std::move(source))
    , m_image(m_backSource ? m_backSource->backgroundImage() : QImage())
{
    AccessibleTile::install();
    setFixedSize(cellSize);
    // Only the last suffix is dropped: sky.blue.png gives the name sky.blue.
    setAccessibleName(m_backSource ? QFileInfo(m_backSource->fullPath()).completeBaseName()
                                   : QStringLiteral("Background"));
}

void SingleBackgroundView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void SingleBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(10, 10, -10, -10);
    if (!m_image.isNull())
        painter.drawImage(
            CommonFunction::scaleRect(QRectF(QPointF(0, 0), QSizeF(m_image.size())), inner),
            m_image);
    if (m_highlighted)
        MenuDialogControls::drawCellMark(painter, QRectF(rect()), 0.2);
    if (m_focusMarked)
        TileKeys::drawFocusMark(painter, QRectF(rect()));
}

void SingleBackgroundView::setFocusMarked(bool focusMarked)
{
    if (m_focusMarked == focusMarked)
        return;
    m_focusMarked = focusMarked;
    update();
}

void SingleBackgroundView::click()
{
    if (m_clicked)
        m_clicked(this);
}

void SingleBackgroundView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        click();
}
