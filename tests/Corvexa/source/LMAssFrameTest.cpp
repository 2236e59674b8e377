/*
 * Checks how display text is cut out of a subtitle event line: a search that counts commas finds
 * where the text field starts, override blocks in braces are removed, and both kinds of escaped
 * break become line feeds. dialogString gives the result of all these steps, while the two static
 * functions are also tested alone for their edge cases. The prepared text stays with the frame
 * until setAss is given another line.
 */
#include <source/LMAssFrame.h>

#include <gtest/gtest.h>

namespace {

// Uses a new frame for each line, so no text prepared for an earlier case can show up in a later
// one.
QString dialog(const QString &line)
{
    LMAssFrame frame;
    frame.setAss(line);
    return frame.dialogString();
}

} // namespace

TEST(LMAssFrameTest, dialogStringOfBothLineForms)
{
    struct Case
    {
        const char *name;
        QString line;
        QString text;
    };
    const QString helloAgain = QStringLiteral("Hello, world\nagain");
    // The event form has eight commas before its text and the Dialogue form has nine. Commas after
    // those belong to the text, as the one behind Hello does. A line with fewer commas is cut at
    // its last one.
    const Case cases[] = {
        { "FFmpeg 5.1 event line",
            QStringLiteral(R"(0,0,Default,,0,0,0,,{\i1}Hello{\i0}, world\Nagain)"), helloAgain },
        { "old Dialogue line",
            QStringLiteral(
                R"(Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\i1}Hello{\i0}, world\Nagain)"),
            helloAgain },
        { "old line with its CR LF",
            QStringLiteral("Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\i1}Hello{\\i0}, "
                           "world\\Nagain\r\n"),
            helloAgain },
        { "soft break", QStringLiteral(R"(3,0,Default,,0,0,0,,one\ntwo)"),
            QStringLiteral("one\ntwo") },
        { "several override blocks and commas",
            QStringLiteral(R"(1,0,Default,Bob,0,0,0,,{\an8}{\b1}Yes,{\b0} no, {\c&H00FF00&}maybe)"),
            QStringLiteral("Yes, no, maybe") },
        { "a comma in the name field is a field separator only before the text",
            QStringLiteral(R"(2,0,Default,,10,10,10,fade,a, b, c)"), QStringLiteral("a, b, c") },
        { "fewer fields: the part after the last comma",
            QStringLiteral(R"(0,Default,{\i1}tail{\i0})"), QStringLiteral("tail") },
        { "old line with fewer fields", QStringLiteral("Dialogue: 0,Default,last"),
            QStringLiteral("last") },
        { "empty text field", QStringLiteral("0,0,Default,,0,0,0,,"), QString() },
        { "no line", QString(), QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dialog(c.line), c.text);
    }
}

TEST(LMAssFrameTest, findAssTextStringCountsCommas)
{
    // The commas stand at indexes 1, 3, 5 and 6, and neighbouring ones count separately. So n = 2
    // gives the text from index 4, n = 5 finds nothing, and n = 0 acts like n = 1.
    const QString line = QStringLiteral("a,b,c,,d");
    struct Case
    {
        int n;
        QString text;
    };
    const Case cases[] = {
        { 0, QStringLiteral("b,c,,d") },
        { 1, QStringLiteral("b,c,,d") },
        { 2, QStringLiteral("c,,d") },
        { 3, QStringLiteral(",d") },
        { 4, QStringLiteral("d") },
        { 5, QString() },
        { 9, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(LMAssFrame::findAssTextString(line, c.n), c.text);
    }

    using Range = LMAssFrame::Range;
    // A Range is a start and a length: the text after the second comma starts at 4 and has 8 - 4 =
    // 4 characters.
    EXPECT_EQ(LMAssFrame::findAssTextString(line, Range { 0, line.size() }, 2), (Range { 4, 4 }));
    // Only the given range is searched.
    EXPECT_EQ(LMAssFrame::findAssTextString(line, Range { 2, 3 }, 1), (Range { 4, 1 }));
    // Indexes 2 to 4 hold "b,c" with a single comma, so a second one is not found although the
    // line goes on with more.
    EXPECT_EQ(LMAssFrame::findAssTextString(line, Range { 2, 3 }, 2),
        (Range { LMAssFrame::NotFound, 0 }));
    EXPECT_EQ(LMAssFrame::findAssTextString(QStringLiteral("abc"), Range { 0, 3 }, 1),
        (Range { LMAssFrame::NotFound, 0 }));
    // A comma ending the range stops the search with an empty range after it.
    EXPECT_EQ(
        LMAssFrame::findAssTextString(QStringLiteral("ab,"), Range { 0, 3 }, 4), (Range { 3, 0 }));
    // The string form gives an empty string both for an empty field and for no match; only the
    // range form tells the two apart.
    EXPECT_EQ(LMAssFrame::findAssTextString(QStringLiteral("ab,"), 1), QString());
}

TEST(LMAssFrameTest, removeBraceFromTextStringRemovesEveryBlock)
{
    EXPECT_EQ(LMAssFrame::removeBraceFromTextString(QStringLiteral(R"({\pos(10,20)}A{\i1}B{}C)")),
        QStringLiteral("ABC"));
    EXPECT_EQ(LMAssFrame::removeBraceFromTextString(QStringLiteral("no blocks")),
        QStringLiteral("no blocks"));
    // A brace that is never closed starts no block, so the words after it are kept.
    EXPECT_EQ(LMAssFrame::removeBraceFromTextString(QStringLiteral("open { only")),
        QStringLiteral("open { only"));
    EXPECT_TRUE(LMAssFrame::removeBraceFromTextString(QString()).isEmpty());
}

// The display text is prepared once, when the event is set: every frame the event covers
// shares it instead of cutting, stripping and converting the whole line again.
TEST(LMAssFrameTest, theDisplayTextIsPreparedOnceAndShared)
{
    LMAssFrame frame;
    frame.setAss(QStringLiteral("0,0,Default,,0,0,0,,{\\b1}Hello\\Nworld"));
    const QString first = frame.dialogString();
    EXPECT_EQ(first, QStringLiteral("Hello\nworld"));
    // This holds only when both strings use the same buffer; an equal text built a second time
    // would fail.
    EXPECT_TRUE(first.isSharedWith(frame.dialogString()));
    // A null line has to clear the prepared text, or the words of the previous event would stay
    // on.
    frame.setAss(QString());
    EXPECT_TRUE(frame.dialogString().isEmpty());
}
