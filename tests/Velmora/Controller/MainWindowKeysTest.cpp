#include <Controller/MainWindowController.h>

#include "TestSupport.h"
#include "support/KeyWitness.h"
#include "support/LaunchedApplication.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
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
