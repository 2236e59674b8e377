/*
 * Checks how names typed into a file dialog's line edit become absolute paths. Each case fills a
 * fresh folder, puts its text into the field and compares the paths, then checks that the
 * signalled paths are used when the text yields none.
 */
#include <AppExtention/FilePanelNames.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

struct TypedCase
{
    const char *typed; // %1 stands for the folder
    QStringList expected; // names in the folder
};

class FilePanelNamesTyped : public ::testing::TestWithParam<TypedCase>
{
};

TEST_P(FilePanelNamesTyped, TakesEveryTypedNameOrNone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char *name : { "a.jpg", "b.jpg", "c d.jpg" }) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir(folder.path()).mkdir(QStringLiteral("sub"));
    QFileDialog panel;
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setDirectory(folder.path());
    auto *field = panel.findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    // Every %1 is filled with the folder; a text without one comes through unchanged.
    field->setText(QString::fromLatin1(GetParam().typed).arg(folder.path()));
    QStringList expected;
    // Order matters in this comparison: "b.jpg" "a.jpg" must come back as typed, not sorted.
    for (const QString &name : GetParam().expected)
        expected << QDir(folder.path()).absoluteFilePath(name);
    EXPECT_EQ(FilePanelNames::typedPaths(panel), expected);
    const QStringList signalled { QStringLiteral("/signalled") };
    EXPECT_EQ(
        FilePanelNames::chosenPaths(panel, signalled), expected.isEmpty() ? signalled : expected);
}

// One missing name voids the whole list, and so does a folder, while an empty pair of quotes is
// skipped.
INSTANTIATE_TEST_SUITE_P(Fields, FilePanelNamesTyped,
    ::testing::Values(
        TypedCase { R"("%1/a.jpg" "%1/b.jpg" "%1/c d.jpg")", { "a.jpg", "b.jpg", "c d.jpg" } },
        TypedCase { R"("b.jpg" "a.jpg")", { "b.jpg", "a.jpg" } },
        TypedCase { "%1/c d.jpg", { "c d.jpg" } }, TypedCase { "a.jpg", { "a.jpg" } },
        TypedCase { "", {} }, TypedCase { R"("a.jpg" "missing.jpg")", {} }, TypedCase { "sub", {} },
        TypedCase { R"("" "a.jpg")", { "a.jpg" } }));

} // namespace
