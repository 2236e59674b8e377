/*
 * The number of places is fixed at construction from cores and memory; after that, m_mutex guards
 * the queue, the count of taken places and the stop flag. take queues a ticket and sleeps on
 * m_changed until that ticket has the turn and a place is free, or the wait is given up. The Place
 * it returns calls giveBack on destruction, which frees the place and wakes the waiters to check
 * again.
 */
#include "threads/RunBudget.h"

#include "threads/WorkerPool.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>

#include <malloc.h>

namespace Platform {

namespace {

// With 15 cores and 1 GiB, the cores allow 7 places and the memory 5, so the result is 5; with
// memory 0 it stays 7. The cores' figure is raised to 1 first because clamp needs an upper bound
// no lower than its lower one.
int placesFor(int cores, int64_t memory)
{
    int places = std::max(1, cores / RunBudget::kCoresPerPlace);
    if (memory > 0)
        places = int(std::clamp<int64_t>(memory / RunBudget::kPlaceBytes, 1, places));
    return places;
}

} // namespace

RunBudget::Place::~Place()
{
    if (m_budget)
        m_budget->giveBack();
}

RunBudget::Place::Place(Place &&other) noexcept
    : m_budget(other.m_budget)
{
    other.m_budget = nullptr;
}

RunBudget::Place &RunBudget::Place::operator=(Place &&other) noexcept
{
    if (this != &other) {
        if (m_budget)
            m_budget->giveBack();
        m_budget = other.m_budget;
        other.m_budget = nullptr;
    }
    return *this;
}

RunBudget::RunBudget()
    : RunBudget(usableCores(), availableMemory())
{
}

RunBudget::RunBudget(int cores, int64_t memory)
    : m_cores(std::max(cores, 1))
    , m_memory(std::max<int64_t>(memory, 0))
    , m_places(placesFor(m_cores, m_memory))
{
}

void RunBudget::setUpAllocator()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kMappedBytes);
        mallopt(M_TOP_PAD, 0);
    });
}

int RunBudget::usableCores()
{
    return WorkerPool::usableCores();
}

int64_t RunBudget::availableMemory()
{
    int64_t available = 0;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : meminfo.readAll().split('\n')) {
            if (line.startsWith("MemAvailable:"))
                available = line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    QFile limitFile(QStringLiteral("/sys/fs/cgroup/memory.max"));
    QFile usedFile(QStringLiteral("/sys/fs/cgroup/memory.current"));
    if (limitFile.open(QIODevice::ReadOnly) && usedFile.open(QIODevice::ReadOnly)) {
        // An unlimited cgroup holds the word "max" here, which fails to parse and leaves limited
        // false, so MemAvailable stands.
        bool limited = false;
        const int64_t limit = limitFile.readAll().trimmed().toLongLong(&limited);
        const int64_t used = usedFile.readAll().trimmed().toLongLong();
        if (limited && limit > used && (available == 0 || limit - used < available))
            available = limit - used;
    }
    return available;
}

int RunBudget::coresOf(int parts) const
{
    return std::max(1, m_cores / std::max(parts, 1));
}

uint64_t RunBudget::nextTurn() const
{
    // Call with m_mutex held. max_element returns the first of equals and the queue is in ticket
    // order, so priorities 3, 8, 8 give the turn to the second caller.
    const auto first = std::max_element(m_waiting.begin(), m_waiting.end(),
        [](const Waiting &a, const Waiting &b) { return a.priority < b.priority; });
    return first == m_waiting.end() ? m_nextTicket : first->ticket;
}

RunBudget::Place RunBudget::take(const std::function<bool()> &stopWaiting, double priority)
{
    std::unique_lock lock(m_mutex);
    const uint64_t ticket = m_nextTicket++;
    // A NaN would break the ordering that max_element relies on, so a priority that is not finite
    // counts as 0.
    m_waiting.push_back({ ticket, std::isfinite(priority) ? priority : 0 });
    // stopWaiting runs with m_mutex held, so it must not call a member of this budget that locks
    // it.
    const auto givenUp = [&] { return m_stopped || (stopWaiting && stopWaiting()); };
    m_changed.wait(lock, [&] { return givenUp() || (m_taken < m_places && nextTurn() == ticket); });
    m_waiting.erase(std::find_if(m_waiting.begin(), m_waiting.end(),
        [ticket](const Waiting &w) { return w.ticket == ticket; }));
    if (givenUp()) {
        lock.unlock();
        m_changed.notify_all(); // the next in line may be first now
        return Place();
    }
    ++m_taken;
    lock.unlock();
    m_changed.notify_all(); // the next in line, when a place is still free
    return Place(this);
}

void RunBudget::returnFreedMemory()
{
    malloc_trim(0);
}

void RunBudget::giveBack()
{
    // Done before the lock, so that trimming holds up no other caller, and before the count drops,
    // so that the next job starts after it.
    returnFreedMemory(); // the job's sources, pictures and encoder are gone by now
    {
        std::lock_guard guard(m_mutex);
        --m_taken;
    }
    // Wakes all, because a single wake-up could reach a waiter whose turn it is not, leaving the
    // place unused.
    m_changed.notify_all();
}

void RunBudget::wake()
{
    {
        std::lock_guard guard(m_mutex); // a waiter between its check and its wait hears this
    }
    m_changed.notify_all();
}

void RunBudget::stop()
{
    {
        std::lock_guard guard(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool RunBudget::isStopped() const
{
    std::lock_guard guard(m_mutex);
    return m_stopped;
}

int RunBudget::taken() const
{
    std::lock_guard guard(m_mutex);
    return m_taken;
}

int RunBudget::waiting() const
{
    std::lock_guard guard(m_mutex);
    return int(m_waiting.size());
}

} // namespace Platform
