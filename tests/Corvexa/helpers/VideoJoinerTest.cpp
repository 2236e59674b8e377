/*
 * Checks how a VideoJoiner is filled, archived, read back and exported. One pair of helpers builds
 * a joiner with two tracks and verifies it, so the same expectations apply to the original, to an
 * archive read back, and to the copy that a scripted Kestrane takes during an export. Archives
 * that must be refused are written by hand or taken from fixtures; for these, joinerWithPath has
 * to return null and log the reason.
 */
#include "TestSupport.h"
#include "support/FakeHelpers.h"

#include <archive/KeyedArchiver.h>
#include <files/FileManagerExtention.h>
#include <helpers/VideoJoiner.h>
#include <helpers/VideoJoinerItem.h>
#include <image/LMDataImage.h>

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The numbers are exact in binary, so they can be compared for equality after a round trip, and
// the space in the second path would show up any splitting. A change here has to be matched in
// expectTwoPieces.
std::shared_ptr<VideoJoiner> twoPieceJoiner()
{
    auto joiner = std::make_shared<VideoJoiner>();
    joiner->setPath("/out/joined.mp4");
    joiner->join("/in/first.mp4", 0.0, 1.0);
    joiner->join("/in/second piece.mov", 12.5, 0.5);
    return joiner;
}

// Returns void because the ASSERT macros need it. A failed one leaves only this function, which
// keeps the indexing below from running past the list, and the calling test carries on.
void expectTwoPieces(const std::shared_ptr<VideoJoiner> &joiner)
{
    ASSERT_TRUE(joiner);
    EXPECT_EQ(joiner->path(), "/out/joined.mp4");
    ASSERT_EQ(joiner->tracks().size(), 2u);
    EXPECT_EQ(joiner->tracks()[0]->path(), "/in/first.mp4");
    EXPECT_EQ(joiner->tracks()[0]->position(), 0.0);
    EXPECT_EQ(joiner->tracks()[0]->rate(), 1.0);
    EXPECT_EQ(joiner->tracks()[1]->path(), "/in/second piece.mov");
    EXPECT_EQ(joiner->tracks()[1]->position(), 12.5);
    EXPECT_EQ(joiner->tracks()[1]->rate(), 0.5);
}

// A failed write is recorded with EXPECT, as ASSERT cannot be used in a function that returns a
// value; the path is returned either way.
QString writeArchive(const QString &name, const QByteArray &bytes)
{
    const QString path = TestSupport::scratchDir() + "/" + name;
    EXPECT_TRUE(TestSupport::writeFile(path, bytes));
    return path;
}

// A keyed archive whose root is a VideoJoiner with the given path and tracks objects
// (Python expressions), made by hand as another program could.
QString craftedJoiner(const QString &name, const QString &path, const QString &tracks)
{
    // U(n) is an index into the objects list: 1 is the root, 2 its class, 3 the path, 4 the tracks
    // and 5 the array class. The two arguments fill slots 3 and 4, so tracks given as {"$class":
    // U(5), "NS.objects": [U(3)]} is an array whose one element is the path object.
    const QString file = TestSupport::scratchDir() + "/" + name;
    const QString script = QString(R"(
import plistlib, sys
U = plistlib.UID
objects = ["$null", {"$class": U(2), "path": U(3), "tracks": U(4)},
           {"$classname": "VideoJoiner", "$classes": ["VideoJoiner", "NSObject"]},
           %1, %2,
           {"$classname": "NSArray", "$classes": ["NSArray", "NSObject"]}]
archive = {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": U(1)},
           "$objects": objects}
open(sys.argv[1], "wb").write(plistlib.dumps(archive, fmt=plistlib.FMT_BINARY))
)")
                               .arg(path, tracks);
    // With -c, Python puts the first argument after the script into sys.argv[1], which is where
    // the script looks for its output file.
    const TestSupport::ProgramResult made
        = TestSupport::runProgram("python3", { "-c", script, file });
    EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
    return file;
}

} // namespace

TEST(VideoJoiner, joinAppendsTracksInCallOrderAndTheArchiveKeepsThem)
{
    const std::shared_ptr<VideoJoiner> joiner = twoPieceJoiner();
    expectTwoPieces(joiner);
    const QByteArray archive = Platform::KeyedArchiver::archivedData(joiner);
    ASSERT_FALSE(archive.isEmpty());
    // Goes through a real file, so both the archiver's output and the reader's file handling are
    // covered.
    expectTwoPieces(VideoJoiner::joinerWithPath(writeArchive("joiner.archive", archive)));

    // An empty joiner comes back empty.
    const auto empty = VideoJoiner::joinerWithPath(writeArchive(
        "empty.archive", Platform::KeyedArchiver::archivedData(std::make_shared<VideoJoiner>())));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->path().isEmpty());
    EXPECT_TRUE(empty->tracks().empty());
}

TEST(VideoJoiner, onlyAJoinerWithItsOwnKeysAndTypesIsRead)
{
    // An image class the decoder knows, so the refusal has to come from it not being expected in a
    // joiner archive, not from an unknown name.
    auto picture = std::make_shared<LMDataImage>();
    struct Case
    {
        const char *what;
        QString path;
        const char *logged;
    };
    // The files are created while this table is built, before any log capture starts, so the
    // messages checked in the loop come from reading alone.
    const Case cases[] = {
        { "missing file", TestSupport::scratchDir() + "/none.archive", "cannot read" },
        { "not an archive", writeArchive("text.archive", "hello"), "not a property list" },
        { "a dictionary",
            writeArchive("map.archive",
                Platform::KeyedArchiver::archivedData(Platform::ValueMap { { "path", "/x" } })),
            "no joiner" },
        { "another registered class",
            writeArchive("other.archive", Platform::KeyedArchiver::archivedData(picture)),
            "class LMDataImage is not expected here" },
        { "path is a number", craftedJoiner("number.archive", "42", "\"$null\""),
            "path is not a string" },
        { "tracks is a string", craftedJoiner("string.archive", "\"/x\"", "\"tracks\""),
            "tracks is not a list" },
        { "a track is a string",
            craftedJoiner("item.archive", "\"/x\"", "{\"$class\": U(5), \"NS.objects\": [U(3)]}"),
            "a track is not a VideoJoinerItem" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::LogCapture log;
        EXPECT_FALSE(VideoJoiner::joinerWithPath(c.path));
        EXPECT_TRUE(log.lines().join('\n').contains(c.logged))
            << log.lines().join('\n').toStdString();
    }
    // The crafted layout itself is readable when the types are right.
    const auto good = VideoJoiner::joinerWithPath(
        craftedJoiner("good.archive", "\"/x\"", "{\"$class\": U(5), \"NS.objects\": []}"));
    // Without this check, a mistake in the handmade layout could make the crafted cases above fail
    // for the wrong reason.
    ASSERT_TRUE(good);
    EXPECT_EQ(good->path(), "/x");
}

TEST(VideoJoiner, exportMovieRunsKestraneOnAPrivateArchiveAndRemovesIt)
{
    FakeHelpers helpers;
    // The script records the mode and takes a copy while it runs, because the archive is gone once
    // exportMovie returns.
    helpers.write("Kestrane", R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/Kestrane.args"
stat -c %a "$2" > "$here/Kestrane.mode"
cp "$2" "$here/copy.archive"
)");
    const std::shared_ptr<VideoJoiner> joiner = twoPieceJoiner();
    EXPECT_TRUE(joiner->exportMovie());
    const QStringList arguments = helpers.lines("Kestrane.args");
    // Stops the test before the indexing below if the script did not receive exactly two
    // arguments.
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(arguments[0], "joiner");
    EXPECT_TRUE(arguments[1].startsWith(FileManagerExtention::tempUsedFileDirectory() + "/"));
    EXPECT_EQ(helpers.lines("Kestrane.mode"), QStringList { "600" });
    EXPECT_FALSE(QFileInfo::exists(arguments[1]));
    EXPECT_TRUE(isPrivateFolder(FileManagerExtention::tempUsedFileDirectory()));
    // The copy was taken during the export, so this shows that the archive was complete before
    // Kestrane was started.
    expectTwoPieces(VideoJoiner::joinerWithPath(helpers.folder() + "/copy.archive"));

    // Two archives never share a name.
    EXPECT_NE(joiner->tempFilePath(), joiner->tempFilePath());
}

TEST(VideoJoiner, exportMovieReportsAMissingOrFailingKestrane)
{
    FakeHelpers helpers;
    // No Kestrane has been written to the helper folder yet, so this is the missing case.
    EXPECT_FALSE(twoPieceJoiner()->exportMovie());
    helpers.write("Kestrane",
        "#!/bin/sh\nprintf '%s\\n' \"$2\" > \"$(dirname \"$0\")/Kestrane.args\"\nexit 2\n");
    // Exit code 2 has to come back as false. The script notes only the archive's path, so that its
    // removal can be checked after a failure as well.
    EXPECT_FALSE(twoPieceJoiner()->exportMovie());
    const QStringList arguments = helpers.lines("Kestrane.args");
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(arguments[0]));
    // A joiner not held by a shared pointer is exported too.
    helpers.write("Kestrane", "#!/bin/sh\nexit 0\n");
    // A joiner on the stack has no shared pointer owning it, so the export has to work from the
    // object alone.
    VideoJoiner plain;
    plain.join("/a.mp4", 1, 1);
    EXPECT_TRUE(plain.exportMovie());
}

// Hostile archives fail with their reason within the time and memory bounds, and reading
// them writes nothing.
TEST(VideoJoiner, hostileArchivesFailWithinBoundsAndWriteNothing)
{
    // 5 MiB against a limit of 4 MiB. The content is no valid property list either, so the
    // expected message also shows that the size is checked before any parsing.
    const QString oversized = writeArchive("oversized.archive", QByteArray(5 * 1024 * 1024, '<'));
    const struct
    {
        const char *file; // a hostile-input fixture, or empty for `oversized`
        const char *logged;
    } cases[] = {
        { "F1-plist-deep-xml-200000.plist.gz", "the joiner archive nests deeper than 64 levels" },
        { "F2-bplist-shared-refs-676B.bplist", "the joiner archive holds more than 262144 values" },
        { "F2-bplist-shared-refs-1279B.bplist", "the joiner archive holds more than 262144" },
        // Long lists read quickly, and are no joiner.
        { "F3-keyed-array-100k-refs.bplist.gz", "no joiner in the archive" },
        { "F3-keyed-array-200k-refs.bplist.gz", "no joiner in the archive" },
        { "F4-bplist-deep-100000.bplist.gz", "the joiner archive nests deeper than 64 levels" },
        { "F9-archive-nsdate-1e300.bplist", "a date is out of range" },
        { "", "the joiner archive is larger than 4 MiB" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = *c.file ? TestSupport::badInput(QLatin1String(c.file)) : oversized;
        ASSERT_FALSE(path.isEmpty());
        // Taken after badInput has supplied the file, so a difference later on can only come from
        // the read itself.
        const QStringList before = TestSupport::treeOf(TestSupport::scratchDir());
        TestSupport::LogCapture log;
        // Declared outside the measured call so that the result can be examined afterwards.
        std::shared_ptr<VideoJoiner> joiner;
        const TestSupport::Cost cost
            = TestSupport::costOf([&] { joiner = VideoJoiner::joinerWithPath(path); });
        EXPECT_FALSE(joiner);
        EXPECT_TRUE(log.lines().join('\n').contains(c.logged))
            << log.lines().join('\n').toStdString();
        // Logging the right reason is not enough: a limit that is applied only after the costly
        // work would still fail on time or memory here.
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
        EXPECT_EQ(TestSupport::treeOf(TestSupport::scratchDir()), before);
    }
}
