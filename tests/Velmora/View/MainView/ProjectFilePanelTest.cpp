#include <View/MainView/ProjectFilePanel.h>

#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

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
