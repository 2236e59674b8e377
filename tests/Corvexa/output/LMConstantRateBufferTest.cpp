#include <output/LMConstantRateBuffer.h>

#include <core/LMFFHolders.h>

#include <gtest/gtest.h>

#include <QByteArray>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cmath>

namespace {

// A packet of that many bytes, each 0xFF, so that the zeros appended show.
LMFFPacketPtr packetOf(int bytes)
{
    LMFFPacketPtr packet(av_packet_alloc());
    if (packet && av_new_packet(packet.get(), bytes) == 0)
        std::fill(packet->data, packet->data + bytes, uint8_t(0xFF));
    return packet;
}

} // namespace

// Pictures replayed through the model: the level before each picture never passes the size,
// stuffing comes only where it would, and a picture that spends more than a frame brings
// gets none.
TEST(LMConstantRateBuffer, stuffsOnlyWhatWouldOverflow)
{
    struct Case
    {
        const char *name;
        int64_t size, start;
        double bitsPerFrame;
        int pictureBytes, pictures;
        int64_t stuffed; // bytes in all
    };
    // 8,000.25 bits a frame against 1,000-byte pictures: a byte every 32 frames once full;
    // 800 bits a frame over: 100 bytes a frame from the one that would pass the size.
    const Case cases[] = {
        { "full, a fraction of a bit over", 100000, 100000, 8000.25, 1000, 320, 10 },
        { "full, whole bytes over", 100000, 100000, 8800.0, 1000, 10, 1000 },
        { "filling up first", 100000, 60000, 8800.0, 1000, 100, 50 * 100 },
        { "spending more than comes in", 100000, 100000, 7999.5, 1000, 100, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LMConstantRateBuffer buffer(c.size, c.start, c.bitsPerFrame);
        double level = double(c.start);
        for (int i = 0; i < c.pictures; ++i) {
            LMFFPacketPtr packet = packetOf(c.pictureBytes);
            ASSERT_TRUE(packet);
            ASSERT_TRUE(buffer.stuff(packet.get()));
            const int added = packet->size - c.pictureBytes;
            ASSERT_GE(added, 0);
            EXPECT_TRUE(std::all_of(packet->data, packet->data + c.pictureBytes,
                [](uint8_t byte) { return byte == 0xFF; }));
            EXPECT_TRUE(std::all_of(packet->data + c.pictureBytes, packet->data + packet->size,
                [](uint8_t byte) { return byte == 0; }));
            level += c.bitsPerFrame - 8.0 * packet->size;
            EXPECT_LE(level, double(c.size)) << "before picture " << i + 1;
            // No more than the byte that brings it back under the size.
            if (added > 0) {
                EXPECT_GT(level + 8.0, double(c.size)) << "before picture " << i + 1;
            }
        }
        EXPECT_DOUBLE_EQ(buffer.level(), level);
        EXPECT_EQ(buffer.stuffedBytes(), c.stuffed);
    }
}

// Zeros go after the data, which stays; nothing to append leaves the packet as it was.
TEST(LMConstantRateBuffer, appendsZerosAfterThePacketsData)
{
    LMFFPacketPtr packet = packetOf(4);
    ASSERT_TRUE(packet);
    ASSERT_TRUE(LMConstantRateBuffer::appendZeros(packet.get(), 0));
    EXPECT_EQ(packet->size, 4);
    ASSERT_TRUE(LMConstantRateBuffer::appendZeros(packet.get(), 3));
    ASSERT_EQ(packet->size, 7);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(packet->data), packet->size),
        QByteArray("\xFF\xFF\xFF\xFF\x00\x00\x00", 7));
    EXPECT_FALSE(LMConstantRateBuffer::appendZeros(nullptr, 1));
}
