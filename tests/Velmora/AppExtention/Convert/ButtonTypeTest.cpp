/*
 * Checks that a button's kind is read from the ending of its name: 12 for "pre", 11 for "play" and
 * 13 otherwise, as for the empty name, and that isPlay agrees with kind 11.
 */
#include <AppExtention/Convert/ButtonType.h>

#include <menus/DVDLibraryButtonResource.h>

#include <gtest/gtest.h>

namespace {

TEST(ButtonType, ATemplateButtonsKindIsTheEndOfItsName)
{
    struct Case
    {
        const char *name;
        long type;
    };
    const Case cases[] = {
        { "12-pre", 12 },
        { "12-play", 11 },
        { "12-next", 13 },
        { "01-pre", 12 },
        { "play", 11 },
        { "12-Play", 13 }, // the endings are compared exactly
        { "12-pre.png", 13 },
        { "prelude", 13 },
        { "", 13 },
    };
    for (const Case &c : cases) {
        DVDLibraryButtonResource button;
        button.setName(QString::fromLatin1(c.name));
        EXPECT_EQ(ButtonType::type(button), c.type) << c.name;
        EXPECT_EQ(ButtonType::isPlay(button), c.type == 11) << c.name;
    }
}

} // namespace
