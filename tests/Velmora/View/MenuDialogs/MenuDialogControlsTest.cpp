#include <View/MenuDialogs/MenuDialogControls.h>

#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

namespace {

TEST(MenuDialogPlacement, AnItemDialogOpensBesideTheMainWindowAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize dialog(560, 720);
    struct Case
    {
        const char *name;
        QRect parent;
        QRect area;
        QPoint at;
    };
    const Case cases[] = {
        // Inside the right edge of the window, 60 below its top.
        { "middle", { 200, 100, 1200, 800 }, screen, { 1399 - 560 - 20, 160 } },
        // A window past the right edge: the dialog's right edge stays on the screen.
        { "right", { 1500, 100, 1200, 800 }, screen, { 1919 - 560, 160 } },
        // A window low on the screen: the dialog is lifted to end at the bottom.
        { "low", { 200, 600, 1200, 800 }, screen, { 819, 1079 - 720 } },
        // A window off the left and top: the dialog starts at the area's corner.
        { "left", { -1500, -300, 1000, 800 }, screen, { 0, 0 } },
        // A screen smaller than the dialog: its top-left corner shows.
        { "small", { 0, 0, 400, 300 }, { 0, 0, 400, 300 }, { 0, 0 } },
        // No screen: the place beside the window as it stands.
        { "none", { 1500, 100, 1200, 800 }, {}, { 2699 - 560 - 20, 160 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuDialogControls::besidePlace(c.parent, dialog, c.area), c.at) << c.name;
}

} // namespace
