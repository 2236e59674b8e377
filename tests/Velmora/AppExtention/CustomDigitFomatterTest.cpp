/*
 * Checks a field formatter that lets in at most four decimal digits. The first test hands it
 * proposed texts directly; the second attaches it to a real line edit and sends key events, which
 * are delivered before the call returns, so each expectation can follow at once. A refusal for a
 * wrong character carries a message, while one for length carries an empty text.
 */
#include <AppExtention/CustomDigitFomatter.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

void type(QLineEdit &field, Qt::Key key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&field, &press);
}

void type(QLineEdit &field, const QString &text)
{
    // A digit's character code equals its Qt key value ('1' and Key_1 are both 0x31), so the
    // character can serve as the key. Lower-case letters have no such match, which is why the
    // letter is typed with Key_A.
    for (const QChar c : text)
        type(field, Qt::Key(c.unicode()), QString(c));
}

TEST(CustomDigitFomatter, EditCheckTable)
{
    CustomDigitFomatter formatter;
    EXPECT_EQ(formatter.maxLength(), 4);
    const struct
    {
        const char *what;
        QString partial;
        int caret;
        int selectionStart;
        bool accepted;
        const char *error;
    } cases[] = {
        { "a digit after two", QStringLiteral("123"), 3, 2, true, "" },
        { "a letter after two digits", QStringLiteral("12a"), 3, 2, false, "不是数字" },
        { "a fifth digit", QStringLiteral("12345"), 5, 4, false, "" },
        { "a deletion", QStringLiteral("12"), 1, 2, true, "" },
        { "a selected digit replaced", QStringLiteral("152"), 2, 1, true, "" },
        { "a paste with one letter", QStringLiteral("1x2"), 3, 0, false, "不是数字" },
        { "other decimal digits", QStringLiteral("١٢"), 2, 0, true, "" },
    };
    for (const auto &c : cases) {
        // A text left over from before shows that the formatter clears the error itself, both on
        // acceptance and on the refusal for length.
        QString error = QStringLiteral("stale");
        EXPECT_EQ(formatter.isPartialStringValid(c.partial, c.caret, c.selectionStart, &error),
            c.accepted)
            << c.what;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.what;
    }
    QString object;
    EXPECT_TRUE(CustomDigitFomatter::getObjectValue(&object, QStringLiteral("a7")));
    EXPECT_EQ(object, QStringLiteral("a7"));
}

TEST(CustomDigitFomatter, TypingIntoAFieldKeepsToDigits)
{
    QLineEdit field;
    CustomDigitFomatter formatter(&field);
    formatter.attachToField(&field);
    QString refused;
    QObject::connect(&formatter, &CustomDigitFomatter::editRefused,
        [&](const QString &error) { refused = error; });

    type(field, QStringLiteral("12"));
    type(field, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    EXPECT_EQ(refused, QStringLiteral("不是数字"));

    refused = QStringLiteral("none");
    type(field, QStringLiteral("345"));
    EXPECT_EQ(field.text(), QStringLiteral("1234"));
    EXPECT_EQ(refused, QString()); // the fifth digit, refused without an error text

    type(field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QStringLiteral("123"));
    // Selects the 2 in 123; the 9 takes its place, so the length stays at three.
    field.setSelection(1, 1);
    type(field, Qt::Key_9, QStringLiteral("9"));
    EXPECT_EQ(field.text(), QStringLiteral("193"));
    EXPECT_EQ(formatter.errorDescription(), QString());

    // Text the program sets is not judged; only what is typed in.
    field.setText(QStringLiteral("ab"));
    field.setCursorPosition(2);
    // The result still holds letters, yet the 5 goes in: the check covers the inserted character,
    // not its neighbours.
    type(field, Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(field.text(), QStringLiteral("ab5"));
}

} // namespace
