#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Function/ListEditViewController.h>
#include <Controller/MainWindowController.h>
#include <View/ListEditView/ListEditViewControllerImp.h>
#include <View/ListEditView/ListTableView.h>
#include <View/VideoEditView/VideoEditWindowController.h>

#include "support/ProjectFixtures.h"

#include "TestSupport.h"
#include "support/KeyWitness.h"
#include "support/LaunchedApplication.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using LaunchedApplication::settled;
using Launched = LaunchedApplication::Fixture;

QPushButton *buttonNamed(QWidget *window, const QString &name)
{
    for (QPushButton *button : window->findChildren<QPushButton *>())
        if (button->accessibleName() == name)
            return button;
    return nullptr;
}

// The menu bar's item whose title, mnemonic mark aside, is title.
QAction *menuItem(QMenuBar *bar, const QString &title)
{
    for (QAction *top : bar->actions())
        if (top->menu())
            for (QAction *item : top->menu()->actions())
                if (QString(item->text()).remove(QLatin1Char('&')) == title)
                    return item;
    return nullptr;
}

// Closes the panels, sheets and windows a command opened over the window.
void closeDialogs(QWidget *window)
{
    for (QWidget *other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !qobject_cast<QMenu *>(other))
            other->close();
    for (int i = 0; i < 4; ++i) {
        bool closed = false;
        for (QDialog *dialog : window->findChildren<QDialog *>())
            if (dialog->isVisible()) {
                dialog->reject();
                closed = true;
            }
        if (!closed)
            break;
        QApplication::processEvents();
    }
}

// The key of each button's menu item clicks it while it can be clicked, and its item is
// enabled exactly then.
TEST_F(Launched, EachButtonsShortcutClicksItExactlyWhileItsItemIsEnabled)
{
    ASSERT_TRUE(activate(main.get()));
    struct Case
    {
        const char *item;
        const char *button;
        QKeySequence key;
        int tabAfter; // the tab shown after the key, -1 when unchanged
    };
    const Case cases[] = {
        { "Add Video…", "Add Video", QKeySequence(QStringLiteral("Ctrl+I")), -1 },
        { "Add Picture…", "Add Picture", QKeySequence(QStringLiteral("Ctrl+Shift+I")), -1 },
        { "Add Menu Page", "Add Menu Page", QKeySequence(QStringLiteral("Ctrl+Shift+N")), -1 },
        { "Move Up", "Move Up", QKeySequence(QStringLiteral("Ctrl+Up")), -1 },
        { "Move Down", "Move Down", QKeySequence(QStringLiteral("Ctrl+Down")), -1 },
        { "Preview", "Preview", QKeySequence(QStringLiteral("Ctrl+P")), -1 },
        { "Burn…", "Burn", QKeySequence(QStringLiteral("Ctrl+B")), -1 },
        { "Edit Menu", "Edit Menu", QKeySequence(QStringLiteral("Ctrl+E")), 1 },
        // On the menu tab the list's buttons are out of reach, by key as by mouse.
        { "Add Video…", "Add Video", QKeySequence(QStringLiteral("Ctrl+I")), -1 },
        { "Edit Menu", "Edit Menu", QKeySequence(QStringLiteral("Ctrl+E")), -1 },
        { "Video List", "Video List", QKeySequence(QStringLiteral("Ctrl+L")), 0 },
    };
    int clicksSeen = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *item = menuItem(main->menuBar(), QString::fromUtf8(c.item));
        QPushButton *button = buttonNamed(main.get(), QString::fromLatin1(c.button));
        ASSERT_NE(item, nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(item->shortcut(), c.key);
        EXPECT_TRUE(item->text().contains(QLatin1Char('&')));
        const bool reachable = button->isEnabled() && button->isVisible();
        EXPECT_EQ(item->isEnabled(), reachable);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        const int tab = main->mainTabView()->currentIndex();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(),
            Qt::Key(c.key[0].key()), c.key[0].keyboardModifiers());
        EXPECT_EQ(clicks.count(), reachable ? 1 : 0);
        clicksSeen += clicks.count();
        EXPECT_EQ(main->mainTabView()->currentIndex(), c.tabAfter < 0 ? tab : c.tabAfter);
        closeDialogs(main.get());
        ASSERT_TRUE(activate(main.get()));
    }
    // Every button that could be clicked was, by its key.
    EXPECT_GE(clicksSeen, 6);
}

// A button made enabled or disabled later carries its item along.
TEST_F(Launched, AnItemFollowsItsButtonsLaterChanges)
{
    QPushButton *burn = main->burnButton();
    QAction *item = menuItem(main->menuBar(), QStringLiteral("Burn…"));
    ASSERT_NE(item, nullptr);
    for (bool enabled : { false, true, false }) {
        burn->setEnabled(enabled);
        EXPECT_EQ(item->isEnabled(), enabled);
    }
    burn->setEnabled(true);
}

// Alt and a menu's mnemonic open it; every menu and every item has a mnemonic.
TEST_F(Launched, AltAndAMnemonicOpenTheMenuAndEveryItemHasOne)
{
    ASSERT_TRUE(activate(main.get()));
    const std::pair<Qt::Key, QMenu *> menus[] = {
        { Qt::Key_F, main->fileMenu() },
        { Qt::Key_E, main->editMenu() },
        { Qt::Key_D, main->discMenu() },
        { Qt::Key_H, main->helpMenu() },
    };
    for (const auto &[key, menu] : menus) {
        ASSERT_NE(menu, nullptr);
        SCOPED_TRACE(menu->title().toStdString());
        QTest::keyClick(main.get(), key, Qt::AltModifier);
        EXPECT_TRUE(settled([menu = menu] { return menu->isVisible(); }));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_Escape);
        EXPECT_TRUE(settled([menu = menu] { return !menu->isVisible(); }));
    }
    for (QAction *top : main->menuBar()->actions()) {
        EXPECT_TRUE(top->text().contains(QLatin1Char('&'))) << top->text().toStdString();
        QStringList marks;
        for (QAction *item : top->menu()->actions()) {
            if (item->isSeparator())
                continue;
            const QString text = item->text();
            const qsizetype at = text.indexOf(QLatin1Char('&'));
            ASSERT_GE(at, 0) << text.toStdString();
            marks << text.mid(at + 1, 1).toLower();
        }
        // One letter picks one item of a menu.
        EXPECT_EQ(QSet<QString>(marks.begin(), marks.end()).size(), marks.size())
            << marks.join(QLatin1Char(',')).toStdString();
    }
}

} // namespace

namespace {

// What Tab reaches from start, one round, by accessible name (class name without one).
QString tabRound(QWidget *start)
{
    start->setFocus(Qt::TabFocusReason);
    QStringList names;
    for (int i = 0; i < 40; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || (i > 0 && focus == start))
            break;
        names << (focus->accessibleName().isEmpty()
                ? QString::fromLatin1(focus->metaObject()->className())
                : focus->accessibleName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return names.join(QStringLiteral(", "));
}

// Tab goes through every control of each tab in reading order: the tab bar, the tab's tool
// row, its list or canvas, then the disc bar.
TEST_F(Launched, TabReachesEveryControlOfEachTabInReadingOrder)
{
    ASSERT_TRUE(activate(main.get()));
    QWidget *bar = main->mainTabView()->tabBar();
    const QString disc = QStringLiteral("Disc type, Quality, Preview, Burn");
    EXPECT_EQ(tabRound(bar).toStdString(),
        (QStringLiteral(
             "QTabBar, Add Video, Add Picture, Add Menu Page, Edit Menu, Content list tree, ")
            + disc)
            .toStdString());
    QTest::keyClick(main.get(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(settled([&] { return main->mainTabView()->currentIndex() == 1; }));
    EXPECT_EQ(tabRound(bar).toStdString(),
        (QStringLiteral("QTabBar, Aspect Ratio, No Menu, Add Text, Background, Music, Play "
                        "Setting, Video List, Menu items, ")
            + disc)
            .toStdString());
}

} // namespace

namespace {

// The content list as a person uses it without a mouse: Tab to it, the arrows move the
// selection, Ctrl and an arrow move the selected row, Return opens a clip's sheet and Delete
// asks before a title with clips goes.
TEST_F(Launched, TheListsKeysSelectMoveOpenAndDelete)
{
    const ProjectRoots::Snapshot roots = ControllerFunction::appDelegate().snapshot();
    const auto page = roots.dateResource->dvdPageArray().front();
    std::vector<std::shared_ptr<DVDTitleData>> titles;
    std::vector<std::shared_ptr<MediaData>> clips;
    for (int i = 0; i < 2; ++i) {
        const auto clip = SectionDataResource::createMediaDataWithResource(
            SectionDataResource::resourceWithPath(ProjectFixtures::video()), roots);
        ASSERT_TRUE(clip);
        const auto title = std::make_shared<DVDTitleData>();
        title->setSuperPage(page);
        title->addMediaData(clip);
        clip->flushSuperTitleData(title);
        page->addTitleData(title);
        titles.push_back(title);
        clips.push_back(clip);
    }
    const auto controller = std::dynamic_pointer_cast<ListEditViewControllerImp>(
        ControllerFunction::listEditController());
    ASSERT_TRUE(controller);
    controller->reloadView();
    ListTableView *list = controller->listTableView();
    ASSERT_TRUE(activate(main.get()));
    ASSERT_TRUE(tabTo(main.get(), list));
    const auto selected = [&] { return controller->structure().selectedData(); };

    struct Step
    {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::shared_ptr<CodingBase> selection;
    };
    const Step steps[] = {
        { "Down from nothing takes the first row", Qt::Key_Down, {}, page },
        { "Down: the first title", Qt::Key_Down, {}, titles[0] },
        { "Down: its clip", Qt::Key_Down, {}, clips[0] },
        { "Down: the second title", Qt::Key_Down, {}, titles[1] },
        { "Up: back to the first clip", Qt::Key_Up, {}, clips[0] },
        { "Up: the first title", Qt::Key_Up, {}, titles[0] },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        EXPECT_EQ(selected(), step.selection);
    }

    // Ctrl+Down is Move Down: the title goes below the other and stays selected.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(page->titleDataArray().size(), 2u);
    EXPECT_EQ(page->titleDataArray().front(), titles[1]);
    EXPECT_EQ(selected(), titles[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(page->titleDataArray().front(), titles[0]);

    // Return on a clip opens its video edit sheet.
    const auto videoEdit = ControllerFunction::videoEditController();
    ASSERT_TRUE(videoEdit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(selected(), clips[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(settled([&] { return videoEdit->isOpen(); }));
    videoEdit->doneVideoEdit();
    ASSERT_TRUE(activate(main.get()));
    list->setFocus(Qt::TabFocusReason);

    // Delete on a title with a clip asks, as a drag out of the list does; No keeps it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    ASSERT_EQ(selected(), titles[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QMessageBox *box = nullptr;
    ASSERT_TRUE(settled([&] { return (box = LaunchedApplication::openQuestion()) != nullptr; }))
        << page->titleDataArray().size() << " titles left";
    EXPECT_EQ(page->titleDataArray().size(), 2u);
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(settled([] { return LaunchedApplication::openQuestion() == nullptr; }));
    EXPECT_EQ(page->titleDataArray().size(), 2u);
}

} // namespace
