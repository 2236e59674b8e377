#pragma once

#include <functional>

namespace Platform {

// Calls onto the thread of the QCoreApplication (the main thread, where the event loop and
// every widget live). Callable from any thread.
class MainThread
{
public:
    // True on the application object's thread; before one exists (or after it is gone),
    // true on the process's initial thread.
    static bool isMainThread();

    // Queues fn behind the events already posted to the main thread; calls from one
    // thread run in the order made. With waitUntilDone the caller blocks until fn has run
    // (on the main thread itself fn then runs inline, so this cannot deadlock); without,
    // it returns at once, even on the main thread. fn must not throw: it runs inside the
    // event loop. Waiting from a thread that the main thread is itself waiting for deadlocks,
    // as any two threads waiting for each other do. With no QCoreApplication fn runs inline
    // on the calling thread (logged once).
    static void perform(std::function<void()> fn, bool waitUntilDone);
};

} // namespace Platform
