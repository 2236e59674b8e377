/*
 * Checks that the files LMDVDFile offers from a disc's VIDEO_TS folder have the names, sizes and
 * bytes of the files on disk, and that LMDVDIO::test logs the structure of a disc. The disc tests
 * run once for each entry of kOpenings on a disc the fixture opened, and take their reference
 * bytes straight from the authored folder. A file has to be opened before it gives bytes; each
 * read names its own offset, and its result tells bytes, the end and failure apart. The last two
 * tests need no opened fixture: one derives file names from numbers, the other searches the
 * captured log for expected lines.
 */
#include <dvd/LMDVD.h>
#include <dvd/LMDVDFile.h>
#include <dvd/LMDVDIO.h>

#include "TestSupport.h"
#include "support/DVDFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using DVDFixtures::kOpenings;

// Bytes of file from offset, read in steps of step bytes.
QByteArray readInSteps(LMDVDFile &file, int64_t offset, int step)
{
    QByteArray all;
    QByteArray chunk(step, '\0');
    for (;;) {
        // The offset follows from the bytes collected so far, so after a short read the next one
        // goes on exactly where it stopped.
        const int64_t read
            = file.read(reinterpret_cast<uint8_t *>(chunk.data()), offset + all.size(), step);
        // Both 0 and -1 end the loop, so a failure shows up to the caller as missing bytes, not as
        // an error.
        if (read <= 0)
            break;
        // After a short read the rest of the chunk still holds bytes of the step before, so just
        // the part that was read is taken.
        all += chunk.left(int(read));
    }
    return all;
}

class LMDVDFileDisc : public DVDFixtures::OpenedPalDisc
{
protected:
    LMDVDFileDisc()
        : OpenedPalDisc(QStringLiteral("FILES"))
    {
    }

    // The name already begins with VIDEO_TS/, as LMDVDFile::filename() gives it, so it is joined
    // to the root of the disc folder.
    QByteArray onDisk(const QString &filename) const
    {
        return TestSupport::readFile(m_folder + QLatin1Char('/') + filename);
    }
};

} // namespace

TEST_P(LMDVDFileDisc, FilesAreTheFolderFilesByNameSizeAndBytes)
{
    const auto files = m_dvd->dvdFiles();
    QStringList names;
    for (const auto &file : files)
        names << file->filename();
    // The list is compared in order: IFO, BUP, VOB of the disc, then those of title set 1. Names
    // the authored disc does not have are left out.
    QStringList expected;
    for (const char *name : { "VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO",
             "VTS_01_0.BUP", "VTS_01_0.VOB", "VTS_01_1.VOB" })
        if (QFileInfo::exists(m_folder + QStringLiteral("/VIDEO_TS/") + QLatin1String(name)))
            expected << QStringLiteral("VIDEO_TS/") + QLatin1String(name);
    EXPECT_EQ(names, expected);

    for (const auto &file : files) {
        SCOPED_TRACE(file->filename().toStdString());
        const QByteArray bytes = onDisk(file->filename());
        // A missing or empty reference would let the byte comparisons below pass on nothing.
        ASSERT_GT(bytes.size(), 0);
        EXPECT_EQ(file->dvd(), m_dvd);
        EXPECT_EQ(file->filesize(), bytes.size());
        EXPECT_EQ(file->offset(), 0); // one part per domain on a small disc
        // The description is an address, the name, the size and a 0 at the end. The name is
        // escaped because its dot would otherwise match any character.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^0x[0-9a-f]+ %1 %2 0$")
                                           .arg(QRegularExpression::escape(file->filename()))
                                           .arg(bytes.size()))
                        .match(file->description())
                        .hasMatch())
            << qPrintable(file->description());

        uint8_t byte = 0;
        // Files come from the disc closed, and a read must say so with -1 until open() is called.
        EXPECT_FALSE(file->isOpen());
        EXPECT_EQ(file->read(&byte, 0, 1), -1) << "closed";
        file->open();
        ASSERT_TRUE(file->isOpen());
        ASSERT_TRUE(file->dvd_file());
        // Whole blocks, then steps that fall across block boundaries.
        EXPECT_EQ(readInSteps(*file, 0, 4 * LMDVDFile::kBlockSize), bytes);
        EXPECT_EQ(readInSteps(*file, 0, 3001), bytes);
        // Starting at 777 puts even the first read inside a block.
        EXPECT_EQ(readInSteps(*file, 777, 5000), bytes.mid(777));
        // The end is 0 where a closed file gives -1. readInSteps stops on either, so the
        // difference has to be checked here.
        EXPECT_EQ(file->read(&byte, file->filesize(), 1), 0) << "at the end";
        EXPECT_EQ(file->read(&byte, file->filesize() + 4096, 1), 0) << "past the end";
        file->close();
        EXPECT_FALSE(file->isOpen());
        EXPECT_EQ(file->read(&byte, 0, 1), -1) << "closed again";
    }
}

TEST_P(LMDVDFileDisc, UnalignedVobReadsGiveTheRequestedBytes)
{
    std::shared_ptr<LMDVDFile> vob;
    // The pointer stays null if the disc has no such file, which the assertion after the loop
    // catches.
    for (const auto &file : m_dvd->dvdFiles())
        if (file->filename() == QLatin1String("VIDEO_TS/VTS_01_1.VOB"))
            vob = file;
    ASSERT_TRUE(vob);
    const QByteArray bytes = onDisk(vob->filename());
    vob->open();
    ASSERT_TRUE(vob->isOpen());
    const int64_t size = vob->filesize();
    // The last column is the count that read() must return. { 2047, 2 } takes one byte from each
    // side of a block boundary, { 100, 10000 } begins inside block 0 and ends inside block 4, and
    // { size - 10, 100 } is cut to the 10 bytes left.
    const struct
    {
        int64_t offset;
        int32_t size;
        int64_t read;
    } cases[] = {
        { 0, 2048, 2048 },
        { 3000, 100, 100 },
        { 2047, 2, 2 },
        { 4096, 5000, 5000 },
        { 100, 10000, 10000 },
        { 2048, 1, 1 },
        { size - 10, 100, 10 },
        { size - 2048, 2048, 2048 },
        { size, 10, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        SCOPED_TRACE(c.size);
        // The filler makes stray writes visible: on the { size - 10, 100 } row the last 90 bytes
        // must still be x.
        QByteArray buffer(c.size, 'x');
        const int64_t read
            = vob->read(reinterpret_cast<uint8_t *>(buffer.data()), c.offset, c.size);
        // Fatal, because the count is used as a length below and must not be negative there.
        ASSERT_EQ(read, c.read);
        EXPECT_EQ(buffer.left(int(read)), bytes.mid(int(c.offset), int(read)));
        // Nothing written beyond what was read.
        EXPECT_EQ(buffer.mid(int(read)), QByteArray(c.size - int(read), 'x'));
    }
    uint8_t byte = 0;
    // A negative offset fails with -1 even though the file is open.
    EXPECT_EQ(vob->read(&byte, -1, 1), -1);
}

// Every file of the disc read on a thread of its own at once, twice over: an image is
// read through one file position for the whole disc.
TEST_P(LMDVDFileDisc, FilesReadAtOnceGiveTheirOwnBytes)
{
    std::vector<std::shared_ptr<LMDVDFile>> files;
    for (int copy = 0; copy < 2; ++copy)
        for (const auto &file : m_dvd->dvdFiles())
            files.push_back(file);
    ASSERT_GT(files.size(), 2u);
    // The results get their full size before a thread starts, so each thread writes to its own
    // element and the vector never moves.
    std::vector<QByteArray> expected, read(files.size());
    for (const auto &file : files)
        expected.push_back(onDisk(file->filename()));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < files.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            // Nothing is asserted in the thread: a file that fails to open gives no bytes, and the
            // comparison after the join reports it.
            files[i]->open();
            for (int pass = 0; pass < 3; ++pass) {
                const QByteArray bytes = readInSteps(*files[i], 0, 3001);
                // A later pass replaces the result only when it is wrong, so one bad pass out of
                // three is kept and a good one after it cannot hide it.
                if (pass == 0 || bytes != expected[i])
                    read[i] = bytes;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]->filename().toStdString());
        // Compared as a bool so that a mismatch prints two sizes and not whole VOBs.
        EXPECT_TRUE(read[i] == expected[i]) << read[i].size() << " of " << expected[i].size();
    }
}

// The row's name becomes the end of the test name, so it has to be unique and made of characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Openings, LMDVDFileDisc, ::testing::ValuesIn(kOpenings),
    [](const auto &row) { return std::string(row.param.name); });

TEST(LMDVDFile, FilenamesFollowTheDiscLayout)
{
    // Domains 0 to 3 are IFO, BUP, menu VOB and title VOBs. Parts count from 0 but title VOB names
    // from 1, so part 2 gives VTS_01_3.VOB. Title set 0 stands for the VIDEO_TS files, except in
    // domain 3, and an unknown domain leaves just the folder.
    const struct
    {
        int32_t domain, titleSet, part;
        const char *name;
    } cases[] = {
        { 3, 1, 0, "VIDEO_TS/VTS_01_1.VOB" },
        { 3, 1, 2, "VIDEO_TS/VTS_01_3.VOB" },
        { 0, 12, 0, "VIDEO_TS/VTS_12_0.IFO" },
        { 2, 0, 0, "VIDEO_TS/VIDEO_TS.VOB" },
        { 0, 0, 0, "VIDEO_TS/VIDEO_TS.IFO" },
        { 1, 0, 0, "VIDEO_TS/VIDEO_TS.BUP" },
        { 1, 3, 0, "VIDEO_TS/VTS_03_0.BUP" },
        { 2, 99, 0, "VIDEO_TS/VTS_99_0.VOB" },
        { 3, 0, 0, "VIDEO_TS/VTS_00_1.VOB" },
        { 4, 1, 0, "VIDEO_TS/" },
        { -1, 1, 0, "VIDEO_TS/" },
    };
    for (const auto &c : cases) {
        // The name comes from the numbers alone, so no disc is needed.
        const LMDVDFile file(nullptr, c.domain, c.titleSet, c.part, 0, 0);
        EXPECT_EQ(file.filename(), QLatin1String(c.name)) << c.domain << ' ' << c.titleSet;
        EXPECT_EQ(file.dvd_read_domain(), c.domain);
        EXPECT_EQ(file.title_num(), c.titleSet);
        EXPECT_EQ(file.file_part(), c.part);
    }
    // Without a disc a file never opens.
    LMDVDFile file(nullptr, 0, 0, 0, 0, 10);
    file.open();
    EXPECT_FALSE(file.isOpen());
}

TEST(LMDVDIO, DumpsTheDiscStructure)
{
    const QString disc = DVDFixtures::twoTitleDisc(DVDFixtures::kPal169);
    ASSERT_FALSE(disc.isEmpty());
    const QString iso = DVDFixtures::isoImage(
        disc, TestSupport::scratchDir() + QStringLiteral("/dump.iso"), QStringLiteral("DUMPED"));
    ASSERT_FALSE(iso.isEmpty());
    // This disc object supplies the sector numbers to expect; the dump below is given the path and
    // not this object.
    const auto dvd = LMDVD::open(iso);
    ASSERT_TRUE(dvd);
    const auto &titleSet = dvd->title_sets().at(0);
    const auto vobBlocks = QFileInfo(disc + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")).size() / 2048;

    TestSupport::LogCapture log("corvexa");
    LMDVDIO::test(iso);
    QStringList lines = log.lines();
    // Lines that mention libdvdread are dropped, so that the first line left is the one naming the
    // disc.
    lines.removeIf([](const QString &line) { return line.contains(QLatin1String("libdvdread")); });
    const QString all = lines.join('\n');
    ASSERT_GE(lines.size(), 4) << qPrintable(all);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^dvd 0x[0-9a-f]+ DUMPED$")).match(lines[0]).hasMatch())
        << qPrintable(lines[0]);
    // mediaForVob counts from 0 while the dump counts VOBs from 1, so index 0 is the line with
    // vob:1.
    const auto &vob1 = *titleSet->mediaForVob(0);
    const auto &vob2 = *titleSet->mediaForVob(1);
    const QStringList expected {
        QStringLiteral("title_sets 1 Region 0xff"),
        QStringLiteral("title_set_nr 1 1 2 angle:1"),
        QStringLiteral("title_set_nr 1 2 3 angle:1"),
        QStringLiteral("-----title_set 1 size %1 part 1").arg(vobBlocks * 2048 / 1048576),
        QStringLiteral("+++++++title_set 1 program:2 cell:2 pgc:0"),
        QStringLiteral("+++++++title_set 1 program:3 cell:3 pgc:1"),
        QStringLiteral("time:00:00:02"),
        QStringLiteral("time:00:00:04"),
        QStringLiteral("vob:1 cell:1 cell:%1 ").arg(vob1.start_sector()),
        QStringLiteral("vob:2 cell:1 cell:%1 ").arg(vob2.start_sector()),
        QStringLiteral("vob_id:1 cell_nr:1 sector:%1 ").arg(vob1.start_sector()),
        QStringLiteral("vob_id:2 cell_nr:1 sector:%1 ").arg(vob2.start_sector()),
        QStringLiteral(" blocks %1").arg(vobBlocks),
    };
    // Each text may stand anywhere in the dump; neither order nor additional lines matter here.
    // The size is in whole MiB, so 1000 blocks, 2048000 bytes, would print as 1.
    for (const QString &line : expected)
        EXPECT_TRUE(all.contains(line)) << qPrintable(line) << "\n" << qPrintable(all);
    EXPECT_TRUE(lines.last().startsWith(QLatin1String("media 0x"))) << qPrintable(lines.last());

    // An unreadable path dumps nothing.
    TestSupport::LogCapture none("corvexa");
    LMDVDIO::test(TestSupport::scratchDir() + QStringLiteral("/no-such-disc"));
    EXPECT_TRUE(none.lines().isEmpty()) << qPrintable(none.lines().join('\n'));
}
