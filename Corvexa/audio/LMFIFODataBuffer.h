#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// A locked byte queue of interleaved float samples between a producer (a movie's decode queue,
// the mixer player) and the audio render thread.
//
// Appends go to one buffer and reads consume the other from a moving index; the two swap roles
// when the read side runs dry, so queued bytes are never shifted toward the front. Every public
// call holds the buffer's own lock for its whole run, so any thread may call any of them.
class LMFIFODataBuffer
{
public:
    LMFIFODataBuffer() = default;
    LMFIFODataBuffer(const LMFIFODataBuffer &) = delete;
    LMFIFODataBuffer &operator=(const LMFIFODataBuffer &) = delete;

    // Copies n bytes from bytes to the end of the queue; true. A null source with n > 0 is
    // refused (false).
    bool appendBytes(const void *bytes, uint64_t length);
    // Copies min(length, queued bytes) bytes from the front of the queue into destination and
    // removes them; returns the count copied. destination must hold length bytes.
    uint64_t readBytes(void *destination, uint64_t length);
    // Empties the queue.
    void clear();
    // Bytes queued.
    uint64_t length() const;

private:
    // One step of readBytes; the caller holds m_lock.
    uint64_t readBytesHelper(uint8_t *destination, uint64_t length);

    mutable std::mutex m_lock; // the three below change together
    uint64_t m_readIndex = 0; // bytes of m_readData already consumed
    std::vector<uint8_t> m_readData;
    std::vector<uint8_t> m_writeData;
};
