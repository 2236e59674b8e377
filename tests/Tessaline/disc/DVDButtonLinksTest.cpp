#include <disc/DVDButtonLinks.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Links = DVDButtonLinks::Links;

std::vector<std::array<qsizetype, 4>> table(const QList<QRectF> &frames)
{
    std::vector<std::array<qsizetype, 4>> rows;
    for (const Links &l : DVDButtonLinks::linksOf(frames))
        rows.push_back({ l.up, l.down, l.left, l.right });
    return rows;
}

} // namespace

// The remote's arrows go to the nearest button within 45 degrees of them, and nowhere (the
// button itself) past the edge of the layout; frames are y-up.
TEST(DVDButtonLinks, ArrowsGoToTheNearestButtonThatWay)
{
    const struct
    {
        const char *name;
        QList<QRectF> frames;
        std::vector<std::array<qsizetype, 4>> links; // up, down, left, right of each
    } cases[] = {
        { "one button", { { 10, 10, 100, 40 } }, { { 0, 0, 0, 0 } } },
        // 0 1 above, 2 3 below: Down from the upper right is the lower right.
        { "two by two",
            { { 50, 300, 200, 80 }, { 450, 300, 200, 80 }, { 50, 100, 200, 80 },
                { 450, 100, 200, 80 } },
            { { 0, 2, 0, 1 }, { 1, 3, 0, 1 }, { 0, 2, 2, 3 }, { 1, 3, 2, 3 } } },
        // A row of three over a row of two set between them: the nearer across wins, the
        // earlier of two as near.
        { "three over two",
            { { 0, 300, 100, 50 }, { 200, 300, 100, 50 }, { 400, 300, 100, 50 },
                { 100, 100, 100, 50 }, { 300, 100, 100, 50 } },
            { { 0, 3, 0, 1 }, { 1, 3, 0, 2 }, { 2, 4, 1, 2 }, { 0, 3, 3, 4 }, { 1, 4, 3, 4 } } },
        // Far to the side and a little above is not "up".
        { "off the cone", { { 0, 0, 100, 50 }, { 500, 60, 100, 50 } },
            { { 0, 0, 0, 1 }, { 1, 1, 0, 1 } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table(c.frames), c.links);
    }
}
