/*
 * Checks how a project names its copies of source, music and photo files, and which strings it
 * accepts back as such names. In the naming test the expected digests come from the sha256sum
 * program, so the hashing is held against an independent result. Names built there go straight to
 * the matching recogniser. The second test puts each row through all three recognisers, so a name
 * accepted as one kind must also be refused as the other two.
 */
#include <AppExtention/ProjectFileNames.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// What the sha256sum program prints for the bytes.
QString sha256sum(const QByteArray &bytes)
{
    const auto run = TestSupport::runProgram(QStringLiteral("sha256sum"), {}, bytes);
    // The program prints 64 hex digits and then a marker for its input, so the rest of the line is
    // cut off.
    return QString::fromLatin1(run.output.left(64));
}

TEST(ProjectFileNames, CopyNamesAreTheDigestOfThePathAndItsExtension)
{
    struct Case
    {
        QString path;
        QByteArray digested; // what sha256sum is given
        QString extension;
    };
    const Case cases[] = {
        { QStringLiteral("/home/user/Videos/clip.mov"), "/home/user/Videos/clip.mov", "mov" },
        { QStringLiteral("/srv/a.tar.gz"), "/srv/a.tar.gz", "gz" },
        { QStringLiteral("/srv/no-extension"), "/srv/no-extension", "" },
        { QStringLiteral("/srv/Ferien ß ü.MP4"), QStringLiteral("/srv/Ferien ß ü.MP4").toUtf8(),
            "MP4" },
        { QString(), "     ", "" }, // the empty path is digested as five spaces
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString digest = sha256sum(c.digested);
        // A run that printed no digest leaves a shorter string; stopping here keeps that from
        // looking like a wrong name.
        ASSERT_EQ(digest.size(), 64);
        EXPECT_EQ(ProjectFileNames::shaString(c.path), digest);
        // The dot stays even without an extension: "/srv/no-extension" gives the digest and a bare
        // ".". Just the last suffix counts, so "/srv/a.tar.gz" ends in ".gz".
        EXPECT_EQ(
            ProjectFileNames::sourceCopyName(c.path), digest + QLatin1Char('.') + c.extension);
        EXPECT_TRUE(ProjectFileNames::isSourceCopyName(ProjectFileNames::sourceCopyName(c.path)));
    }
    const QString music = ProjectFileNames::musicCopyName(QStringLiteral("/m/Song One.mp3"));
    // Music names keep the whole file name after the digest, space included, not just its
    // extension.
    EXPECT_EQ(music,
        QStringLiteral("item-") + sha256sum("/m/Song One.mp3") + QStringLiteral(".Song One.mp3"));
    EXPECT_TRUE(ProjectFileNames::isMusicCopyName(music));
    EXPECT_EQ(ProjectFileNames::nameWithoutExtension(QStringLiteral("/v/clip.mov")),
        QStringLiteral("clip"));
}

TEST(ProjectFileNames, OnlyTheNamesAProjectMakesAreAccepted)
{
    const QString digest = ProjectFileNames::shaString(QStringLiteral("/x"));
    struct Case
    {
        QString name;
        bool source, music, photo;
    };
    // The refused rows are mostly near misses: a path separator or NUL after a valid start,
    // upper-case hex, 63 digits instead of 64, a digest without its dot, "Image-" without digits.
    const Case cases[] = {
        { digest + QStringLiteral(".mov"), true, false, false },
        { digest + QStringLiteral("."), true, false, false },
        { QStringLiteral("item-") + digest + QStringLiteral(".song.mp3"), false, true, false },
        { QStringLiteral("Image-12345"), false, false, true },
        { QStringLiteral("../../etc/passwd"), false, false, false },
        { QStringLiteral("/etc/passwd"), false, false, false },
        { digest + QStringLiteral("./../../x"), false, false, false },
        { digest + QStringLiteral(".mov") + QChar(0) + QStringLiteral("x"), false, false, false },
        { digest.toUpper() + QStringLiteral(".mov"), false, false, false },
        { digest.left(63) + QStringLiteral(".mov"), false, false, false },
        { digest, false, false, false },
        { QStringLiteral("item-") + digest + QStringLiteral("./x/y"), false, false, false },
        { QStringLiteral("Image-"), false, false, false },
        { QStringLiteral("Image-12/../3"), false, false, false },
        { QStringLiteral("Image-١٢"), false, false, false }, // non-ASCII digits
        { QStringLiteral(".."), false, false, false },
        { QString(), false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ProjectFileNames::isSourceCopyName(c.name), c.source);
        EXPECT_EQ(ProjectFileNames::isMusicCopyName(c.name), c.music);
        EXPECT_EQ(ProjectFileNames::isPhotoCopyName(c.name), c.photo);
    }
}

TEST(ProjectFileNames, UniqueNumbersNeverRepeat)
{
    // Inserting a number already in the set gives false in second, which is how a repeat shows.
    std::set<int64_t> seen;
    for (int i = 0; i < 10000; ++i)
        EXPECT_TRUE(seen.insert(ProjectFileNames::uniqueNumber()).second);
    EXPECT_TRUE(ProjectFileNames::isPhotoCopyName(ProjectFileNames::photoCopyName(*seen.begin())));
}

} // namespace
