#include "threads/MainThread.h"

#include "base/PlatformLog.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace Platform {

namespace {

// Held while a call is posted and taken by the main thread before it touches the call.
// Qt's event queue already orders the two, but under locks the thread sanitizer cannot
// see (Qt is not built with it); this one it can, so the callers' data handed over in fn
// is not reported as racing. Never held while fn runs. Recursive: a call Qt drops while it
// is being posted is destroyed on the posting thread, inside the lock.
std::recursive_mutex handOverMutex;

void takeOver()
{
    std::lock_guard lock(handOverMutex);
}

// Where a waiting caller learns that its call is over.
struct Completion
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    void finish()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return done; });
    }
};

// The call as it travels through the event queue: built on the calling thread, run and
// destroyed on the main thread. Its destruction releases a waiting caller, also when Qt
// drops the event undelivered (an application quitting), so no caller waits for ever.
class Delivery
{
public:
    Delivery(std::function<void()> fn, std::shared_ptr<Completion> completion)
        : m_fn(std::move(fn))
        , m_completion(std::move(completion))
    {
    }
    Delivery(Delivery &&other) noexcept = default;
    Delivery(const Delivery &) = delete;
    Delivery &operator=(const Delivery &) = delete;
    ~Delivery()
    {
        takeOver();
        m_fn = nullptr; // what the call holds goes before the caller resumes
        if (m_completion)
            m_completion->finish();
    }

    void operator()()
    {
        takeOver();
        m_fn();
    }

private:
    std::function<void()> m_fn;
    std::shared_ptr<Completion> m_completion;
};

} // namespace

bool MainThread::isMainThread()
{
    if (const QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return gettid() == getpid();
}

void MainThread::perform(std::function<void()> fn, bool waitUntilDone)
{
    if (!fn)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        static std::atomic<bool> logged = false;
        if (!logged.exchange(true))
            qCWarning(lcPlatform) << "main-thread call without an application object: run inline";
        fn();
        return;
    }
    if (waitUntilDone && QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    auto completion = waitUntilDone ? std::make_shared<Completion>() : nullptr;
    {
        std::lock_guard lock(handOverMutex);
        QMetaObject::invokeMethod(app, Delivery(std::move(fn), completion), Qt::QueuedConnection);
    }
    if (completion)
        completion->wait();
}

} // namespace Platform
