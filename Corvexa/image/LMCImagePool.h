#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class LMBitmapImage;

// Two queues of bitmaps between the converter's producer and consumer threads: free
// bitmaps, ready to be drawn into, and buffered ones, drawn and waiting for the consumer,
// oldest first. Each queue has a lock of its own, held for one get, append or clear only;
// no call holds both. The pool sets no size limit: its owner decides how many bitmaps
// circulate. Every call may come from any thread.
class LMCImagePool
{
public:
    LMCImagePool();
    ~LMCImagePool();
    LMCImagePool(const LMCImagePool &) = delete;
    LMCImagePool &operator=(const LMCImagePool &) = delete;

    // The first free bitmap, taken out with every other entry for the same object; null
    // when there is none.
    std::shared_ptr<LMBitmapImage> getFreeImageContext();
    // Appended at the end; null is ignored.
    void appendFreeImageContext(const std::shared_ptr<LMBitmapImage> &image);
    // The oldest buffered bitmap, taken out like getFreeImageContext's; null when none.
    std::shared_ptr<LMBitmapImage> getBufferedImageContext();
    void appendBufferedImageContext(const std::shared_ptr<LMBitmapImage> &image);
    // Empties the buffered queue, then the free one.
    void clearPool();

    // Snapshots of the queues, first entry first.
    std::vector<std::shared_ptr<LMBitmapImage>> bufferedImageContextArray() const;
    std::vector<std::shared_ptr<LMBitmapImage>> freeImageContextArray() const;

private:
    struct Queue
    {
        mutable std::mutex lock;
        std::deque<std::shared_ptr<LMBitmapImage>> images;

        std::shared_ptr<LMBitmapImage> takeFirst();
        void append(const std::shared_ptr<LMBitmapImage> &image);
        void clear();
        std::vector<std::shared_ptr<LMBitmapImage>> snapshot() const;
    };

    Queue m_buffered;
    Queue m_free;
};
