#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Runs open (a call that returns only when its window has closed) and, once its event loop
// runs, body, then close. The body runs from a timer's event, not from a posted call: an
// event loop nested inside the delivery of a posted call (as TestSupport::eventually runs
// one) does not deliver the calls other threads post meanwhile.
inline void whileOpenRun(QObject *context, const std::function<void()> &open,
    const std::function<void()> &body, const std::function<void()> &close)
{
    QTimer start;
    start.setSingleShot(true);
    start.setInterval(1);
    QObject::connect(&start, &QTimer::timeout, context, [&] {
        body();
        close();
    });
    start.start();
    open();
}
