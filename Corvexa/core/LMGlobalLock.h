#pragma once

#include <mutex>

// The engine's one process-wide recursive lock ("avcodec_open/close"). It serialises the
// FFmpeg calls that are not safe to run concurrently across medias: stream probing when a
// source opens, decoder opening and closing, encoder opening and output codec closing.
// Opening input files, reading, decoding, seeking and writing packets run outside it.
class LMGlobalLock
{
public:
    static std::recursive_mutex &mutex();

    // Holds the lock for its lifetime; recursive, so nested guards on one thread are fine.
    class Guard
    {
    public:
        Guard()
            : m_lock(LMGlobalLock::mutex())
        {
        }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        std::lock_guard<std::recursive_mutex> m_lock;
    };
};
