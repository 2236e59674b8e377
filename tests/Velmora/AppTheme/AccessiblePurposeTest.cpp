#include <AppTheme/AccessiblePurpose.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

TEST(AccessiblePurpose, AValueLabelIsNamedByItsPurposeAndGivesTheTextItShowsNow)
{
    for (const bool askedBefore : { false, true }) {
        SCOPED_TRACE(askedBefore ? "a reader asked before" : "first asked after");
        QLabel label(QStringLiteral("00:00:01.000/00:00:04"));
        // A label made with its text may have its plain interface already.
        if (askedBefore) {
            ASSERT_TRUE(QAccessible::queryAccessibleInterface(&label));
        }
        AccessiblePurpose::nameValueLabel(&label, QStringLiteral("Play time"));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&label);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Play time"));
        EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("00:00:01.000/00:00:04"));
        label.setText(QStringLiteral("<b>Status:</b> Ready"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Description),
            QStringLiteral("Status: Ready"))
            << "the text as it is now, without its markup";
    }
}

TEST(AccessiblePurpose, AComboBoxGivesItsPurposeBesideTheEntryItShows)
{
    QComboBox box;
    box.addItems({ QStringLiteral("3.0"), QStringLiteral("4.0") });
    AccessiblePurpose::nameComboBox(&box, QStringLiteral("Picture time"));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&box);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("Picture time"));
    EXPECT_EQ(read->text(QAccessible::Value), QStringLiteral("3.0"));
}
