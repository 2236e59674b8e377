#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>

class QAction;
class QAbstractButton;
class QMenu;
class QWidget;

// A menu item that stands for a button of a window: choosing it, or pressing its shortcut,
// clicks the button, and it is enabled exactly while the button could be clicked (enabled
// and shown, so that a button on a hidden tab is out of reach by key as by mouse). The
// button stays the one source of truth; the item only follows it. Owned by the menu.
class ButtonMenuItem : public QObject
{
    Q_OBJECT
public:
    // Adds the item titled title (with its mnemonic) to menu for button, before the item
    // before or at the end; returns its action.
    static QAction *add(QMenu *menu, const QString &title, const QKeySequence &shortcut,
        QAbstractButton *button, QAction *before = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ButtonMenuItem(QAction *action, QAbstractButton *button);
    void follow();

    QPointer<QAction> m_action;
    // As a widget: the button hides and says it is destroyed from its widget destructor,
    // where it is no longer a button.
    QPointer<QWidget> m_button;
};
