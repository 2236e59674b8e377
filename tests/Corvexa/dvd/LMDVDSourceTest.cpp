/*
 * Checks that LMDVDSource gives FFmpeg the bytes of a DVD title, from the description of each
 * source down to decoded frames. An opened LMDVD lists its sources; asking one for its I/O context
 * opens its reader, and from then on the read and seek callbacks share one read offset. A source
 * covers a whole title, whose runs of sectors it joins end to end, or a single run. Expected bytes
 * are cut from the title VOB in the disc folder, at a run's start sector times the block size.
 * Further tests cover failing blocks, damaged or missing files, titles of very many runs, and
 * several sources reading at once.
 */
#include <dvd/LMDVD.h>
#include <dvd/LMDVDFile.h>
#include <dvd/LMDVDIO.h>
#include <dvd/LMDVDMedia.h>
#include <dvd/LMDVDSource.h>
#include <dvd/LMDVDTitle.h>
#include <dvd/LMDVDTitleSet.h>
#include <source/LMFFMedia.h>
#include <source/LMFFMediaStream.h>
#include <timeline/LMFFMovie.h>
#include <timeline/LMSegmentMovie.h>

#include "TestSupport.h"
#include "support/DVDFixtures.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <thread>

namespace {

constexpr int kBlock = LMDVDSource::kBlockSize;

using DVDFixtures::kOpenings;

void useEnglishNames()
{
    // ICU's default locale holds for the whole process, and the track names expected below, French
    // and German, are English words. It is therefore set before those names are asked for.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en", "US"), status);
}

QByteArray vobBytes(const QString &disc)
{
    // This one file stands for all title VOBs of the set, which holds as long as the test discs
    // are small enough not to need a VTS_01_2.VOB.
    return TestSupport::readFile(disc + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"));
}

// Reads through FFmpeg's read callback, as the demuxer does.
QByteArray readAt(LMDVDSource &source, int64_t offset, int size, int *result = nullptr)
{
    QByteArray bytes(size, '\0');
    // Setting the offset directly takes the place of a seek, so the error count stays as it is,
    // whereas dvdSeekCallback would clear it.
    source.setRead_offset(offset);
    // The cast to the base class matters: a callback that gets its object as an untyped pointer
    // has to receive the very pointer type it casts back to.
    const int delivered = LMCustomSource::readCallback(
        static_cast<LMCustomSource *>(&source), reinterpret_cast<uint8_t *>(bytes.data()), size);
    if (result)
        *result = delivered;
    // A negative result turns into an empty array, so loops can run until nothing comes back.
    // Whoever needs to see the error code passes result.
    bytes.resize(std::max(delivered, 0));
    return bytes;
}

class LMDVDSourceDisc : public DVDFixtures::OpenedPalDisc
{
protected:
    LMDVDSourceDisc()
        : OpenedPalDisc(QStringLiteral("PAL_TRIP"))
    {
    }
    static void SetUpTestSuite() { useEnglishNames(); }

    void SetUp() override
    {
        OpenedPalDisc::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so without this check the
        // lines below would use a disc that may not be open.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_dvd->title_sets().size(), 1u);
        ASSERT_EQ(m_dvd->title_sets()[0]->titles().size(), 2u);
    }

    // An image carries a volume label, while a folder has none and goes by its own name.
    QString volume() const { return GetParam().image ? m_volume : QFileInfo(m_folder).fileName(); }
};

} // namespace

TEST_P(LMDVDSourceDisc, TitleSourcesDescribeTheirTitles)
{
    const auto &titleSet = m_dvd->title_sets()[0];
    EXPECT_EQ(m_dvd->volume(), volume());
    EXPECT_EQ(titleSet->dvdFormat(), QStringLiteral("pal"));
    EXPECT_EQ(titleSet->display_aspect_ratio(), QStringLiteral("16:9"));
    const auto sources = m_dvd->titleSources();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(m_dvd->titleCount(), 2);
    std::set<QString> keys;
    std::vector<std::shared_ptr<LMMediaSource>> alive; // addresses are not reused meanwhile
    // Title 1 is one run of sectors and title 2 is two.
    const size_t runs[] = { 1, 2 };
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t + 1);
        const auto &source = sources[t];
        const auto &title = titleSet->titles()[t];
        EXPECT_TRUE(source->isDVD());
        EXPECT_EQ(source->dvd(), m_dvd);
        EXPECT_EQ(source->title_set(), titleSet);
        EXPECT_EQ(source->title(), title);
        // No media means that the source stands for the whole title; the sources per run further
        // down carry theirs.
        EXPECT_FALSE(source->media());
        EXPECT_EQ(source->source_id(), t + 1);
        // The name is volume, title set and title, so title 2 of the image is PAL_TRIP_1_2.
        EXPECT_EQ(source->name(), QStringLiteral("%1_1_%2").arg(volume()).arg(t + 1));
        EXPECT_EQ(source->path(), m_path);
        EXPECT_EQ(source->sector_count(), title->sector_count());
        EXPECT_EQ(source->filesize(), int64_t(title->sector_count()) * kBlock);
        ASSERT_TRUE(source->palette());
        // The pointers are compared, not the colours: the source refers to the palette inside the
        // title and has no copy of its own.
        EXPECT_EQ(source->palette(), title->palette().data());
        EXPECT_EQ(source->audioNames(), QStringList { QStringLiteral("French") });
        EXPECT_EQ(source->subtitleNames(), QStringList { QStringLiteral("German") });
        EXPECT_FALSE(source->isOpen());
        EXPECT_FALSE(source->reader());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^dvd-source:0x[0-9a-f]+:0x[0-9a-f]+$"))
                        .match(source->sourceKey())
                        .hasMatch())
            << qPrintable(source->sourceKey());
        keys.insert(source->sourceKey());

        const auto perRun = source->dvdMediaSources();
        ASSERT_EQ(perRun.size(), runs[t]);
        for (size_t r = 0; r < perRun.size(); ++r) {
            EXPECT_EQ(perRun[r]->title(), title);
            EXPECT_EQ(perRun[r]->media(), title->medias()[r]);
            EXPECT_EQ(perRun[r]->source_id(), t + 1);
            EXPECT_EQ(perRun[r]->sector_count(), uint32_t(title->medias()[r]->sector_count()));
            keys.insert(perRun[r]->sourceKey());
            alive.push_back(perRun[r]);
        }
        // A copy describes the same title but starts closed and has a key of its own.
        const auto copy = std::dynamic_pointer_cast<LMDVDSource>(source->copy());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->dvd(), m_dvd);
        EXPECT_EQ(copy->title(), title);
        EXPECT_EQ(copy->title_set(), titleSet);
        EXPECT_FALSE(copy->isOpen());
        keys.insert(copy->sourceKey());
        alive.push_back(copy);
    }
    // Two title sources, one run source of title 1, two of title 2 and two copies make seven. They
    // are all still alive here, since a key contains addresses that a freed object could hand on
    // to a new one.
    EXPECT_EQ(keys.size(), 2u + 1 + 2 + 2) << "every source object is its own key";

    // One source per VOB when split by VOB, without title or palette.
    m_dvd->setSplit_by_vob(true);
    // The split takes effect while the list is built, so the flag can be put back before the
    // sources are looked at.
    const auto vobs = m_dvd->titleSources();
    m_dvd->setSplit_by_vob(false);
    ASSERT_EQ(vobs.size(), 3u);
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v + 1);
        EXPECT_FALSE(vobs[v]->title());
        // The VOB index counts from 0, the source id from 1.
        EXPECT_EQ(vobs[v]->media(), titleSet->mediaForVob(unsigned(v)));
        EXPECT_EQ(vobs[v]->source_id(), v + 1);
        EXPECT_EQ(vobs[v]->name(), QStringLiteral("%1_1_%2").arg(volume()).arg(v + 1));
        EXPECT_EQ(vobs[v]->palette(), nullptr);
        EXPECT_EQ(vobs[v]->audioNames(), QStringList { QStringLiteral("French") });
    }
}

TEST_P(LMDVDSourceDisc, TitlesDecodeThroughCustomIOEndToEnd)
{
    const auto sources = m_dvd->titleSources();
    ASSERT_EQ(sources.size(), 2u);

    const auto medias = sources[0]->createMedias();
    ASSERT_EQ(medias.size(), 1u);
    const auto &media = medias[0];
    EXPECT_EQ(media->movie_position(), 0);
    EXPECT_TRUE(media->hasVideo());
    EXPECT_TRUE(media->hasAudio());
    // Durations are in microseconds; the tolerance of 0.15 s leaves room for a few frames at the
    // ends.
    EXPECT_NEAR(double(media->duration()) / 1e6, 2.0, 0.15);
    EXPECT_EQ(media->videoFormat().width, 720);
    EXPECT_EQ(media->videoFormat().height, 576);
    EXPECT_EQ(media->audioNames(), QStringList { QStringLiteral("French") });
    // The run's source read it: its reader and I/O are open, the title source's are not.
    const auto runSource = std::dynamic_pointer_cast<LMDVDSource>(media->source());
    ASSERT_TRUE(runSource);
    EXPECT_EQ(runSource->media(), m_dvd->title_sets()[0]->titles()[0]->medias()[0]);
    EXPECT_TRUE(runSource->reader());
    EXPECT_TRUE(runSource->io_context());
    // blocks() is the size of the title VOBs the reader opened, not of the run, so it may be
    // larger than the run's sector count.
    EXPECT_GE(runSource->blocks(), runSource->sector_count());
    EXPECT_EQ(runSource->formatName(), QStringLiteral("mpeg"));
    EXPECT_FALSE(sources[0]->reader());

    // Frame after frame to the end of the title, each a full PAL picture.
    const auto video = media->videoStream();
    ASSERT_TRUE(video);
    int64_t last = -1;
    // 280000 µs are seven PAL frames of 40 ms, and 1960000 is where the 50th and last frame of two
    // seconds begins, so the loop asks for eight frames.
    for (int64_t time = 0; time <= 1960000; time += 280000) {
        const AVFrame *frame = media->videoFrameAtTime(time);
        ASSERT_NE(frame, nullptr) << time;
        EXPECT_EQ(frame->width, 720);
        EXPECT_EQ(frame->height, 576);
        // The timestamp is converted from the stream's time base to microseconds and then counted
        // from the start of the media, because a stream need not begin at zero.
        last = av_rescale_q(frame->pts, video->timebase(), { 1, 1000000 }) - media->start_time();
    }
    // Ending near 1.96 s shows that decoding moved on with the requested times and did not repeat
    // an early frame.
    EXPECT_NEAR(double(last) / 1e6, 1.96, 0.1);
    EXPECT_FALSE(runSource->has_read_error());

    // Title 2 is two runs, one media each, end to end.
    const auto second = sources[1]->createMedias();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]->movie_position(), 0);
    // The second media begins exactly where the first ends, so no gap or overlap comes from
    // rounding.
    EXPECT_EQ(second[1]->movie_position(), second[0]->duration());
    EXPECT_NEAR(double(second[1]->movie_position()) / 1e6, 2.0, 0.15);
    EXPECT_NEAR(double(second[1]->duration()) / 1e6, 2.0, 0.15);
}

// The test at the end of the file belongs to this suite too and also runs once per opening.
INSTANTIATE_TEST_SUITE_P(Openings, LMDVDSourceDisc, ::testing::ValuesIn(kOpenings),
    [](const auto &row) { return std::string(row.param.name); });

namespace {

// Runs on a folder disc alone, whose VOB is loaded for each test as the reference for the bytes
// delivered.
class LMDVDSourceBytes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = DVDFixtures::twoTitleDisc(DVDFixtures::kPal169);
        ASSERT_FALSE(m_folder.isEmpty());
        m_dvd = LMDVD::open(m_folder);
        ASSERT_TRUE(m_dvd);
        m_vob = vobBytes(m_folder);
        ASSERT_GT(m_vob.size(), 0);
    }

    QString m_folder;
    std::shared_ptr<LMDVD> m_dvd;
    // Indexed by sector of the title VOBs times kBlock, not by offset within a source.
    QByteArray m_vob;
};

} // namespace

// Title 2's second run starts well inside the title VOBs: block n of the source is block
// n + its start sector.
TEST_F(LMDVDSourceBytes, ReadsDeliverTheVobBytesAtAnyOffset)
{
    const auto title = m_dvd->titleSources()[1];
    const auto source = title->dvdMediaSources()[1];
    // With a start of 0 a source that ignored its start sector would pass unnoticed.
    ASSERT_GT(source->media()->start_sector(), 0);
    // Nothing is read before the I/O context opens the reader.
    EXPECT_EQ(readAt(*source, 0, 4096).size(), 0);
    // Asking for the context is what opens the reader, so it comes before the reads; a second call
    // must return the same context.
    ASSERT_TRUE(source->avio_context());
    ASSERT_TRUE(source->reader());
    EXPECT_EQ(source->avio_context(), source->io_context()) << "the context is kept";
    EXPECT_EQ(source->blocks(), uint32_t(m_vob.size() / kBlock));

    const int64_t size = source->filesize();
    ASSERT_EQ(size, int64_t(source->media()->sector_count()) * kBlock);
    const int64_t base = int64_t(source->media()->start_sector()) * kBlock;
    // QByteArray::mid would silently return fewer bytes if the run reached past the file.
    ASSERT_LE(base + size, m_vob.size());
    // A read that starts inside a block ends with that block: from 1000 it gives 2048 - 1000 =
    // 1048 bytes. A read that starts on a boundary gives whole blocks, so 5000 bytes asked become
    // 2 * 2048 = 4096. A short count is no error, as FFmpeg simply asks again.
    const struct
    {
        int64_t offset;
        int size;
        int delivered;
    } cases[] = {
        { 3000, 100, 100 }, // inside block 1 through the scratch block
        { 4096, 8192, 8192 }, // blocks 2 to 5 straight
        { 4096, 5000, 4096 }, // whole blocks only
        { 0, 2048, 2048 },
        { 2047, 10, 1 }, // the rest of a block, never past it
        { 1000, 5000, 1048 },
        { 10, 2048, 2038 },
        { size - 100, 1000, 100 }, // limited to the source
        { size - 4096, 1 << 20, 4096 },
        { size, 10, 0 },
        { size + 5, 10, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        SCOPED_TRACE(c.size);
        int result = 0;
        const QByteArray bytes = readAt(*source, c.offset, c.size, &result);
        // With nothing left the callback must return AVERROR_EOF, as FFmpeg does not take 0 for
        // the end, and the read offset stays where it was.
        if (c.delivered == 0) {
            EXPECT_EQ(result, AVERROR_EOF);
            EXPECT_EQ(source->read_offset(), c.offset);
            continue;
        }
        EXPECT_EQ(result, c.delivered);
        EXPECT_EQ(bytes, m_vob.mid(int(base + c.offset), c.delivered));
        // The offset moves by what was delivered, not by what was asked for, so the next read
        // continues without a hole.
        EXPECT_EQ(source->read_offset(), c.offset + c.delivered);
    }
    EXPECT_FALSE(source->has_read_error());
}

// A whole-title source is its runs end to end, not the VOBs from their start.
TEST_F(LMDVDSourceBytes, TitleSourceReadsItsRunsInOrder)
{
    const auto source = m_dvd->titleSources()[1];
    const auto &runs = source->title()->medias();
    ASSERT_EQ(runs.size(), 2u);
    // Title 2 begins behind title 1, so reading the VOBs from their start would give the wrong
    // bytes and be noticed.
    ASSERT_GT(runs[0]->start_sector(), 0);
    QByteArray expected;
    for (const auto &run : runs)
        expected += m_vob.mid(run->start_sector() * kBlock, run->sector_count() * kBlock);
    ASSERT_EQ(expected.size(), source->filesize());
    ASSERT_TRUE(source->avio_context());
    // Whole blocks across the boundary between the runs, and unaligned steps.
    for (const int step : { 1 << 20, 65536, 3001 }) {
        SCOPED_TRACE(step);
        QByteArray all;
        // Each offset is the number of bytes received so far, so short deliveries at block ends
        // join up without gaps. The loop ends at the first empty read.
        for (QByteArray chunk; !(chunk = readAt(*source, all.size(), step)).isEmpty();)
            all += chunk;
        EXPECT_EQ(all, expected);
    }
    EXPECT_FALSE(source->has_read_error());
}

TEST_F(LMDVDSourceBytes, SeeksMoveTheReadOffset)
{
    const auto source = m_dvd->titleSources()[0];
    void *opaque = static_cast<LMCustomSource *>(source.get());
    const int64_t size = source->filesize();
    // The rows build on one another: 5000 and then 100 from there give 5100. AVSEEK_SIZE returns
    // the size and an unknown whence returns ENOSYS; neither moves the offset, so both leave it at
    // size - 10.
    const struct
    {
        int64_t offset;
        int whence;
        int64_t result;
        int64_t offsetAfter;
    } cases[] = {
        { 5000, SEEK_SET, 5000, 5000 },
        { 100, SEEK_CUR, 5100, 5100 },
        { -10, SEEK_END, size - 10, size - 10 },
        { 0, AVSEEK_SIZE, size, size - 10 },
        { 0, 7, AVERROR(ENOSYS), size - 10 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.whence);
        // The seeks run before the I/O context exists, so they need no open reader.
        EXPECT_EQ(LMDVDSource::dvdSeekCallback(opaque, c.offset, c.whence), c.result);
        EXPECT_EQ(source->read_offset(), c.offsetAfter);
    }
    ASSERT_TRUE(source->avio_context());
    EXPECT_EQ(source->io_context()->seek, &LMDVDSource::dvdSeekCallback);
}

// A corrupt table can give a run a start the reader cannot address (a sector number past
// 2^31 reads as negative): its blocks fail, are counted, and a seek clears the count.
TEST_F(LMDVDSourceBytes, FailingBlocksAreCountedUntilASeekOrGoodRead)
{
    const auto &titleSet = m_dvd->title_sets()[0];
    // The run starts at sector -4 and has 10 sectors, so blocks 0 to 3 of the source lie before
    // the VOBs and block 4 is sector 0.
    const auto source
        = LMDVDSource::create(m_dvd, titleSet, nullptr, std::make_shared<LMDVDMedia>(-4, 10, 1));
    ASSERT_TRUE(source->avio_context());
    void *opaque = static_cast<LMCustomSource *>(source.get());
    EXPECT_FALSE(source->has_read_error());

    int result = 0;
    EXPECT_TRUE(readAt(*source, 0, 4096, &result).isEmpty());
    // To FFmpeg a failed block looks like the end of the data; the error count is what tells the
    // two apart.
    EXPECT_EQ(result, AVERROR_EOF);
    EXPECT_TRUE(source->has_read_error());
    EXPECT_TRUE(readAt(*source, 100, 10).isEmpty()); // the partial block fails alike
    // The first read asked for two blocks and the second for part of one, yet the count is 2: it
    // grows once per failed read.
    EXPECT_EQ(source->has_error_time(), 2);
    LMDVDSource::dvdSeekCallback(opaque, 0, SEEK_SET);
    EXPECT_FALSE(source->has_read_error());

    EXPECT_TRUE(readAt(*source, 0, 2048).isEmpty());
    EXPECT_TRUE(source->has_read_error());
    // Block 4 of the source is block 0 of the VOBs: reading there succeeds and clears.
    EXPECT_EQ(readAt(*source, 4 * kBlock, 2 * kBlock), m_vob.left(2 * kBlock));
    EXPECT_FALSE(source->has_read_error());

    // Counts are limited to the source; nothing left is no error.
    QByteArray buffer(8 * kBlock, '\0');
    auto *bytes = reinterpret_cast<uint8_t *>(buffer.data());
    // Of the 5 blocks asked for, just 8 and 9 belong to the source of 10. They are sectors 4 and 5
    // of the VOBs and can be read.
    EXPECT_EQ(source->readBlock(8, 5, bytes), 2);
    EXPECT_EQ(source->readBlock(10, 5, bytes), 0);
    EXPECT_FALSE(source->has_read_error());
    // A failing block returns 0 just like the end of the source, so a caller has to ask
    // has_read_error() to know which it was.
    EXPECT_EQ(source->readBlock(0, 1, bytes), 0);
    source->clear_read_error();
    EXPECT_FALSE(source->has_read_error());
}

TEST_F(LMDVDSourceBytes, TitleSetWithoutTitleVobsGivesNothing)
{
    const QString copy = TestSupport::scratchDir() + QStringLiteral("/no-title-vobs");
    // The VOB is removed from a copy, which leaves the fixture's own disc whole.
    ASSERT_TRUE(DVDFixtures::copyDisc(m_folder, copy));
    const auto dvd = LMDVD::open(copy);
    ASSERT_TRUE(dvd);
    // Removed after the disc was opened: the titles are known from the tables by then, so both
    // sources are still offered.
    ASSERT_TRUE(QFile::remove(copy + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")));
    const auto sources = dvd->titleSources();
    ASSERT_EQ(sources.size(), 2u);
    for (const auto &source : sources) {
        EXPECT_TRUE(source->createMedias().empty());
        // The I/O context is made even when the reader cannot be opened, so a valid context is no
        // proof that there is something to read.
        ASSERT_TRUE(source->avio_context());
        EXPECT_FALSE(source->reader());
        EXPECT_EQ(source->blocks(), 0u);
        EXPECT_TRUE(readAt(*source, 0, 4096).isEmpty());
    }
}

// A title of three runs whose middle one is a single frame, and a title of 200 cells that
// each start the same VOB again (200 runs), offered as its runs but counted once.
TEST(LMDVDSourceRuns, ShortRunsAreLeftOutAndLongTitlesSplit)
{
    useEnglishNames();
    const auto &kind = DVDFixtures::kPal169;
    const QString first = DVDFixtures::fixtureStream(kind, "one-a", QStringLiteral("1"));
    // 0.04 s is a single frame at 25 frames per second.
    const QString frame = DVDFixtures::fixtureStream(kind, "frame", QStringLiteral("0.04"));
    const QString last = DVDFixtures::fixtureStream(kind, "one-b", QStringLiteral("1"));
    ASSERT_FALSE(first.isEmpty() || frame.isEmpty() || last.isEmpty());
    QString chains
        = QStringLiteral("<pgc><vob file=\"%1\"/><vob file=\"%2\"/><vob file=\"%3\"/></pgc><pgc>")
              .arg(first, frame, last);
    // The number of cells is taken from LMDVD itself, so the second title has exactly as many runs
    // as it takes to be split.
    for (int i = 0; i < LMDVD::dvdTitleSplitVobCount(); ++i)
        chains += QStringLiteral("<vob file=\"%1\"/>").arg(frame);
    chains += QStringLiteral("</pgc>");
    const QString disc = DVDFixtures::authoredDisc(kind, QStringLiteral("Disc-many-runs"), chains);
    ASSERT_FALSE(disc.isEmpty());

    const auto dvd = LMDVD::open(disc);
    ASSERT_TRUE(dvd);
    ASSERT_EQ(dvd->title_sets().size(), 1u);
    const auto &titles = dvd->title_sets()[0]->titles();
    ASSERT_EQ(titles.size(), 2u);
    ASSERT_EQ(titles[0]->medias().size(), 3u);
    ASSERT_EQ(titles[1]->medias().size(), size_t(LMDVD::dvdTitleSplitVobCount()));

    const auto sources = dvd->titleSources();
    // Title 1 has three runs and stays one source, while title 2 becomes one source for each of
    // its runs.
    ASSERT_EQ(sources.size(), 1u + LMDVD::dvdTitleSplitVobCount());
    EXPECT_EQ(dvd->titleCount(), 2);
    EXPECT_FALSE(sources[0]->media());
    for (size_t i = 1; i < sources.size(); ++i) {
        EXPECT_EQ(sources[i]->title(), titles[1]);
        // Source 0 is title 1, so the runs of title 2 are shifted by one.
        EXPECT_EQ(sources[i]->media(), titles[1]->medias()[i - 1]);
    }

    const auto medias = sources[0]->createMedias();
    ASSERT_EQ(medias.size(), 2u) << "the single frame is left out";
    EXPECT_EQ(medias[0]->movie_position(), 0);
    EXPECT_NEAR(double(medias[0]->duration()) / 1e6, 1.0, 0.15);
    // The run left out takes no time: the next media follows the first directly.
    EXPECT_EQ(medias[1]->movie_position(), medias[0]->duration());
    const auto second = std::dynamic_pointer_cast<LMDVDSource>(medias[1]->source());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->media(), titles[0]->medias()[2]);
    // A source with a run makes medias of that run alone.
    EXPECT_TRUE(sources[1]->createMedias().empty());

    // Title 2 plays its one VOB 200 times: so do the bytes of its title source.
    const auto title = LMDVDSource::create(dvd, dvd->title_sets()[0], titles[1], nullptr);
    // The source was created with a title and no run, which gives the whole title even where
    // titleSources() offers its runs.
    ASSERT_TRUE(title->avio_context());
    const QByteArray vob = TestSupport::readFile(disc + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"));
    // Each cell plays the same VOB, so the first run stands for them all.
    const auto &run = *titles[1]->medias()[0];
    const QByteArray once = vob.mid(run.start_sector() * kBlock, run.sector_count() * kBlock);
    ASSERT_FALSE(once.isEmpty());
    EXPECT_EQ(title->filesize(), int64_t(once.size()) * LMDVD::dvdTitleSplitVobCount());
    // The read starts inside the last block of the first round and so ends with it, giving 100
    // bytes although three rounds were asked for.
    EXPECT_EQ(readAt(*title, once.size() - 100, 3 * once.size()), once.right(100));
    // This one starts on a block boundary, at the sixth round, and a single call goes across into
    // the seventh.
    EXPECT_EQ(readAt(*title, 5 * once.size(), 2 * once.size()), once + once);
}

// Damaged tables: sources only cover runs of VOBs the table names.
TEST(LMDVDSourceRuns, TitlesWithoutValidCellsGiveNoSource)
{
    const QString disc = DVDFixtures::twoTitleDisc(DVDFixtures::kPal169);
    ASSERT_FALSE(disc.isEmpty());
    const QString copy = TestSupport::scratchDir() + QStringLiteral("/bad-positions");
    ASSERT_TRUE(DVDFixtures::copyDisc(disc, copy));
    // Both the IFO and its backup are changed, so that no good table is left to fall back on.
    for (const char *name : { "VTS_01_0.IFO", "VTS_01_0.BUP" }) {
        const QString path = copy + QStringLiteral("/VIDEO_TS/") + QLatin1String(name);
        QByteArray ifo = TestSupport::readFile(path);
        ASSERT_GT(ifo.size(), 0x100);
        // IFO numbers are big-endian. The cast to uchar keeps a byte of 0x80 or more from being
        // widened as a negative number.
        auto be32 = [&](int at) {
            return int(uchar(ifo[at]) << 24 | uchar(ifo[at + 1]) << 16 | uchar(ifo[at + 2]) << 8
                | uchar(ifo[at + 3]));
        };
        const int chainTable = be32(0xCC) * 2048; // VTS_PGCIT sector
        // The table begins with 8 bytes of header. In the first entry after it, the second four
        // bytes hold the chain's offset, counted from the start of the table.
        const int chain = chainTable + be32(chainTable + 8 + 4);
        // The two bytes at 0xEA give the cell position table, counted from the start of the chain.
        const int positions = chain + (uchar(ifo[chain + 0xEA]) << 8 | uchar(ifo[chain + 0xEB]));
        // Title 1's two cells name VOB 0 and VOB 255 of 3.
        ifo[positions] = 0;
        // Each position takes four bytes and begins with a two-byte VOB number. Bytes 0 and 1
        // therefore make the first cell's number 0, and bytes 4 and 5 make the second cell's
        // number 255.
        ifo[positions + 1] = 0;
        ifo[positions + 4] = 0;
        ifo[positions + 5] = char(0xff);
        ASSERT_TRUE(TestSupport::writeFile(path, ifo));
    }
    const auto dvd = LMDVD::open(copy);
    ASSERT_TRUE(dvd);
    ASSERT_EQ(dvd->title_sets().size(), 1u);
    const auto &titleSet = dvd->title_sets()[0];
    ASSERT_EQ(titleSet->titles().size(), 2u);
    // The title itself stays in the title set, just without runs; it is titleSources() that leaves
    // it out, and titleCount() follows.
    EXPECT_TRUE(titleSet->titles()[0]->medias().empty());
    const auto sources = dvd->titleSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0]->title(), titleSet->titles()[1]);
    EXPECT_EQ(dvd->titleCount(), 1);
    // VOB 1 is still named by the cell address table: its range stays.
    dvd->setSplit_by_vob(true);
    EXPECT_EQ(dvd->titleSources().size(), 3u);
}

// A segment over a DVD title takes its zoom from the title set's aspect.
TEST(LMDVDSourceSegment, ZoomFollowsTheTitleSetAspect)
{
    // Both sizes are 480 high, even for the PAL disc. 480 * 4 / 3 is 640, and 480 * 16 / 9 is
    // 853.3, for which the expected width is the even 852.
    const struct
    {
        DVDFixtures::DiscKind kind;
        int zoom;
        QSizeF size;
    } cases[] = {
        { DVDFixtures::kNtsc43, 4, QSizeF(640, 480) },
        { DVDFixtures::kPal169, 3, QSizeF(852, 480) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.aspect);
        const QString disc = DVDFixtures::twoTitleDisc(c.kind);
        ASSERT_FALSE(disc.isEmpty());
        const auto dvd = LMDVD::open(disc);
        ASSERT_TRUE(dvd);
        const auto sources = dvd->titleSources();
        ASSERT_FALSE(sources.empty());
        EXPECT_EQ(sources[0]->dvdDisplayAspectRatio(), QString::fromLatin1(c.kind.aspect));
        const auto segment = LMSegmentMovie::movieWithSource(sources[0]);
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->defaultZoomType(), c.zoom);
        const auto movie = std::dynamic_pointer_cast<LMFFMovie>(segment->ffmovie());
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->outputVideoSize(), c.size);
    }
}

// Sources of one disc image read on threads of their own at once: libdvdread reads an
// image through one file position for the whole disc.
TEST_P(LMDVDSourceDisc, SourcesOfOneDiscReadAtOnceGiveTheirOwnBytes)
{
    const QByteArray vob = vobBytes(m_folder);
    ASSERT_GT(vob.size(), 0);
    const auto titles = m_dvd->titleSources();
    ASSERT_EQ(titles.size(), 2u);
    std::vector<std::shared_ptr<LMDVDSource>> sources;
    std::vector<QByteArray> expected;
    // Three copies of two titles make six sources that read at the same time.
    for (int copy = 0; copy < 3; ++copy) {
        for (const auto &title : titles) {
            auto source = std::static_pointer_cast<LMDVDSource>(title->copy());
            // Opened here and not in the threads, because a failed assertion inside a lambda would
            // leave the lambda alone and not the test.
            ASSERT_TRUE(source->avio_context());
            QByteArray bytes;
            for (const auto &run : source->title()->medias())
                bytes += vob.mid(run->start_sector() * kBlock, run->sector_count() * kBlock);
            sources.push_back(source);
            expected.push_back(bytes);
        }
    }
    // Sized up front, so that each thread writes to an element of its own without a lock.
    std::vector<QByteArray> read(sources.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < sources.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int pass = 0; pass < 3; ++pass) {
                QByteArray all;
                for (QByteArray chunk; !(chunk = readAt(*sources[i], all.size(), 3001)).isEmpty();)
                    all += chunk;
                // The first pass is kept unless a later one differs from the expected bytes, so a
                // single mixed-up pass stays visible.
                if (pass == 0 || all != expected[i])
                    read[i] = all;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        // A mismatch prints how many bytes came and how many were due, which shows whether data
        // was cut short or swapped.
        EXPECT_TRUE(read[i] == expected[i]) << read[i].size() << " of " << expected[i].size();
    }
}
