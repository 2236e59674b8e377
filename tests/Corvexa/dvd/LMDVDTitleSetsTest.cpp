/*
 * Opens one authored disc in each form listed in kOpenings and checks that titles, sources and
 * files stay tied to the right title set. SetUp authors the folder, derives the path to open from
 * it and opens that with LMDVD; the tests then ask the open disc for its sources and files.
 * Expected values come from outside LMDVD: lsdvd's listing of the same path, and the bytes of the
 * authored folder, which serve as reference even when an image is opened.
 */
#include <dvd/LMDVD.h>
#include <dvd/LMDVDFile.h>
#include <dvd/LMDVDMedia.h>
#include <dvd/LMDVDSource.h>
#include <dvd/LMDVDTitle.h>
#include <dvd/LMDVDTitleSet.h>
#include <source/LMFFMedia.h>

#include "TestSupport.h"
#include "support/DVDFixtures.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <tuple>
#include <vector>

// A disc of two title sets: set 1 holds one 16:9 title with French audio, set 2 three 4:3
// titles with German audio. Every title is its own 1 s stream, so each title set's title
// VOBs hold different bytes and a source reading the wrong set's VOBs shows.

namespace {

using DVDFixtures::kOpenings;

// The two kinds share format, size and frame rate and differ in aspect and language, so those two
// show when the title sets are mixed up.
constexpr DVDFixtures::DiscKind kWide { "pal", "16:9", "720x576", "25", "fr", "French" };
constexpr DVDFixtures::DiscKind kNarrow { "pal", "4:3", "720x576", "25", "de", "German" };

// Writes one pgc with a single vob per stream, so each stream becomes a title of its own with a
// VOB of its own. Three streams therefore give titles 1 to 3 and VOB ids 1 to 3, which the tests
// below count on.
QString titleSetXml(const DVDFixtures::DiscKind &kind, const QStringList &streams)
{
    QString xml = QStringLiteral("<video format=\"%1\" aspect=\"%2\"/><audio lang=\"%3\"/>")
                      .arg(kind.format, kind.aspect, kind.language);
    for (const QString &stream : streams)
        xml += QStringLiteral("<pgc><vob file=\"%1\"/></pgc>").arg(stream);
    return xml;
}

QString twoTitleSetDisc()
{
    QStringList wide { DVDFixtures::fixtureStream(kWide, "set1-a", "1") };
    QStringList narrow;
    for (const char *part : { "set2-a", "set2-b", "set2-c" })
        narrow << DVDFixtures::fixtureStream(kNarrow, part, "1");
    // One missing stream gives up the whole disc; SetUp turns the empty path into a failure.
    for (const QString &stream : wide + narrow)
        if (stream.isEmpty())
            return {};
    return DVDFixtures::authoredTitleSets(kWide, QStringLiteral("Two-Sets"),
        { titleSetXml(kWide, wide), titleSetXml(kNarrow, narrow) });
}

// lsdvd's view of each title, in disc order: title-set number, title number in the set,
// aspect written as "16:9".
std::vector<std::tuple<int, int, QString>> lsdvdTitles(const QString &path)
{
    const auto listed = TestSupport::runProgram(QStringLiteral("lsdvd"), { "-v", "-Oy", path });
    std::vector<std::tuple<int, int, QString>> titles;
    // The class [^{}] keeps a match from running across a brace into another track's aspect. An
    // entry with 'vts' : 2, 'ttn' : 3 and 'aspect' : '4/3' becomes (2, 3, "4:3").
    const QRegularExpression track(
        QStringLiteral("'vts' : (\\d+),\\s*'ttn' : (\\d+),(?:[^{}]*?)'aspect' : '(\\d+)/(\\d+)'"));
    auto it = track.globalMatch(QString::fromUtf8(listed.output));
    while (it.hasNext()) {
        const auto match = it.next();
        titles.emplace_back(match.captured(1).toInt(), match.captured(2).toInt(),
            match.captured(3) + QLatin1Char(':') + match.captured(4));
    }
    return titles;
}

// Every byte of a source, read through FFmpeg's read callback as the demuxer reads it.
QByteArray allBytes(const std::shared_ptr<LMDVDSource> &source)
{
    const auto media = LMFFMedia::create();
    media->setSource(source);
    media->open(); // opens the reader and the custom I/O
    const int64_t size = source->filesize();
    QByteArray read(int(size), '\0');
    // Back to the start, whatever opening the media has already consumed.
    source->setRead_offset(0);
    int64_t done = 0;
    while (done < size) {
        // The callback may deliver less than asked for, so it is called until the size is reached;
        // zero or a negative result, end or error, stops the loop. FFmpeg callbacks take an
        // untyped pointer, hence the cast to the base class first: the base part need not lie at
        // the derived object's address.
        const int got = LMCustomSource::readCallback(static_cast<LMCustomSource *>(source.get()),
            reinterpret_cast<uint8_t *>(read.data()) + done, int(size - done));
        if (got <= 0)
            break;
        done += got;
    }
    // Cut to what arrived, so a short read differs in length instead of hiding behind the zeros of
    // the buffer.
    read.resize(qsizetype(done));
    return read;
}

class LMDVDTitleSets : public ::testing::TestWithParam<DVDFixtures::Opening>
{
protected:
    static void SetUpTestSuite()
    {
        // The tests expect language names in English, so ICU's default locale is fixed rather than
        // taken from the machine.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en", "US"), status);
    }

    void SetUp() override
    {
        m_folder = twoTitleSetDisc();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_dvd
        // and both title sets without checking them again.
        ASSERT_FALSE(m_folder.isEmpty());
        m_path = DVDFixtures::openingPath(GetParam(), m_folder, QStringLiteral("MYDISC"));
        ASSERT_FALSE(m_path.isEmpty());
        m_dvd = LMDVD::open(m_path);
        ASSERT_TRUE(m_dvd);
        ASSERT_EQ(m_dvd->title_sets().size(), 2u);
    }

    QString volume() const
    {
        // An image carries the UDF name it was made with. Otherwise the name comes from m_folder
        // and not m_path, because opening the VIDEO_TS folder itself yields its parent's name.
        return GetParam().image ? QStringLiteral("MYDISC") : QFileInfo(m_folder).fileName();
    }

    QByteArray onDisk(const QString &filename) const
    {
        return TestSupport::readFile(m_folder + QLatin1Char('/') + filename);
    }

    QString m_folder;
    QString m_path;
    std::shared_ptr<LMDVD> m_dvd;
};

} // namespace

TEST_P(LMDVDTitleSets, EachTitleSetKeepsItsOwnFormatLanguagesAndTitles)
{
    struct Expected
    {
        int number;
        const char *aspect;
        const char *language;
        size_t titles;
    };
    const Expected expected[] = { { 1, "16:9", "French", 1 }, { 2, "4:3", "German", 3 } };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto &titleSet = m_dvd->title_sets()[i];
        EXPECT_EQ(titleSet->title_set(), expected[i].number);
        EXPECT_EQ(titleSet->dvdFormat(), QStringLiteral("pal"));
        EXPECT_EQ(titleSet->display_aspect_ratio(), QLatin1String(expected[i].aspect));
        EXPECT_EQ(titleSet->audioLanguages(), QStringList { QLatin1String(expected[i].language) });
        ASSERT_EQ(titleSet->titles().size(), expected[i].titles);
        // Title numbers start again at 1 in each title set.
        for (size_t t = 0; t < titleSet->titles().size(); ++t)
            EXPECT_EQ(titleSet->titles()[t]->title_id(), int(t + 1));
    }
}

TEST_P(LMDVDTitleSets, TitleSourcesFollowTheDiscsTitlesAndAreNamedBySetAndTitle)
{
    const auto sources = m_dvd->titleSources();
    const auto listed = lsdvdTitles(m_path);
    ASSERT_EQ(listed.size(), 4u);
    ASSERT_EQ(sources.size(), listed.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &[set, title, aspect] = listed[i];
        EXPECT_EQ(sources[i]->title_set()->title_set(), set);
        EXPECT_EQ(sources[i]->source_id(), title);
        EXPECT_EQ(sources[i]->title_set()->display_aspect_ratio(), aspect);
        EXPECT_EQ(sources[i]->name(), QStringLiteral("%1_%2_%3").arg(volume()).arg(set).arg(title));
    }
    // A fixed value beside lsdvd's: the fourth title on the disc is title 3 of set 2.
    EXPECT_EQ(sources[3]->name(), volume() + QStringLiteral("_2_3"));
}

// Block n of a source of title set 2 is block n + its run's start of VTS_02_*.VOB, not of
// title set 1's VOBs.
TEST_P(LMDVDTitleSets, ASourceReadsTheTitleVobsOfItsOwnTitleSet)
{
    // Indexed by title set number minus 1. One second per title fits in the first VOB file of each
    // set, so no further parts have to be joined.
    const QByteArray vobs[] = { onDisk(QStringLiteral("VIDEO_TS/VTS_01_1.VOB")),
        onDisk(QStringLiteral("VIDEO_TS/VTS_02_1.VOB")) };
    ASSERT_GT(vobs[0].size(), 0);
    ASSERT_GT(vobs[1].size(), 0);
    for (const auto &source : m_dvd->titleSources()) {
        SCOPED_TRACE(source->name().toStdString());
        // With a single run the source is one unbroken piece of the VOB file: a run of 50 sectors
        // from sector 100 would be blocks 100 to 149.
        ASSERT_EQ(source->title()->medias().size(), 1u);
        const auto &run = source->title()->medias()[0];
        const QByteArray &vob = vobs[source->title_set()->title_set() - 1];
        const int64_t size = source->filesize();
        ASSERT_EQ(size, int64_t(run->sector_count()) * LMDVDSource::kBlockSize);
        ASSERT_GT(size, 0);
        EXPECT_TRUE(allBytes(source)
            == vob.mid(qsizetype(run->start_sector()) * LMDVDSource::kBlockSize, size));
    }
}

// One source per VOB range of each title set, in set order, named by the VOB id and
// reading its own set's title VOBs.
TEST_P(LMDVDTitleSets, VobSourcesCoverEachTitleSetsVobRanges)
{
    const auto sources = m_dvd->titleVobSources();
    ASSERT_EQ(sources.size(), 4u);
    const int sets[] = { 1, 2, 2, 2 };
    // VOB ids start again at 1 in each title set, so an id names a range only together with its
    // set.
    const int vobIds[] = { 1, 1, 2, 3 };
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &source = sources[i];
        const int set = source->title_set()->title_set();
        EXPECT_EQ(set, sets[i]);
        EXPECT_EQ(source->title(), nullptr);
        ASSERT_TRUE(source->media());
        // mediaForVob counts from 0 while ids count from 1, so id 3 is index 2. The pointers are
        // compared: the source must refer to the title set's own range, not to an equal one.
        EXPECT_EQ(source->media(), source->title_set()->mediaForVob(unsigned(vobIds[i] - 1)));
        EXPECT_EQ(source->source_id(), vobIds[i]);
        EXPECT_EQ(source->name(), QStringLiteral("%1_%2_%3").arg(volume()).arg(set).arg(vobIds[i]));
        const QByteArray vob
            = onDisk(QStringLiteral("VIDEO_TS/VTS_%1_1.VOB").arg(set, 2, 10, QLatin1Char('0')));
        ASSERT_GT(source->filesize(), 0);
        EXPECT_TRUE(allBytes(source)
            == vob.mid(qsizetype(source->media()->start_sector()) * LMDVDSource::kBlockSize,
                source->filesize()));
    }
}

TEST_P(LMDVDTitleSets, TitlesOfTheSecondSetDecodeWithItsLanguage)
{
    const auto sources = m_dvd->titleSources();
    ASSERT_EQ(sources.size(), 4u);
    // Starts at 1 because source 0 is the French title of set 1; the other three belong to set 2.
    for (size_t i = 1; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        const auto medias = sources[i]->createMedias();
        ASSERT_EQ(medias.size(), 1u);
        EXPECT_TRUE(medias[0]->hasVideo());
        EXPECT_TRUE(medias[0]->hasAudio());
        // Durations are in microseconds; 0.15 s of slack allows for a stream that does not end
        // exactly on the second.
        EXPECT_NEAR(double(medias[0]->duration()) / 1e6, 1.0, 0.15);
        EXPECT_EQ(medias[0]->videoFormat().height, 576);
        EXPECT_EQ(medias[0]->audioNames(), QStringList { QStringLiteral("German") });
    }
}

// The manager's files, then each title set's information, backup, menu VOB (when there is
// one) and title VOBs, each with the size and bytes of the file on disk.
TEST_P(LMDVDTitleSets, DiscFilesListEveryTitleSetInOrder)
{
    QStringList expected;
    for (const char *name : { "VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO",
             "VTS_01_0.BUP", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_02_0.IFO", "VTS_02_0.BUP",
             "VTS_02_0.VOB", "VTS_02_1.VOB" })
        if (QFileInfo::exists(m_folder + QStringLiteral("/VIDEO_TS/") + QLatin1String(name)))
            expected << QStringLiteral("VIDEO_TS/") + QLatin1String(name);
    // The loop above drops names that do not exist, so without this check a disc lacking its
    // second set's titles would just shorten the expected list.
    ASSERT_TRUE(expected.contains(QStringLiteral("VIDEO_TS/VTS_02_1.VOB")));

    const auto files = m_dvd->dvdFiles();
    QStringList names;
    for (const auto &file : files)
        names << file->filename();
    EXPECT_EQ(names, expected);
    for (const auto &file : files) {
        SCOPED_TRACE(file->filename().toStdString());
        const QByteArray bytes = onDisk(file->filename());
        EXPECT_EQ(file->filesize(), bytes.size());
        file->open();
        ASSERT_TRUE(file->isOpen());
        QByteArray read(bytes.size(), '\0');
        // The whole file is asked for in one call from offset 0, and the returned count must be
        // its full size.
        EXPECT_EQ(file->read(reinterpret_cast<uint8_t *>(read.data()), 0, int(read.size())),
            bytes.size());
        EXPECT_TRUE(read == bytes);
        file->close();
    }
}

// Runs each test once per opening. The name becomes part of the test's name, so googletest needs
// it unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Openings, LMDVDTitleSets, ::testing::ValuesIn(kOpenings),
    [](const auto &row) { return std::string(row.param.name); });
