/*
 * Focuses itself on a press and accepts the event, so it does not go on to the parent widget.
 */
#include "AppTheme/MouseFirstResponderView.h"

#include <QMouseEvent>

MouseFirstResponderView::MouseFirstResponderView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void MouseFirstResponderView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
