/*
 * Paints a list page's row directly, with no child labels, from texts worked out at each paint.
 * Selecting the row also makes its page the structure's current one, and shownName reads that back
 * to decide which row carries the mark. The place of the title count depends on the width of the
 * shown name, so it can shift when the mark comes or goes.
 */
#include "View/ListEditView/PageRowView.h"

#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "View/ListEditView/ListStructure.h"
#include "View/ListEditView/ListTableView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

PageRowView::PageRowView(ListTableView *list)
    : ListRowView(list)
{
}

std::shared_ptr<CodingBase> PageRowView::object() const
{
    return page();
}

QRectF PageRowView::imageRect() const
{
    // Centred in the height: a content height of 40 puts the 25-pixel square at y 7.5.
    return QRectF(contentRect().x() + 15, (contentRect().height() - 25) / 2, 25, 25);
}

QRectF PageRowView::pageNameRect() const
{
    return QRectF(imageRect().right() + 10, 0, 300, contentRect().height());
}

QRectF PageRowView::titleCountsRect() const
{
    // After the name where the name (with its current-page mark) is wider than its place.
    const QFontMetricsF metrics(QFont(QStringLiteral("STIXGeneral"), 18));
    // The name's place is 300 wide and the gap 20, so the count moves once the name is wider than
    // 280: a name of 350 puts it 370 from the name's left edge. The font size measured must stay
    // equal to the 18 passed to drawTitleAtRect in paintEvent.
    const QRectF name = pageNameRect();
    const double left
        = std::max(name.right(), name.left() + metrics.horizontalAdvance(shownName()) + 20);
    return QRectF(left, 0, 200, contentRect().height());
}

QString PageRowView::shownName() const
{
    const auto shown = page();
    if (!shown)
        return {};
    const ListStructure *structure = list() ? list()->structure() : nullptr;
    // Compares the page objects, not their names, so two pages of the same name are not both
    // marked.
    if (structure && structure->currentDVDPage() == shown)
        return QStringLiteral("%1  -  ( current page )").arg(shown->name());
    return shown->name();
}

QString PageRowView::titleCountText() const
{
    const auto shown = page();
    return QStringLiteral("%1 Title").arg(shown ? shown->titleDataArray().size() : 0);
}

void PageRowView::initAllPageControls()
{
    // The accessible name is stored, unlike the painted texts, and includes the mark, so it has to
    // be set again when the name or the current page changes.
    setAccessibleName(shownName());
    update();
}

void PageRowView::select()
{
    // The current page is set before the rows are refreshed, since shownName compares against it.
    // All page rows are refreshed because the row that had the mark must lose it.
    ListRowView::select();
    if (ListStructure *structure = list() ? list()->structure() : nullptr)
        structure->setCurrentDVDPage(page());
    if (list())
        list()->refreshPageRows();
}

void PageRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A dark double rule along the row's bottom edge.
    painter.setPen(QColor::fromRgbF(0.13, 0.13, 0.13));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    painter.setPen(QColor::fromRgbF(0.03, 0.03, 0.03));
    painter.drawLine(QPointF(0, height() - 1.5), QPointF(width(), height() - 1.5));
    fillSelection(painter);
    // The page arrow.
    painter.setRenderHint(QPainter::Antialiasing);
    // Five pixels in on each side leave a 15 by 15 area, filled by a triangle pointing right.
    const QRectF icon = imageRect().adjusted(5, 5, -5, -5);
    QPainterPath arrow;
    arrow.moveTo(icon.topLeft());
    arrow.lineTo(icon.right(), icon.center().y());
    arrow.lineTo(icon.bottomLeft());
    arrow.closeSubpath();
    painter.fillPath(arrow, QColor::fromRgbF(0.2, 1.0, 0.2));
    painter.save();
    const QColor grey = QColor::fromRgbF(0.7, 0.7, 0.7);
    ControllerFunction::drawTitleAtRect(painter, pageNameRect(), shownName(), 18, grey);
    ControllerFunction::drawTitleAtRect(painter, titleCountsRect(), titleCountText(), 18, grey);
    painter.restore();
}
