#include "audio/LMFIFODataBuffer.h"

#include <algorithm>
#include <cstring>

bool LMFIFODataBuffer::appendBytes(const void *bytes, uint64_t length)
{
    if (length == 0)
        return true;
    if (!bytes)
        return false;
    const auto *begin = static_cast<const uint8_t *>(bytes);
    std::lock_guard guard(m_lock);
    m_writeData.insert(m_writeData.end(), begin, begin + length);
    return true;
}

uint64_t LMFIFODataBuffer::readBytesHelper(uint8_t *destination, uint64_t length)
{
    const uint64_t available = m_readData.size() - m_readIndex;
    const uint64_t count = std::min(length, available);
    if (count > 0) {
        std::memcpy(destination, m_readData.data() + m_readIndex, count);
        m_readIndex += count;
    }
    if (m_readIndex >= m_readData.size()) {
        // The read side is exhausted: the appended bytes become the read side. The emptied
        // buffer keeps its capacity for the next appends.
        m_readIndex = 0;
        m_readData.clear();
        std::swap(m_readData, m_writeData);
    }
    return count;
}

uint64_t LMFIFODataBuffer::readBytes(void *destination, uint64_t length)
{
    if (length == 0 || !destination)
        return 0;
    auto *out = static_cast<uint8_t *>(destination);
    std::lock_guard guard(m_lock);
    const uint64_t queued = m_readData.size() - m_readIndex + m_writeData.size();
    uint64_t copied = readBytesHelper(out, length);
    // The first step stops at the end of the read side; the rest comes from the swapped-in one.
    if (copied < length && copied < queued)
        copied += readBytesHelper(out + copied, length - copied);
    return copied;
}

void LMFIFODataBuffer::clear()
{
    std::lock_guard guard(m_lock);
    m_readData.clear();
    m_writeData.clear();
    m_readIndex = 0;
}

uint64_t LMFIFODataBuffer::length() const
{
    std::lock_guard guard(m_lock);
    return m_readData.size() - m_readIndex + m_writeData.size();
}
