/*
 * Gives a list row its selection, its highlight and the mouse handling that starts a drag. A left
 * press selects the row's object in the shared ListStructure, takes a picture of the row and hands
 * both picture and position to the list; later moves and the release are simply passed on.
 * Subclasses supply the object, its selection type and the left edge of the content.
 */
#include "View/ListEditView/ListRowView.h"

#include "View/ListEditView/ListStructure.h"
#include "View/ListEditView/ListTableView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

ListRowView::ListRowView(ListTableView *list)
    : QWidget(list)
    , m_list(list)
{
}

QRectF ListRowView::contentRect() const
{
    const double left = contentLeft();
    // The width stops at zero when the row is narrower than the strip on its left.
    return QRectF(left, 0, std::max(0.0, width() - left), height());
}

QRectF ListRowView::contentFrame() const
{
    return contentRect().translated(pos());
}

bool ListRowView::isSelected() const
{
    const ListStructure *structure = m_list ? m_list->structure() : nullptr;
    const auto shown = object();
    // Both type and object must match: ListStructure resets the type after a removal but keeps the
    // object, so the object alone would not tell.
    return structure && shown && structure->selectedType() == selectionType()
        && structure->selectedData() == shown;
}

QLabel *ListRowView::makeLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(QFont(QStringLiteral("STIXGeneral"), 16));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.8, 0.8, 0.8));
    label->setPalette(palette);
    label->setAutoFillBackground(false);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The structure is updated before the list is told, so that whatever the list reads then is the
// new selection.
void ListRowView::select()
{
    if (ListStructure *structure = m_list ? m_list->structure() : nullptr) {
        structure->setSelectedType(selectionType());
        structure->setSelectedData(object());
    }
    if (m_list)
        m_list->selectedTypeDataChanged();
}

void ListRowView::fillSelection(QPainter &painter) const
{
    if (isSelected())
        painter.fillRect(contentRect(), QColor(0, 0, 255));
}

void ListRowView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    select();
    if (m_list) {
        m_list->update();
        // A widget is drawn only on the GUI thread; the picture is taken now, at the press.
        QPixmap shot = grab();
        // The size is in device pixels, so the ratio must be copied as well. A row of 300 by 20 at
        // ratio 2 gives 600 by 40 pixels, and without the ratio it would be drawn at the wrong
        // scale.
        QPixmap faded(shot.size());
        faded.setDevicePixelRatio(shot.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.7);
        painter.drawPixmap(0, 0, shot);
        // Painting must end before the pixmap is handed over.
        painter.end();
        m_list->setMouseDraggedImage(faded);
        m_list->rowPressed(this, event->position(), event->globalPosition());
    }
}

void ListRowView::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports no single button, so the held buttons are tested.
    if (m_list && (event->buttons() & Qt::LeftButton))
        m_list->rowMoved(event->globalPosition());
}

void ListRowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_list && event->button() == Qt::LeftButton)
        m_list->rowReleased(event->globalPosition());
}
