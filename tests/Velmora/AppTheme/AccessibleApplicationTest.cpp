/*
 * Checks that the application's accessible children include a dialog while it is shown and leave
 * it out once it is closed, although the dialog object lives on. The same dialog is shown and
 * closed twice, and the application is asked both by walking its children and by indexOfChild.
 */
#include <AppTheme/AccessibleApplication.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

TEST(AccessibleApplication, AClosedDialogKeptForLaterLeavesTheApplicationsWindows)
{
    AccessibleApplication::install();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Kept"));
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(app);
    const auto listed = [app, &dialog] {
        for (int i = 0; i < app->childCount(); ++i) {
            if (app->child(i) && app->child(i)->object() == &dialog)
                return true;
        }
        return false;
    };
    // The second round catches a dialog that is dropped at its first closing and not listed again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first shown" : "shown again");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(listed());
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&dialog);
        EXPECT_GE(app->indexOfChild(window), 0);
        // Escape closes it as a person does; the dialog itself stays for the next time.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }));
        EXPECT_FALSE(listed()) << "a reader would list the closed dialog";
        // The interface taken while the dialog was open is still usable, since the dialog was just
        // hidden.
        EXPECT_EQ(app->indexOfChild(window), -1);
    }
}
