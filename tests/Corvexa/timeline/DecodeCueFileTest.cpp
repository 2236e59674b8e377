/*
 * Pins how a cue sheet's text becomes a list of tracks, from the smallest step up. The first tests
 * cover the conversion of a cue time and the splitting of a line into tokens; the others decode
 * whole sheets and look at the values stored for each track. Times are in microseconds throughout.
 * Much of what is checked is that a key is absent, since a missing stop or title means something
 * other than zero or empty text.
 */
#include <timeline/DecodeCueFile.h>

#include <gtest/gtest.h>

#include <optional>

using namespace DecodeCueFile;

namespace {

// Gives nullopt for a missing key, so a time that was never set cannot pass for a start at 0.
std::optional<int64_t> timeOf(const Platform::ValueMap &track, const char *key)
{
    const auto found = track.find(QString::fromLatin1(key));
    if (found == track.end())
        return std::nullopt;
    return found->second.toInt64();
}

// The marker text sets a missing key apart from one that holds an empty string.
QString textOf(const Platform::ValueMap &track, const char *key)
{
    const auto found = track.find(QString::fromLatin1(key));
    return found == track.end() ? QStringLiteral("<absent>") : found->second.toString();
}

} // namespace

TEST(DecodeCueFile, cueTimesAreMinutesSecondsAndSeventyFifths)
{
    // The last part counts 75ths of a second and has no upper limit: 75 of them make 1000000.
    // Fractions are cut, not rounded, so 74/75 s gives 986666. A time without exactly three parts
    // gives 0. Parts are read leniently, a leading blank and trailing letters being ignored, so "
    // 2:05x:1" is 125 s + 1/75 s = 125013333.
    const struct
    {
        const char *text;
        int64_t expected;
    } cases[] = {
        { "01:02:37", 62493333 }, // 62 s + 37/75 s, truncated
        { "00:00:00", 0 }, { "03:00:00", 180000000 }, { "00:00:74", 986666 },
        { "00:00:75", 1000000 }, { "80:00:00", 4800000000LL }, // past 32 bits
        { "1:02", 0 }, // two parts
        { "1:02:03:04", 0 }, // four parts
        { "", 0 }, { "aa:bb:cc", 0 }, { " 2:05x:1", 125013333 }, // lenient number reading
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fftimeFromCueTime(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(DecodeCueFile, tokensSplitAtBlanksAndKeepQuotedSections)
{
    // A quoted section is a token of its own: its end also ends the token, so "a"b gives two, and
    // text stuck to the front of an opening quote is lost, as ab is here. Either kind of quote
    // works, and the other kind inside is plain text. An empty section gives no token, and an
    // unclosed one runs to the end of the line.
    const struct
    {
        QString line;
        QStringList expected;
    } cases[] = {
        { QStringLiteral("FILE \"My Album.flac\" WAVE"),
            { QStringLiteral("FILE"), QStringLiteral("My Album.flac"), QStringLiteral("WAVE") } },
        { QStringLiteral("TITLE \"\""), { QStringLiteral("TITLE") } },
        { QStringLiteral("ab\"cd\" ef"), { QStringLiteral("cd"), QStringLiteral("ef") } },
        { QStringLiteral("  INDEX\t01   00:00:00 "),
            { QStringLiteral("INDEX"), QStringLiteral("01"), QStringLiteral("00:00:00") } },
        { QStringLiteral("PERFORMER 'It\"s' x"),
            { QStringLiteral("PERFORMER"), QStringLiteral("It\"s"), QStringLiteral("x") } },
        { QStringLiteral("\"a\"b"), { QStringLiteral("a"), QStringLiteral("b") } },
        { QStringLiteral("TITLE \"open to the end"),
            { QStringLiteral("TITLE"), QStringLiteral("open to the end") } },
        { QString(), {} },
        { QStringLiteral(" \t "), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(componentsSeparatedByCueSpace(c.line), c.expected);
    }
}

// Walks through an ordinary sheet in which the second track has a pregap: its INDEX 00 is the
// gap's start and its INDEX 01 the track's start.
TEST(DecodeCueFile, tracksGetStartStopAndGapFromTheirIndexes)
{
    const QString sheet = QStringLiteral("REM GENRE Rock\n"
                                         "PERFORMER \"Sheet Artist\"\n"
                                         "TITLE \"Sheet Title\"\n"
                                         "FILE \"album one.wav\" WAVE\n"
                                         "  TRACK 01 AUDIO\n"
                                         "    TITLE \"First Song\"\n"
                                         "    PERFORMER Someone\n"
                                         "    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n"
                                         "    TITLE Second\n"
                                         "    INDEX 00 03:00:00\n"
                                         "    INDEX 01 03:02:00\n");
    const auto tracks = decodeCueString(sheet);
    ASSERT_EQ(tracks.size(), 2u);

    // Sheet-level TITLE and PERFORMER come before any track and name none.
    EXPECT_EQ(textOf(tracks[0], "title"), QStringLiteral("First Song"));
    EXPECT_EQ(textOf(tracks[0], "performer"), QStringLiteral("Someone"));
    EXPECT_EQ(timeOf(tracks[0], "track_start"), 0);
    // No INDEX 00 was given, so the key is absent and not 0.
    EXPECT_EQ(timeOf(tracks[0], "gap_start"), std::nullopt);
    EXPECT_EQ(timeOf(tracks[0], "start"), 0);
    // The first track stops at the second one's INDEX 01, 3 min 2 s = 182000000, and not at its
    // INDEX 00 at 180000000. The gap is thus played as the tail of the track before it.
    EXPECT_EQ(timeOf(tracks[0], "stop"), 182000000);
    EXPECT_EQ(textOf(tracks[0], "file"), QStringLiteral("album one.wav"));

    EXPECT_EQ(textOf(tracks[1], "title"), QStringLiteral("Second"));
    // The sheet's own PERFORMER is not handed down to a track that lacks one.
    EXPECT_EQ(textOf(tracks[1], "performer"), QStringLiteral("<absent>"));
    EXPECT_EQ(timeOf(tracks[1], "gap_start"), 180000000);
    EXPECT_EQ(timeOf(tracks[1], "track_start"), 182000000);
    // The start follows INDEX 01 even when a gap comes before it.
    EXPECT_EQ(timeOf(tracks[1], "start"), 182000000);
    // Nothing follows the last track, so it has no stop.
    EXPECT_EQ(timeOf(tracks[1], "stop"), std::nullopt);
    EXPECT_EQ(textOf(tracks[1], "file"), QStringLiteral("album one.wav"));
}

// The tokenizer drops an empty quoted section, which leaves the keyword as the line's only token.
// The decoder must then set nothing, rather than store the word TITLE as the title. Single quotes
// go the same way.
TEST(DecodeCueFile, anEmptyQuotedTitleLeavesTheTitleUnset)
{
    const auto tracks = decodeCueString(QStringLiteral("FILE a.wav WAVE\n"
                                                       "TRACK 01 AUDIO\n"
                                                       "TITLE \"\"\n"
                                                       "PERFORMER ''\n"
                                                       "INDEX 01 00:00:00\n"
                                                       "TRACK 02 AUDIO\n"
                                                       "TITLE \"Kept\"\n"
                                                       "TITLE \"\"\n"
                                                       "INDEX 01 01:00:00\n"));
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(textOf(tracks[0], "title"), QStringLiteral("<absent>"));
    EXPECT_EQ(textOf(tracks[0], "performer"), QStringLiteral("<absent>"));
    // An empty TITLE after a real one does not overwrite it with the keyword.
    EXPECT_EQ(textOf(tracks[1], "title"), QStringLiteral("Kept"));
}

// A FILE line applies to the tracks after it until the next FILE line, and stops are worked out
// only between tracks of the same file.
TEST(DecodeCueFile, eachTrackPlaysFromTheFileNamedBeforeIt)
{
    const auto tracks = decodeCueString(QStringLiteral("FILE \"disc 1.flac\" WAVE\n"
                                                       "TRACK 01 AUDIO\n"
                                                       "INDEX 01 00:00:00\n"
                                                       "TRACK 02 AUDIO\n"
                                                       "INDEX 01 02:00:00\n"
                                                       "FILE \"disc 2.flac\" WAVE\n"
                                                       "TRACK 03 AUDIO\n"
                                                       "INDEX 01 00:00:00\n"
                                                       "TRACK 04 AUDIO\n"
                                                       "INDEX 01 01:30:00\n"
                                                       "FILE broken\n"));
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(textOf(tracks[0], "file"), QStringLiteral("disc 1.flac"));
    EXPECT_EQ(textOf(tracks[1], "file"), QStringLiteral("disc 1.flac"));
    EXPECT_EQ(textOf(tracks[2], "file"), QStringLiteral("disc 2.flac"));
    // The FILE line at the end comes after the last track and does not change that track's file.
    EXPECT_EQ(textOf(tracks[3], "file"), QStringLiteral("disc 2.flac"));
    EXPECT_EQ(timeOf(tracks[0], "stop"), 120000000);
    // Times restart in each file: the last track of the first file runs to its file's end,
    // not to the next file's first start.
    EXPECT_EQ(timeOf(tracks[1], "stop"), std::nullopt);
    // Both tracks are in the second file, so the stop is the next start: 1 min 30 s.
    EXPECT_EQ(timeOf(tracks[2], "stop"), 90000000);
    EXPECT_EQ(timeOf(tracks[3], "stop"), std::nullopt);
}

TEST(DecodeCueFile, malformedLinesAndAnyLineEndingAreHandled)
{
    // CRLF, CR and LF mixed; an INDEX 02, an INDEX without its time, a TRACK before any FILE.
    const auto tracks = decodeCueString(QStringLiteral("track 01 audio\r\n"
                                                       "index 01 00:10:00\r"
                                                       "INDEX 02 00:20:00\n"
                                                       "INDEX 00\n"
                                                       "FILE only.wav\r\n"
                                                       "TRACK 02 AUDIO\r\n"
                                                       "INDEX 01 00:05:00\r\n"
                                                       "GARBAGE\r\n"));
    // Lower-case keywords count as well, and the unknown line adds no track.
    ASSERT_EQ(tracks.size(), 2u);
    // INDEX 02 is ignored: the start stays at the 10 s of INDEX 01.
    EXPECT_EQ(timeOf(tracks[0], "track_start"), 10000000);
    // An INDEX 00 without a time sets no gap.
    EXPECT_EQ(timeOf(tracks[0], "gap_start"), std::nullopt);
    // The FILE line that comes later does not reach back to a track already begun.
    EXPECT_EQ(textOf(tracks[0], "file"), QStringLiteral("<absent>"));
    // The next track starts earlier: no stop.
    EXPECT_EQ(timeOf(tracks[0], "stop"), std::nullopt);
    // Five seconds, which is before the first track's 10 s; a stop taken from it would end that
    // track before it began.
    EXPECT_EQ(timeOf(tracks[1], "start"), 5000000);
    // An empty sheet gives an empty list.
    EXPECT_TRUE(decodeCueString(QString()).empty());
}
