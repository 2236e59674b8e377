/*
 * Checks the text style panel and the shadow panel against real text items: what a setter or
 * control writes, what loading an item shows, and what undo brings back. Most tests build the
 * fixture's panel, which joins one title, an editor, an undo stack and the panel, then change the
 * text either through the panel or behind its back. After a change made directly on the text, the
 * item is loaded again so that the controls follow. Values are read from the item or its text and
 * not just from the controls, and handlers are called by hand where a change made in code sends no
 * user signal.
 */
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <View/MenuDialogs/ColorWellButton.h>
#include <View/MenuDialogs/TextShadowPanel.h>
#include <View/MenuDialogs/TextStylePanel.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "TextDialogsFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

using MenuEditorFixtures::Editor;
using TextDialogsFixture::Panel;
using TextDialogsFixture::textItem;

namespace {

// Sums up a picture as a string that can be compared, such as "8x6 #ff0000". It looks at the size
// and the top left pixel alone, which is enough for pictures of one colour, and name() leaves the
// alpha out. A null image gives "none", since it has no pixel to read.
QString describe(const QImage &image)
{
    return image.isNull() ? QStringLiteral("none")
                          : QStringLiteral("%1x%2 %3")
                                .arg(image.width())
                                .arg(image.height())
                                .arg(image.pixelColor(0, 0).name());
}

// One row of the setter table: apply makes the change through the panel, read turns the matching
// property into a string. Strings let numbers, colours and pictures go through the same
// comparisons.
struct SetterCase
{
    const char *setter;
    std::function<void(TextStylePanel &, const std::shared_ptr<EffectTextImage> &)> apply;
    std::function<QString(const EffectTextImage &)> read;
};

// An 8 by 6 picture of one colour, so the single pixel read by describe stands for all of it.
QImage filled(const QColor &colour)
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

// The setters are called directly on a panel in title mode. A row needs a value that differs from
// the text's starting one, and a reader that shows the difference.
TEST(TextStylePanelUndo, EachOfTheThirteenSettersReachesTheTextAtOnceAndUndoesAndRedoes)
{
    const SetterCase cases[] = {
        { "font",
            [](TextStylePanel &p, const auto &t) {
                // The family is the first one the system lists, so no certain font has to be
                // installed; the size of 33 is what the reader compares.
                QFont font(QFontDatabase::families().value(0));
                font.setPointSizeF(33);
                p.textViewFont(t, font);
            },
            [](const EffectTextImage &t) { return QString::number(t.textFont().pointSizeF()); } },
        { "textFillType", [](TextStylePanel &p, const auto &t) { p.textViewTextFillType(t, 1); },
            [](const EffectTextImage &t) { return QString::number(t.textFillType()); } },
        { "textColor", [](TextStylePanel &p, const auto &t) { p.textViewTextColor(t, Qt::green); },
            [](const EffectTextImage &t) { return t.textColor().name(QColor::HexArgb); } },
        { "textGradient",
            [](TextStylePanel &p, const auto &t) {
                // The reader compares the number of stops, not their colours, so the two stops
                // here must differ in number from the gradient the text starts with.
                p.textViewTextGradient(t, { { 0, Qt::yellow }, { 1, Qt::cyan } });
            },
            [](const EffectTextImage &t) { return QString::number(t.textGradient().size()); } },
        { "textImage",
            [](TextStylePanel &p, const auto &t) { p.textViewTextImage(t, filled(Qt::red)); },
            [](const EffectTextImage &t) { return describe(t.textImage()); } },
        { "outlineWidth", [](TextStylePanel &p, const auto &t) { p.textViewOutlineWidth(t, 42); },
            [](const EffectTextImage &t) { return QString::number(t.outlineWidth()); } },
        { "outlineColor",
            [](TextStylePanel &p, const auto &t) { p.textViewOutlineColor(t, Qt::magenta); },
            [](const EffectTextImage &t) { return t.textOutlineColor().name(QColor::HexArgb); } },
        { "hasOutline", [](TextStylePanel &p, const auto &t) { p.textViewHasOutline(t, true); },
            [](const EffectTextImage &t) { return QString::number(t.hasOutline()); } },
        { "backgroundType",
            [](TextStylePanel &p, const auto &t) { p.textViewBackgroundType(t, 2); },
            [](const EffectTextImage &t) { return QString::number(t.backgroundType()); } },
        { "backgroundColor",
            [](TextStylePanel &p, const auto &t) { p.textViewBackgroundColor(t, Qt::darkBlue); },
            [](const EffectTextImage &t) { return t.backgroundColor().name(QColor::HexArgb); } },
        { "backgroundImage",
            [](TextStylePanel &p, const auto &t) {
                p.textViewBackgroundImage(t, filled(Qt::blue));
            },
            [](const EffectTextImage &t) { return describe(t.backgroundImage()); } },
        { "backFilletValue",
            [](TextStylePanel &p, const auto &t) { p.textViewBackFilletValue(t, 0.75); },
            [](const EffectTextImage &t) { return QString::number(t.backgroundRadius()); } },
        { "string",
            [](TextStylePanel &p, const auto &t) { p.textViewString(t, QStringLiteral("Other")); },
            [](const EffectTextImage &t) { return t.textString(); } },
    };
    for (const auto &c : cases) {
        // A new panel for each row gives an empty undo stack and an unchanged text, so the count
        // of 1 below belongs to this setter alone.
        Panel p;
        const QString before = c.read(*p.text());
        c.apply(p.panel, p.text());
        const QString after = c.read(*p.text());
        // Without a visible change the undo and redo checks below would pass even if nothing had
        // been written.
        EXPECT_NE(after, before) << c.setter;
        // One call has to make exactly one undo step; the test stops otherwise, as the single undo
        // below would not match the change.
        ASSERT_EQ(p.undo.count(), 1) << c.setter;
        p.undo.undo();
        EXPECT_EQ(c.read(*p.text()), before) << c.setter;
        p.undo.redo();
        EXPECT_EQ(c.read(*p.text()), after) << c.setter;
        // The second undo shows that the step can still restore the old value after it has been
        // redone.
        p.undo.undo();
        EXPECT_EQ(c.read(*p.text()), before) << c.setter;
    }
}

TEST(TextStylePanelUndo, ControlsChangeTheTextAtOnceAndUndoingAllLeavesItAsItWas)
{
    Panel p;
    const auto text = p.text();
    // The starting values are kept here, because the end of the test compares with them and not
    // with fixed defaults.
    const QColor colour = text->textColor();
    const uint64_t fill = text->textFillType();
    const bool outline = text->hasOutline();
    const uint64_t backdrop = text->backgroundType();
    const QRectF frame = p.title->frame();

    // Setting the index in code does not send the combo box's activated signal, so the handler is
    // called by hand as the user's choice would do.
    p.panel.fillCategory()->setCurrentIndex(1);
    p.panel.fillCategoryChangeAction();
    EXPECT_EQ(text->textFillType(), EffectTextImage::FillGradient);
    EXPECT_EQ(text->textGradient().size(), 2);
    // A real click toggles the box and sends clicked, so here no handler has to be called.
    QTest::mouseClick(p.panel.outlineCheckBox(), Qt::LeftButton);
    EXPECT_TRUE(text->hasOutline());
    // The width in the slider after set-up.
    EXPECT_DOUBLE_EQ(text->outlineWidth(), 20);
    EXPECT_TRUE(p.panel.outlineSlider()->isEnabled());
    QTest::mouseClick(p.panel.backdropCheckBox(), Qt::LeftButton);
    // Turning the backdrop on in a fresh panel gives the plain colour type.
    EXPECT_EQ(text->backgroundType(), EffectTextImage::BackgroundColor);
    p.panel.fillColorWell()->chooseColor(Qt::yellow);
    EXPECT_EQ(text->textColor(), QColor(Qt::yellow));

    // The number of steps is left open: a control may record more than one, and the rule tested is
    // that undoing them all leads back to the start.
    while (p.undo.canUndo())
        p.undo.undo();
    EXPECT_EQ(text->textColor(), colour);
    EXPECT_EQ(text->textFillType(), fill);
    EXPECT_EQ(text->hasOutline(), outline);
    EXPECT_EQ(text->backgroundType(), backdrop);
    // The frame is compared too, because a style change can alter the text's size and with it the
    // item's frame.
    EXPECT_EQ(p.title->frame(), frame);
}

TEST(TextStylePanelEdit, ReturnMakesTwoLinesAndTheItemGrowsAroundItsCentre)
{
    Panel p;
    // First fits the item to its text. Otherwise the height would be compared with the fixture's
    // arbitrary 60, which says nothing about the height of one line.
    p.text()->updaeDVDPageItemFrameWhenSizeChanged(*p.text());
    const QRectF before = p.title->frame();
    p.panel.textStringField()->setFocus();
    // The cursor goes behind "Title"; at the start of the field Return would put the new line
    // before the word.
    p.panel.textStringField()->moveCursor(QTextCursor::End);
    QTest::keyClick(p.panel.textStringField(), Qt::Key_Return);
    QTest::keyClicks(p.panel.textStringField(), QStringLiteral("Two"));
    EXPECT_EQ(p.text()->textString(), QStringLiteral("Title\nTwo"));
    EXPECT_GT(p.title->frame().height(), before.height());
    // The centre may shift by up to half a unit, which leaves room for rounding in the measured
    // text size.
    EXPECT_NEAR(p.title->frame().center().x(), before.center().x(), 0.5);
    EXPECT_NEAR(p.title->frame().center().y(), before.center().y(), 0.5);
    // The title dialog does not record typing.
    EXPECT_EQ(p.undo.count(), 0);

    // The same typing in button mode is recorded: one key gives one step, and undoing it brings
    // back "Title". The mode decides this for typing; a direct call of the string setter is
    // recorded in title mode as well, as the setter table shows.
    Panel button(TextStylePanel::Mode::ButtonDialog);
    QTest::keyClicks(button.panel.textStringField(), QStringLiteral("x"));
    EXPECT_EQ(button.undo.count(), 1);
    button.undo.undo();
    EXPECT_EQ(button.text()->textString(), QStringLiteral("Title"));
}

// One panel is loaded again and again with changed texts, so the order matters: the last part
// relies on what an earlier load has left in the controls.
TEST(TextStylePanelLoad, LoadingTable)
{
    Panel p;
    // A gradient text: "Solid Color" keeps the old letter colour until one is picked.
    p.text()->setTextColor(Qt::cyan);
    // These setters write to the text behind the panel's back; its controls follow at the next
    // load.
    p.text()->setTextFillType(EffectTextImage::FillGradient);
    p.text()->setTextGradient({ { 0, Qt::green }, { 1, Qt::black } });
    p.panel.updateTextMediaAttributes(p.title);
    EXPECT_EQ(p.panel.fillCategory()->currentText(), QStringLiteral("Gradient"));
    EXPECT_EQ(p.panel.fillGradientStartColorWell()->color(), QColor(Qt::green));
    EXPECT_EQ(p.panel.fillGradientEndColorWell()->color(), QColor(Qt::black));
    // Index 0 is the solid colour. The handler is called by hand again, and it must change the
    // fill type without writing a colour, so cyan stays.
    p.panel.fillCategory()->setCurrentIndex(0);
    p.panel.fillCategoryChangeAction();
    EXPECT_EQ(p.text()->textFillType(), EffectTextImage::FillColor);
    EXPECT_EQ(p.text()->textColor(), QColor(Qt::cyan));

    // A clear backdrop colour loads with the backdrop box off and its controls disabled.
    p.text()->setBackgroundType(EffectTextImage::BackgroundColor);
    // The type still says that there is a backdrop; it is the colour's zero alpha that makes the
    // box load as off.
    p.text()->setBackgroundColor(Qt::transparent);
    p.panel.updateTextMediaAttributes(p.title);
    EXPECT_FALSE(p.panel.backdropCheckBox()->isChecked());
    EXPECT_FALSE(p.panel.backdropCategory()->isEnabled());
    // With the type untouched, an opaque colour alone turns the box on at the next load.
    p.text()->setBackgroundColor(Qt::red);
    p.panel.updateTextMediaAttributes(p.title);
    EXPECT_TRUE(p.panel.backdropCheckBox()->isChecked());
    EXPECT_EQ(p.panel.backdropColorWell()->color(), QColor(Qt::red));

    // The outline width of the last loaded text is what turning it on gives.
    p.text()->setHasOutline(true);
    // The width of 35 reaches the panel through the load below, and the second text never gets it
    // directly.
    p.text()->setOutlineWidth(35);
    p.panel.updateTextMediaAttributes(p.title);
    const auto other = textItem(DVDPageItem::TextTitle, QStringLiteral("B"), { 0, 0, 50, 20 });
    p.panel.updateTextMediaAttributes(other);
    // setChecked does not send clicked, so the action is run by hand. It writes the width kept in
    // the panel, 35, to the second text.
    p.panel.outlineCheckBox()->setChecked(true);
    p.panel.checkOutlineAction();
    EXPECT_DOUBLE_EQ(other->textSource()->outlineWidth(), 35);
}

TEST(TextStylePanelPictures, AChosenFileIsReadAsAPictureAndAnUnreadableOneEmptiesIt)
{
    Panel p;
    // A folder of its own for this test, so no picture from another test can be read by mistake.
    const QString good = TestSupport::freshFolder(QStringLiteral("text-style-pictures"))
        + QStringLiteral("/fill.png");
    // The picture is stored as PNG, which loses nothing, so the exact red can be expected after
    // reading it back.
    filled(Qt::red).save(good);
    p.panel.takeFillImageFile(good);
    EXPECT_EQ(describe(p.text()->textImage()), QStringLiteral("8x6 #ff0000"));
    // The type is not changed by the chooser.
    EXPECT_EQ(p.text()->textFillType(), EffectTextImage::FillColor);
    // The name ends like a picture's but the content is plain text, so the failure comes from
    // decoding and not from a missing file.
    const QString bad = QFileInfo(good).absolutePath() + QStringLiteral("/bad.png");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing writes out the buffered bytes before the panel opens the same file.
    file.close();
    p.panel.takeBackdropImageFile(bad);
    EXPECT_TRUE(p.text()->backgroundImage().isNull());
    // A dropped picture sets the fill type too, both undoable as one step.
    p.panel.setTextImage(filled(Qt::blue));
    EXPECT_EQ(p.text()->textFillType(), EffectTextImage::FillImage);
    // A single undo must take back the picture and the fill type together; two separate steps
    // would leave one of them changed.
    p.undo.undo();
    EXPECT_EQ(p.text()->textFillType(), EffectTextImage::FillColor);
}

TEST(TextStylePanelApplyToAll, AskedThenEveryTextTitleOnEveryPageTakesTheStyleButKeepsItsString)
{
    Panel p;
    // The second page is a sub page, so the test shows that the style reaches beyond the page
    // being edited.
    const auto sub = std::make_shared<DVDPage>();
    sub->setIsSubPage(true);
    const auto subTitle
        = textItem(DVDPageItem::TextTitle, QStringLiteral("Sub"), { 10, 10, 50, 20 });
    const auto staticText
        = textItem(DVDPageItem::StaticText, QStringLiteral("S"), { 10, 300, 50, 20 });
    // A text title and a static text side by side on one page show that the item's type decides
    // who takes the style.
    sub->setItemArray({ subTitle, staticText });
    p.editor.dvd()->setPageArray({ p.editor.page, sub });
    // The panel needs the disc to find the other pages; its host and the loaded title do not stand
    // in for it here.
    p.panel.setDisc(p.editor.dvd());
    // Three marks to look for on the other title: two kept in the text, and the shadow angle,
    // which is kept in the item itself.
    p.text()->setTextColor(Qt::green);
    p.text()->setHasOutline(true);
    p.title->setShadowAngleValue(77);
    const QColor staticColour = staticText->textSource()->textColor();

    // Cancel changes nothing.
    QTest::mouseClick(p.panel.applyToAllTextTitlesButton(), Qt::LeftButton);
    // The click returns while the alert is still open, so the test looks it up among the top level
    // windows and answers it.
    QMessageBox *box = TextDialogsFixture::shownAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(
        box->text(), QStringLiteral("Do you want to apply the text setting to all text titles ?"));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Apply to all"));
    ASSERT_NE(TextDialogsFixture::alertButton(box, QStringLiteral("Cancel")), nullptr);
    // The button is found by its label, and the assertion above keeps a null pointer from being
    // clicked.
    TextDialogsFixture::alertButton(box, QStringLiteral("Cancel"))->click();
    EXPECT_NE(subTitle->textSource()->textColor(), QColor(Qt::green));

    QTest::mouseClick(p.panel.applyToAllTextTitlesButton(), Qt::LeftButton);
    // The second click opens an alert again, so the pointer is looked up anew and the answered box
    // is not used.
    box = TextDialogsFixture::shownAlert();
    ASSERT_NE(box, nullptr);
    box->defaultButton()->click();
    EXPECT_EQ(subTitle->textSource()->textColor(), QColor(Qt::green));
    EXPECT_TRUE(subTitle->textSource()->hasOutline());
    // The style is copied without the words: "Sub" stays although its colour and outline now come
    // from "Title".
    EXPECT_EQ(subTitle->textSource()->textString(), QStringLiteral("Sub"));
    EXPECT_EQ(subTitle->shadowAngleValue(), 77);
    EXPECT_EQ(p.text()->textString(), QStringLiteral("Title"));
    // Static texts are another set.
    EXPECT_EQ(staticText->textSource()->textColor(), staticColour);
    // Applying to all records nothing on the panel's undo stack, so it cannot be taken back there.
    EXPECT_FALSE(p.undo.canUndo());

    // The last argument names the type of the items that take the style. The source may be of
    // another type: a text title gives its look to the static texts here.
    TextStylePanel::applyTextSettingToAll(*p.editor.dvd(), *p.title, DVDPageItem::StaticText);
    EXPECT_EQ(staticText->textSource()->textColor(), QColor(Qt::green));
    EXPECT_EQ(staticText->textSource()->textString(), QStringLiteral("S"));
}

// Values outside a field's range are held at the nearest limit before they reach the item.
TEST(TextShadowPanel, FieldsAreClampedAndWrittenToTheItem)
{
    const auto title = textItem(DVDPageItem::TextTitle, QStringLiteral("T"), { 0, 0, 50, 20 });
    Editor editor(1, { title });
    TextShadowPanel panel;
    panel.setHost(&editor.controller);
    panel.updateShadowAttributes(title);
    // The item value is read through a function, so it is fetched after the edit and not when the
    // table is built.
    struct Case
    {
        QLineEdit *field;
        const char *typed;
        std::function<double()> item;
        double expected;
    };
    // The limits follow from the rows: 400 gives 360 and -20 gives 0 for the angle, 25 and -25
    // give 10 and -10 for the offset, and an opacity of 1.5 gives 1. The blur has 0 as its lower
    // limit and drops the fraction, so 7.8 becomes 7 and not 8.
    const Case cases[] = {
        { panel.angleField(), "400", [&] { return double(title->shadowAngleValue()); }, 360 },
        { panel.angleField(), "-20", [&] { return double(title->shadowAngleValue()); }, 0 },
        { panel.blurField(), "-5", [&] { return double(title->shadowBlursizeValue()); }, 0 },
        { panel.blurField(), "7.8", [&] { return double(title->shadowBlursizeValue()); }, 7 },
        { panel.offsetField(), "25", [&] { return title->shadowOffsetValue(); }, 10 },
        { panel.offsetField(), "-25", [&] { return title->shadowOffsetValue(); }, -10 },
        { panel.opacityField(), "1.5", [&] { return title->shadowColor().alphaF(); }, 1 },
    };
    for (const auto &c : cases) {
        // setText does not send editingFinished, so the signal that commits the field is sent by
        // hand.
        c.field->setText(QString::fromLatin1(c.typed));
        emit c.field->editingFinished();
        EXPECT_NEAR(c.item(), c.expected, 1e-3) << c.typed;
    }
    // The held value must also be written back, so the field shows 360 with its degree sign and
    // not the 400 that was typed.
    panel.angleField()->setText(QStringLiteral("400"));
    emit panel.angleField()->editingFinished();
    EXPECT_EQ(panel.angleField()->text(), QStringLiteral("360\u00B0"));

    // A picked colour keeps its own alpha on the item; the opacity control shows 1.
    QColor picked(Qt::blue);
    picked.setAlphaF(0.25f);
    panel.colorWell()->chooseColor(picked);
    EXPECT_NEAR(title->shadowColor().alphaF(), 0.25, 1e-2);
    EXPECT_DOUBLE_EQ(panel.shadowOpacityValue(), 1.0);
    QTest::mouseClick(panel.hasShadowCheckBox(), Qt::LeftButton);
    EXPECT_NE(title->hasShadow(), true);
}

// Each field shows its value as its transformer writes it, and the blur field takes digits
// only.
TEST(TextShadowPanel, FieldsShowTheirValuesThroughTheTransformers)
{
    const auto title = textItem(DVDPageItem::TextTitle, QStringLiteral("T"), { 0, 0, 50, 20 });
    // The values are set on the item before the panel loads it, so the texts below come from
    // loading and not from editing.
    QColor half(Qt::black);
    half.setAlphaF(0.25f);
    title->setShadowAngleValue(45);
    title->setShadowBlursizeValue(4);
    title->setShadowOffsetValue(-4);
    title->setShadowColor(half);
    Editor editor(1, { title });
    TextShadowPanel panel;
    panel.setHost(&editor.controller);
    panel.updateShadowAttributes(title);
    EXPECT_EQ(panel.angleField()->text(), QStringLiteral("45\u00B0"));
    EXPECT_EQ(panel.blurField()->text(), QStringLiteral("4"));
    EXPECT_EQ(panel.offsetField()->text(), QStringLiteral("-4.0"));
    EXPECT_EQ(panel.opacityField()->text(), QStringLiteral("0.25"));

    // The click gives the field the focus and End puts the cursor behind the 4. The x is refused
    // and the 2 is taken, so "4" becomes "42".
    QTest::mouseClick(panel.blurField(), Qt::LeftButton);
    QTest::keyClick(panel.blurField(), Qt::Key_End);
    QTest::keyClicks(panel.blurField(), QStringLiteral("x2"));
    EXPECT_EQ(panel.blurField()->text(), QStringLiteral("42"));
    // Return commits the field; the item has its new value after this key.
    QTest::keyClick(panel.blurField(), Qt::Key_Return);
    EXPECT_EQ(title->shadowBlursizeValue(), 42);
}

// The font panel opened with "Fonts…" names its fields as a reader needs: the two over the
// lists too, which show the family and the style chosen.
TEST(TextStylePanelFonts, TheFontPanelsFieldsAreNamedByTheirPurpose)
{
    Panel p;
    p.panel.show();
    QPushButton *button = nullptr;
    // The button is looked up by its label among the panel's children.
    for (auto *found : p.panel.findChildren<QPushButton *>())
        if (found->text() == QStringLiteral("Fonts…"))
            button = found;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QFontDialog *fonts = nullptr;
    // The dialog is searched below the panel's window and may appear late, so the search is
    // repeated until it exists and is visible.
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            fonts = p.panel.window()->findChild<QFontDialog *>();
            return fonts && fonts->isVisible();
        },
        TestSupport::Between::ProcessEvents));
    // The fields over the lists; the sample below stands in its own box.
    const auto fields = fonts->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(fields.size(), 3);
    // The names are gathered in child order, so the comparison fixes the order as well as the
    // words.
    QStringList names;
    for (QLineEdit *field : fields) {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(read);
        names << read->text(QAccessible::Name);
    }
    EXPECT_EQ(names,
        QStringList(
            { QStringLiteral("Font"), QStringLiteral("Font style"), QStringLiteral("Size") }));
    // Closes the dialog without taking a font, before the panel goes out of scope.
    fonts->reject();
}
