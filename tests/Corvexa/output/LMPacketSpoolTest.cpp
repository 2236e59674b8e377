/*
 * Exercises a packet spool from both ends: one thread appends numbered packets while the test
 * thread reads them back, and each field is checked against the number its packet was built from.
 * The reader learns the state of the spool from the result of read, which tells a packet from a
 * wait, an end and a failure. The flag given to finishAppending decides which of the last two the
 * reader meets once the appended packets are used up.
 */
#include <output/LMPacketSpool.h>

#include "TestSupport.h"
#include <core/LMFFHolders.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/packet.h>
}

#include <QDir>

#include <cstring>
#include <thread>

using namespace TestSupport;

namespace {

using namespace std::chrono_literals;

// Derives every value from the index, so a reader that merely counts can rebuild what it should
// get. Packet 18 has 118 bytes of value 18, pos 1018 and the key flag; packet 19 has no flag.
LMFFPacketPtr packetOf(int index)
{
    LMFFPacketPtr packet(av_packet_alloc());
    av_new_packet(packet.get(), 100 + index);
    std::memset(packet->data, index & 0xFF, size_t(packet->size));
    packet->pts = packet->dts = index;
    packet->duration = 1;
    packet->pos = 1000 + index;
    packet->flags = index % 18 == 0 ? AV_PKT_FLAG_KEY : 0;
    return packet;
}

} // namespace

// Packets come back whole and in order while they are still being appended; the reader
// is told to wait, then of the end; the file is gone with the spool.
TEST(LMPacketSpool, readsPacketsInOrderWhileTheyAreAppended)
{
    const QString folder = freshFolder("packet-spool");
    constexpr int kPackets = 200;
    {
        LMPacketSpool spool(folder + "/title.dvd.part1of2");
        ASSERT_TRUE(spool.isValid());
        EXPECT_EQ(filesIn(folder).size(), 1);
        LMFFPacketPtr packet(av_packet_alloc());
        EXPECT_EQ(spool.read(packet.get(), 1ms), LMPacketSpool::Read::Waiting);
        std::thread appending([&spool] {
            for (int i = 0; i < kPackets; ++i) {
                spool.append(packetOf(i).get());
                // Pauses after packets 0, 50, 100 and 150, so that the reader has a chance to
                // catch up and wait in mid-stream.
                if (i % 50 == 0)
                    std::this_thread::sleep_for(2ms);
            }
            spool.finishAppending(true);
        });
        int read = 0;
        for (;;) {
            const LMPacketSpool::Read result = spool.read(packet.get(), 100ms);
            if (result == LMPacketSpool::Read::Waiting)
                continue;
            if (result != LMPacketSpool::Read::Packet) {
                EXPECT_EQ(result, LMPacketSpool::Read::End);
                break;
            }
            ASSERT_EQ(packet->size, 100 + read);
            EXPECT_EQ(packet->pts, read);
            EXPECT_EQ(packet->dts, read);
            EXPECT_EQ(packet->pos, 1000 + read);
            EXPECT_EQ(packet->flags, read % 18 == 0 ? AV_PKT_FLAG_KEY : 0);
            EXPECT_EQ(packet->data[packet->size - 1], uint8_t(read & 0xFF));
            ++read;
        }
        appending.join();
        EXPECT_EQ(read, kPackets);
        EXPECT_EQ(spool.packets(), kPackets);
    }
    EXPECT_EQ(filesIn(folder), QStringList());
}

// A run that stopped ends its spool incomplete: the reader gets what was appended, then
// the failure, not an end.
TEST(LMPacketSpool, anIncompleteSpoolEndsInFailure)
{
    const QString folder = freshFolder("packet-spool-incomplete");
    LMPacketSpool spool(folder + "/title.dvd.part2of2");
    ASSERT_TRUE(spool.isValid());
    ASSERT_TRUE(spool.append(packetOf(0).get()));
    spool.finishAppending(false);
    LMFFPacketPtr packet(av_packet_alloc());
    EXPECT_EQ(spool.read(packet.get(), 10ms), LMPacketSpool::Read::Packet);
    EXPECT_EQ(spool.read(packet.get(), 10ms), LMPacketSpool::Read::Failed);

    LMPacketSpool nowhere(folder + "/no/such/folder/title.dvd");
    EXPECT_FALSE(nowhere.isValid());
    // With no file behind it the spool refuses packets, and read answers Failed rather than
    // Waiting, so a polling reader does not loop forever.
    EXPECT_FALSE(nowhere.append(packetOf(1).get()));
    EXPECT_EQ(nowhere.read(packet.get(), 1ms), LMPacketSpool::Read::Failed);
}
