/*
 * Passes bitmaps between threads by shared pointer, each queue guarded by its own mutex. The
 * pool's calls only forward to a Queue, and neither queue knows what the other holds, so the
 * caller makes each move from free to buffered and back.
 */
#include "image/LMCImagePool.h"

#include "image/LMBitmapImage.h"

#include <algorithm>

LMCImagePool::LMCImagePool() = default;
LMCImagePool::~LMCImagePool() = default;

std::shared_ptr<LMBitmapImage> LMCImagePool::Queue::takeFirst()
{
    std::lock_guard<std::mutex> guard(lock);
    if (images.empty())
        return nullptr;
    // A copy, not a reference, because the erase below removes the front entry itself. With A, B,
    // A queued, A is returned and only B stays.
    std::shared_ptr<LMBitmapImage> first = images.front();
    // An object appended twice leaves on its first get: two threads must never draw it.
    std::erase(images, first);
    return first;
}

void LMCImagePool::Queue::append(const std::shared_ptr<LMBitmapImage> &image)
{
    if (!image)
        return;
    std::lock_guard<std::mutex> guard(lock);
    images.push_back(image);
}

void LMCImagePool::Queue::clear()
{
    // The bitmaps are released outside the lock.
    std::deque<std::shared_ptr<LMBitmapImage>> released;
    // Declared after released, so it is destroyed first and unlocks before the bitmaps go.
    std::lock_guard<std::mutex> guard(lock);
    released.swap(images);
}

std::vector<std::shared_ptr<LMBitmapImage>> LMCImagePool::Queue::snapshot() const
{
    std::lock_guard<std::mutex> guard(lock);
    return { images.begin(), images.end() };
}

std::shared_ptr<LMBitmapImage> LMCImagePool::getFreeImageContext()
{
    return m_free.takeFirst();
}

void LMCImagePool::appendFreeImageContext(const std::shared_ptr<LMBitmapImage> &image)
{
    m_free.append(image);
}

std::shared_ptr<LMBitmapImage> LMCImagePool::getBufferedImageContext()
{
    return m_buffered.takeFirst();
}

void LMCImagePool::appendBufferedImageContext(const std::shared_ptr<LMBitmapImage> &image)
{
    m_buffered.append(image);
}

void LMCImagePool::clearPool()
{
    // The two locks are taken in turn, so another thread can append to the buffered queue while
    // the free one is being cleared.
    m_buffered.clear();
    m_free.clear();
}

std::vector<std::shared_ptr<LMBitmapImage>> LMCImagePool::bufferedImageContextArray() const
{
    return m_buffered.snapshot();
}

std::vector<std::shared_ptr<LMBitmapImage>> LMCImagePool::freeImageContextArray() const
{
    return m_free.snapshot();
}
