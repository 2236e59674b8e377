/*
 * Exercises a byte queue that collects appended data in one buffer while reads drain another. The
 * first tests run on one thread and check byte values, lengths and empty input. The last two send
 * numbered 8-byte records between threads, so a lost, repeated, reordered or torn record shows up
 * in the numbers.
 */
#include <audio/LMFIFODataBuffer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Consecutive byte values, so each byte tells its position. Values wrap after 255; the tests stay
// far below that.
std::vector<uint8_t> sequence(uint8_t first, size_t count)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

} // namespace

TEST(LMFIFODataBuffer, ReadsAcrossTheSwappedBuffersInOrder)
{
    LMFIFODataBuffer fifo;
    const auto first = sequence(0, 10);
    const auto second = sequence(10, 8);
    ASSERT_TRUE(fifo.appendBytes(first.data(), first.size()));
    uint8_t head[4];
    // This read takes the first block over to the read side, so the next append lands in the other
    // buffer.
    EXPECT_EQ(fifo.readBytes(head, 4), 4u);
    EXPECT_EQ(std::vector<uint8_t>(head, head + 4), sequence(0, 4));
    // 6 bytes left on the read side, 8 appended behind them.
    ASSERT_TRUE(fifo.appendBytes(second.data(), second.size()));
    EXPECT_EQ(fifo.length(), 14u);

    std::vector<uint8_t> out(20, 0xee);
    // Asks for 20 bytes but gets the 14 available: 6 left from the first block, then 8 from the
    // second, with values 4 to 17.
    EXPECT_EQ(fifo.readBytes(out.data(), out.size()), 14u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 14), sequence(4, 14));
    EXPECT_EQ(out[14], 0xee) << "a short read writes nothing past what it copied";
    EXPECT_EQ(fifo.length(), 0u);
}

TEST(LMFIFODataBuffer, PartialReadsClearAndEmptyCases)
{
    LMFIFODataBuffer fifo;
    uint8_t out[16];
    EXPECT_EQ(fifo.readBytes(out, sizeof out), 0u);
    // A null pointer is accepted with length zero and refused with any bytes to copy, here 4.
    EXPECT_TRUE(fifo.appendBytes(nullptr, 0));
    EXPECT_FALSE(fifo.appendBytes(nullptr, 4));

    const auto bytes = sequence(0, 12);
    fifo.appendBytes(bytes.data(), bytes.size());
    EXPECT_EQ(fifo.readBytes(out, 5), 5u);
    EXPECT_EQ(fifo.length(), 7u);
    // Twelve bytes come out as 5, 5 and 2, so the second read starts at value 5 and the last one
    // ends with 11 in out[1].
    EXPECT_EQ(fifo.readBytes(out, 5), 5u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(fifo.readBytes(out, 5), 2u);
    EXPECT_EQ(out[1], 11);

    // Append, read 3, append again: 9 bytes are left on the read side and 12 wait behind them, so
    // clear() has to empty both buffers.
    fifo.appendBytes(bytes.data(), bytes.size());
    fifo.readBytes(out, 3);
    fifo.appendBytes(bytes.data(), bytes.size());
    fifo.clear();
    EXPECT_EQ(fifo.length(), 0u);
    EXPECT_EQ(fifo.readBytes(out, sizeof out), 0u);
    // Usable again after clear, from the start.
    fifo.appendBytes(bytes.data(), 4);
    EXPECT_EQ(fifo.readBytes(out, sizeof out), 4u);
    EXPECT_EQ(out[3], 3);
}

// A writer appends numbered 8-byte records in blocks while a reader takes odd-sized multiples
// of records; with no clear the reader sees every record once, in order.
TEST(LMFIFODataBuffer, ConcurrentWriterAndReaderKeepOrder)
{
    LMFIFODataBuffer fifo;
    constexpr uint64_t kRecords = 200000;
    std::thread writer([&] {
        std::vector<uint64_t> block;
        for (uint64_t next = 0; next < kRecords;) {
            block.clear();
            // Blocks of 37 records against reads of up to 53 keep the block and read boundaries
            // from lining up. The last block is shorter.
            for (int i = 0; i < 37 && next < kRecords; ++i)
                block.push_back(next++);
            fifo.appendBytes(block.data(), block.size() * sizeof(uint64_t));
        }
    });
    uint64_t expected = 0;
    bool inOrder = true;
    std::vector<uint64_t> chunk(53);
    while (expected < kRecords && inOrder) {
        const uint64_t got = fifo.readBytes(chunk.data(), chunk.size() * sizeof(uint64_t));
        // Appends and requests are multiples of 8 bytes, so a read must never end inside a record.
        ASSERT_EQ(got % sizeof(uint64_t), 0u);
        // After the first mismatch the && skips the increment, so expected stays near the place of
        // the error.
        for (uint64_t i = 0; i < got / sizeof(uint64_t); ++i)
            inOrder = inOrder && chunk[i] == expected++;
        // An empty queue is not the end, as the writer may just be behind.
        if (got == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, kRecords);
    EXPECT_EQ(fifo.length(), 0u);
}

// With a third thread clearing now and then, records are dropped but never reordered,
// duplicated or torn, and length stays consistent with what can be read.
TEST(LMFIFODataBuffer, ConcurrentClearOnlyDropsWholeRecords)
{
    LMFIFODataBuffer fifo;
    std::atomic<bool> done { false };
    std::thread writer([&] {
        // Numbering starts at 1 so that the first record is greater than the reader's initial 0.
        uint64_t next = 1;
        std::vector<uint64_t> block(64);
        for (int round = 0; round < 4000; ++round) {
            for (auto &value : block)
                value = next++;
            fifo.appendBytes(block.data(), block.size() * sizeof(uint64_t));
        }
        // Set after the last append, so a reader that sees it knows no more data will come.
        done = true;
    });
    std::thread clearer([&] {
        while (!done) {
            fifo.clear();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    uint64_t last = 0;
    bool increasing = true;
    bool whole = true;
    std::vector<uint64_t> chunk(100);
    // done is tested before the length: once it is set, an empty queue stays empty and the loop
    // can end.
    while (!done || fifo.length() > 0) {
        const uint64_t got = fifo.readBytes(chunk.data(), chunk.size() * sizeof(uint64_t));
        whole = whole && got % sizeof(uint64_t) == 0;
        for (uint64_t i = 0; i < got / sizeof(uint64_t); ++i) {
            // Only growth is required, not steps of one, because a clear leaves gaps in the
            // numbers.
            increasing = increasing && chunk[i] > last;
            last = chunk[i];
        }
    }
    writer.join();
    clearer.join();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(increasing);
}
