#include <graphics/KeptPictures.h>

#include <gtest/gtest.h>

#include <QColor>

// What is made from a picture at a size is made once and kept, others made on their own;
// past its capacity the oldest is made again.
TEST(KeptPictures, APictureAtASizeIsMadeOnceUntilOthersPushItOut)
{
    Platform::KeptPictures kept(2);
    QImage a(4, 4, QImage::Format_RGB32), b(4, 4, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    int made = 0;
    const auto ask = [&](const QImage &from, QSize size) {
        return kept.picture(from, size, [&] {
            ++made;
            return from.scaled(size);
        });
    };
    const QImage first = ask(a, { 2, 2 });
    EXPECT_EQ(first.size(), QSize(2, 2));
    EXPECT_EQ(ask(a, { 2, 2 }).cacheKey(), first.cacheKey());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(ask(a, { 3, 3 }).size(), QSize(3, 3)); // another size
    EXPECT_EQ(ask(b, { 2, 2 }).pixelColor(0, 0), QColor(Qt::blue)); // another picture
    EXPECT_EQ(made, 3);
    ask(a, { 2, 2 }); // pushed out by the two after it
    EXPECT_EQ(made, 4);
    ask(b, { 2, 2 });
    EXPECT_EQ(made, 4);
}
