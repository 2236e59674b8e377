#include <production/BurnDVD/DVDDocment.h>

#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>

#include <gtest/gtest.h>

TEST(DVDDocment, HoldsAPath)
{
    const auto document = DVDDocment::objWithPath(QStringLiteral("/projects/Trip.velmora"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->path(), QStringLiteral("/projects/Trip.velmora"));
    document->setPath(QStringLiteral("/projects/Other.velmora"));
    EXPECT_EQ(document->path(), QStringLiteral("/projects/Other.velmora"));
    // Each call makes a holder of its own.
    EXPECT_NE(DVDDocment::objWithPath({}), DVDDocment::objWithPath({}));
}

TEST(DVDDocment, TheCurrentOneIsTheOpenProjectsPackage)
{
    ProjectRoots &roots = ControllerFunction::appDelegate();
    const QString before = roots.document();
    roots.setDocument(QStringLiteral("/projects/Holiday.velmora"));
    const auto current = DVDDocment::current();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->path(), QStringLiteral("/projects/Holiday.velmora"));
    // A holder, not a view: the project saved elsewhere later does not change it.
    roots.setDocument(QStringLiteral("/projects/Elsewhere.velmora"));
    EXPECT_EQ(current->path(), QStringLiteral("/projects/Holiday.velmora"));
    EXPECT_EQ(DVDDocment::current()->path(), QStringLiteral("/projects/Elsewhere.velmora"));

    // A new project has no package yet.
    roots.setDocument({});
    EXPECT_FALSE(DVDDocment::current());
    roots.setDocument(before);
}
