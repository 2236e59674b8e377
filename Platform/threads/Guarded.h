#pragma once

#include <mutex>
#include <utility>

namespace Platform {

// One value behind a lock of its own, read and written whole: a property that one thread
// sets while another reads it. Values that must be read or changed together belong under
// one lock of their owner instead.
//
// Threads: every member may be called from any thread. get returns a copy, so what it
// returns stays valid whatever happens to the property afterwards. The function given to
// modify or read runs under the lock: it must not call back into the same Guarded.
template <class T> class Guarded
{
public:
    Guarded() = default;
    Guarded(T value)
        : m_value(std::move(value))
    {
    }
    Guarded(const Guarded &other)
        : m_value(other.get())
    {
    }
    Guarded &operator=(const Guarded &other)
    {
        if (this != &other)
            set(other.get());
        return *this;
    }

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    // The old value is destroyed after the lock is let go: destroying it may run any code.
    void set(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            std::swap(m_value, value);
        }
    }

    // Stores value and returns the one it replaces, in one step.
    T exchange(T value)
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_value, value);
        return value;
    }

    // Reads and changes the value in one step; returns what f returns.
    template <class F> auto modify(F &&f)
    {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_value);
    }

    // Looks at the value in place, without a copy; returns what f returns.
    template <class F> auto read(F &&f) const
    {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(std::as_const(m_value));
    }

private:
    mutable std::mutex m_mutex;
    T m_value {};
};

} // namespace Platform
