/*
 * Sends LMDVDStructure through its text form and back, then checks what the parser refuses. One
 * test authors a disc, opens it with libdvdread, reads its structure and passes that through
 * toText and fromText, expecting the same text again. The other starts from kOneTitleSet, a small
 * valid text: it checks the fields fromText fills in, then spoils the text one piece at a time and
 * expects no structure back.
 */
#include <dvd/LMDVD.h>
#include <dvd/LMDVDStructure.h>

#include "support/DVDFixtures.h"

#include <dvdread/dvd_reader.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed open does not reach
// DVDClose.
struct ReaderCloser
{
    void operator()(dvd_reader_s *dvd) const { DVDClose(dvd); }
};

// A structure of one title set: every kind of line once.
const char kOneTitleSet[] = "manager 254 2\n"
                            "set 2 1 3\n"
                            "audio 25966 26226\n"
                            "subtitle 25701\n"
                            "vob 0 100\n"
                            "vob 100 50\n"
                            "title 1 2 2000000 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
                            "run 0 100 1\n"
                            "run 100 50 2\n"
                            "end\n";

} // namespace

TEST(LMDVDStructure, aRealDiscsStructureSurvivesItsText)
{
    const QString disc = DVDFixtures::twoTitleDisc(DVDFixtures::kPal169);
    ASSERT_FALSE(disc.isEmpty());
    std::unique_ptr<dvd_reader_s, ReaderCloser> dvd(LMDVD::openReader(disc));
    ASSERT_TRUE(dvd);
    const LMDVDStructure read = LMDVDStructure::readInProcess(dvd.get());
    ASSERT_TRUE(read.hasManager);
    ASSERT_EQ(read.titleSets.size(), 1u);
    const auto parsed = LMDVDStructure::fromText(read.toText());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->toText(), read.toText());
    // Equal texts would also result if toText left the same thing out both times, so the counts
    // are checked against the disc too: title 1 has one VOB, title 2 has two.
    EXPECT_EQ(parsed->titleSets[0].titles.size(), 2u);
    EXPECT_EQ(parsed->titleSets[0].vobs.size(), 3u);
}

TEST(LMDVDStructure, textIsReadBackWholeAndOnlyWithinTheDvdsLimits)
{
    const auto one = LMDVDStructure::fromText(kOneTitleSet);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->region, 254);
    // The count comes from the manager line, not from the set lines: 2 here, although only set 2
    // is described.
    EXPECT_EQ(one->titleSetCount(), 2);
    ASSERT_EQ(one->titleSets.size(), 1u);
    const auto &set = one->titleSets[0];
    EXPECT_EQ(set.number, 2);
    EXPECT_EQ(set.videoFormat, 1u);
    EXPECT_EQ(set.displayAspect, 3u);
    // A language code is two ASCII letters in one 16-bit number, the first in the high byte: 25966
    // is 101 * 256 + 110, "en", and 26226 is "fr".
    EXPECT_EQ(set.audioLanguages, (std::vector<uint16_t> { 25966, 26226 }));
    ASSERT_EQ(set.vobs.size(), 2u);
    // A vob line holds only a start and a sector count; the id is the line's place in its set,
    // counted from 1.
    EXPECT_EQ(set.vobs[1].vob, 2);
    ASSERT_EQ(set.titles.size(), 1u);
    EXPECT_EQ(set.titles[0].palette[15], 16u);
    ASSERT_EQ(set.titles[0].runs.size(), 2u);
    EXPECT_EQ(set.titles[0].runs[1].start, 100);
    EXPECT_EQ(one->toText(), QByteArray(kOneTitleSet));

    // A disc without a manager table is a structure too.
    const auto empty = LMDVDStructure::fromText("end\n");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->hasManager);
    // A manager naming 65,535 title sets stands for 99 of them.
    const auto many = LMDVDStructure::fromText("manager 0 65535\nset 99 0 0\naudio\n"
                                               "subtitle\nend\n");
    ASSERT_TRUE(many);
    EXPECT_EQ(many->namedTitleSetCount, 65535);
    EXPECT_EQ(many->titleSetCount(), 99);

    // In the range row, 100 and 2147483600 each fit a signed 32-bit number, but their sum,
    // 2147483700, is past 2^31 = 2147483648. The short title line leaves 15 palette entries
    // instead of 16.
    const struct
    {
        const char *name;
        QByteArray from, to; // kOneTitleSet with one text replaced
    } refused[] = {
        { "no end", "end\n", "" },
        { "text after the end", "end\n", "end\nend\n" },
        { "an unknown line", "vob 0 100\n", "vob 0 100\nbob 1\n" },
        { "a word for a number", "audio 25966", "audio fr" },
        { "a second manager", "set 2", "manager 0 2\nset 2" },
        { "a title set past the count", "set 2 1 3", "set 3 1 3" },
        { "title set 100", "manager 254 2",
            "manager 254 200\nset 100 0 0\naudio\nsubtitle\n"
            "set 101" },
        { "a video format of 4", "set 2 1 3", "set 2 4 3" },
        { "a region past a byte", "manager 254", "manager 256" },
        { "nine audio streams", "audio 25966 26226", "audio 1 2 3 4 5 6 7 8 9" },
        { "a language code past 16 bits", "subtitle 25701", "subtitle 65536" },
        { "lines out of order", "audio 25966 26226\nsubtitle 25701",
            "subtitle 25701\naudio 25966 26226" },
        { "a negative sector count", "vob 100 50", "vob 100 -50" },
        { "a range past 2^31 sectors", "vob 100 50", "vob 100 2147483600" },
        { "a run in a missing VOB", "run 100 50 2", "run 100 50 3" },
        { "an empty run", "run 100 50 2", "run 100 0 2" },
        { "a palette entry past 32 bits", "15 16\n", "15 4294967296\n" },
        { "a short title line", "title 1 2 2000000 1 2", "title 1 2 2000000 2" },
        { "titles out of order", "title 1 ", "title 0 " },
        { "a run without a title", "title 1 2 2000000 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n",
            "" },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        QByteArray text(kOneTitleSet);
        // If a row's text did not occur in kOneTitleSet, indexOf would give -1 and the row would
        // not test the fault it names.
        ASSERT_TRUE(text.contains(c.from));
        text.replace(text.indexOf(c.from), c.from.size(), c.to);
        EXPECT_FALSE(LMDVDStructure::fromText(text)) << text.constData();
    }
    // 256 runs in one title: more than a program chain's 255 cells.
    QByteArray runs = "manager 0 1\nset 1 0 0\naudio\nsubtitle\nvob 0 1000\n"
                      "title 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    // The runs are one sector each, at 0 to 255, well inside the VOB's 1000, so only their number
    // can cause the refusal.
    for (int i = 0; i < 256; ++i)
        runs += "run " + QByteArray::number(i) + " 1 1\n";
    EXPECT_FALSE(LMDVDStructure::fromText(runs + "end\n"));
    EXPECT_FALSE(LMDVDStructure::fromText(QByteArray(LMDVDStructure::maxTextBytes + 1, '\n')));
}
