/*
 * add() creates the action and a ButtonMenuItem parented to it, so the link lasts as long as the
 * action. State flows from the button's events through follow() to the action, and a trigger flows
 * back as a click.
 */
#include "AppExtention/ButtonMenuItem.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QMenu>

QAction *ButtonMenuItem::add(QMenu *menu, const QString &title, const QKeySequence &shortcut,
    QAbstractButton *button, QAction *before)
{
    auto *action = new QAction(title, menu);
    // A null before appends the action at the end.
    menu->insertAction(before, action);
    action->setShortcut(shortcut);
    new ButtonMenuItem(action, button);
    return action;
}

ButtonMenuItem::ButtonMenuItem(QAction *action, QAbstractButton *button)
    : QObject(action)
    , m_action(action)
    , m_button(button)
{
    button->installEventFilter(this);
    connect(action, &QAction::triggered, this, [this] {
        // The key fires while the state may be a moment old; the button decides.
        auto *target = qobject_cast<QAbstractButton *>(m_button.data());
        if (target && target->isEnabled() && target->isVisible())
            target->click();
    });
    // By the time destroyed is emitted m_button already reads as null, so follow() disables the
    // action.
    connect(button, &QObject::destroyed, this, &ButtonMenuItem::follow);
    follow();
}

bool ButtonMenuItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::EnabledChange:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
        }
    }
    // The event is only observed; the base class returns false, so the button still receives it.
    return QObject::eventFilter(watched, event);
}

void ButtonMenuItem::follow()
{
    if (m_action)
        m_action->setEnabled(m_button && m_button->isEnabled() && m_button->isVisible());
}
