/*
 * Drives the resampler as a queue: frames or raw samples go in, are converted, and wait in the
 * output format until they are read. The input format comes from the written frame or from
 * convertFormat, and a change of either format rebuilds the converter and empties the queue.
 * Counts are samples per channel, so a stereo float buffer holds two values for each. The sine
 * helpers make frames that join without a jump, which lets the tests check both counts and levels.
 */
#include <core/LMFFHolders.h>
#include <source/LMFFAudioResample.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using FramePtr = LMFFFramePtr;

// A frame of a 440 Hz sine at half scale, every channel alike, starting at sample `first`.
FramePtr sineFrame(AVSampleFormat format, uint64_t mask, int rate, int samples, int64_t first = 0)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->sample_rate = rate;
    frame->nb_samples = samples;
    // The format, the sample count and the channel layout together decide the size of the buffer,
    // so all of them have to be set before it is allocated.
    av_channel_layout_from_mask(&frame->ch_layout, mask);
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    for (int i = 0; i < samples; ++i) {
        // The phase follows from first + i and not from i alone, so a frame carries on exactly
        // where the previous one ended.
        const double value = 0.5 * std::sin(2 * M_PI * 440 * double(first + i) / rate);
        for (int c = 0; c < channels; ++c) {
            const int plane = planar ? c : 0;
            // Packed formats keep all channels interleaved in plane 0: in stereo, channel 1 of
            // sample 10 lies at 10 * 2 + 1 = 21. Planar formats have a plane for each channel,
            // indexed by the sample alone.
            const int index = planar ? i : i * channels + c;
            switch (format) {
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P:
                reinterpret_cast<int16_t *>(frame->extended_data[plane])[index]
                    = int16_t(value * 32767);
                break;
            case AV_SAMPLE_FMT_FLT:
            case AV_SAMPLE_FMT_FLTP:
                reinterpret_cast<float *>(frame->extended_data[plane])[index] = float(value);
                break;
            default:
                // A new input kind needs its own case above, since feed passes the frame on
                // without a check for null.
                return nullptr;
            }
        }
    }
    return frame;
}

// Feeds `seconds` of audio in frames of 1024 samples; answers the frames written in.
int64_t feed(
    LMFFAudioResample &resample, AVSampleFormat format, uint64_t mask, int rate, double seconds)
{
    const int64_t total = int64_t(seconds * rate);
    for (int64_t done = 0; done < total;) {
        // The last frame takes what is left: one second at 48,000 Hz is 46 frames of 1024 samples
        // and one of 896.
        const int count = int(std::min<int64_t>(1024, total - done));
        FramePtr frame = sineFrame(format, mask, rate, count, done);
        resample.writeFrame(frame.get());
        done += count;
    }
    return total;
}

// Empties the queue into interleaved stereo floats. It fits only a resampler with the default
// output format, because the buffer is sized as two values a sample.
std::vector<float> readAll(LMFFAudioResample &resample)
{
    std::vector<float> samples(size_t(resample.outputSamples()) * 2);
    resample.readSample(samples.data(), resample.outputSamples());
    return samples;
}

} // namespace

TEST(LMFFAudioResampleTest, startsClosedWithTheDefaultOutput)
{
    LMFFAudioResample resample;
    EXPECT_FALSE(resample.isOpen());
    EXPECT_EQ(resample.outputSamples(), 0);
    EXPECT_TRUE(isFFAudioFormatEqual(resample.outputFormat(), lm_get_default_audio_format()));
    // A sample rate of 0 shows that no input format has been set yet.
    EXPECT_EQ(resample.inFormat().sample_rate, 0);
}

// One second in of each input kind gives about one second out at 44,100 Hz, float stereo,
// with the signal present on both sides.
TEST(LMFFAudioResampleTest, oneSecondOfAnyInputGivesOneSecondAt44100)
{
    struct Case
    {
        const char *name;
        AVSampleFormat format;
        uint64_t mask;
        int rate;
    };
    // The rows mix packed and planar input, one, two and six channels, and rates above, equal to
    // and below the output's.
    const Case cases[] = {
        { "stereo float planar 48k", AV_SAMPLE_FMT_FLTP, AV_CH_LAYOUT_STEREO, 48000 },
        { "stereo s16 packed 48k", AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_STEREO, 48000 },
        { "mono s16 packed 48k", AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_MONO, 48000 },
        { "5.1 float planar 48k", AV_SAMPLE_FMT_FLTP, AV_CH_LAYOUT_5POINT1, 48000 },
        { "5.1 s16 planar 44.1k", AV_SAMPLE_FMT_S16P, AV_CH_LAYOUT_5POINT1, 44100 },
        { "mono float 22.05k", AV_SAMPLE_FMT_FLT, AV_CH_LAYOUT_MONO, 22050 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LMFFAudioResample resample;
        feed(resample, c.format, c.mask, c.rate, 1.0);
        EXPECT_TRUE(resample.isOpen());
        EXPECT_EQ(resample.inFormat().sample_rate, c.rate);
        EXPECT_EQ(resample.inFormat().channel_layout, int64_t(c.mask));
        // A few frames stay inside the rate converter's filter.
        EXPECT_GE(resample.outputSamples(), 44000);
        EXPECT_LE(resample.outputSamples(), 44100);

        const std::vector<float> out = readAll(resample);
        EXPECT_EQ(resample.outputSamples(), 0);
        double left = 0, right = 0;
        // Written as i + 1 < size, the bound also holds for an empty vector, where size - 1 would
        // wrap around to a huge number.
        for (size_t i = 0; i + 1 < out.size(); i += 2) {
            left = std::max(left, double(std::fabs(out[i])));
            right = std::max(right, double(std::fabs(out[i + 1])));
        }
        // The input peaks at 0.5. The bound of 0.2 allows for some level lost in mixing but fails
        // on a silent side.
        EXPECT_GT(left, 0.2);
        EXPECT_GT(right, 0.2);
        // Downmixed 5.1 of six equal channels sums above the input's level.
        EXPECT_LT(left, 1.5);
        EXPECT_NEAR(left, right, 0.05);
    }
}

TEST(LMFFAudioResampleTest, aLoneLeftOrRightChannelIsConvertedAsMono)
{
    for (uint64_t mask : { uint64_t(AV_CH_FRONT_LEFT), uint64_t(AV_CH_FRONT_RIGHT) }) {
        SCOPED_TRACE(mask);
        LMFFAudioResample resample;
        feed(resample, AV_SAMPLE_FMT_FLT, mask, 44100, 0.1);
        const std::vector<float> out = readAll(resample);
        // A tenth of a second is about 4410 samples, or 8820 values; this makes sure the loop
        // below has something to compare.
        ASSERT_GT(out.size(), 1000u);
        double difference = 0, peak = 0;
        for (size_t i = 0; i + 1 < out.size(); i += 2) {
            difference = std::max(difference, double(std::fabs(out[i] - out[i + 1])));
            peak = std::max(peak, double(std::fabs(out[i])));
        }
        EXPECT_GT(peak, 0.2);
        // Taken as stereo with one side silent, the tone would come out on one side only and the
        // difference would be as large as the peak.
        EXPECT_LT(difference, 1e-6);
    }
}

// The buffer keeps what was not read; a read of more than is waiting writes only what is
// there and leaves the rest of the caller's buffer alone.
TEST(LMFFAudioResampleTest, theBufferKeepsLeftoversAndShortReadsLeaveTheRest)
{
    LMFFAudioResample resample;
    FramePtr frame = sineFrame(AV_SAMPLE_FMT_FLT, AV_CH_LAYOUT_STEREO, 44100, 300);
    resample.writeFrame(frame.get());
    ASSERT_EQ(resample.outputSamples(), 300);

    std::vector<float> first(200 * 2, 0.0f);
    // The result is 0 here and also for the short read further down, so it does not tell how many
    // samples were delivered; outputSamples has to be asked before the read.
    EXPECT_EQ(resample.readSample(first.data(), 200), 0);
    EXPECT_EQ(resample.outputSamples(), 100);
    // Same format in and out: the samples pass unchanged, in order.
    const float *input = reinterpret_cast<const float *>(frame->data[0]);
    EXPECT_EQ(std::memcmp(first.data(), input, first.size() * sizeof(float)), 0);

    resample.writeFrame(frame.get());
    // The 100 samples left over and the 300 new ones wait together.
    EXPECT_EQ(resample.outputSamples(), 400);

    std::vector<float> big(1024 * 2, 7.0f);
    EXPECT_EQ(resample.readSample(big.data(), 1024), 0);
    EXPECT_EQ(resample.outputSamples(), 0);
    // The leftovers come out first. They are samples 200 to 299 of the first write, hence the
    // offset of 200 * 2 = 400 floats into the input.
    EXPECT_EQ(std::memcmp(big.data(), input + 400, 100 * 2 * sizeof(float)), 0);
    // The second write follows directly, from sample 100 of the output, which is float 200.
    EXPECT_EQ(std::memcmp(big.data() + 200, input, 300 * 2 * sizeof(float)), 0);
    // The filler 7 lies far outside the sine's range of -0.5 to 0.5, so a value written past the
    // 400 samples would show.
    for (size_t i = 400 * 2; i < big.size(); ++i)
        ASSERT_EQ(big[i], 7.0f) << i;

    // Nothing waiting: the buffer is not touched at all.
    std::vector<float> none(16, 3.0f);
    EXPECT_EQ(resample.readSample(none.data(), 8), 0);
    EXPECT_EQ(none, std::vector<float>(16, 3.0f));
}

TEST(LMFFAudioResampleTest, aNewInputFormatRebuildsAndDropsWhatWasWaiting)
{
    LMFFAudioResample resample;
    feed(resample, AV_SAMPLE_FMT_FLT, AV_CH_LAYOUT_STEREO, 44100, 0.5);
    // With the same format in and out no rate filter holds samples back, so the count is exact:
    // 0.5 * 44100 = 22050.
    EXPECT_EQ(resample.outputSamples(), 22050);

    FramePtr frame = sineFrame(AV_SAMPLE_FMT_FLTP, AV_CH_LAYOUT_STEREO, 48000, 4800);
    resample.writeFrame(frame.get());
    EXPECT_EQ(resample.inFormat().sample_rate, 48000);
    EXPECT_GT(resample.outputSamples(), 4300);
    // The 4800 samples at 48,000 Hz last a tenth of a second, which is 4410 samples at 44,100 Hz.
    // Had the 22050 older samples been kept, the count would be far above this bound.
    EXPECT_LE(resample.outputSamples(), 4410);

    resample.close();
    EXPECT_EQ(resample.outputSamples(), 0);
    EXPECT_FALSE(resample.isOpen());
}

TEST(LMFFAudioResampleTest, convertFormatRebuildsOnlyForNewFormats)
{
    LMFFAudioResample resample;
    // The fields are the sample format, the channel mask and the rate. This input equals the
    // default output, so the 500 samples written below give exactly 500.
    const LMFFAudioFormat in { AV_SAMPLE_FMT_FLT, AV_CH_LAYOUT_STEREO, 44100 };
    const LMFFAudioFormat out = lm_get_default_audio_format();
    resample.convertFormat(in, out);
    ASSERT_TRUE(resample.isOpen());
    FramePtr frame = sineFrame(AV_SAMPLE_FMT_FLT, AV_CH_LAYOUT_STEREO, 44100, 500);
    resample.writeFrame(frame.get());
    EXPECT_EQ(resample.outputSamples(), 500);

    // The same pair of formats again leaves the converter and the waiting samples as they are, so
    // a caller may repeat the call before each write.
    resample.convertFormat(in, out);
    EXPECT_EQ(resample.outputSamples(), 500);

    const LMFFAudioFormat mono { AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_MONO, 44100 };
    // A new output format alone is enough for a rebuild. The waiting samples go, as they were
    // stereo floats that a reader of 16-bit mono could not use.
    resample.convertFormat(in, mono);
    EXPECT_TRUE(resample.isOpen());
    EXPECT_EQ(resample.outputSamples(), 0);
    EXPECT_EQ(resample.outputFormat().channel_layout, int64_t(AV_CH_LAYOUT_MONO));
}

// The writer's direction: interleaved samples in, a planar encoder format out.
TEST(LMFFAudioResampleTest, writeSampleWrapsInterleavedSamplesOfTheInputFormat)
{
    LMFFAudioResample resample;
    const LMFFAudioFormat in = lm_get_default_audio_format();
    const LMFFAudioFormat out { AV_SAMPLE_FMT_S16P, AV_CH_LAYOUT_STEREO, 48000 };
    resample.convertFormat(in, out);
    std::vector<float> samples(44100 * 2);
    for (size_t i = 0; i < samples.size(); i += 2) {
        samples[i] = 0.25f;
        samples[i + 1] = -0.25f;
    }
    // The count is per channel: 44100 samples are the 88200 floats of the buffer, one second of
    // sound.
    resample.writeSample(samples.data(), 44100);
    EXPECT_GE(resample.outputSamples(), 47900);
    EXPECT_LE(resample.outputSamples(), 48000);

    // Planes follow each other in the caller's buffer: left, then right.
    std::vector<int16_t> planes(1000 * 2);
    // Each plane takes as many samples as were asked for, so left fills 0 to 999 and right 1000 to
    // 1999. Index 1900 is therefore sample 900 of the right channel.
    resample.readSample(planes.data(), 1000);
    // Sample 900 is well past the start of the signal, where the rate filter is still settling.
    // The level is 0.25 * 32767, about 8192, and the tolerance allows for filter ripple and
    // rounding.
    EXPECT_NEAR(planes[900], 0.25 * 32767, 40);
    EXPECT_NEAR(planes[1900], -0.25 * 32767, 40);
}

TEST(LMFFAudioResampleTest, unusableFormatsLeaveItClosedAndDropInput)
{
    LMFFAudioResample resample;
    // A channel mask of 0 names no channels, so no converter can be built from this input format.
    resample.convertFormat({ AV_SAMPLE_FMT_FLT, 0, 44100 }, lm_get_default_audio_format());
    EXPECT_FALSE(resample.isOpen());
    // Nothing is open, so the samples have to be dropped before the null pointer is read.
    resample.writeSample(nullptr, 10);
    FramePtr frame = sineFrame(AV_SAMPLE_FMT_FLT, AV_CH_LAYOUT_STEREO, 44100, 100);
    // The frame has valid samples and is unusable only for its rate. A written frame can open the
    // resampler by itself, so this checks that one without a rate does not.
    frame->sample_rate = 0;
    resample.writeFrame(frame.get());
    EXPECT_FALSE(resample.isOpen());
    EXPECT_EQ(resample.outputSamples(), 0);
}

// A movie's clock asks for the count on its own thread while the decode queue converts.
TEST(LMFFAudioResampleTest, countsAreSafeWhileAnotherThreadConverts)
{
    LMFFAudioResample resample;
    // Both threads use this flag, so it has to be atomic; with a plain bool the loop would be a
    // data race.
    std::atomic<bool> done { false };
    std::thread clock([&] {
        while (!done)
            EXPECT_GE(resample.outputSamples(), 0);
    });
    std::vector<float> scratch(512 * 2);
    for (int i = 0; i < 200; ++i) {
        FramePtr frame
            = sineFrame(AV_SAMPLE_FMT_FLTP, AV_CH_LAYOUT_STEREO, 48000, 1024, int64_t(i) * 1024);
        resample.writeFrame(frame.get());
        // Each turn adds about 1024 * 44100 / 48000 = 940 samples and takes at most 512, so the
        // queue grows and cannot be empty at the end.
        resample.readSample(scratch.data(), 512);
    }
    // The flag has to be set before the join, or the clock thread would never leave its loop.
    done = true;
    clock.join();
    EXPECT_GT(resample.outputSamples(), 0);
}
