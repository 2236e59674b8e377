/*
 * Drives picture wells with made-up drag events and key presses and checks that the picture
 * arrives both in the well and in the menu item behind it. Small one-colour files are dropped, and
 * the colour of a middle pixel tells which picture ended up where. Files are loaded after the drop
 * has returned, so the file helper waits for the well to finish before anything is compared. The
 * text wells are tested through the style panel with its undo stack, the title picture well
 * through its dialog and a host editor.
 */
#include <AppExtention/Convert/DVDPageItem.h>
#include <View/MenuDialogs/ButtonEditWindowController.h>
#include <View/MenuDialogs/PictureWell.h>
#include <View/MenuDialogs/TextStylePanel.h>
#include <View/MenuDialogs/TitleTextEditWindowController.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "TextDialogsFixture.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

#include <gtest/gtest.h>

using MenuEditorFixtures::Editor;
using TextDialogsFixture::Panel;
using TextDialogsFixture::settled;
using TextDialogsFixture::textItem;

namespace {

// Writes a one-colour picture and returns its path. PNG keeps pixels exactly, so the tests can
// compare colours for equality.
QString pictureFile(const QString &name, const QColor &colour)
{
    const QString path = TestSupport::freshFolder(QStringLiteral("picture-well-") + name)
        + QLatin1Char('/') + name + QStringLiteral(".png");
    QImage image(12, 8, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(path, "PNG");
    return path;
}

// The name ends in .png but the content is text, so the ending alone does not give the file away
// and the failure comes from reading it.
QString notAPicture()
{
    const QString path
        = TestSupport::freshFolder(QStringLiteral("picture-well-bad")) + QStringLiteral("/bad.png");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("no picture here");
    return path;
}

// A null picture gives an invalid colour, which equals none of the colours the tests expect, so a
// missing picture fails a comparison instead of reading outside the image.
QColor colourOf(const QImage &image)
{
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Drags the data over the well and drops it there; returns whether the well took the drop.
bool dropOn(PictureWell *well, QMimeData &mime)
{
    const QPoint at = well->rect().center();
    // The events keep only a pointer to the mime data, so the caller's object has to outlive all
    // three. The order is that of a real drag: Qt sends moves and the drop to a target that has
    // accepted the enter.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(well, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(well, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(well, &drop);
    return drop.isAccepted();
}

// True means that the well took the file and is done loading, not that the file was a picture: a
// broken one also returns true and is reported by an alert. The mime data stays alive on the stack
// during the wait.
bool dropFile(PictureWell *well, const QString &path)
{
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(path) });
    const bool taken = dropOn(well, mime);
    return taken && settled([&] { return !well->isLoading(); });
}

TEST(PictureWells, APictureDroppedOnATextWellFillsTheTextAndIsOneUndoStep)
{
    struct Case
    {
        const char *well;
        TextStylePanel::Mode mode;
        bool backdrop;
    };
    // Both dialog modes are crossed with both wells, as the fill and the backdrop have their own
    // type and picture on the text item.
    const Case cases[] = {
        { "title fill", TextStylePanel::Mode::TitleDialog, false },
        { "title backdrop", TextStylePanel::Mode::TitleDialog, true },
        { "button fill", TextStylePanel::Mode::ButtonDialog, false },
        { "button backdrop", TextStylePanel::Mode::ButtonDialog, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.well);
        Panel p(c.mode);
        // setChecked does not emit clicked, so the action is run by hand. The stack is then
        // emptied, so that a step from switching the backdrop on is not counted with the drop's.
        if (c.backdrop) {
            p.panel.backdropCheckBox()->setChecked(true);
            p.panel.checkBackdropAction();
            p.undo.clear();
        }
        PictureWell *well = c.backdrop ? p.panel.backdropImageView() : p.panel.fillImageView();
        // Both lambdas ask the panel for its text on each call, so they show the state after a
        // drop or an undo and not a copy from before.
        const auto type
            = [&] { return c.backdrop ? p.text()->backgroundType() : p.text()->textFillType(); };
        const auto picture
            = [&] { return c.backdrop ? p.text()->backgroundImage() : p.text()->textImage(); };
        const uint64_t typeBefore = type();
        // 2 is the type a dropped picture sets. If the text began with it, the checks after the
        // drop and after the undo would prove nothing.
        ASSERT_NE(typeBefore, uint64_t(2));

        // A file from the file browser.
        ASSERT_TRUE(dropFile(well, pictureFile(QStringLiteral("green"), Qt::green)));
        EXPECT_EQ(type(), 2u);
        EXPECT_EQ(colourOf(picture()), QColor(Qt::green));
        EXPECT_EQ(colourOf(well->picture()), QColor(Qt::green));
        EXPECT_EQ(p.undo.count(), 1);
        // One undo has to take back the type and the picture together; a drop that pushed two
        // steps would leave one of them behind.
        p.undo.undo();
        EXPECT_EQ(type(), typeBefore);
        EXPECT_TRUE(picture().isNull());

        // Picture data from another program.
        QMimeData data;
        QImage blue(10, 10, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        data.setImageData(blue);
        // Image data needs no file to be read, so the result is checked right after the drop,
        // without the wait that dropFile has.
        ASSERT_TRUE(dropOn(well, data));
        EXPECT_EQ(type(), 2u);
        EXPECT_EQ(colourOf(picture()), QColor(Qt::blue));
    }
}

TEST(PictureWells, AFileThatIsNoPictureIsRefusedWithItsNameAndChangesNothing)
{
    Panel p(TextStylePanel::Mode::TitleDialog);
    const QString bad = notAPicture();
    const uint64_t typeBefore = p.text()->textFillType();
    // The drop itself is accepted, since the well sees a local file; the refusal follows once the
    // content has been read.
    ASSERT_TRUE(dropFile(p.panel.fillImageView(), bad));
    QMessageBox *box = TextDialogsFixture::shownAlert();
    ASSERT_NE(box, nullptr);
    // The alert shows the bare file name in quotes, without the folder.
    EXPECT_EQ(box->informativeText(),
        QStringLiteral("“%1”: not a picture").arg(QFileInfo(bad).fileName()));
    box->close();
    EXPECT_EQ(p.text()->textFillType(), typeBefore);
    EXPECT_TRUE(p.text()->textImage().isNull());
    EXPECT_EQ(p.undo.count(), 0);

    // What carries neither a local file nor picture data is not taken at all.
    QMimeData words;
    // Neither kind of data may be taken, whether the well says no at the enter or at the drop;
    // dropOn gives false for both. The second is a URL but not a local file.
    words.setText(QStringLiteral("a picture"));
    EXPECT_FALSE(dropOn(p.panel.fillImageView(), words));
    QMimeData remote;
    remote.setUrls({ QUrl(QStringLiteral("https://example.org/picture.png")) });
    EXPECT_FALSE(dropOn(p.panel.fillImageView(), remote));
}

TEST(PictureWells, TheTitlePictureWellSetsTheItemsLocalPicture)
{
    auto title = MenuEditorFixtures::item(DVDPageItem::Title, { 100, 100, 160, 120 }, true);
    Editor editor(1, { title });
    TitleTextEditWindowController dialog;
    dialog.setHost(&editor.controller);
    // The dialog gets its host first and then the item to edit; a later drop writes to that item.
    dialog.updateWndSettingWhenEditTitleMedia(title);
    ASSERT_TRUE(dropFile(dialog.localImageWell(), pictureFile(QStringLiteral("red"), Qt::red)));
    // The picture has three holders that must agree: the edited item, the dialog's own copy and
    // the well that shows it.
    EXPECT_EQ(colourOf(title->titleLocalImage()), QColor(Qt::red));
    EXPECT_EQ(colourOf(dialog.localImage()), QColor(Qt::red));
    EXPECT_EQ(colourOf(dialog.localImageWell()->picture()), QColor(Qt::red));
}

TEST(PictureWells, DeleteEmptiesTheTitlePictureWellAndTheItemsPicture)
{
    // Item, editor and dialog are built anew for each key, so the second key does not start from
    // what the first one left.
    for (const Qt::Key key : { Qt::Key_Delete, Qt::Key_Backspace }) {
        auto title = MenuEditorFixtures::item(DVDPageItem::Title, { 100, 100, 160, 120 }, true);
        Editor editor(1, { title });
        TitleTextEditWindowController dialog;
        dialog.setHost(&editor.controller);
        dialog.updateWndSettingWhenEditTitleMedia(title);
        PictureWell *well = dialog.localImageWell();
        ASSERT_TRUE(well->isClearable());
        // Strong focus lets the well be reached by Tab and by click; without focus a user's key
        // press would not get to it.
        EXPECT_EQ(well->focusPolicy(), Qt::StrongFocus);
        ASSERT_TRUE(dropFile(well, pictureFile(QStringLiteral("red"), Qt::red)));
        ASSERT_FALSE(title->titleLocalImage().isNull());

        // A disabled well keeps its picture.
        well->setEnabled(false);
        // The item still has its picture here, so this press would show if a disabled well
        // reacted. It is enabled again before the real deletion.
        QTest::keyClick(well, key);
        EXPECT_FALSE(title->titleLocalImage().isNull());
        well->setEnabled(true);

        QTest::keyClick(well, key);
        EXPECT_TRUE(title->titleLocalImage().isNull()) << int(key);
        EXPECT_TRUE(dialog.localImage().isNull());
        // The picture the well holds and the pixmap it displays are checked apart, as one could be
        // cleared while the other stays on screen.
        EXPECT_TRUE(well->picture().isNull());
        EXPECT_TRUE(well->pixmap().isNull());
        // An empty well stays empty; a new drop fills it again.
        QTest::keyClick(well, key);
        EXPECT_TRUE(title->titleLocalImage().isNull());
        ASSERT_TRUE(dropFile(well, pictureFile(QStringLiteral("blue"), Qt::blue)));
        EXPECT_EQ(colourOf(title->titleLocalImage()), QColor(Qt::blue));
    }
}

// Counterpart of the deletion above: a text well is not clearable, so Delete must leave the text's
// fill picture and the well's own picture in place.
TEST(PictureWells, DeleteLeavesTheTextWellsAsTheyAre)
{
    Panel p(TextStylePanel::Mode::TitleDialog);
    PictureWell *well = p.panel.fillImageView();
    EXPECT_FALSE(well->isClearable());
    ASSERT_TRUE(dropFile(well, pictureFile(QStringLiteral("green"), Qt::green)));
    const auto text = p.text();
    // The picture has to be there before the key is pressed, or the checks after it would have
    // nothing to lose.
    ASSERT_FALSE(text->textImage().isNull());
    QTest::keyClick(well, Qt::Key_Delete);
    EXPECT_FALSE(text->textImage().isNull());
    EXPECT_FALSE(well->picture().isNull());
}

} // namespace
