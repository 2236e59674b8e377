/*
 * Moves keyboard focus, converts points between screen, window and view, and helps with buttons
 * and band painting. Screen points reach a view in two steps, first to its window and then down to
 * the view. The functions keep no state, and those that take a widget accept null.
 */
#include "AppExtention/ViewExtention.h"

#include <QCursor>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

namespace ViewExtention {

void makeFirstResponder(QWidget *view)
{
    if (!view)
        return;
    if (view->focusPolicy() != Qt::NoFocus) {
        view->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *window = view->window();
    // The window's own focus widget is used, so this works even while another window is active.
    if (QWidget *focused = window->focusWidget())
        focused->clearFocus();
}

QPointF convertScreenPointToBasePoint(const QWidget *view, const QPointF &screenPoint)
{
    if (!view)
        return {};
    return view->window()->mapFromGlobal(screenPoint);
}

QPointF currentScreenPoint(const QWidget *view)
{
    if (!view)
        return {};
    const QPointF inWindow = convertScreenPointToBasePoint(view, QPointF(QCursor::pos()));
    // mapFrom() needs an ancestor's coordinates, which is why the point is brought into the window
    // first.
    return view->mapFrom(view->window(), inWindow);
}

QPointF yUpPoint(const QWidget *view, const QPointF &qtPosition)
{
    // In a view 100 high, a y of 30 becomes 70.
    return view ? QPointF(qtPosition.x(), view->height() - qtPosition.y()) : qtPosition;
}

std::optional<QPointF> arrowKeyStep(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return QPointF(0, 1);
    case Qt::Key_Down:
        return QPointF(0, -1);
    case Qt::Key_Left:
        return QPointF(-1, 0);
    case Qt::Key_Right:
        return QPointF(1, 0);
    default:
        return std::nullopt;
    }
}

void noDefaultButtons(QWidget *window)
{
    if (!window)
        return;
    // The buttons of the panels it owns (file and colour panels) are their own windows'.
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->window() != window->window())
            continue;
        // Clearing auto-default stops a dialog from making the button its default on focus; the
        // next call drops the default status it may already have.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void fillGreyBand(QPainter &painter, const QRect &rect, double top, double bottom)
{
    // Ends one past QRect::bottom(), which is top + height - 1: a band 20 high from 0 runs to 20,
    // not 19.
    QLinearGradient gradient(0, rect.top(), 0, rect.top() + rect.height());
    gradient.setColorAt(0, QColor::fromRgbF(float(top), float(top), float(top)));
    gradient.setColorAt(1, QColor::fromRgbF(float(bottom), float(bottom), float(bottom)));
    painter.fillRect(rect, gradient);
}

} // namespace ViewExtention
