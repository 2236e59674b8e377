#include <core/LibMedia.h>
#include <dvd/LMDVD.h>
#include <dvd/LMDVDIO.h>
#include <dvd/LMDVDMedia.h>
#include <dvd/LMDVDStructure.h>
#include <dvd/LMDVDTitle.h>
#include <dvd/LMDVDTitleSet.h>

#include "TestSupport.h"
#include "support/DVDFixtures.h"
#include "support/FakeHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <map>

namespace {

using DVDFixtures::DiscKind;

const DiscKind kDiscKinds[] = { DVDFixtures::kNtsc43, DVDFixtures::kPal169 };

struct LsdvdTitle
{
    int chapters = 0;
    int64_t milliseconds = 0;
};

std::map<int, LsdvdTitle> lsdvdTitles(const QString &path)
{
    std::map<int, LsdvdTitle> titles;
    const auto result = TestSupport::runProgram(QStringLiteral("lsdvd"), { path });
    static const QRegularExpression line(
        QStringLiteral(R"(Title: (\d+), Length: (\d+):(\d+):(\d+)\.(\d+) Chapters: (\d+))"));
    auto it = line.globalMatch(QString::fromUtf8(result.output));
    while (it.hasNext()) {
        const auto m = it.next();
        titles[m.captured(1).toInt()] = { m.captured(6).toInt(),
            ((m.captured(2).toLongLong() * 60 + m.captured(3).toLongLong()) * 60
                + m.captured(4).toLongLong())
                    * 1000
                + m.captured(5).toLongLong() };
    }
    return titles;
}

quint32 bigEndian32(const QByteArray &bytes, int offset)
{
    return quint32(uchar(bytes[offset])) << 24 | quint32(uchar(bytes[offset + 1])) << 16
        | quint32(uchar(bytes[offset + 2])) << 8 | quint32(uchar(bytes[offset + 3]));
}

void putBigEndian16(QByteArray &bytes, int offset, quint16 value)
{
    bytes[offset] = char(value >> 8);
    bytes[offset + 1] = char(value & 0xff);
}

class LMDVDDisc : public ::testing::TestWithParam<DiscKind>
{
protected:
    static void SetUpTestSuite()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en", "US"), status);
    }

    void SetUp() override
    {
        m_disc = DVDFixtures::twoTitleDisc(GetParam());
        ASSERT_FALSE(m_disc.isEmpty());
    }

    // Checks the model against what dvdauthor was asked for and what lsdvd reads.
    void expectDisc(const std::shared_ptr<LMDVD> &dvd, const QString &lsdvdPath)
    {
        const DiscKind &kind = GetParam();
        ASSERT_TRUE(dvd);
        ASSERT_TRUE(dvd->dvd_reader());
        ASSERT_EQ(dvd->title_sets().size(), 1u);
        EXPECT_EQ(dvd->titleCount(), 2);
        const auto &titleSet = dvd->title_sets()[0];
        EXPECT_EQ(titleSet->title_set(), 1);
        EXPECT_EQ(titleSet->dvdFormat(), QString::fromLatin1(kind.format));
        EXPECT_EQ(titleSet->display_aspect_ratio(), QString::fromLatin1(kind.aspect));
        EXPECT_EQ(
            titleSet->audioLanguages(), QStringList { QString::fromLatin1(kind.languageName) });
        EXPECT_EQ(titleSet->subtitleLanguages(), QStringList { QStringLiteral("German") });
        EXPECT_EQ(titleSet->description(),
            QStringLiteral("format:%1 aspect_ratio:%2 audios:(%3) subtitle:(German)")
                .arg(kind.format, kind.aspect, kind.languageName));

        // Three VOBs: title 1's, and title 2's two.
        ASSERT_EQ(titleSet->medias().size(), 3u);
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(titleSet->mediaForVob(i)->vob_id(), int(i + 1));
            EXPECT_GT(titleSet->mediaForVob(i)->sector_count(), 0);
        }
        EXPECT_FALSE(titleSet->mediaForVob(3));

        const auto lsdvd = lsdvdTitles(lsdvdPath);
        ASSERT_EQ(lsdvd.size(), 2u);
        ASSERT_EQ(titleSet->titles().size(), 2u);
        const int frameMs = QString::fromLatin1(kind.format) == QLatin1String("pal") ? 40 : 34;
        const size_t expectedRuns[] = { 1, 2 };
        const int expectedChapters[] = { 2, 3 };
        for (int t = 0; t < 2; ++t) {
            const auto &title = titleSet->titles()[t];
            SCOPED_TRACE(t + 1);
            EXPECT_EQ(title->title_id(), t + 1);
            EXPECT_EQ(title->chapter_count(), expectedChapters[t]);
            EXPECT_EQ(title->chapter_count(), lsdvd.at(t + 1).chapters);
            EXPECT_NEAR(double(title->duration()) / 1000, double(lsdvd.at(t + 1).milliseconds),
                2 * frameMs);
            EXPECT_NEAR(double(title->duration()) / 1000000, 2.0 * (t + 1), 0.2);
            ASSERT_EQ(title->medias().size(), expectedRuns[t]);
            // Each run is exactly the sector range of its VOB here: one title per VOB.
            for (const auto &run : title->medias()) {
                const auto vob = titleSet->mediaForVob(unsigned(run->vob_id() - 1));
                ASSERT_TRUE(vob);
                EXPECT_EQ(run->start_sector(), vob->start_sector());
                EXPECT_EQ(run->sector_count(), vob->sector_count());
            }
            uint32_t sum = 0;
            for (const auto &run : title->medias())
                sum += uint32_t(run->sector_count());
            EXPECT_EQ(title->sector_count(), sum);
            EXPECT_EQ(
                title->description(), QStringLiteral("title:%1 count:%2").arg(t + 1).arg(sum));
        }
        // Title 2 continues right after title 1 on disc, in order.
        EXPECT_EQ(titleSet->mediaForVob(0)->start_sector(), 0);
        EXPECT_EQ(
            titleSet->mediaForVob(1)->start_sector(), titleSet->mediaForVob(0)->sector_count());
        // The file parts are the folder's files, manager first, domains in order.
        const QString folder = m_disc + QStringLiteral("/VIDEO_TS/");
        QStringList names;
        for (const auto &part : dvd->dvdFileParts()) {
            static const char *const suffixes[] = { ".IFO", ".BUP", ".VOB", ".VOB" };
            const QString base = part.titleSet == 0
                ? QStringLiteral("VIDEO_TS")
                : QStringLiteral("VTS_%1_%2")
                      .arg(part.titleSet, 2, 10, QLatin1Char('0'))
                      .arg(part.domain == 3 ? part.part + 1 : 0);
            const QString name = base + QLatin1String(suffixes[part.domain]);
            names << name;
            EXPECT_EQ(part.size, QFileInfo(folder + name).size()) << qPrintable(name);
            if (part.part == 0) {
                EXPECT_EQ(part.offset, 0);
            }
        }
        QStringList expected;
        for (const char *name : { "VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO",
                 "VTS_01_0.BUP", "VTS_01_0.VOB", "VTS_01_1.VOB" })
            if (QFileInfo::exists(folder + QLatin1String(name)))
                expected << QLatin1String(name);
        EXPECT_EQ(names, expected);

        // dvdauthor writes its default subpicture palette: not all zero.
        const auto &palette = titleSet->titles()[0]->palette();
        EXPECT_TRUE(std::any_of(palette.begin(), palette.end(), [](uint32_t e) { return e != 0; }));
    }

    bool copyDisc(const QString &copy) const { return DVDFixtures::copyDisc(m_disc, copy); }

    QString m_disc;
};

} // namespace

TEST_P(LMDVDDisc, FolderReadsTitlesFormatAspectAndLanguages)
{
    const auto dvd = LMDVD::open(m_disc);
    expectDisc(dvd, m_disc);
    if (!HasFatalFailure()) {
        EXPECT_EQ(dvd->path(), m_disc);
        // No UDF name on a folder: its own name.
        EXPECT_EQ(dvd->volume(), QFileInfo(m_disc).fileName());
        EXPECT_EQ(dvd->region(), 0); // dvdauthor's discs play everywhere
    }
}

TEST_P(LMDVDDisc, VideoTsFolderTakesTheParentsNameAsVolume)
{
    const auto dvd = LMDVD::open(m_disc + QStringLiteral("/VIDEO_TS"));
    expectDisc(dvd, m_disc);
    if (!HasFatalFailure()) {
        EXPECT_EQ(dvd->volume(), QFileInfo(m_disc).fileName());
    }
}

TEST_P(LMDVDDisc, IsoImageReadsTheSameWithItsUdfName)
{
    const QString iso = DVDFixtures::isoImage(m_disc,
        TestSupport::scratchDir() + QStringLiteral("/disc.iso"), QStringLiteral("VELMORA_TEST"));
    ASSERT_FALSE(iso.isEmpty());
    const auto dvd = LMDVD::open(iso);
    expectDisc(dvd, iso);
    if (!HasFatalFailure()) {
        EXPECT_EQ(dvd->volume(), QStringLiteral("VELMORA_TEST"));
    }
}

TEST_P(LMDVDDisc, RegionIsTheManagersRegionByte)
{
    const QString copy = TestSupport::scratchDir() + QStringLiteral("/region-1-only");
    ASSERT_TRUE(copyDisc(copy));
    for (const char *name : { "VIDEO_TS.IFO", "VIDEO_TS.BUP" }) {
        const QString path = copy + QStringLiteral("/VIDEO_TS/") + QLatin1String(name);
        QByteArray ifo = TestSupport::readFile(path);
        ASSERT_GT(ifo.size(), 0x24);
        ifo[0x23] = char(0xfe); // second byte of VMG_CATEGORY: does not play outside region 1
        ASSERT_TRUE(TestSupport::writeFile(path, ifo));
    }
    TestSupport::LogCapture log("corvexa");
    const auto dvd = LMDVD::open(copy);
    ASSERT_TRUE(dvd);
    EXPECT_EQ(dvd->region(), 0xfe);
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("title_sets 1 Region 0x01")))
        << qPrintable(log.lines().join('\n'));
}

// A corrupt information file must not crash the reader: cells naming VOB 0 or a VOB past
// the count are skipped, and a cell address table too short for its entries is bounded.
TEST_P(LMDVDDisc, CorruptCellVobIdsAreSkipped)
{
    enum class Damage { AddressVobZero, AddressVobPastCount, PositionVobZero, ShortAddressTable };
    const struct
    {
        const char *name;
        Damage damage;
    } cases[] = {
        { "cell address VOB id 0", Damage::AddressVobZero },
        { "cell address VOB id past the count", Damage::AddressVobPastCount },
        { "cell position VOB id 0 and past the count", Damage::PositionVobZero },
        { "short cell address table", Damage::ShortAddressTable },
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = TestSupport::scratchDir() + QStringLiteral("/corrupt-%1").arg(index++);
        ASSERT_TRUE(copyDisc(copy));
        // Damage both the information file and its backup, so the reader cannot fall back.
        for (const char *name : { "VTS_01_0.IFO", "VTS_01_0.BUP" }) {
            const QString path = copy + QStringLiteral("/VIDEO_TS/") + QLatin1String(name);
            QByteArray ifo = TestSupport::readFile(path);
            ASSERT_GT(ifo.size(), 0x100);
            const int cellAddress = int(bigEndian32(ifo, 0xE0)) * 2048; // VTS_C_ADT sector
            const int chainTable = int(bigEndian32(ifo, 0xCC)) * 2048; // VTS_PGCIT sector
            ASSERT_LT(cellAddress + 8 + 24, ifo.size());
            switch (c.damage) {
            case Damage::AddressVobZero:
                putBigEndian16(ifo, cellAddress + 8, 0);
                break;
            case Damage::AddressVobPastCount:
                putBigEndian16(ifo, cellAddress + 8 + 12, 0x7fff);
                break;
            case Damage::PositionVobZero: {
                const int chain = chainTable + int(bigEndian32(ifo, chainTable + 8 + 4));
                const int positions
                    = chain + (uchar(ifo[chain + 0xEA]) << 8 | uchar(ifo[chain + 0xEB]));
                putBigEndian16(ifo, positions, 0);
                putBigEndian16(ifo, positions + 4, 0x00ff);
                break;
            }
            case Damage::ShortAddressTable:
                // last_byte covering the header and half an entry
                ifo[cellAddress + 4] = 0;
                ifo[cellAddress + 5] = 0;
                ifo[cellAddress + 6] = 0;
                ifo[cellAddress + 7] = 13;
                break;
            }
            ASSERT_TRUE(TestSupport::writeFile(path, ifo));
        }
        const auto dvd = LMDVD::open(copy);
        ASSERT_TRUE(dvd);
        for (const auto &titleSet : dvd->title_sets()) {
            const int vobs = int(titleSet->medias().size());
            for (const auto &title : titleSet->titles())
                for (const auto &run : title->medias()) {
                    EXPECT_GE(run->vob_id(), 1);
                    EXPECT_LE(run->vob_id(), vobs);
                    EXPECT_GT(run->sector_count(), 0);
                }
        }
        if (c.damage == Damage::ShortAddressTable)
            continue; // libdvdread may refuse the table; then the title set is skipped
        // libdvdread only warns about these: the title set is read, the bad cells dropped.
        ASSERT_EQ(dvd->title_sets().size(), 1u);
        const auto &titleSet = dvd->title_sets()[0];
        ASSERT_EQ(titleSet->titles().size(), 2u);
        if (c.damage == Damage::PositionVobZero) {
            // Both cells of title 1 name bad VOBs; title 2 is untouched.
            EXPECT_TRUE(titleSet->titles()[0]->medias().empty());
            EXPECT_EQ(titleSet->titles()[0]->sector_count(), 0u);
            EXPECT_EQ(titleSet->titles()[1]->medias().size(), 2u);
        } else {
            // The damaged entry (VOB 1's first or second cell) no longer widens VOB 1's
            // range, which keeps its other cell only; the other VOBs are untouched.
            ASSERT_EQ(titleSet->medias().size(), 3u);
            const auto first = titleSet->mediaForVob(0);
            EXPECT_GT(first->sector_count(), 0);
            if (c.damage == Damage::AddressVobZero)
                EXPECT_GT(first->start_sector(), 0);
            else
                EXPECT_EQ(first->start_sector(), 0);
            EXPECT_LT(first->sector_count(), titleSet->mediaForVob(1)->start_sector());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LMDVDDisc, ::testing::ValuesIn(kDiscKinds),
    [](const auto &row) { return std::string(row.param.format); });

TEST(LMDVD, MissingPathsAndFoldersWithoutVideoTsAreRefused)
{
    EXPECT_FALSE(LMDVD::open(QString()));
    EXPECT_FALSE(LMDVD::open(TestSupport::scratchDir() + QStringLiteral("/no-such-disc")));
    const QString empty = TestSupport::scratchDir() + QStringLiteral("/not-a-disc");
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(TestSupport::writeFile(empty + QStringLiteral("/readme.txt"), "hello"));
    // libdvdread opens any folder; without a manager table it is a disc without titles.
    const auto dvd = LMDVD::open(empty);
    ASSERT_TRUE(dvd);
    EXPECT_TRUE(dvd->title_sets().empty());
    EXPECT_EQ(dvd->titleCount(), 0);
    EXPECT_EQ(dvd->volume(), QStringLiteral("not-a-disc"));
}

// An image file libdvdread opens but finds no UDF volume in: a disc without title sets
// named after the file, without its extension.
TEST(LMDVD, ImageWithoutUdfNameIsNamedAfterTheFile)
{
    const QString image = TestSupport::scratchDir() + QStringLiteral("/Holiday Trip.iso");
    ASSERT_TRUE(TestSupport::writeFile(image, QByteArray(64 * 2048, '\0')));
    const auto dvd = LMDVD::open(image);
    ASSERT_TRUE(dvd);
    EXPECT_EQ(dvd->volume(), QStringLiteral("Holiday Trip"));
    EXPECT_TRUE(dvd->title_sets().empty());
    EXPECT_EQ(dvd->titleCount(), 0);
    EXPECT_TRUE(dvd->dvdFileParts().empty());
}

TEST(LMDVDMedia, SubMediaIsTheOverlap)
{
    const LMDVDMedia run(100, 50, 2);
    const struct
    {
        int32_t start, count;
        bool overlaps;
        int32_t wantStart, wantCount;
    } cases[] = {
        { 120, 100, true, 120, 30 },
        { 200, 10, false, 0, 0 },
        { 150, 10, false, 0, 0 }, // starts right at the end
        { 90, 10, false, 0, 0 }, // ends right at the start
        { 90, 20, true, 100, 10 },
        { 0, 1000, true, 100, 50 },
        { 110, 5, true, 110, 5 },
    };
    for (const auto &c : cases) {
        const auto sub = run.subMediaAt(c.start, c.count);
        SCOPED_TRACE(c.start);
        ASSERT_EQ(bool(sub), c.overlaps);
        if (!sub)
            continue;
        EXPECT_EQ(sub->start_sector(), c.wantStart);
        EXPECT_EQ(sub->sector_count(), c.wantCount);
        EXPECT_EQ(sub->vob_id(), 0);
    }
    EXPECT_EQ(run.description(), QStringLiteral("start:100 count:50"));
}

TEST(LMDVDTitleSet, VideoAttributesNameOnlyKnownValues)
{
    const struct
    {
        unsigned format, aspect;
        const char *wantFormat, *wantAspect;
    } cases[] = {
        { 1, 3, "pal", "16:9" },
        { 0, 0, "ntsc", "4:3" },
        { 0, 2, "ntsc", "" },
        { 2, 1, "", "" },
        { 3, 3, "", "16:9" },
    };
    for (const auto &c : cases) {
        LMDVDTitleSet titleSet(1);
        titleSet.setVideoAttributes(c.format, c.aspect);
        EXPECT_EQ(titleSet.dvdFormat(), QLatin1String(c.wantFormat)) << c.format;
        EXPECT_EQ(titleSet.display_aspect_ratio(), QLatin1String(c.wantAspect)) << c.aspect;
    }
}

namespace {

// Every file under folder with its bytes, by relative path.
std::map<QString, QByteArray> contentsOf(const QString &folder)
{
    std::map<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        contents[QDir(folder).relativeFilePath(file)] = TestSupport::readFile(file);
    }
    return contents;
}

} // namespace

// Damaged information files (the discs hold only their IFO and BUP files) on which
// libdvdread's ifoOpen frees memory twice, writes past the end of its tables or through a
// null pointer. Only the child program parses them, and it allocates at most 256 MiB: the
// two tables whose length fields ask for 4 GB fail to load, so the disc reads without
// them; the other two crash the child alone, and the disc is refused as damaged. Either
// way quickly, in bounded memory, with nothing written.
TEST(LMDVDDamagedDisc, tablesThatCorruptLibdvdreadNeverReachThisProcess)
{
    const struct
    {
        const char *name;
        bool damaged; // refused; else read without its title sets
    } discs[] = {
        { "F5a-dvd-ttsrpt-truncated-doublefree", true },
        { "F5b-dvd-ttsrpt-lastbyte-overflow", false },
        { "F5c-dvd-cadt-lastbyte-overflow", false },
        { "F5d-dvd-pgcit-shifted-nullwrite", true },
    };
    for (const auto &c : discs) {
        SCOPED_TRACE(c.name);
        const QString disc = TestSupport::badInputCopy(QLatin1String(c.name));
        ASSERT_FALSE(disc.isEmpty());
        const auto before = contentsOf(disc);
        ASSERT_EQ(before, contentsOf(TestSupport::badInputSource(QLatin1String(c.name))));

        std::shared_ptr<LMDVD> dvd;
        QString error;
        const TestSupport::Cost cost
            = TestSupport::costOf([&] { dvd = LMDVD::open(disc, &error); });
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
        if (c.damaged) {
            EXPECT_FALSE(dvd);
            EXPECT_TRUE(error.contains(QLatin1String("damaged disc"))) << qPrintable(error);
        } else {
            ASSERT_TRUE(dvd) << qPrintable(error);
            EXPECT_TRUE(dvd->title_sets().empty());
            EXPECT_EQ(dvd->titleCount(), 0);
        }

        // The child program meets the same bounds, and succeeds only when it read cleanly.
        const TestSupport::ProgramCost reader
            = TestSupport::costOfProgram(LMDVDStructure::readerProgram(), { disc });
        EXPECT_EQ(reader.exited && reader.exitCode == 0, !c.damaged) << reader.errors.constData();
        EXPECT_LT(reader.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(reader.peakBytes, TestSupport::kHostileInputBytes);
        EXPECT_EQ(contentsOf(disc), before);

        // The structure dump parses the tables in the child program as well: F5b and F5c
        // aborted this process when the dump called ifoOpen here.
        const TestSupport::Cost dumped = TestSupport::costOf([&] { LMDVDIO::test(disc); });
        EXPECT_LT(dumped.seconds, TestSupport::kHostileInputSeconds);
        EXPECT_LT(dumped.peakBytes, TestSupport::kHostileInputBytes);
        EXPECT_EQ(contentsOf(disc), before);
    }
}

// A manager table naming 65,535 title sets: DVD-Video allows 99, so only 99 are looked
// for; the one title set there is read and the rest are skipped.
TEST(LMDVDDamagedDisc, aManagerNamingMoreThan99TitleSetsIsReadUpTo99)
{
    const QString name = QStringLiteral("F6-dvd-65535-title-sets");
    const QString disc = TestSupport::badInputCopy(name);
    ASSERT_FALSE(disc.isEmpty());
    const auto before = contentsOf(disc);
    TestSupport::LogCapture log("corvexa");
    std::shared_ptr<LMDVD> dvd;
    std::vector<LMDVD::FilePart> parts;
    const TestSupport::Cost cost = TestSupport::costOf([&] {
        dvd = LMDVD::open(disc);
        if (dvd)
            parts = dvd->dvdFileParts();
    });
    ASSERT_TRUE(dvd);
    EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds);
    EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes);
    const QString logged = log.lines().join('\n');
    EXPECT_TRUE(logged.contains(QLatin1String("names 65535 title sets; DVD allows 99")))
        << qPrintable(logged);
    EXPECT_TRUE(logged.contains(QLatin1String("title_sets 99 Region"))) << qPrintable(logged);
    EXPECT_TRUE(logged.contains(QLatin1String("title set 99 unreadable, skipped")));
    EXPECT_FALSE(logged.contains(QLatin1String("title set 100 ")));

    ASSERT_EQ(dvd->title_sets().size(), 1u);
    EXPECT_EQ(dvd->title_sets()[0]->title_set(), 1);
    EXPECT_EQ(dvd->title_sets()[0]->titles().size(), 2u);
    // The files there are the manager's and title set 1's information files.
    ASSERT_EQ(parts.size(), 4u);
    for (const auto &part : parts)
        EXPECT_LE(part.titleSet, 1);
    EXPECT_EQ(contentsOf(disc), before);
}

// The child program is what LMDVD believes about a disc; these stand-ins for it show that
// only a complete structure within the DVD's limits is taken.
TEST(LMDVDDamagedDisc, onlyAReaderThatFinishesWithAUsableStructureIsBelieved)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en", "US"), status);
    const QString disc = DVDFixtures::twoTitleDisc(DVDFixtures::kNtsc43);
    ASSERT_FALSE(disc.isEmpty());
    const struct
    {
        const char *name;
        const char *script;
        bool opens;
    } cases[] = {
        { "a structure",
            "printf 'manager 0 1\\nset 1 1 3\\naudio 26226\\nsubtitle\\n"
            "vob 0 10\\nend\\n'",
            true },
        { "killed by a signal", "printf 'manager 0 1\\n'; kill -SEGV $$", false },
        { "an exit code", "printf 'manager 0 1\\nend\\n'; exit 3", false },
        { "output cut short", "printf 'manager 0 1\\nset 1 1 3\\n'", false },
        { "a title set past the count",
            "printf 'manager 0 1\\nset 2 0 0\\naudio\\n"
            "subtitle\\nend\\n'",
            false },
        { "a run in a missing VOB",
            "printf 'manager 0 1\\nset 1 0 0\\naudio\\nsubtitle\\n"
            "vob 0 10\\ntitle 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\\n"
            "run 0 10 2\\nend\\n'",
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelpers helpers;
        helpers.write(QLatin1String(LMDVDStructure::readerProgramName),
            QByteArray("#!/bin/sh\n") + c.script + "\n");
        QString error;
        const auto dvd = LMDVD::open(disc, &error);
        ASSERT_EQ(bool(dvd), c.opens) << qPrintable(error);
        if (!dvd) {
            EXPECT_TRUE(error.contains(QLatin1String("damaged disc"))) << qPrintable(error);
            continue;
        }
        // What the reader said, not what the disc holds.
        ASSERT_EQ(dvd->title_sets().size(), 1u);
        EXPECT_EQ(dvd->title_sets()[0]->dvdFormat(), QStringLiteral("pal"));
        EXPECT_EQ(dvd->title_sets()[0]->display_aspect_ratio(), QStringLiteral("16:9"));
        EXPECT_EQ(dvd->title_sets()[0]->audioLanguages(), QStringList { QStringLiteral("French") });
        EXPECT_EQ(dvd->title_sets()[0]->medias().size(), 1u);
        EXPECT_TRUE(dvd->title_sets()[0]->titles().empty());
    }
}
