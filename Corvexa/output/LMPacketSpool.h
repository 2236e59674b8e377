#pragma once

// Encoded packets kept aside until they can be written in their place: appended to a
// temporary file reserved beside a destination (LMPendingOutputFile, never committed), then
// read back once, in order. The file is removed with the spool, also when a run is
// cancelled or fails, so no piece of a title outlives its writer.
//
// Threads: one thread appends, then (after finishAppending) one thread reads; the two
// never overlap.

#include "core/LMFFHolders.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

class LMPendingOutputFile;

class LMPacketSpool
{
public:
    // Reserves the temporary file beside destination; isValid() tells whether it opened.
    explicit LMPacketSpool(const QString &destination);
    ~LMPacketSpool();
    LMPacketSpool(const LMPacketSpool &) = delete;
    LMPacketSpool &operator=(const LMPacketSpool &) = delete;

    bool isValid() const { return m_valid; }
    // Keeps the packet's data, times, duration and flags; false when the file could not be
    // written (the spool is then invalid).
    bool append(const AVPacket *packet);
    // Ends appending; reading starts at the first packet.
    bool finishAppending();
    // The next packet into packet (unreferenced first); false at the end or on a read error.
    bool read(AVPacket *packet);

    int64_t packets() const { return m_packets; }
    int64_t bytes() const { return m_bytes; } // of packet data

private:
    std::unique_ptr<LMPendingOutputFile> m_file;
    QFile m_io;
    bool m_valid = false;
    int64_t m_packets = 0;
    int64_t m_bytes = 0;
};
