/*
 * Checks buttons made from a picture path, whose name is worked out from a numeric type, against
 * plain library buttons, whose name and path are set directly. Both kinds are read through the
 * library button class, so the tests show what code that knows only that class gets for name, kind
 * and equality. The last test archives a custom button and compares what comes back.
 */
#include <AppExtention/Convert/ButtonType.h>
#include <AppExtention/Convert/CustomButtonImageResource.h>
#include <AppExtention/Convert/DVDFileSource.h>

#include "support/ProjectFixtures.h"

#include <archive/KeyedArchiver.h>
#include <archive/KeyedUnarchiver.h>
#include <menus/DVDLibraryButtonResource.h>

#include <gtest/gtest.h>

namespace {

TEST(CustomButtonImageResource, NameFollowsTheType)
{
    struct Case
    {
        int64_t type;
        const char *name;
        bool play, prev, next;
    };
    // Only 1 and 2 give the previous and play names. The other numbers fall back to next, yet the
    // type itself is kept: 9 is named 12-next and still reports 9.
    const Case cases[] = {
        { 0, "12-next", false, false, true },
        { 1, "12-pre", false, true, false },
        { 2, "12-play", true, false, false },
        { 3, "12-next", false, false, true },
        { 9, "12-next", false, false, true },
    };
    auto button
        = CustomButtonImageResource::createCustomButtonResourceWithPath(QStringLiteral("/p/b.png"));
    for (const Case &c : cases) {
        button->setType(c.type);
        const DVDLibraryButtonResource &base = *button;
        EXPECT_EQ(base.name(), QLatin1String(c.name)) << c.type;
        EXPECT_EQ(ButtonType::isPlay(base), c.play);
        EXPECT_EQ(ButtonType::isPrev(base), c.prev);
        EXPECT_EQ(ButtonType::isNext(base), c.next);
        EXPECT_EQ(ButtonType::type(base), c.type); // its own numbering
    }
    // Setting the name by key does not separate it from the type.
    button->setValueForKey(QStringLiteral("name"), QStringLiteral("01-play"));
    // The loop left the type at 9, so the name is still 12-next and the value set by key has no
    // effect on it.
    EXPECT_EQ(button->name(), QStringLiteral("12-next"));
}

// Two custom buttons made from the same picture are different, whereas two library buttons with
// the same name and path are equal.
TEST(CustomButtonImageResource, EqualOnlyToItself)
{
    const QString picture = ProjectFixtures::picture(QStringLiteral("velmora-button.png"), 80, 70);
    const auto one = CustomButtonImageResource::createCustomButtonResourceWithPath(picture);
    const auto two = CustomButtonImageResource::createCustomButtonResourceWithPath(picture);
    std::shared_ptr<DVDLibraryButtonResource> asTemplate = one;
    EXPECT_TRUE(asTemplate->isEqualToResource(one));
    EXPECT_FALSE(asTemplate->isEqualToResource(two));
    EXPECT_EQ(one->image().size(), QSize(80, 70));

    auto a = std::make_shared<DVDLibraryButtonResource>();
    a->setName(QStringLiteral("01-play"));
    a->setPath(QStringLiteral("buttons/01-play.png"));
    auto b = std::make_shared<DVDLibraryButtonResource>();
    b->setName(QStringLiteral("01-play"));
    b->setPath(QStringLiteral("buttons/01-play.png"));
    EXPECT_TRUE(a->isEqualToResource(b));
    // For a library button the number goes with its name: 01-play gives 11, while a custom play
    // button reports 2.
    EXPECT_EQ(ButtonType::type(*a), 11);
    EXPECT_FALSE(a->isEqualToResource(one));
}

TEST(CustomButtonImageResource, ArchivingKeepsTheTypeAndTheCopyName)
{
    auto button = CustomButtonImageResource::createCustomButtonResourceWithPath(
        QStringLiteral("/p/next.png"));
    button->setType(CustomButtonImageResource::Previous);
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::Value(button));
    const auto back = Platform::KeyedUnarchiver::unarchiveTopLevelObject(data)
                          .toObject<CustomButtonImageResource>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type(), 1);
    EXPECT_EQ(back->name(), QStringLiteral("12-pre"));
    // Compared with the button before archiving, since the saved name has to survive loading and
    // not be made anew.
    EXPECT_EQ(back->fileSource()->savedFileName(), button->fileSource()->savedFileName());
    // The source is named after the picture file, next.png, independently of the button's type,
    // which is Previous here.
    EXPECT_EQ(back->fileSource()->name(), QStringLiteral("next"));
}

} // namespace
