/*
 * Checks where eight numbered handles sit around a rectangle in y-up coordinates, and that a
 * handle's square counts its own edges as inside.
 */
#include "AppExtention/HandleGeometry.h"

#include <gtest/gtest.h>

TEST(HandleGeometry, HandlesSitOnTheCornersAndEdgesYUp)
{
    const QRectF r(10, 20, 100, 50); // y from 20 (bottom) to 70 (top)
    const struct
    {
        // Handles 1 to 4 are corners and 5 to 8 edge midpoints, such as 5 at y = 20 + 50 / 2 = 45.
        // Other numbers give the origin.
        int handle;
        QPointF center;
    } cases[] = {
        { 1, { 10, 70 } },
        { 2, { 110, 70 } },
        { 3, { 10, 20 } },
        { 4, { 110, 20 } },
        { 5, { 10, 45 } },
        { 6, { 110, 45 } },
        { 7, { 60, 70 } },
        { 8, { 60, 20 } },
        { 0, { 0, 0 } },
        { 9, { 0, 0 } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(HandleGeometry::handleCenter(c.handle, r), c.center) << c.handle;
}

TEST(HandleGeometry, SquareAroundAndClosedEdges)
{
    // Half of 8 on either side of 5 spans 1 to 9.
    const QRectF square = HandleGeometry::squareAround({ 5, 5 }, 8);
    EXPECT_EQ(square, QRectF(1, 1, 8, 8));
    EXPECT_TRUE(HandleGeometry::holds(square, { 9, 9 })); // right and top edges count
    EXPECT_TRUE(HandleGeometry::holds(square, { 1, 1 }));
    EXPECT_FALSE(HandleGeometry::holds(square, { 9.01, 5 }));
    EXPECT_FALSE(HandleGeometry::holds(square, { 5, 0.99 }));
}
