#pragma once

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

// Counts the key presses that reach a widget of any window but the one a person types into,
// while it lives.
class KeysElsewhere : public QObject
{
public:
    explicit KeysElsewhere(const QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~KeysElsewhere() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            if (const auto *widget = qobject_cast<QWidget *>(watched);
                widget && widget->window() != m_window)
                ++count;
        return false;
    }
    int count = 0;

private:
    const QWidget *m_window;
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
