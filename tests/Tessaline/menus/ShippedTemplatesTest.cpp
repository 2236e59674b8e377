/*
 * Loads the shipped menu template folder into the shared template library, looks up buttons,
 * frames, a background and menus by name, and checks that their pictures arrived. The menus are
 * then drawn at the thumbnail time, scaled to a fixed screen size and saved as PNG files in the
 * build folder for a person to look at. The lookups depend on the load at the start, and a null
 * result ends the test because the checks after it dereference the pointer.
 */
#include "TestSupport.h"

#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryFrameResource.h>
#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenu.h>
#include <menus/DVDMenuBackgroundResource.h>
#include <menus/DVDMenuItem.h>

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The template set the application ships; it is authored beside the code, so a checkout
// without it skips.
TEST(ShippedTemplates, LoadCompletelyAndDrawForReview)
{
    const QString plugin = QStringLiteral(VELMORA_SHIPPED_TEMPLATES);
    if (!QFileInfo(plugin).isDir())
        GTEST_SKIP() << "no shipped templates at " << plugin.toStdString();
    auto lib = DVDLibraryResource::share();
    lib->loadMenuResourceTemplate(plugin);

    // The number is padded to two digits, so n = 1 with "pre" asks for "01-pre"; the two loops ask
    // for fifteen buttons, the last being "05-next".
    for (int n = 1; n <= 5; ++n)
        for (const char *kind : { "pre", "play", "next" }) {
            const QString name = QStringLiteral("%1-%2").arg(n, 2, 10, QLatin1Char('0')).arg(kind);
            SCOPED_TRACE(name.toStdString());
            const auto button = lib->buttonResourceForPath(name);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->name(), name);
            EXPECT_FALSE(button->image().isNull());
        }

    const auto frame = lib->frameResourceForPath(QStringLiteral("01"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->name(), "01");
    EXPECT_FALSE(frame->frameImage().isNull());
    EXPECT_FALSE(frame->maskImage().isNull());
    for (const auto &f : lib->frames()) {
        SCOPED_TRACE(f->name().toStdString());
        EXPECT_FALSE(f->frameImage().isNull());
        EXPECT_FALSE(f->maskImage().isNull());
    }

    const auto background = lib->backgroundResourceForPath(QStringLiteral("AColor_01"));
    ASSERT_TRUE(background);
    EXPECT_EQ(background->name(), "AColor_01");
    EXPECT_EQ(background->backgroundImage().size(), QSize(1920, 1080));

    // Five names in two aspect types, 0 and 1, make the ten menus the loop below asks for, from
    // "Holiday-0" to "Light-1".
    EXPECT_EQ(lib->menus().size(), 10);
    const QDir shots(QDir(TestSupport::buildDir()).filePath(QStringLiteral("menu-screenshots")));
    QDir().mkpath(shots.path());
    for (const char *name : { "Holiday", "Wedding", "Kids", "Dark", "Light" }) {
        for (const int aspect : { 0, 1 }) {
            const QString identifier = QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(aspect);
            SCOPED_TRACE(identifier.toStdString());
            const auto menu = lib->dvdMenuForIdentifier(identifier);
            ASSERT_TRUE(menu);
            EXPECT_EQ(menu->name(), QLatin1String(name));
            EXPECT_EQ(int(menu->aspectType()), aspect);
            EXPECT_EQ(menu->menuSize(), DVDMenu::menuSizeForAspectType(DVDAspectType(aspect)));
            EXPECT_TRUE(menu->backgroundResource());
            EXPECT_FALSE(menu->items().isEmpty());
            EXPECT_TRUE(menu->buttonForButtonType(QStringLiteral("play")));

            // Template elements have no targets yet: the menu thumbnail shows them all.
            const Platform::CIImage page = menu->imageAtTime(DVDMenuItem::menuThumbnailTime);
            ASSERT_FALSE(page.isNull());
            // A 16:9 screen shows a 4:3 menu between black bars.
            const QSize size = page.extent().size().toSize().scaled(854, 480, Qt::KeepAspectRatio);
            QImage shot(854, 480, QImage::Format_RGB32);
            shot.fill(Qt::black);
            // A 4:3 page scales to 640 by 480, so it is drawn from x = (854 - 640) / 2 = 107. The
            // painter is a temporary that ends with this statement, so the drawing is finished
            // before the image is saved.
            QPainter(&shot).drawImage(
                (854 - size.width()) / 2, 0, page.render(page.extent(), size));
            EXPECT_TRUE(shot.save(shots.filePath(identifier + QStringLiteral(".png"))));
        }
    }
}

} // namespace
