#pragma once

#include <QApplication>
#include <QEvent>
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
            if (auto *widget = qobject_cast<QWidget *>(watched))
                windows.insert(widget->window());
        }
        return false;
    }
    std::set<QWidget *> windows;
};
