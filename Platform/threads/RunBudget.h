#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace Platform {

// One run's cores and memory (a disc's production, or one conversion on its own), worked
// out once when the budget is made: the cores the process may run on (its affinity mask,
// which taskset and cgroup cpusets narrow) and the memory it may still take (MemAvailable,
// or the cgroup's limit less its use when that is lower). The parts of the run are handed
// their share of it instead of counting for themselves.
//
// The budget also holds the run's places: one for every kCoresPerPlace cores, as far as
// kPlaceBytes each fit in the memory, at least one. A heavy job of the run (one encoder with
// its decoding and picture work, a multiplexer run) takes a place before it starts and gives
// it back when it ends, so that the jobs of all titles and pages of a run share one pool and
// keep every core busy without more than places() of them at once. A free place goes to the
// waiting caller of the highest priority, the first asked among equals: a run gives its
// longest pieces places first, so that they do not end last.
//
// Threads: every member may be called from any thread. A Place must not outlive its budget.
class RunBudget
{
public:
    // What one place keeps busy: an encoder, and its decoding and scaling, each stage on a
    // thread of its own beside the others. Measured on a first disc (HD titles, a slideshow,
    // a page with moving buttons) over 15 cores, a piece keeps one and a half to two cores
    // busy (a 1080p piece: decoding 1, scaling and encoding 0.9), so a place for every core
    // ran twice as many busy threads as cores, and held a piece's decoders, pictures and
    // encoder 15 times over (650 MiB); a place for every two cores took the same CPU time
    // in a third less memory.
    static constexpr int kCoresPerPlace = 2;
    // What one place's decoder, edits, converter and encoder may take.
    static constexpr int64_t kPlaceBytes = int64_t(192) * 1024 * 1024;

    // A taken place, given back when destroyed; empty when the budget was stopped, or the
    // wait given up, before one was free. Given back, it first returns to the system what the
    // allocator keeps of the memory its job freed (malloc_trim), so that the run's memory
    // follows the places held rather than the most every thread's heap once held.
    class Place
    {
    public:
        Place() = default;
        ~Place();
        Place(Place &&other) noexcept;
        Place &operator=(Place &&other) noexcept;
        Place(const Place &) = delete;
        Place &operator=(const Place &) = delete;
        bool isHeld() const { return m_budget != nullptr; }

    private:
        friend class RunBudget;
        explicit Place(RunBudget *budget)
            : m_budget(budget)
        {
        }
        RunBudget *m_budget = nullptr; // non-owning
    };

    // The budget of a run starting now: usableCores() and availableMemory().
    RunBudget();
    // A budget of those cores (at least 1) and bytes (0: not known, not a limit).
    RunBudget(int cores, int64_t memory);
    RunBudget(const RunBudget &) = delete;
    RunBudget &operator=(const RunBudget &) = delete;

    // The cores the calling thread may run on, at least 1.
    static int usableCores();
    // From the first call on, the process's allocator maps every buffer of kMappedBytes or more
    // on its own and gives it back to the system when it is freed. A run starts and ends many
    // decoders, picture stages and encoders on many threads; with the allocator's moving
    // threshold their pictures would come from its per-thread heaps, which keep what they
    // once held, and the run's memory would grow with every piece started instead of following
    // the places. Nor does a heap keep a pad of free memory above its top: each of a run's
    // threads allocates from a heap of its own (about a hundred at a disc's busiest), and the
    // allocator's pad of 128 KiB over each came to some 18 MiB. Called first in main, so that
    // the heaps of the threads started before a run keep none either.
    static void setUpAllocator();
    // Returns to the system what the allocator keeps of the memory a job just freed: its
    // small blocks lie free in the heaps of the threads that used them, which the allocator
    // would otherwise keep. A place calls it when given back; a job of the run that holds no
    // place (a moving button's decoding for a page's pieces) when it ends.
    static void returnFreedMemory();
    static constexpr int kMappedBytes = 256 * 1024;
    // Bytes the process may still take; 0 when that cannot be read.
    static int64_t availableMemory();

    int cores() const { return m_cores; }
    int64_t memory() const { return m_memory; }
    int places() const { return m_places; }
    // The cores of one of parts equal shares, at least 1.
    int coresOf(int parts) const;
    // The cores one place keeps busy: cores over places, at least 1.
    int coresPerPlace() const { return coresOf(m_places); }
    // The threads of a place's encoder: the place's cores less the one its decoding and
    // pictures take, at least 1. On more than one thread FFmpeg's MPEG-2 encoder writes each
    // picture into a zeroed buffer for the largest picture it could make (4 MiB at DVD size)
    // rather than one it grows, for every encoder open at once; measured over a disc's run at
    // two cores a place, one encoder thread took the same CPU and wall time in 40 MiB less.
    int encoderCores() const { return std::max(1, coresPerPlace() - 1); }

    // Blocks until a place is free and it is this caller's turn; an empty place once the
    // budget is stopped or when stopWaiting returns true (checked whenever wake is called).
    // priority: how long the job holds its place, in any unit the run's jobs share.
    Place take(const std::function<bool()> &stopWaiting = {}, double priority = 0);
    // Waiting callers look at their stopWaiting again.
    void wake();
    // Every waiting and later take returns an empty place; held places still come back.
    void stop();
    bool isStopped() const;
    // Places taken now, and callers waiting for one.
    int taken() const;
    int waiting() const;

private:
    void giveBack();

    const int m_cores;
    const int64_t m_memory;
    const int m_places;

    mutable std::mutex m_mutex; // the fields below
    std::condition_variable m_changed;
    struct Waiting
    {
        uint64_t ticket;
        double priority;
    };
    // The ticket whose turn it is among the waiting callers.
    uint64_t nextTurn() const;
    std::deque<Waiting> m_waiting; // the callers waiting, in order
    uint64_t m_nextTicket = 0;
    int m_taken = 0;
    bool m_stopped = false;
};

} // namespace Platform
