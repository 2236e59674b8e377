/*
 * Shows the player's current frame and passes keys and mouse to the disc menu. A mouse position is
 * first turned y-up, then into a fraction of the fitted picture, so the player needs to know
 * nothing of the view's size. Painting and hit testing fit their rectangles with the same
 * function. The disc features are reached by a cast to DVDPlayer, so any other movie player is
 * still drawn but gets no menu input.
 */
#include "production/PreviewDVD/PreviewDisplayView.h"

#include "AppExtention/Convert/MoviePlayer.h"
#include "AppExtention/ViewExtention.h"
#include "production/DVDPlayer.h"

#include <base/RectGeometry.h>
#include <graphics/CIFilter.h>
#include <graphics/GraphicsContext.h>
#include <image/PlayableFrame.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kBackground = QColor::fromRgbF(35 / 255.0, 35 / 255.0, 35 / 255.0, 1);

// Draws a y-up picture into a y-up rectangle of the widget.
void drawPicture(QPainter &painter, const Platform::CIImage &image, const QRectF &source,
    const QRectF &target, int viewHeight)
{
    const QRectF flipped = Platform::GraphicsContext::flippedRect(target, viewHeight);
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // Rendered in device pixels to stay sharp: 300 x 200 points at a ratio of 2 give 600 x 400. At
    // least one pixel each way, since a very flat target could round to 0.
    const QSize pixels(
        qMax(1, qRound(flipped.width() * scale)), qMax(1, qRound(flipped.height() * scale)));
    painter.drawImage(flipped, image.render(source, pixels));
}

} // namespace

PreviewDisplayView::PreviewDisplayView(QWidget *parent)
    : QWidget(parent)
{
    // Moves are followed without a button pressed, as the highlight needs.
    setMouseTracking(true);
    // Qt then skips clearing the background, so paintEvent has to fill the exposed area before any
    // of its early returns.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The menu's keys reach the view after a click on the picture, or by Tab.
    setFocusPolicy(Qt::StrongFocus);
}

void PreviewDisplayView::keyPressEvent(QKeyEvent *event)
{
    auto *player = dynamic_cast<DVDPlayer *>(m_player.get());
    // The base class ignores the key, which lets it travel on to the parent widget; the default
    // case below does the same for keys the menu has no use for.
    if (!player) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        player->moveHighlight(DVDButtonLinks::Left);
        break;
    case Qt::Key_Right:
        player->moveHighlight(DVDButtonLinks::Right);
        break;
    case Qt::Key_Up:
        player->moveHighlight(DVDButtonLinks::Up);
        break;
    case Qt::Key_Down:
        player->moveHighlight(DVDButtonLinks::Down);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        player->playHighlightedItem();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    update();
}

void PreviewDisplayView::setPlayer(std::shared_ptr<MoviePlayer> player)
{
    // Null is allowed: the next paint leaves just the background.
    m_player = std::move(player);
    update();
}

Platform::CIImage PreviewDisplayView::composition(
    const QString &filterName, const Platform::CIImage &image, const Platform::CIImage &background)
{
    // An unknown filter name ends in a null picture, which callers can test with isNull().
    const auto filter = Platform::CIFilter::filterWithName(filterName);
    if (!filter)
        return {};
    filter->setValue(QStringLiteral("inputImage"), QVariant::fromValue(image));
    filter->setValue(QStringLiteral("inputBackgroundImage"), QVariant::fromValue(background));
    return filter->outputImage();
}

Platform::CIImage PreviewDisplayView::sourceOverImage(
    const Platform::CIImage &image, const Platform::CIImage &background)
{
    return composition(QStringLiteral("CISourceOverCompositing"), image, background);
}

Platform::CIImage PreviewDisplayView::getDVDHighlightImage() const
{
    const auto *disc = dynamic_cast<const DVDPlayer *>(m_player.get());
    return disc ? disc->getDVDHighlightImage() : Platform::CIImage();
}

QRectF PreviewDisplayView::pictureRect() const
{
    if (!m_player)
        return {};
    // Clicks are measured against the frame's output size, while painting fits the extent of the
    // drawn picture; the two need the same aspect for a click to meet the button seen under it.
    const auto frame = m_player->currentMovieImage();
    if (!frame)
        return {};
    return RectGeometry::scaleRectIn(
        QRectF(QPointF(0, 0), frame->outputSize()), QRectF(0, 0, width(), height()));
}

void PreviewDisplayView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), kBackground);
    if (!m_player)
        return;
    const auto frame = m_player->currentMovieImage();
    if (!frame)
        return;
    Platform::CIImage image;
    // An empty output size also selects the unedited picture.
    if (m_showOrigin || frame->outputSize().isEmpty())
        image = frame->currentCIImage();
    else
        image = m_player->currentEffectImage();
    // An infinite picture has no bounds to fit into the view, and an empty one has no aspect.
    if (image.isNull() || image.isInfinite() || image.extent().isEmpty())
        return;
    const QRectF target
        = RectGeometry::scaleRectIn(image.extent(), QRectF(0, 0, width(), height()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawPicture(painter, image, image.extent(), target, height());
    // The overlay has the page's extent, the same as the menu picture's.
    const Platform::CIImage highlight = getDVDHighlightImage();
    // Uses the menu picture's extent as source, not the overlay's own, so both go through the same
    // scaling and the lit button stays on its place.
    if (!highlight.isNull())
        drawPicture(painter, highlight, image.extent(), target, height());
}

QPointF PreviewDisplayView::viewPoint(const QPointF &qtPosition) const
{
    return ViewExtention::yUpPoint(this, qtPosition);
}

void PreviewDisplayView::moveAtPoint(const QPointF &point)
{
    doDVDActionWithPoint(point, Action::MoveAtPoint);
}

void PreviewDisplayView::clickPoint(const QPointF &point)
{
    doDVDActionWithPoint(point, Action::ClickPoint);
}

void PreviewDisplayView::doDVDActionWithPoint(const QPointF &point, Action action)
{
    auto *disc = dynamic_cast<DVDPlayer *>(m_player.get());
    // An empty rectangle must return here, as the fractions below divide by its width and height.
    const QRectF picture = pictureRect();
    if (!disc || picture.isEmpty())
        return;
    // Inclusive of the picture's edges, as the player's own test of a button is.
    if (point.x() < picture.left() || point.x() > picture.right() || point.y() < picture.top()
        || point.y() > picture.bottom())
        return;
    // With the picture at (0, 50) and 400 x 300 in size, the point (100, 200) becomes (0.25, 0.5),
    // where 0 is the bottom edge in y.
    const QPointF fraction(
        (point.x() - picture.x()) / picture.width(), (point.y() - picture.y()) / picture.height());
    if (action == Action::ClickPoint)
        disc->clickPoint(fraction);
    else
        disc->moveAtPoint(fraction);
    update();
}

void PreviewDisplayView::mouseMoveEvent(QMouseEvent *event)
{
    moveAtPoint(viewPoint(event->position()));
}

void PreviewDisplayView::mousePressEvent(QMouseEvent *event)
{
    // Acts on the press, without waiting for the release.
    if (event->button() == Qt::LeftButton)
        clickPoint(viewPoint(event->position()));
}
