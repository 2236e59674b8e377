/*
 * Runs MovieAudioTaskExtractWave against small shell scripts installed as its helper program, so
 * that each test decides what the helper prints, writes and returns. The task hands the script the
 * media path, a result path and, when streams are chosen, a stream list; numbers printed to stdout
 * become the progress, and the plist left at the result path becomes the returned value. The tests
 * go through good runs, helpers that leave nothing usable, lists built to exhaust the reader, and
 * cancelling. A script has to be written before the call that launches it.
 */
#include "TestSupport.h"
#include "support/FakeHelpers.h"

#include <convert/MovieAudioTaskExtractWave.h>
#include <files/FileManagerExtention.h>
#include <helpers/MovieHelperTask.h>

#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

namespace {

// Records its arguments and the result file's mode, prints progress, writes a result.
const QByteArray kWritingHelper = R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/Dunmorrow.args"
stat -c %a "$2" > "$here/Dunmorrow.mode"
echo 0.25
echo not a number
echo 0.75
cat > "$2" <<'END'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>sample</key><array><real>0.5</real><integer>2</integer><string>x</string></array>
<key>other</key><true/>
</dict></plist>
END
)";

} // namespace

TEST(MovieAudioTaskExtractWave, helperGetsThePathsAndStreamsAndItsResultIsRead)
{
    FakeHelpers helpers;
    helpers.write("Dunmorrow", kWritingHelper);
    struct Case
    {
        QList<int> streams;
        QStringList extra;
    };
    // The extra argument joins the stream numbers with a hyphen, so { 2, 5 } becomes "2-5" and { 1
    // } becomes "1". Without streams it is left out altogether: the helper then gets two
    // arguments, not an empty third one.
    const Case cases[] = { { {}, {} }, { { 2, 5 }, { "2-5" } }, { { 1 }, { "1" } } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra.join(' ').toStdString());
        MovieAudioTaskExtractWave task;
        // A task that has not run yet already counts as finished.
        EXPECT_TRUE(task.isFinished());
        const Platform::Value sample = c.streams.isEmpty()
            ? task.samplePointsFromPath("/media/some movie.mkv")
            : task.samplePointsFromPath("/media/some movie.mkv", c.streams);
        // The value is the array under the key "sample"; the helper's second key, "other", is
        // ignored.
        EXPECT_EQ(sample, Platform::Value(Platform::ValueList { 0.5, 2, "x" }));
        // The helper printed 0.25, a line that is no number, and 0.75. Ending at 0.75 shows that
        // the bad line does not stop later ones from being read.
        EXPECT_DOUBLE_EQ(task.progress(), 0.75);
        EXPECT_TRUE(task.isFinished());

        const QStringList arguments = helpers.lines("Dunmorrow.args");
        // An assertion that stops the test, because arguments[0] and arguments[1] are read below
        // and must exist.
        ASSERT_EQ(arguments.size(), 2 + c.extra.size());
        EXPECT_EQ(arguments[0], "/media/some movie.mkv");
        EXPECT_EQ(arguments.mid(2), c.extra);
        // The result file was made for the helper, private, in the private temporary area,
        // and is gone afterwards.
        const QString result = arguments[1];
        EXPECT_TRUE(result.startsWith(FileManagerExtention::tempUsedFileDirectory() + "/"));
        // The script takes the mode before it writes its result, so 600 is what the file already
        // had when the helper was started.
        EXPECT_EQ(helpers.lines("Dunmorrow.mode"), QStringList { "600" });
        EXPECT_FALSE(QFileInfo::exists(result));
        EXPECT_TRUE(isPrivateFolder(FileManagerExtention::tempUsedFileDirectory()));
    }
}

TEST(MovieAudioTaskExtractWave, failuresGiveNothing)
{
    FakeHelpers helpers;
    {
        TestSupport::LogCapture log;
        // No script has been written at this point, so the launch itself fails. That must end in a
        // null value and a line in the log, not in an exception that reaches the caller.
        EXPECT_TRUE(MovieAudioTaskExtractWave().samplePointsFromPath("/a.mkv").isNull());
        EXPECT_TRUE(log.lines().join('\n').contains("exception"));
    }
    struct Case
    {
        const char *what;
        QByteArray script;
    };
    // The first three leave no list to read. The last two leave a well-formed one of the wrong
    // shape: an array at the top, or a dictionary without "sample".
    const Case cases[] = {
        { "fails", "#!/bin/sh\nexit 1\n" },
        { "writes nothing", "#!/bin/sh\nexit 0\n" },
        { "writes garbage", "#!/bin/sh\necho garbage > \"$2\"\n" },
        { "writes a list",
            "#!/bin/sh\nprintf '<plist><array><string>a</string></array></plist>' > \"$2\"\n" },
        { "has no sample",
            "#!/bin/sh\nprintf '<plist><dict><key>x</key><true/></dict></plist>' > \"$2\"\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        helpers.write("Dunmorrow", c.script);
        MovieAudioTaskExtractWave task;
        EXPECT_TRUE(task.samplePointsFromPath("/a.mkv").isNull());
        EXPECT_TRUE(task.isFinished());
    }
}

// A helper that writes a hostile list: nothing is returned, the reason is logged, the
// bounds hold (the helper's run included), and no file is left behind.
TEST(MovieAudioTaskExtractWave, hostileResultsFailWithinBoundsAndLeaveNothing)
{
    FakeHelpers helpers;
    // Two lists break the depth limit and two the limit on values. A binary plist may refer to one
    // object from many places, so a few hundred bytes can unfold into a huge tree: 20 levels that
    // each name the next one twice end in 2^20 = 1048576 leaves.
    const struct
    {
        const char *file;
        const char *logged;
    } cases[] = {
        { "F1-plist-deep-xml-200000.plist.gz", "the waveform result nests deeper than 64 levels" },
        { "F2-bplist-shared-refs-676B.bplist",
            "the waveform result holds more than 1048576 values" },
        { "F2-bplist-shared-refs-1279B.bplist",
            "the waveform result holds more than 1048576 values" },
        { "F4-bplist-deep-100000.bplist.gz", "the waveform result nests deeper than 64 levels" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString fixture = TestSupport::badInput(QLatin1String(c.file));
        ASSERT_FALSE(fixture.isEmpty());
        helpers.write("Dunmorrow", "#!/bin/sh\ncp '" + fixture.toUtf8() + "' \"$2\"\n");
        // Taken after the script is installed and just before the run, so that only what the run
        // leaves behind can make a difference.
        const QStringList before = TestSupport::treeOf(TestSupport::scratchDir());
        TestSupport::LogCapture log;
        // Starts as a string, so the null check below passes only if the call really assigned
        // null.
        Platform::Value sample = "unset";
        const TestSupport::Cost cost = TestSupport::costOf(
            [&] { sample = MovieAudioTaskExtractWave().samplePointsFromPath("/a.mkv"); });
        EXPECT_TRUE(sample.isNull());
        EXPECT_TRUE(log.lines().join('\n').contains(c.logged))
            << log.lines().join('\n').toStdString();
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
        EXPECT_EQ(TestSupport::treeOf(TestSupport::scratchDir()), before);
    }
}

TEST(MovieAudioTaskExtractWave, progressIsReadWhileRunningAndCancelEndsTheRun)
{
    FakeHelpers helpers;
    // With exec the sleep takes over the shell's process, so ending the helper ends the sleep too.
    // Otherwise the shell would die alone and leave the sleep running.
    helpers.write("Dunmorrow", "#!/bin/sh\necho 0.4\nexec sleep 60\n");
    MovieAudioTaskExtractWave task;
    // Differs from the 0.4 the helper prints, so the wait below can only be met by a value read
    // from the running helper.
    task.setProgress(0.9);
    Platform::Value result = "unset";
    // The call blocks until the helper ends, so it gets a thread of its own. Its result is read
    // only after the join.
    std::thread run([&] { result = task.samplePointsFromPath("/a.mkv"); });
    EXPECT_TRUE(TestSupport::eventually([&] { return task.progress() == 0.4; }));
    EXPECT_FALSE(task.isFinished());
    ASSERT_TRUE(task.task());
    EXPECT_TRUE(task.task()->isRunning());
    task.cancel();
    run.join();
    EXPECT_TRUE(result.isNull());
    EXPECT_TRUE(task.isFinished());
}

// A cancel that comes after the helper was started but before the task has taken it in is
// honoured too: the helper is terminated as soon as it is taken in.
TEST(MovieAudioTaskExtractWave, aCancelRightAfterTheLaunchIsNotLost)
{
    // Puts a cancel exactly into the gap between the launch and the moment the task takes the
    // helper in: the override starts the real helper, cancels, and only then hands it back.
    struct CancelledAtLaunch : MovieAudioTaskExtractWave
    {
        std::shared_ptr<MovieHelperTask> launchHelper(const QStringList &arguments) override
        {
            std::shared_ptr<MovieHelperTask> helper
                = MovieAudioTaskExtractWave::launchHelper(arguments);
            // Joining at once makes the order certain: the cancel has run to its end before the
            // helper is returned.
            if (helper)
                std::thread([this] { cancel(); }).join();
            return helper;
        }
    };
    FakeHelpers helpers;
    // Writes its result only if it lives through 20 s.
    helpers.write("Dunmorrow",
        "#!/bin/sh\nsleep 20\n"
        "printf '<plist><dict><key>sample</key><true/></dict></plist>' > \"$2\"\n");
    // Shared and captured by value below, so the task stays alive as long as the call does, even
    // if the wait gives up first.
    const auto task = std::make_shared<CancelledAtLaunch>();
    // Ten seconds is half the helper's sleep, so a run that missed the cancel cannot end in time.
    // If it did end by itself, it would give true and not null.
    const auto result = TestSupport::finishedWithin(
        std::chrono::seconds(10), [task] { return task->samplePointsFromPath("/a.mkv"); });
    ASSERT_TRUE(result) << "the cancel was lost";
    EXPECT_TRUE(result->isNull());
    EXPECT_TRUE(task->isFinished());

    // The next run starts afresh: an earlier cancel does not end it.
    helpers.write("Dunmorrow", kWritingHelper);
    MovieAudioTaskExtractWave plain;
    plain.cancel();
    EXPECT_EQ(
        plain.samplePointsFromPath("/a.mkv"), Platform::Value(Platform::ValueList { 0.5, 2, "x" }));
}
