#include <AppTheme/ThemeArtwork.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPushButton>

namespace {

class ThemeArtworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("VELMORA_RESOURCES"))
            qputenv("VELMORA_RESOURCES", VELMORA_SOURCE_DIR "/Velmora/Resources");
    }
};

// The pictures the slideshow editor, its music and crop windows and the menu dialogs' play
// buttons name, at the sizes they are drawn at, with a visible mark on a clear ground.
TEST_F(ThemeArtworkTest, TheSlideshowAndMusicPicturesAreShippedAtTheirSizes)
{
    TestSupport::LogCapture log("velmora");
    const struct
    {
        const char *name;
        QSize size;
    } cases[] = {
        { "Render_Play", { 32, 32 } },
        { "Render_Pause", { 32, 32 } },
        { "Clip_Play", { 20, 20 } },
        { "Clip_Pause", { 20, 20 } },
        { "audio-edit-play", { 24, 24 } },
        { "audio-edit-pause", { 24, 24 } },
        { "audio-edit-preview", { 24, 24 } },
        { "audio-edit-preview-pause", { 24, 24 } },
        { "BackMusic", { 70, 70 } },
        { "player_trim_left", { 8, 12 } },
        { "player_trim_right", { 8, 12 } },
        { "player_progress_point", { 10, 10 } },
        { "Crop_Resize_Cursor_L", { 24, 24 } },
        { "Crop_Resize_Cursor_R", { 24, 24 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = ThemeArtwork::image(QString::fromLatin1(c.name));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.size);
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                opaque += qAlpha(picture.pixel(x, y)) > 200 ? 1 : 0;
        EXPECT_GT(opaque, 0);
        EXPECT_LT(opaque, picture.width() * picture.height()) << "covers its whole square";
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// Play and pause differ, and each pair of handles mirrors the other: a fault in the
// generator that drew one picture twice would pass the sizes above.
TEST_F(ThemeArtworkTest, PairedPicturesDiffer)
{
    const std::pair<const char *, const char *> pairs[] = {
        { "Render_Play", "Render_Pause" },
        { "Clip_Play", "Clip_Pause" },
        { "audio-edit-play", "audio-edit-pause" },
        { "audio-edit-play", "audio-edit-preview" },
        { "audio-edit-preview", "audio-edit-preview-pause" },
        { "Crop_Resize_Cursor_L", "Crop_Resize_Cursor_R" },
    };
    for (const auto &[a, b] : pairs)
        EXPECT_NE(ThemeArtwork::image(QString::fromLatin1(a)),
            ThemeArtwork::image(QString::fromLatin1(b)))
            << a << " and " << b;
    const QImage left = ThemeArtwork::image(QStringLiteral("player_trim_left"));
    EXPECT_EQ(left.mirrored(true, false), ThemeArtwork::image(QStringLiteral("player_trim_right")));
    // The rising cursor is symmetric about the rising diagonal, the falling one about the other.
    const QImage rising = ThemeArtwork::image(QStringLiteral("Crop_Resize_Cursor_L"));
    EXPECT_GT(qAlpha(rising.pixel(4, 19)), 100); // bottom left
    EXPECT_GT(qAlpha(rising.pixel(19, 4)), 100); // top right
    EXPECT_LT(qAlpha(rising.pixel(4, 4)), 50);
    const QImage falling = ThemeArtwork::image(QStringLiteral("Crop_Resize_Cursor_R"));
    EXPECT_GT(qAlpha(falling.pixel(4, 4)), 100);
    EXPECT_LT(qAlpha(falling.pixel(4, 19)), 50);
}

TEST_F(ThemeArtworkTest, AButtonShowsThePictureOrElseItsTitleAndAlwaysItsName)
{
    QPushButton button(QStringLiteral("old"));
    ThemeArtwork::showOnButton(button, QStringLiteral("audio-edit-pause"), QStringLiteral("Pause"));
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_EQ(button.iconSize(), QSize(24, 24));
    EXPECT_EQ(button.icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32),
        ThemeArtwork::image(QStringLiteral("audio-edit-pause"))
            .convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(button.accessibleName(), "Pause");
    EXPECT_EQ(button.toolTip(), "Pause");

    TestSupport::LogCapture log("velmora");
    ThemeArtwork::showOnButton(
        button, QStringLiteral("NoSuchButtonPicture"), QStringLiteral("Play"));
    EXPECT_TRUE(button.icon().isNull());
    EXPECT_EQ(button.text(), "Play");
    EXPECT_EQ(button.accessibleName(), "Play");
}

} // namespace
