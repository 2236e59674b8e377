// The engine and the authoring library each keep the DVD figures (frame size, frame
// duration, GOP length, shortest VOBU) and cannot link each other; chapter placement reads the
// authoring library's GOP length while the encoder writes the engine's, so both tables must agree.

#include <convert/LMTitleEncoder.h>
#include <disc/DVDVideoVariant.h>
#include <output/LMFFMovieFileOutput.h>

#include <gtest/gtest.h>

TEST(DVDFigures, EngineAndAuthoringLibraryAgreeForEveryFormat)
{
    for (const DVDVideoFormat format : { DVDVideoFormatNTSC, DVDVideoFormatPAL }) {
        const DVDVideoVariant &variant = DVDVideoVariant::forFormat(format);
        for (const float aspect : { 4.0f / 3.0f, 16.0f / 9.0f }) {
            SCOPED_TRACE(testing::Message() << variant.name << " aspect " << aspect);
            const LMFFMovieFileOutputFormat encoded
                = LMTitleEncoder::dvdFormat(format == DVDVideoFormatPAL, aspect, 6000000);
            EXPECT_EQ(encoded.width, variant.frameSize.width());
            EXPECT_EQ(encoded.height, variant.frameSize.height());
            // Frame duration: frameTime / framerate in the engine.
            EXPECT_EQ(int64_t(encoded.frameTime), variant.frameNumerator);
            EXPECT_EQ(int64_t(encoded.framerate), variant.frameDenominator);
            EXPECT_EQ(int64_t(LMFFMovieFileOutput::dvdGopSize(encoded)), variant.gopFrames);
            // The shortest VOBU, which keeps chapters apart.
            EXPECT_EQ(int64_t(LMFFMovieFileOutput::dvdMinVobuFrames(encoded)), variant.vobuFrames);
        }
    }
}
