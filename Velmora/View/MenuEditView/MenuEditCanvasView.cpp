/*
 * Fits the menu's design rectangle into the widget and paints the page's picture there. A resize
 * or page change recomputes one transform, which this view's painting and the shape layer share,
 * so the two stay aligned. Without a controller the design rectangle is empty, the transform is
 * the identity and nothing is painted.
 */
#include "View/MenuEditView/MenuEditCanvasView.h"

#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "View/MenuEditView/MenuEditShapeView.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

MenuEditCanvasView::MenuEditCanvasView(MenuEditViewController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_shapeView(new MenuEditShapeView(controller, this))
{
    setAccessibleName(QStringLiteral("Menu canvas"));
    m_shapeView->setGeometry(rect());
    // The shape layer stays beneath the other children, so they are drawn over it and get the
    // mouse first.
    m_shapeView->lower();
}

MenuEditCanvasView::~MenuEditCanvasView() = default;

QRectF MenuEditCanvasView::menuCanvasRect() const
{
    return m_controller ? m_controller->menuCanvasRect() : QRectF();
}

std::shared_ptr<DVDPage> MenuEditCanvasView::currentMenu() const
{
    return m_controller ? m_controller->currentMenu() : nullptr;
}

QTransform MenuEditCanvasView::designTransform(const QSizeF &viewSize, const QRectF &design)
{
    if (design.width() <= 0 || design.height() <= 0)
        return {};
    // Leaves 8 pixels free on each side.
    const float innerW = float(viewSize.width() - 16);
    const float innerH = float(viewSize.height() - 16);
    const auto ratio = [](float a, float b) { return b > 0 ? a / b : a; };
    // The tighter axis decides. A 720 x 480 design in a 736 x 316 view has ratios 720/720 = 1 and
    // 480/300 = 1.6, so k is 1.6 and a unit takes 0.625 pixels. The 0.01 floor caps enlargement at
    // 100 pixels per unit.
    const float k = std::max(
        { ratio(float(design.width()), innerW), ratio(float(design.height()), innerH), 0.01f });
    const float fittedW = float(design.width()) / k;
    // s design units per pixel, as the fitted width gives it.
    const float s = float(design.width()) / std::max(fittedW, 1.0f);
    const double pixels = 1.0 / double(s);
    const QPointF c = design.center();
    // Design y runs upward and widget y downward, hence the negative scale; the offsets put the
    // design's centre at the view's centre.
    return QTransform(pixels, 0, 0, -pixels, viewSize.width() / 2 - c.x() * pixels,
        viewSize.height() / 2 + c.y() * pixels);
}

double MenuEditCanvasView::designUnitsPerPixel() const
{
    return m_transform.m11() > 0 ? 1.0 / m_transform.m11() : 1.0;
}

void MenuEditCanvasView::updateViewBoundsWhenMenuPageChanged()
{
    // The other children were placed for the old transform, so they are hidden here, on every
    // resize too, and must be placed and shown again by their owner.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != m_shapeView)
            child->hide();
    m_transform = designTransform(QSizeF(size()), menuCanvasRect());
    m_shapeView->setGeometry(rect());
    m_shapeView->setDesignTransform(m_transform);
    update();
}

void MenuEditCanvasView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateViewBoundsWhenMenuPageChanged();
}

void MenuEditCanvasView::paintEvent(QPaintEvent *)
{
    const auto page = currentMenu();
    const QRectF design = menuCanvasRect();
    if (!page || design.isEmpty())
        return;
    // The page's own drawing (its background drawer, picture and items) at the still time.
    const QImage picture = page->pictureAtTime(DVDPageItem::stillTime);
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // mapRect returns an upright rectangle despite the flipped axis, so the picture is not drawn
    // upside down.
    painter.drawImage(m_transform.mapRect(design), picture);
}
