/*
 * Checks that what one UserConfig object saves is what the next object on the same path reads,
 * with each object standing for one launch of the program. A first object reads whatever is on
 * disk and falls back to defaults when that cannot be used; save() then writes a property list
 * that both a later object and the plistutil program can read. Each case works on a path of its
 * own, so no file carries over from one to another.
 */
#include <UserConfig.h>

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Only names the file: neither it nor its folder exists yet, so a UserConfig on this path starts
// without a file, and writeBytes has to make the folder first.
QString freshPath()
{
    const QString folder = QDir(TestSupport::scratchDir())
                               .filePath(QStringLiteral("user-config-")
                                   + QUuid::createUuid().toString(QUuid::WithoutBraces));
    return QDir(folder).filePath(QStringLiteral("user.config"));
}

// The file as plistutil reads it, in XML.
QString plistutilXml(const QString &path)
{
    QProcess tool;
    tool.start(QStringLiteral("plistutil"),
        { QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("xml") });
    // A timeout or a failed conversion gives an empty string, on which the caller's checks for
    // keys fail.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What a file holds before the quit, and what the next launch reads after it.
TEST(UserConfig, EveryQuitWritesBackWhatTheFileHeldOrTheDefaults)
{
    struct Case
    {
        const char *name;
        QByteArray before; // empty: no file
        QString versionAfter;
    };
    // The damaged bytes begin like a binary property list. Their length of 18 is 8 + 2 + 7
    // characters and the literal's closing zero byte.
    const Case cases[] = {
        { "no file", {}, QStringLiteral("1") },
        { "damaged", QByteArray("bplist00\x01\x02garbage", 18), QStringLiteral("1") },
        { "not a property list", QByteArray("hello"), QStringLiteral("1") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = freshPath();
        if (!c.before.isEmpty())
            writeBytes(path, c.before);
        {
            UserConfig config(path);
            EXPECT_EQ(config.version(), QStringLiteral("1"));
            EXPECT_FALSE(config.defaultFormat());
            config.save();
        }
        UserConfig next(path);
        EXPECT_EQ(next.version(), c.versionAfter);
        const QString xml = plistutilXml(path);
        EXPECT_TRUE(xml.contains(QStringLiteral("<key>version</key>"))) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<key>defaultFormat</key>")));
        EXPECT_TRUE(xml.contains(QStringLiteral("$null")));
        EXPECT_FALSE(xml.contains(QStringLiteral("<key>root</key>")));
    }
}

TEST(UserConfig, AVersionOtherThanTheDefaultSurvivesTheNextQuit)
{
    const QString path = freshPath();
    {
        UserConfig config(path);
        config.setVersion(QStringLiteral("2"));
        config.setDefaultFormat(Platform::ValueMap {
            { QStringLiteral("codec"), Platform::Value(QStringLiteral("x")) } });
        config.save();
    }
    // This object changes nothing and still saves: it is the quit that must not put the default
    // version back.
    UserConfig read(path);
    read.save();
    UserConfig again(path);
    EXPECT_EQ(again.version(), QStringLiteral("2"));
    ASSERT_TRUE(again.defaultFormat());
    EXPECT_EQ(again.defaultFormat()->at(QStringLiteral("codec")).toString(), QStringLiteral("x"));
}

} // namespace
