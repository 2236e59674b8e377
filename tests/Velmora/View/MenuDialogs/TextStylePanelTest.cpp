#include <AppExtention/Convert/DVDPageItem.h>
#include <View/MenuDialogs/TextStylePanel.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include "MenuDialogsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QUndoStack>

namespace {

class TextStyle : public MenuDialogsFixture
{
protected:
    void SetUp() override
    {
        MenuDialogsFixture::SetUp();
        panel = new TextStylePanel(window.get()); // the window owns it
        item = std::make_shared<DVDPageItem>();
        item->setType(DVDPageItem::StaticText);
        text = std::make_shared<EffectTextImage>();
        text->setMedia(item);
        item->setTextSource(text);
        item->setFrame(QRectF(QPointF(100, 100), text->size()));
        first->setItemArray({ item });
    }
    TextStylePanel *panel = nullptr;
    std::shared_ptr<DVDPageItem> item;
    std::shared_ptr<EffectTextImage> text;
};

TEST_F(TextStyle, EverySetterIsUndoneAndRedone)
{
    QFont bigger = text->textFont();
    bigger.setPointSizeF(90);
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    struct Case
    {
        const char *name;
        std::function<void()> set;
        std::function<bool()> isNew;
    };
    const Case cases[] = {
        { "font", [&] { panel->setFont(bigger); },
            [&] { return text->textFont().pointSizeF() == 90; } },
        { "fill type", [&] { panel->setTextFillType(2); },
            [&] { return text->textFillType() == 2; } },
        { "letter colour", [&] { panel->setTextColor(Qt::green); },
            [&] { return text->textColor() == QColor(Qt::green); } },
        { "gradient",
            [&] {
                panel->setTextGradient({ { 0, Qt::red }, { 1, Qt::blue } });
            },
            [&] { return text->textGradient().size() == 2; } },
        { "letter picture", [&] { panel->setTextImage(picture); },
            [&] { return !text->textImage().isNull(); } },
        { "outline width", [&] { panel->setOutlineWidth(33); },
            [&] { return text->outlineWidth() == 33; } },
        { "outline colour", [&] { panel->setOutlineColor(Qt::cyan); },
            [&] { return text->textOutlineColor() == QColor(Qt::cyan); } },
        { "outline", [&] { panel->setHasOutline(true); }, [&] { return text->hasOutline(); } },
        { "backdrop", [&] { panel->setBackgroundType(1); },
            [&] { return text->backgroundType() == 1; } },
        { "backdrop colour", [&] { panel->setBackgroundColor(Qt::yellow); },
            [&] { return text->backgroundColor() == QColor(Qt::yellow); } },
        { "backdrop picture", [&] { panel->setBackgroundImage(picture); },
            [&] { return !text->backgroundImage().isNull(); } },
        { "corners", [&] { panel->setBackFilletValue(0.75); },
            [&] { return std::abs(text->backgroundRadius() - 0.75) < 1e-6; } },
        { "text", [&] { panel->setString("Hello"); },
            [&] { return text->textString() == "Hello"; } },
    };
    panel->updateTextMediaAttributes(text);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.isNew());
        c.set();
        EXPECT_TRUE(c.isNew());
        panel->undoStack()->undo();
        EXPECT_FALSE(c.isNew());
        panel->undoStack()->redo();
        EXPECT_TRUE(c.isNew());
        panel->undoStack()->undo();
    }
    // All thirteen in a row are thirteen steps back.
    for (const Case &c : cases)
        c.set();
    EXPECT_EQ(panel->undoStack()->count(), 13);
    for (int i = 0; i < 13; ++i)
        panel->undoStack()->undo();
    for (const Case &c : cases)
        EXPECT_FALSE(c.isNew()) << c.name;
}

TEST_F(TextStyle, TheStringAndTheFontResizeTheItemAroundItsCentre)
{
    panel->updateTextMediaAttributes(text);
    const QPointF centre = item->frame().center();
    const QSizeF before = item->frame().size();
    QTest::keyClicks(panel->textStringField(), "ab");
    QTest::keyClick(panel->textStringField(), Qt::Key_Return);
    QTest::keyClicks(panel->textStringField(), "cd");
    EXPECT_TRUE(text->textString().contains('\n')); // Return makes a second line
    EXPECT_GT(item->frame().height(), before.height());
    EXPECT_NEAR(item->frame().center().x(), centre.x(), 0.5);
    EXPECT_NEAR(item->frame().center().y(), centre.y(), 0.5);
    panel->sizeSlider()->setValue(20);
    EXPECT_DOUBLE_EQ(text->textFont().pointSizeF(), 20);
    EXPECT_NEAR(item->frame().size().height(), text->size().height(), 0.5);
}

TEST_F(TextStyle, TurningTheOutlineOnUsesTheSlidersWidth)
{
    panel->updateTextMediaAttributes(text);
    ASSERT_FALSE(text->hasOutline());
    EXPECT_FALSE(panel->outlineSlider()->isEnabled());
    panel->outlineCheckBox()->click();
    EXPECT_TRUE(text->hasOutline());
    EXPECT_DOUBLE_EQ(text->outlineWidth(), 20);
    EXPECT_TRUE(panel->outlineSlider()->isEnabled());
}

TEST_F(TextStyle, TheBackdropLoadsByItsTypeAndColour)
{
    struct Case
    {
        uint64_t type;
        QColor colour;
        bool checked;
        QString kind;
    };
    const Case cases[] = {
        { 0, Qt::red, false, "Solid Color" },
        { 1, Qt::transparent, false, "" }, // a clear backdrop colour loads as off
        { 1, Qt::red, true, "Solid Color" },
        { 2, Qt::red, true, "Image Fill" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        text->setBackgroundType(c.type);
        text->setBackgroundColor(c.colour);
        panel->updateTextMediaAttributes(text);
        EXPECT_EQ(panel->backdropCheckBox()->isChecked(), c.checked);
        EXPECT_EQ(panel->backdropCategory()->isEnabled(), c.checked);
        if (!c.kind.isEmpty()) {
            EXPECT_EQ(panel->backdropCategory()->currentText(), c.kind);
        }
        EXPECT_EQ(text->backgroundType(), c.type); // loading changes nothing
    }
    text->setBackgroundType(0);
    panel->updateTextMediaAttributes(text);
    panel->backdropCheckBox()->click();
    EXPECT_EQ(text->backgroundType(), 1u);
    panel->backdropCheckBox()->click();
    EXPECT_EQ(text->backgroundType(), 0u);
}

TEST_F(TextStyle, TheFillMenuSetsTheTypeAndSolidColourKeepsTheOldLetterColour)
{
    text->setTextColor(Qt::green);
    text->setTextFillType(1);
    panel->updateTextMediaAttributes(text);
    EXPECT_EQ(panel->fillCategory()->currentText(), "Gradient");
    choose(panel->fillCategory(), "Solid Color");
    EXPECT_EQ(text->textFillType(), 0u);
    EXPECT_EQ(text->textColor(), QColor(Qt::green));
    choose(panel->fillCategory(), "Gradient");
    EXPECT_EQ(text->textFillType(), 1u);
    EXPECT_EQ(text->textGradient().size(), 2);
}

TEST_F(TextStyle, WithoutATextTheSettersDoNothing)
{
    panel->setTextColor(Qt::green);
    EXPECT_EQ(panel->undoStack()->count(), 0);
}

TEST_F(TextStyle, ScreenshotForReview)
{
    text->setHasOutline(true);
    text->setBackgroundType(1);
    text->setBackgroundColor(Qt::darkBlue);
    panel->updateTextMediaAttributes(text);
    panel->resize(520, 280);
    screenshot(panel, QStringLiteral("text-style-panel"));
}

} // namespace
