/*
 * Checks that an export scope switches a movie into export mode and puts it back when the scope
 * ends. A fake movie turns each call it receives into a short string, and the tests compare the
 * whole list, so a missing, extra or reordered call fails. The first test covers normal and early
 * exits, the others the opt-out from restoring and a null movie.
 */
#include <timeline/LMMovieExportScope.h>
#include <timeline/PlayableMovie.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Records the export switches and seeks it is given, in order.
class RecordingMovie : public PlayableMovie
{
public:
    std::vector<std::string> calls;

    void setCurrentTime(int64_t time) override { calls.push_back("seek " + std::to_string(time)); }
    void flushOperation() override { calls.push_back("flush"); }
    void configOutputFormat(LMFFAudioFormat format) override
    {
        // Only the sample rate is recorded, so a difference in another field of the format would
        // go unnoticed.
        calls.push_back("format " + std::to_string(format.sample_rate));
    }
    void setExportMovie(bool on) override { calls.push_back(on ? "export" : "no export"); }
    void setDisableVideo(bool off) override { calls.push_back(off ? "no video" : "video"); }
    void setCopy_audio_stream(bool copy) override
    {
        calls.push_back(copy ? "copy audio" : "no copy audio");
    }
    void setCopy_video_stream(bool copy) override
    {
        calls.push_back(copy ? "copy video" : "no copy video");
    }
};

using Calls = std::vector<std::string>;

} // namespace

// The set-up and the restore, for each kind of set-up, on every way out of the scope.
TEST(LMMovieExportScope, SetsUpAndRestoresOnEveryWayOut)
{
    LMFFAudioFormat sound;
    sound.sample_rate = 48000;
    LMMovieExportScope::Setup copying;
    copying.copyAudio = true;
    // An explicit false still produces a "no copy video" call during set-up, whereas the cases
    // that leave the copy switches alone expect no copy calls at all.
    copying.copyVideo = false;
    copying.soundFormat = sound;
    struct Case
    {
        const char *name;
        LMMovieExportScope::Setup setup;
        std::optional<int64_t> rewind;
        bool early; // leaves the scope by an early return
        Calls expected;
    };
    const std::vector<Case> cases = {
        { "sound alone, rewound", LMMovieExportScope::Setup::soundOnly(), 0, false,
            { "no video", "export", "seek 500", "flush", "video", "no export", "seek 0",
                "flush" } },
        { "pictures, left where it stopped", LMMovieExportScope::Setup(), std::nullopt, true,
            { "video", "export", "seek 500", "flush", "video", "no export" } },
        { "stream copy with a format", copying, 500, true,
            { "format 48000", "video", "export", "copy audio", "no copy video", "seek 500", "flush",
                "video", "no export", "no copy audio", "no copy video", "seek 500", "flush" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto movie = std::make_shared<RecordingMovie>();
        // The lambda gives the scope an end of its own, so the restore calls are already recorded
        // when the list is compared, and the early return leaves only the lambda.
        [&] {
            LMMovieExportScope exporting(movie, 500, c.setup);
            exporting.setRewind(c.rewind);
            if (c.early)
                return;
            movie->calls.push_back("work");
        }();
        Calls expected = c.expected;
        // Index 4 falls just after the set-up's "flush" in the sound-only case. A longer set-up,
        // such as the seven calls of the stream copy, would need another index if it did not
        // return early.
        if (!c.early)
            expected.insert(expected.begin() + 4, "work");
        EXPECT_EQ(movie->calls, expected);
    }
}

TEST(LMMovieExportScope, KeepExportingLeavesTheMovieAsExported)
{
    const auto movie = std::make_shared<RecordingMovie>();
    {
        LMMovieExportScope exporting(movie, 7, LMMovieExportScope::Setup::soundOnly());
        exporting.setRewind(0);
        exporting.keepExporting();
    }
    // The rewind to 0 is dropped together with the restore, leaving just the four set-up calls.
    EXPECT_EQ(movie->calls, (Calls { "no video", "export", "seek 7", "flush" }));
}

TEST(LMMovieExportScope, IgnoresANullMovie)
{
    LMMovieExportScope exporting(nullptr, 0);
    exporting.setRewind(0);
    EXPECT_EQ(exporting.movie(), nullptr);
}
