#include <output/LMMPEG2SegmentEncoder.h>

#include "TestSupport.h"

#include <convert/LMTitleEncoder.h>
#include <core/LMFFHolders.h>
#include <threads/RunBudget.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <QDir>

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

// A DVD-sized picture that moves from frame to frame, so that every picture costs bits.
LMFFFramePtr movingPicture(int index)
{
    LMFFFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 720;
    frame->height = 480;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? 720 : 360;
        const int height = plane == 0 ? 480 : 240;
        for (int y = 0; y < height; ++y) {
            uint8_t *row = frame->data[plane] + y * frame->linesize[plane];
            for (int x = 0; x < width; ++x)
                row[x] = uint8_t((x * 3 + y * 5 + index * 7 + ((x ^ y) & 15) * plane) & 0xff);
        }
    }
    return frame;
}

} // namespace

// A piece's encoder on the cores a run's place gives it (two cores a place, as on a machine
// whose memory is no limit) encodes its pictures in a few MiB: open at once in every place,
// each encoder's buffers count as many times.
TEST(LMMPEG2SegmentEncoder, aPlacesEncoderEncodesInAFewMiB)
{
    Platform::RunBudget::setUpAllocator(); // every large buffer its own fresh mapping
    const Platform::RunBudget budget(14, 0);
    ASSERT_EQ(budget.coresPerPlace(), 2);
    std::vector<LMFFFramePtr> pictures;
    for (int i = 0; i < 24; ++i) {
        pictures.push_back(movingPicture(i));
        ASSERT_TRUE(pictures.back());
    }
    const QString path = QDir::temp().filePath(QStringLiteral("segment-encoder-memory.dvd"));
    int64_t bits = 0;
    const auto encode = [&](int threads) {
        LMMPEG2SegmentEncoder encoder(
            LMTitleEncoder::dvdFormat(false, 4.0f / 3.0f, 6000000), 0, 0, threads, path);
        ASSERT_TRUE(encoder.open());
        const auto sink = [](const AVPacket *packet) { return packet->size > 0; };
        for (const LMFFFramePtr &picture : pictures)
            ASSERT_TRUE(encoder.encode(picture.get(), sink));
        ASSERT_TRUE(encoder.drain(sink));
        EXPECT_EQ(encoder.frames(), 24);
        bits = encoder.bits();
    };
    encode(1); // the encoder's tables, made once for the process
    const TestSupport::Cost cost = TestSupport::costOf([&] { encode(budget.encoderCores()); });
    EXPECT_GT(bits, 24 * 6000000 / 30 / 2); // it did encode, near its rate
    EXPECT_LT(cost.peakBytes, 6 * kMiB) << cost.peakBytes / 1024 << " KiB";
}
