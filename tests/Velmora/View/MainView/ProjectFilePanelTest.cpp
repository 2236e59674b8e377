#include <View/MainView/ProjectFilePanel.h>

#include "TestSupport.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The panels say they open and save projects, not folders.
TEST(ProjectFilePanel, EachPanelNamesWhatItOpensOrSaves)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case
    {
        ProjectFilePanel::Kind kind;
        const char *title;
        const char *accept;
    };
    const Case cases[] = {
        { ProjectFilePanel::Kind::Open, "Open", "Open" },
        { ProjectFilePanel::Kind::Save, "Save", "Save" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        QWidget window;
        ProjectFilePanel panel(&window, c.kind, QStringLiteral("velmora"), folder.path());
        window.show();
        panel.show();
        ASSERT_TRUE(TestSupport::eventually(
            [&] { return panel.isVisible(); }, TestSupport::Between::ProcessEvents));
        EXPECT_EQ(panel.windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(panel.labelText(QFileDialog::Accept), QString::fromLatin1(c.accept));
        const QString label = panel.labelText(QFileDialog::FileName);
        EXPECT_FALSE(label.contains(QStringLiteral("Directory"))) << label.toStdString();
        auto *types = panel.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->currentText(), QStringLiteral("Velmora projects (*.velmora)"));
        EXPECT_EQ(
            panel.nameFilters(), QStringList({ QStringLiteral("Velmora projects (*.velmora)") }));
        if (c.kind == ProjectFilePanel::Kind::Open) {
            EXPECT_EQ(label, QStringLiteral("Project:"));
        }
        panel.reject();
    }
}

} // namespace

namespace {

// Every cell of the panel's list a reader reaches says something, a folder's empty size too.
TEST(ProjectFilePanel, EveryCellOfTheListHasAName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Holiday")));
    for (const ProjectFilePanel::Kind kind :
        { ProjectFilePanel::Kind::Save, ProjectFilePanel::Kind::Open }) {
        SCOPED_TRACE(kind == ProjectFilePanel::Kind::Save ? "Save" : "Open");
        QWidget window;
        ProjectFilePanel panel(&window, kind, QStringLiteral("velmora"), folder.path());
        window.show();
        panel.show();
        // The details, as a person picks them with the panel's button.
        auto *details = panel.findChild<QToolButton *>(QStringLiteral("detailModeButton"));
        ASSERT_NE(details, nullptr);
        QTest::mouseClick(details, Qt::LeftButton);
        auto *list = panel.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(list);
        ASSERT_TRUE(read && read->tableInterface());
        QAccessibleTableInterface *table = read->tableInterface();
        // The folder is read off the GUI thread, and the list lays out the rows its model has
        // gained only on a later turn of the event loop: a reader sees the row after that.
        ASSERT_TRUE(TestSupport::eventually(
            [&] {
                return list->isVisible() && list->model()->rowCount(list->rootIndex()) == 1
                    && table->rowCount() == 1;
            },
            TestSupport::Between::ProcessEvents));
        ASSERT_EQ(table->rowCount(), 1);
        ASSERT_GE(table->columnCount(), 4);
        for (int column = 0; column < table->columnCount(); ++column) {
            QAccessibleInterface *cell = table->cellAt(0, column);
            ASSERT_TRUE(cell);
            EXPECT_FALSE(cell->text(QAccessible::Name).isEmpty()) << "column " << column;
        }
        panel.reject();
    }
}

} // namespace
