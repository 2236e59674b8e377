/*
 * Drives an import sheet into a batch and checks, through Qt's accessibility interface, that each
 * label keeps a fixed name while its description follows the text on show.
 */
#include <View/ListEditView/ListImportSheet.h>

#include "TestSupport.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

QLabel *labelNamed(const QWidget &sheet, const QString &name)
{
    for (QLabel *label : sheet.findChildren<QLabel *>())
        if (label->accessibleName() == name)
            return label;
    return nullptr;
}

// A reader hears which file of how many is being imported, not only what the labels are for.
TEST(ListImportSheet, TheFileAndTheCountAreReadAsTheyStandNow)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    // Declared after its parent window so it is destroyed first; otherwise the window would try to
    // delete a stack object.
    ListImportSheet sheet(&window);
    sheet.startBatch(3);
    sheet.show();
    ASSERT_TRUE(TestSupport::eventually(
        [&] { return sheet.isVisible(); }, TestSupport::Between::ProcessEvents));
    sheet.showFile(2, QStringLiteral("\u201cclip.mp4\u201d"));
    for (const char *name : { "File being imported", "Import count" }) {
        SCOPED_TRACE(name);
        QLabel *label = labelNamed(sheet, QString::fromLatin1(name));
        // ASSERT leaves the test on null, so the unchecked lookup after the loop is reached only
        // once both labels were found.
        ASSERT_NE(label, nullptr);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(label);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromLatin1(name));
        EXPECT_EQ(read->text(QAccessible::Description), label->text());
    }
    // The 2 comes from showFile and the 3 from startBatch.
    EXPECT_EQ(labelNamed(sheet, QStringLiteral("Import count"))->text(), QStringLiteral("2 of 3"));
}

} // namespace
