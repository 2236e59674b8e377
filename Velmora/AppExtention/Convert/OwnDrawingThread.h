#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace Platform {
class SerialQueue;
}

// The thread of one movie whose frames are drawn rather than decoded (a menu page, a
// slideshow), where the preview's player has them drawn so that it never waits on a
// drawing: tasks run one at a time, in order.
//
// Threads: any. Going, it waits for nothing: a task under way or still queued ends on the
// thread afterwards, so tasks hold what they use (a movie weakly, to let a movie that has
// gone be); the thread is joined elsewhere, and the application's end waits for it.
class OwnDrawingThread
{
public:
    explicit OwnDrawingThread(const QString &name);
    ~OwnDrawingThread();
    OwnDrawingThread(const OwnDrawingThread &) = delete;
    OwnDrawingThread &operator=(const OwnDrawingThread &) = delete;

    void async(std::function<void()> task);
    // Returns once the task has run; on the thread itself it runs at once.
    void sync(std::function<void()> task);

private:
    std::shared_ptr<Platform::SerialQueue> m_queue;
};
