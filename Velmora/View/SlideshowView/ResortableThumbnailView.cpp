/*
 * Shows one image as a sortable tile and handles its selection and the start of a drag. A press
 * updates the chosen state and arms m_pressed; the next move with the left button down disarms it
 * and starts a drag if the tile is chosen. The drag carries just a format name, which the grid's
 * background recognises, while the delegate handles the selection itself. The resize ratio is
 * shared by the whole class and also scales the background's gaps, so tile size and grid spacing
 * change together.
 */
#include "View/SlideshowView/ResortableThumbnailView.h"

#include "AppTheme/TileKeys.h"
#include "View/SlideshowView/FrameFitting.h"
#include "View/SlideshowView/ResortableViewDelegate.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <atomic>

namespace {
std::atomic<double> g_resizeRatio { 1.0 };
std::atomic<bool> g_keyboard { false };
constexpr double kBaseWidth = 120;
constexpr double kBaseHeight = 90;
constexpr double kRadius = 5;
} // namespace

ResortableThumbnailView::ResortableThumbnailView(const QImage &image, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
{
    AccessibleTile::install();
    setAccessibleName(QStringLiteral("Photo"));
    setFocusPolicy(g_keyboard ? Qt::ClickFocus : Qt::NoFocus);
}

ResortableThumbnailView *ResortableThumbnailView::viewWithImage(
    const QImage &image, QWidget *parent)
{
    // The constructor is private, so this check keeps null images out of the views.
    return image.isNull() ? nullptr : new ResortableThumbnailView(image, parent);
}

QSizeF ResortableThumbnailView::frameSize()
{
    // The ratio scales the image area but not the gap around it: ratio 2 gives 250 x 190, not 260
    // x 200.
    return QSizeF(kBaseWidth * g_resizeRatio + 2 * kGap, kBaseHeight * g_resizeRatio + 2 * kGap);
}

double ResortableThumbnailView::resizeRatio()
{
    return g_resizeRatio;
}

void ResortableThumbnailView::updateResizeRatio(double ratio)
{
    // Stores the ratio without resizing existing views; they need a new layout from frameSize to
    // match.
    g_resizeRatio = ratio;
}

void ResortableThumbnailView::enableKeyboardRespond(bool respond)
{
    g_keyboard = respond;
}

QRectF ResortableThumbnailView::displayFrame(const QSizeF &bounds, double aspect)
{
    return FrameFitting::fitted(
        QRectF(QPointF(), bounds).adjusted(kGap, kGap, -kGap, -kGap), aspect);
}

QRectF ResortableThumbnailView::getDisplayFrame() const
{
    // A null image has height 0, so the aspect is set to 0 instead of dividing by it.
    return displayFrame(size(), m_image.isNull() ? 0 : double(m_image.width()) / m_image.height());
}

QRectF ResortableThumbnailView::hitTestFrame(double gridHeight) const
{
    const QRectF frame = geometry();
    // Qt's geometry runs y down. In a grid 500 high, a tile at y 10 with height 100 has its lower
    // edge at 500 - 10 - 100 = 390, and the shrunk frame spans 395 to 485, in the same system as
    // the rubber band.
    const QRectF up(
        frame.x(), gridHeight - frame.y() - frame.height(), frame.width(), frame.height());
    return up.adjusted(kGap, kGap, -kGap, -kGap);
}

void ResortableThumbnailView::setBIsChoosen(bool chosen)
{
    m_chosen = chosen;
    update();
}

void ResortableThumbnailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF area = getDisplayFrame();
    path.addRoundedRect(area, kRadius, kRadius);
    for (int i = 3; i > 0; --i) // the shadow, blur radius 6.5
        painter.fillPath(path.translated(0, 0), QColor(0, 0, 0, 50 * i));
    painter.fillPath(path, Qt::black);
    // The rounded clip applies to the image alone. Without the restore, the outer half of the
    // yellow outline and the focus mark would be cut off.
    painter.save();
    painter.setClipPath(path);
    painter.drawImage(area, m_image);
    painter.restore();
    if (m_chosen)
        painter.strokePath(path, QPen(QColor(255, 255, 0), 2));
    if (m_focusMarked)
        TileKeys::drawFocusMark(painter, QRectF(rect()));
}

void ResortableThumbnailView::setFocusMarked(bool focusMarked)
{
    if (m_focusMarked == focusMarked)
        return;
    m_focusMarked = focusMarked;
    update();
}

void ResortableThumbnailView::mousePressEvent(QMouseEvent *event)
{
    QPainterPath path;
    path.addRoundedRect(getDisplayFrame(), kRadius, kRadius);
    const bool inside = path.contains(event->position());
    const bool additive = event->modifiers() & Qt::ControlModifier;
    // A plain press on an already chosen tile leaves the others chosen, so that a whole selection
    // can be dragged. On an unchosen tile it first clears the others, and outside the picture it
    // unchooses this tile. With Ctrl, a press outside the picture changes nothing.
    if (!additive) {
        if (inside && !m_chosen && m_delegate)
            m_delegate->cancelAllThumbnailViewsBut(this);
        setBIsChoosen(inside);
    } else if (inside) {
        setBIsChoosen(!m_chosen);
    }
    m_pressed = true;
}

void ResortableThumbnailView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // Cleared before the drag starts, so one press begins at most one drag.
    m_pressed = false;
    if (!m_chosen)
        return;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    // Receivers test for the format and do not read the data.
    mime->setData(QString::fromLatin1(dragType()), QByteArray());
    drag->setMimeData(mime);
    const QRectF area = getDisplayFrame();
    drag->setPixmap(QPixmap::fromImage(m_image.scaled(area.size().toSize())));
    // Keeps the picture under the pointer where it was grabbed: a pointer at (40, 30) with the
    // area at (5, 5) gives the hot spot (35, 25).
    drag->setHotSpot(event->position().toPoint() - area.topLeft().toPoint());
    drag->exec(Qt::CopyAction);
}

void ResortableThumbnailView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (m_delegate)
            m_delegate->willRemoveChoosenThumbnailView();
        return;
    }
    QWidget::keyPressEvent(event);
}
