/*
 * Runs BoundedFile::read with a cap of 1 MiB over a directory of prepared paths: regular files
 * around the cap, links, a FIFO, a device, a directory and paths that lead nowhere. A table gives
 * the expected size and the start of the error for each. The reads are also timed and their memory
 * measured, since a refusal that came only after reading would give the same message.
 */
#include "TestSupport.h"

#include <base/BoundedFile.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using Platform::BoundedFile;

// Every file we parse is read through BoundedFile: a FIFO, a device or an over-large
// file is refused before it is read, at once, with a message naming why.
TEST(BoundedFile, OnlyRegularFilesUpToTheCapAreRead)
{
    QDir dir(TestSupport::scratchDir() + QStringLiteral("/bounded-file"));
    // Leftovers of an earlier run must go first, because mkfifo and link fail when the name is
    // already taken.
    dir.removeRecursively();
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    const QString atCap = dir.filePath(QStringLiteral("at-cap"));
    const QString overCap = dir.filePath(QStringLiteral("over-cap"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    const QString zero = dir.filePath(QStringLiteral("zero"));
    const QString sparse = dir.filePath(QStringLiteral("sparse"));
    const QString linked = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(TestSupport::writeFile(atCap, QByteArray(1024 * 1024, 'x')));
    ASSERT_TRUE(TestSupport::writeFile(overCap, QByteArray(1024 * 1024 + 1, 'x')));
    ASSERT_TRUE(TestSupport::writeFile(empty, {}));
    // Nothing opens this FIFO for writing, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    ASSERT_TRUE(QFile::link(atCap, linked));
    {
        // 300 MB of zeros that take no disk: refused by its size, not read.
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(int64_t(300) * 1000 * 1000));
    }
    const struct
    {
        QString path;
        // Refused files give 0 bytes just as the empty file does; only the error text tells the
        // two apart.
        qsizetype size;
        QString error; // the start of it
    } cases[] = {
        { atCap, 1024 * 1024, "" },
        { linked, 1024 * 1024, "" }, // a link to a regular file is that file
        { empty, 0, "" },
        { overCap, 0, "the test file is larger than 1 MiB" },
        { sparse, 0, "the test file is larger than 1 MiB" },
        { fifo, 0, "cannot read " + fifo + ": not a regular file" },
        { zero, 0, "cannot read " + zero + ": not a regular file" },
        { dir.path(), 0, "cannot read " + dir.path() + ": not a regular file" },
        { dir.filePath("absent"), 0, "cannot read " + dir.filePath("absent") + ": " },
        { QString(), 0, "cannot read : no path" },
    };
    for (const auto &c : cases) {
        // Starts out filled, so the rows that succeed also prove that read clears an old message.
        QString error = QStringLiteral("stale");
        QByteArray bytes;
        const TestSupport::Cost cost = TestSupport::costOf(
            [&] { bytes = BoundedFile::read(c.path, 1024 * 1024, "test file", &error); });
        EXPECT_EQ(bytes.size(), c.size) << c.path.toStdString();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        } else {
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        }
        EXPECT_LT(cost.seconds, TestSupport::kHostileInputSeconds) << c.path.toStdString();
        EXPECT_LT(cost.peakBytes, TestSupport::kHostileInputBytes) << c.path.toStdString();
    }
    // Checks the content, which the table does not, and that the error argument may be left out.
    EXPECT_EQ(BoundedFile::read(atCap, 1024 * 1024, "test file"), QByteArray(1024 * 1024, 'x'));
    EXPECT_EQ(BoundedFile::tooLarge("list", 100), "the list is larger than 100 bytes");
}
