#pragma once

// Encoded packets kept aside until they can be written in their place: appended to a
// temporary file reserved beside a destination (LMPendingOutputFile, never committed) and
// read back once, in order, also while they are still being appended. The file is removed
// with the spool, also when a run is cancelled or fails, so no piece of a title outlives
// its writer.
//
// Threads: one thread appends and then calls finishAppending; one other thread reads, at
// the same time or later. Each packet the reader gets was wholly appended before.

#include "core/LMFFHolders.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class LMPendingOutputFile;

class LMPacketSpool
{
public:
    enum class Read {
        Packet, // the next packet is in the packet given
        Waiting, // none yet; try again
        End, // every packet was read, and appending finished complete
        Failed, // appending finished incomplete, or the file could not be read
    };

    // Reserves the temporary file beside destination; isValid() tells whether it opened.
    explicit LMPacketSpool(const QString &destination);
    ~LMPacketSpool();
    LMPacketSpool(const LMPacketSpool &) = delete;
    LMPacketSpool &operator=(const LMPacketSpool &) = delete;

    bool isValid() const { return m_valid; }
    // Keeps the packet's data, times, duration, position and flags; false when the file could
    // not be written (the spool then ends incomplete).
    bool append(const AVPacket *packet);
    // Ends appending: complete when every packet is there, incomplete when the run that
    // made them stopped or failed.
    void finishAppending(bool complete);
    // The next packet into packet (unreferenced first), waiting at most wait for it.
    Read read(AVPacket *packet, std::chrono::milliseconds wait);

    int64_t packets() const; // appended so far

private:
    std::unique_ptr<LMPendingOutputFile> m_file;
    QFile m_out; // the appending thread's
    QFile m_in; // the reading thread's
    bool m_valid = false;
    // The four fields under the mutex change together: they are what a reader waits on.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;

    int64_t m_written = 0; // bytes of whole records, under the mutex
    int64_t m_packets = 0; // under the mutex
    bool m_finished = false; // under the mutex
    bool m_complete = false; // under the mutex
    int64_t m_readAt = 0; // the reading thread's
};
