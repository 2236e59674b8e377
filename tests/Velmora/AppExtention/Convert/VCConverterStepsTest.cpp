#include <AppExtention/Convert/VCConverterSteps.h>

#include <core/LMPixelFormat.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <thread>
#include <vector>

// The black picture is black in the encoder's format, and the pieces of a title that make
// theirs at once (each on its own thread) get one picture between them, not one each.
TEST(VCConverterSteps, BlackPictureIsOneSharedBlackFrameWhileHeld)
{
    const LMFFVideoFormat dvd { LM_PIX_FMT_YUV420P, 720, 480 };
    const LMFFVideoFormat pal { LM_PIX_FMT_YUV420P, 720, 576 };

    std::vector<VCConverterSteps::FramePtr> pieces(6);
    {
        std::vector<std::thread> threads;
        for (auto &picture : pieces)
            threads.emplace_back(
                [&picture, &dvd] { picture = VCConverterSteps::blackPicture(dvd); });
        for (auto &thread : threads)
            thread.join();
    }
    for (const auto &picture : pieces) {
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->data[0], pieces.front()->data[0]);
    }
    const AVFrame &black = *pieces.front();
    ASSERT_EQ(black.width, 720);
    ASSERT_EQ(black.height, 480);
    for (int y = 0; y < black.height; y += 37) {
        for (int x = 0; x < black.width; x += 41)
            ASSERT_EQ(black.data[0][y * black.linesize[0] + x], 16) << x << "," << y;
    }
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < black.height / 2; y += 23)
            ASSERT_EQ(black.data[plane][y * black.linesize[plane] + 100], 128) << plane;
    }

    // Another format has a picture of its own, at its own size.
    const VCConverterSteps::FramePtr other = VCConverterSteps::blackPicture(pal);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->height, 576);
    EXPECT_NE(other->data[0], black.data[0]);
}
