#pragma once

#include <mutex>

// The engine's one process-wide recursive lock ("avcodec_open/close"). It still serialises
// stream probing when a source opens (with the start-time fix and the WavPack duration
// guess), decoder opening and closing, encoder opening when the file writer adds a stream,
// and output codec closing when a writer stops. Opening input files, reading, decoding,
// seeking and writing packets run outside it.
//
// Why it stays: FFmpeg 5.1 no longer needs it for its own safety (avcodec_open2 takes
// libavcodec's internal lock for codecs whose set-up is not thread-safe, and distinct
// contexts close independently). It remains the engine's promise that no two of these
// steps run at once while import threads, movie decode queues and the conversion thread
// open and close medias concurrently, so a burst of imports probes and starts decoders
// (each with its threads and buffers) one after the other. Holding it while reading a
// packet or encoding a frame would stall every other media; keep it to these steps.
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
