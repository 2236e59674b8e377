/*
 * Checks that output is written to a hidden file beside its destination, takes the destination's
 * name only on commit, and ends with the permissions the umask gives a new file. Two tests drive
 * the pending file directly. The parameterised one runs each row of kWriters twice into the same
 * path, the second time over a file whose mode was changed in between. The writers share one
 * signature, a path in and success out, so the table can hold them as function pointers.
 */
#include <output/LMPendingOutputFile.h>

#include "TestSupport.h"
#include "support/MediaFixtures.h"
#include <convert/LMMovieComposition.h>
#include <convert/LMMusicConverter.h>
#include <convert/LMSubtitleConverter.h>
#include <source/LMFFMedia.h>
#include <source/LMMediaSource.h>
#include <source/LMSubtitleSource.h>
#include <timeline/LMFFMovie.h>
#include <timeline/LMSegmentMovie.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace TestSupport;

namespace {

// One second of picture and tone, for the writers that encode a movie.
QString shortMovie()
{
    return mediaFixture(QStringLiteral("pending-mode-movie.mp4"),
        { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=1", "-c:v", "mpeg4", "-c:a", "aac", "-shortest" });
}

// Runs the encoder tool as a child process, which inherits the umask the test has set, so the mode
// of its output can be checked like that of the writers called in-process. Answers false when
// there is no input movie or the tool exits with an error; the latter also records what the tool
// printed.
bool encode(const QString &path, const QStringList &options)
{
    const QString input = shortMovie();
    if (input.isEmpty())
        return false;
    const ProgramResult run = runProgram(buildDir() + "/tools/corvexa-encode/corvexa-encode",
        QStringList { input, path } + options, {}, 120000);
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    return run.exitCode == 0;
}

bool encodeDvd(const QString &path)
{
    return encode(path, { "--pal" });
}

bool encodeMatroska(const QString &path)
{
    return encode(path, {});
}

bool convertMusic(const QString &path)
{
    const auto segment = LMSegmentMovie::movieWithPath(MediaFixtures::mp3());
    if (!segment)
        return false;
    segment->setStart(0);
    segment->setStop(500000);
    LMMusicConverter converter;
    return converter.convertAudios({ segment }, path);
}

bool convertSubtitles(const QString &path)
{
    // A movie needs sound or picture; the subtitles are its last media.
    LMFFMovie::initialize();
    const auto sound = LMMediaSource::mediaWithPath(MediaFixtures::mp3());
    if (!sound)
        return false;
    LMSegmentMovie::MediaList medias = sound->createMedias();
    // The media is given its source before it is opened, and it joins the list behind the sound's
    // medias before the segment is built from that list.
    auto subtitles = LMFFMedia::create();
    subtitles->setSource(LMSubtitleSource::mediaWithPath(MediaFixtures::srtThreeEvents()));
    subtitles->open();
    medias.push_back(subtitles);
    const auto segment = LMSegmentMovie::movieWithMedias(medias);
    if (!segment)
        return false;
    segment->setStart(0);
    segment->setStop(3000000);
    LMSubtitleConverter converter;
    return converter.convertSubtitles({ segment }, path);
}

bool exportComposition(const QString &path)
{
    LMMovieComposition composition;
    composition.insert(shortMovie(), 0, 1);
    return composition.exportToFile(path);
}

// One row of the table. The name serves both as the test's suffix and as its folder, so it has to
// be unique and made of letters, digits and underscores, as GoogleTest demands of test names.
struct WriterCase
{
    const char *name;
    const char *fileName;
    bool (*write)(const QString &path);
    // Must not be null, because the test reads its first character to see whether an encoder is
    // needed.
    const char *encoder; // needed by the row; empty when none
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const WriterCase &c, std::ostream *os)
{
    *os << c.name;
}

// Only the movie.mkv row names an encoder, so it is the only one skipped where the FFmpeg build
// lacks it; the others have to pass everywhere.
const WriterCase kWriters[] = {
    { "encode_dvd", "title.dvd", encodeDvd, "" },
    { "encode_mkv", "movie.mkv", encodeMatroska, "libx264" },
    { "music_m4a", "music.m4a", convertMusic, "" },
    { "subtitles_srt", "events.srt", convertSubtitles, "" },
    { "composition_mkv", "joined.mkv", exportComposition, "" },
};

} // namespace

TEST(LMPendingOutputFile, theDestinationChangesOnlyOnCommit)
{
    const QString folder = freshFolder("pending");
    const QString destination = folder + "/music.m4a";
    ASSERT_TRUE(writeFile(destination, "old"));
    {
        LMPendingOutputFile file(destination);
        ASSERT_TRUE(file.isValid());
        EXPECT_EQ(file.destination(), destination);
        // Beside the destination, hidden, with the same extension (muxers go by it).
        const QFileInfo info(file.path());
        EXPECT_EQ(info.absolutePath(), folder);
        EXPECT_TRUE(info.fileName().startsWith(".music."));
        EXPECT_EQ(info.suffix(), "m4a");
        EXPECT_TRUE(info.exists());
        ASSERT_TRUE(writeFile(file.path(), "new"));
        // The new content is already on disk here, yet a reader of the destination still sees the
        // old file whole.
        EXPECT_EQ(readFile(destination), QByteArray("old"));
        EXPECT_TRUE(file.commit());
        // A commit gives up the pending path, so the second call has nothing left to move and
        // answers false.
        EXPECT_TRUE(file.path().isEmpty());
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(readFile(destination), QByteArray("new"));
    EXPECT_EQ(filesIn(folder), QStringList { "music.m4a" });

    // Not committed: discarded, by hand or when it goes.
    {
        LMPendingOutputFile dropped(destination);
        ASSERT_TRUE(writeFile(dropped.path(), "dropped"));
        LMPendingOutputFile other(folder + "/other");
        ASSERT_TRUE(other.isValid());
        EXPECT_NE(other.path(), dropped.path());
        other.discard();
        // Once discarded, a pending file cannot be committed; the file listing below shows that
        // "other" was never created.
        EXPECT_FALSE(other.commit());
    }
    EXPECT_EQ(readFile(destination), QByteArray("new"));
    EXPECT_EQ(filesIn(folder), QStringList { "music.m4a" });

    // A folder that does not exist reserves nothing.
    LMPendingOutputFile missing(folder + "/no/such/music.m4a");
    EXPECT_FALSE(missing.isValid());
    EXPECT_FALSE(missing.commit());
    EXPECT_FALSE(LMPendingOutputFile(QString()).isValid());
}

TEST(LMPendingOutputFile, theFinishedFileHasTheModeOfANewFile)
{
    const QString folder = freshFolder("pending-mode");
    // The umask can be read only by setting another, so it is set to 0 for a moment and the old
    // value kept for the end of the test.
    const mode_t before = ::umask(0);
    for (const mode_t mask : { mode_t(022), mode_t(077), mode_t(002) }) {
        SCOPED_TRACE(QString("umask %1").arg(mask, 3, 8, QChar('0')).toStdString());
        ::umask(mask);
        const QString destination = folder + "/out.srt";
        // The folder is shared by all three turns, so from the second on the commit replaces the
        // file of the turn before: under 077 the result has to be 0600, not the 0644 left by 022.
        LMPendingOutputFile file(destination);
        ASSERT_TRUE(file.isValid());
        ASSERT_TRUE(file.commit());
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &st), 0);
        // The mask 07777 drops the file type bits from st_mode. Umask 022 gives 0644, 077 gives
        // 0600 and 002 gives 0664.
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
    ::umask(before);
}

class LMPendingOutputFileWriter : public ::testing::TestWithParam<WriterCase>
{
};

// Every writer of output files goes through the pending file: what it leaves has the mode of
// a new file, also where it replaced a file of another mode.
TEST_P(LMPendingOutputFileWriter, leavesTheModeOfANewFile)
{
    const WriterCase c = GetParam();
    if (*c.encoder && !avcodec_find_encoder_by_name(c.encoder))
        GTEST_SKIP() << "no " << c.encoder;
    for (const mode_t mask : { mode_t(022), mode_t(077) }) {
        SCOPED_TRACE(QString("umask %1").arg(mask, 3, 8, QChar('0')).toStdString());
        const ScopedUmask creationMask(mask);
        const QString folder = freshFolder(QString("pending-writers/") + c.name);
        const QString path = folder + "/" + c.fileName;
        const int expected = int(0666 & ~mask);

        ASSERT_TRUE(c.write(path));
        EXPECT_EQ(fileMode(path), expected);

        // An existing file of another mode, replaced.
        const int other = mask == 022 ? 0600 : 0644;
        // The mode set here has to differ from the expected one, or a writer that kept the old
        // file's mode would pass. Umask 022 expects 0644, so 0600 is set; umask 077 expects 0600,
        // so 0644 is set.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(other)), 0);
        ASSERT_TRUE(c.write(path));
        EXPECT_EQ(fileMode(path), expected);
        EXPECT_GT(QFileInfo(path).size(), 0);
        // The output is alone in its folder: neither of the two runs left a pending file behind.
        EXPECT_EQ(filesIn(folder), QStringList { c.fileName });
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, LMPendingOutputFileWriter, ::testing::ValuesIn(kWriters),
    [](const ::testing::TestParamInfo<WriterCase> &row) { return std::string(row.param.name); });
