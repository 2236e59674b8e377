#pragma once

#include <threads/Guarded.h>

#include <memory>

// Carries one shared object out of a block that runs on another thread (a thumbnail made
// on a movie's queue, for instance). The container holds a strong reference: destroying it
// releases the object.
//
// Threads: object and setObject may be called from any thread; the producer and the
// waiting caller need no further lock.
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
    // Guarded rather than std::atomic<std::shared_ptr>: libstdc++ 12 implements that with a
    // lock bit ThreadSanitizer cannot see, and every access here is short anyway.
    Platform::Guarded<std::shared_ptr<void>> m_object;
};
