/*
 * Feeds text to a LineSplitter in chosen pieces and compares the lines it hands over. split notes
 * them twice, before and after finish, which tells lines ended by a break from a last one that
 * finish brings out. bytewise cuts a text into single bytes, so the same table runs with a read
 * ending at every possible place.
 */
#include <process/LineSplitter.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

using Platform::LineSplitter;

namespace {

struct Split
{
    QList<QByteArray> beforeFinish;
    QList<QByteArray> all;
};

// Feeds the pieces one after another, then finishes.
Split split(const QList<QByteArray> &pieces, qsizetype maxLineBytes)
{
    Split result;
    // The handler writes into result by reference, so lines show up in all during append already,
    // not only at finish.
    LineSplitter splitter([&](const QByteArray &line) { result.all << line; }, maxLineBytes);
    for (const QByteArray &piece : pieces)
        splitter.append(piece);
    // A copy taken at this moment; for "a\nlast" it holds only "a", while all goes on to get
    // "last".
    result.beforeFinish = result.all;
    splitter.finish();
    return result;
}

QList<QByteArray> bytewise(const QByteArray &text)
{
    QList<QByteArray> pieces;
    for (char c : text)
        pieces << QByteArray(1, c);
    return pieces;
}

} // namespace

// Every case gives the same lines whether the text arrives whole or a byte at a time, so a
// "\r\n" or an overlong line split between two reads is no special case.
TEST(LineSplitter, CarriageReturnsAndLineFeedsEndLinesAlikeInPiecesOfAnySize)
{
    struct Case
    {
        const char *what;
        QByteArray text;
        qsizetype maxLineBytes;
        QList<QByteArray> beforeFinish;
        QList<QByteArray> all;
    };
    const qsizetype big = LineSplitter::defaultMaxLineBytes;
    const Case cases[] = {
        { "line feeds", "a\nb\n", big, { "a", "b" }, { "a", "b" } },
        { "progress redrawn in place", "10%\r20%\r30%\n", big, { "10%", "20%", "30%" },
            { "10%", "20%", "30%" } },
        { "\\r\\n is one break", "a\r\nb\r\n", big, { "a", "b" }, { "a", "b" } },
        { "empty lines are kept", "a\n\nb\n", big, { "a", "", "b" }, { "a", "", "b" } },
        { "a partial last line waits for finish", "a\nlast", big, { "a" }, { "a", "last" } },
        { "a partial line after \\r too", "a\rlast", big, { "a" }, { "a", "last" } },
        { "nothing after the last break adds nothing", "a\r\n", big, { "a" }, { "a" } },
        { "no output", "", big, {}, {} },
        { "an overlong line is offered cut at once", "abcdefg", 4, { "abcd" }, { "abcd" } },
        { "and its rest is dropped up to its break", "abcdefg\nhi\rjk", 4, { "abcd", "hi" },
            { "abcd", "hi", "jk" } },
        { "a line of exactly the limit is whole", "abcd\n", 4, { "abcd" }, { "abcd" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The expected lines are the same for both ways, beforeFinish included: an overlong
        // "abcdefg" with a limit of 4 gives "abcd" without waiting for a break or for finish.
        for (const bool whole : { true, false }) {
            SCOPED_TRACE(whole ? "whole" : "a byte at a time");
            const Split got
                = split(whole ? QList<QByteArray> { c.text } : bytewise(c.text), c.maxLineBytes);
            EXPECT_EQ(got.beforeFinish, c.beforeFinish);
            EXPECT_EQ(got.all, c.all);
        }
    }
}

TEST(LineSplitter, AReturnAtTheEndOfOneReadAndAFeedAtTheStartOfTheNextAreOneBreak)
{
    // The pieces cut both "\r\n" pairs in two; taken as separate breaks they would add an empty
    // line after "a" and after "b".
    EXPECT_EQ(split({ "a\r", "\nb\r", "\n" }, 100).all, (QList<QByteArray> { "a", "b" }));
    // finish forgets the "\r": a later "\n" ends an (empty) line of its own.
    QList<QByteArray> lines;
    LineSplitter splitter([&](const QByteArray &line) { lines << line; });
    splitter.append("a\r");
    splitter.finish();
    splitter.append("\n");
    EXPECT_EQ(lines, (QList<QByteArray> { "a", "" }));
}

TEST(LineSplitter, AnEmptyHandlerDropsTheLines)
{
    // Has no expectation to check: it passes if neither the line ended by a break nor the one left
    // for finish calls the empty handler, which would throw.
    LineSplitter splitter({});
    splitter.append("a\nb");
    splitter.finish();
}
