/*
 * Checks where resource files are looked for and how a folder is searched by extension. The first
 * test changes an environment variable that the whole process shares and puts it back at the end;
 * the second builds a small tree on disk.
 */
#include "TestSupport.h"
#include <files/BundleResources.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(BundleResources, resourcesComeFromTheEnvironmentFirst)
{
    const QByteArray saved = qgetenv("VELMORA_RESOURCES");
    qputenv("VELMORA_RESOURCES", "/opt/velmora/Resources");
    EXPECT_EQ(BundleResources::resourcePath(), "/opt/velmora/Resources");
    EXPECT_EQ(BundleResources::pathForResource("Slideshows", "plugin"),
        "/opt/velmora/Resources/Slideshows.plugin");
    // An empty type adds no dot, so a name that already has its extension can be passed whole.
    EXPECT_EQ(
        BundleResources::pathForResource("Black.png", ""), "/opt/velmora/Resources/Black.png");
    qunsetenv("VELMORA_RESOURCES");
    EXPECT_TRUE(BundleResources::resourcePath().endsWith("Resources"));
    if (!saved.isEmpty())
        qputenv("VELMORA_RESOURCES", saved);
}

TEST(BundleResources, filesBelowAreListedInNameOrderAtAnyDepth)
{
    const QString top = TestSupport::freshFolder("bundle");
    // The names left out each test one rule: "c.QTZ" that case counts, "d.qtz.txt" that just the
    // last extension does.
    for (const char *file :
        { "b.qtz", "a/z.qtz", "a/b/c.qtz", "a/readme.txt", "c.QTZ", "0.qtz", "d.qtz.txt" })
        ASSERT_TRUE(TestSupport::writeFile(top + "/" + file, "x"));
    ASSERT_TRUE(QFile::link(top + "/a", top + "/loop")); // a link to a folder is not followed
    QStringList relative;
    for (const QString &path : BundleResources::filesBelow(top, "qtz"))
        relative << QDir(top).relativeFilePath(path);
    // The order is that of the whole relative path, so "a/b/c.qtz" comes before "a/z.qtz" and
    // folders are not grouped apart from files.
    EXPECT_EQ(relative, QStringList({ "0.qtz", "a/b/c.qtz", "a/z.qtz", "b.qtz" }));
    EXPECT_TRUE(BundleResources::filesBelow(top + "/missing", "qtz").isEmpty());
}
