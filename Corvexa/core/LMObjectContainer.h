#pragma once

#include <memory>
#include <mutex>

// Carries one shared object out of a block that runs on another thread (a thumbnail made
// on a movie's queue, for instance). Reading and replacing the object are atomic, so the
// producer and the waiting caller need no further lock. The container holds a strong
// reference: destroying it releases the object.
class LMObjectContainer
{
public:
    LMObjectContainer() = default;
    explicit LMObjectContainer(std::shared_ptr<void> object)
        : m_object(std::move(object))
    {
    }
    LMObjectContainer(const LMObjectContainer &) = delete;
    LMObjectContainer &operator=(const LMObjectContainer &) = delete;

    std::shared_ptr<void> object() const;
    void setObject(std::shared_ptr<void> object);

private:
    // A mutex rather than std::atomic<std::shared_ptr>: libstdc++ 12 implements that with a
    // lock bit ThreadSanitizer cannot see, and every access here is short anyway.
    mutable std::mutex m_mutex;
    std::shared_ptr<void> m_object;
};
