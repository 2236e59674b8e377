/*
 * Runs the list lookups for first, next, previous, offset and index over two kinds of list. A
 * table of shared pointers pairs each call with the pointer it must give, and covers the ends,
 * empty lists, absent objects, repeats and extreme indexes; there a miss is a null pointer. The
 * second test uses a list of strings, where items match by value and a miss is a null string or
 * index -1.
 */
#include <base/ViewExtention.h>

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace VE = ViewExtention;

namespace {

struct Page
{
    int number;
};
using PagePtr = std::shared_ptr<Page>;

// The extremes probe overflow: position 1 plus this offset does not fit in qsizetype, so a lookup
// has to give null without relying on that sum.
constexpr qsizetype most = std::numeric_limits<qsizetype>::max();
constexpr qsizetype least = std::numeric_limits<qsizetype>::min();

} // namespace

TEST(ViewExtention, neighbourLookupsInAListOfSharedObjects)
{
    const PagePtr a = std::make_shared<Page>(Page { 1 });
    const PagePtr b = std::make_shared<Page>(Page { 2 });
    const PagePtr c = std::make_shared<Page>(Page { 3 });
    const PagePtr stray = std::make_shared<Page>(Page { 4 });
    // Comparing shared pointers compares the addresses they hold, so this one differs from a
    // although both pages carry number 1.
    const PagePtr lookalike = std::make_shared<Page>(*a); // equal content, other object
    const std::vector<PagePtr> pages { a, b, c };
    const std::vector<PagePtr> none;
    // With a at positions 0 and 2 the search direction shows: counted from 0 its next is b and its
    // previous is null, counted from 2 it would be the other way round.
    const std::vector<PagePtr> twice { a, b, a };

    const struct
    {
        const char *what;
        // The lambdas capture the lists by reference, so the rows may only be called while this
        // test's locals live.
        std::function<PagePtr()> call;
        PagePtr expected;
    } cases[] = {
        { "first of a list", [&] { return VE::firstObject(pages); }, a },
        { "first of an empty list", [&] { return VE::firstObject(none); }, nullptr },
        { "next of the first", [&] { return VE::nextObject(pages, a); }, b },
        { "next of the last", [&] { return VE::nextObject(pages, c); }, nullptr },
        { "next of an absent object", [&] { return VE::nextObject(pages, stray); }, nullptr },
        { "next of null", [&] { return VE::nextObject(pages, nullptr); }, nullptr },
        { "next in an empty list", [&] { return VE::nextObject(none, a); }, nullptr },
        { "previous of the last", [&] { return VE::previousObject(pages, c); }, b },
        { "previous of the first", [&] { return VE::previousObject(pages, a); }, nullptr },
        { "previous of an absent object", [&] { return VE::previousObject(pages, stray); },
            nullptr },
        { "objects are found by identity, not content",
            [&] { return VE::nextObject(pages, lookalike); }, nullptr },
        { "previousNext, previous", [&] { return VE::previousNextObject(pages, b, true); }, a },
        { "previousNext, next", [&] { return VE::previousNextObject(pages, b, false); }, c },
        { "index 0", [&] { return VE::safeObjectAtIndex(pages, 0); }, a },
        { "last index", [&] { return VE::safeObjectAtIndex(pages, 2); }, c },
        { "index -1", [&] { return VE::safeObjectAtIndex(pages, -1); }, nullptr },
        { "index of the count", [&] { return VE::safeObjectAtIndex(pages, 3); }, nullptr },
        { "largest index", [&] { return VE::safeObjectAtIndex(pages, most); }, nullptr },
        { "smallest index", [&] { return VE::safeObjectAtIndex(pages, least); }, nullptr },
        { "offset 0 is the object", [&] { return VE::object(pages, b, 0); }, b },
        { "offset -1 of the first", [&] { return VE::object(pages, a, -1); }, nullptr },
        { "offset 2 of the first", [&] { return VE::object(pages, a, 2); }, c },
        { "offset -2 of the last", [&] { return VE::object(pages, c, -2); }, a },
        { "offset past the end", [&] { return VE::object(pages, b, 2); }, nullptr },
        { "largest offset", [&] { return VE::object(pages, b, most); }, nullptr },
        { "smallest offset", [&] { return VE::object(pages, b, least); }, nullptr },
        { "offset of an absent object", [&] { return VE::object(pages, stray, 0); }, nullptr },
        { "a repeated object counts from its first place (next)",
            [&] { return VE::nextObject(twice, a); }, b },
        { "a repeated object counts from its first place (previous)",
            [&] { return VE::previousObject(twice, a); }, nullptr },
    };
    // All rows share one check, so the row's text is what tells a failing case from the others.
    for (const auto &row : cases)
        EXPECT_EQ(row.call(), row.expected) << row.what;
}

TEST(ViewExtention, valueListsCompareByEquality)
{
    const QList<QString> items { QStringLiteral("menu"), QStringLiteral("title"),
        QStringLiteral("chapter") };
    EXPECT_EQ(VE::firstObject(items), QStringLiteral("menu"));
    // The key is built at run time, apart from the literal in the list, so the match has to come
    // from equal text.
    EXPECT_EQ(VE::nextObject(items, QString::fromLatin1("title")), QStringLiteral("chapter"));
    EXPECT_EQ(VE::previousObject(items, QString::fromLatin1("title")), QStringLiteral("menu"));
    // isNull is asked because a null QString compares equal to an empty one; a comparison would
    // also accept an empty result.
    EXPECT_TRUE(VE::nextObject(items, QStringLiteral("chapter")).isNull());
    EXPECT_TRUE(VE::object(items, QStringLiteral("page"), 0).isNull());
    EXPECT_EQ(VE::indexOfObject(items, QStringLiteral("chapter")), 2);
    EXPECT_EQ(VE::indexOfObject(items, QStringLiteral("page")), -1);
}
