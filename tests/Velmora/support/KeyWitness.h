#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <set>

// The windows that key presses reached while it lives, each step of a key's propagation
// included: a test of one window's keys sees that no other window took any.
struct KeyWitness : QObject
{
    KeyWitness() { qApp->installEventFilter(this); }
    ~KeyWitness() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            if (auto *widget = qobject_cast<QWidget *>(watched)) {
                windows.insert(widget->window());
                if (event->type() == QEvent::KeyPress)
                    ++presses;
                if (!seen.contains(widget->window()))
                    seen << QPointer<QWidget>(widget->window());
            }
        }
        return false;
    }
    // The windows other than window that a key reached, by title and object name.
    QStringList otherWindows(const QWidget *window) const
    {
        QStringList names;
        for (const auto &receiver : seen)
            if (receiver != window)
                names << (receiver ? receiver->windowTitle() + "/" + receiver->objectName()
                                   : QStringLiteral("(gone)"));
        return names;
    }

    std::set<QWidget *> windows;
    int presses = 0; // key presses seen at any widget, each step counted
    QList<QPointer<QWidget>> seen;
};

// Makes the window the active one, as a person's click on it would; false when it never is.
inline bool activate(QWidget *window)
{
    window->activateWindow();
    // The platform's activation arrives later; a sheet's parent may count as active before.
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Presses Tab in the window until target has the focus, at most limit times; whether it got
// there.
inline bool tabTo(QWidget *window, const QWidget *target, int limit = 40)
{
    for (int i = 0; i < limit && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}
