#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <utility>

namespace MenuDialogWorker {

// Runs work on a worker thread of the global pool, then done with its result on the main
// thread; done is dropped when owner is gone by then. The window never waits on the work.
template <class Result>
void run(QObject *owner, std::function<Result()> work, std::function<void(Result)> done)
{
    QPointer<QObject> guard(owner);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)] {
        Result result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result = std::move(result)]() mutable {
                if (guard)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace MenuDialogWorker
