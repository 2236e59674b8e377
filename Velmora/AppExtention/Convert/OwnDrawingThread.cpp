#include "AppExtention/Convert/OwnDrawingThread.h"

#include <threads/SerialQueue.h>

OwnDrawingThread::OwnDrawingThread(const QString &name)
    : m_queue(std::make_shared<Platform::SerialQueue>(name))
{
}

OwnDrawingThread::~OwnDrawingThread()
{
    if (m_queue->isCurrent())
        return; // the queue lets its own thread go on, detached
    // The last hold goes with a task of its own, on the thread: nobody joins it here.
    Platform::SerialQueue *const queue = m_queue.get();
    queue->async([held = std::move(m_queue)] {});
}

void OwnDrawingThread::async(std::function<void()> task)
{
    m_queue->async(std::move(task));
}

void OwnDrawingThread::sync(std::function<void()> task)
{
    m_queue->sync(std::move(task));
}
