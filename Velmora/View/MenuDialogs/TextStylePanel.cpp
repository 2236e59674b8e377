/*
 * Edits the text of one menu item: words, font, fill, outline and backdrop. A control's signal
 * runs an action, which calls one or more textView setters; each gives push a pair of undo and
 * redo functions, and afterChange then refits the text if needed and reports the change.
 * loadControls goes the other way, from the text to the controls, with m_loading set so that its
 * own changes are not taken as edits. m_recording keeps the panel from reloading while it records
 * a step itself. Applying a style to all items writes to them directly, without the undo stack.
 */
#include "View/MenuDialogs/TextStylePanel.h"

#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "AppTheme/AccessiblePurpose.h"
#include "View/MenuDialogs/ColorWellButton.h"
#include "View/MenuDialogs/ImageFilePanel.h"
#include "View/MenuDialogs/MenuDialogControls.h"
#include "View/MenuDialogs/PictureWell.h"
#include "View/MenuEditView/TextItem/EffectTextImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// One recorded change of a text field: redo stores the new value, undo the old one; each
// then refits or redraws through the panel.
class TextFieldCommand : public QUndoCommand
{
public:
    // Nothing is changed here: QUndoStack::push calls redo once by itself, so the first
    // application happens there.
    TextFieldCommand(const QString &name, std::function<void()> undo, std::function<void()> redo,
        std::function<void()> after)
        : QUndoCommand(name)
        , m_undo(std::move(undo))
        , m_redo(std::move(redo))
        , m_after(std::move(after))
    {
    }
    // The value is put back before m_after runs, because a refit has to measure the restored text.
    void undo() override
    {
        m_undo();
        m_after();
    }
    void redo() override
    {
        m_redo();
        m_after();
    }

private:
    // The functions built by the panel hold the text by shared pointer, so a command on the stack
    // keeps its text alive.
    std::function<void()> m_undo;
    std::function<void()> m_redo;
    std::function<void()> m_after;
};

// Slider positions of the float values: size in points, outline width, fillet in hundredths.
constexpr int filletScale = 100;

// The order of the items matters: the actions read the choice back by its index, not by its words.
QComboBox *namedPopup(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *popup = new QComboBox(parent);
    popup->addItems(items);
    AccessiblePurpose::nameComboBox(popup, name);
    return popup;
}

} // namespace

using MenuDialogControls::namedButton;
using MenuDialogControls::namedSlider;

TextStylePanel::TextStylePanel(Mode mode, QUndoStack *undoStack, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_undoStack(undoStack)
{
    setAccessibleName(QStringLiteral("Text Style"));
    // This also connects the signals, so the slider values set below do reach the actions. No item
    // is loaded yet, so they end in push with a null text and nothing is recorded.
    buildControls();
    // Set-up: these values stay until a text with its own values is loaded.
    m_sizeSlider->setValue(50);
    m_fillCategory->setCurrentIndex(1);
    // activated fires only for a choice by the user, so after setCurrentIndex the visible controls
    // have to be switched by hand.
    showFillControls(1);
    m_outlineCheckBox->setChecked(false);
    m_outlineSlider->setValue(20);
    enableOutlineControls(false);
    m_backdropCheckBox->setChecked(false);
    m_backdropCategory->setCurrentIndex(0);
    showBackdropControls(false);
    // A corner of 0.3 is slider position 30 of 100.
    m_backFilletSlider->setValue(int(0.3 * filletScale));
    enableBackdropControls(false);
    m_gradientStartWell->setColor(Qt::red);
    m_gradientEndWell->setColor(Qt::blue);
    m_fillColorWell->setColor(Qt::white);
    m_outlineColorWell->setColor(Qt::black);
    m_backdropColorWell->setColor(QColor(128, 0, 128));
    // An undo or redo, from the window's keys or elsewhere, shows in the controls.
    if (m_undoStack)
        connect(m_undoStack, &QUndoStack::indexChanged, this, [this] {
            // While the panel records its own step the controls already show the new value; only
            // index changes from elsewhere need a reload.
            if (!m_recording)
                loadControls();
        });
}

TextStylePanel::~TextStylePanel() = default;

// Builds the rows from top to bottom, then connects them. Check boxes and pop-ups use clicked and
// activated, which fire for the user only. The sliders and the text field also signal when code
// sets them, so their handlers test m_loading first; a new control of that kind needs the same
// test.
void TextStylePanel::buildControls()
{
    auto *form = new QFormLayout(this);
    form->setContentsMargins(8, 8, 8, 8);

    m_textField = new QPlainTextEdit(this);
    m_textField->setAccessibleName(QStringLiteral("Text"));
    m_textField->setTabChangesFocus(false); // Tab and Return go into the text
    m_textField->setFixedHeight(56);
    form->addRow(QStringLiteral("Text"), m_textField);

    m_fontButton = new QComboBox(this);
    AccessiblePurpose::nameComboBox(m_fontButton, QStringLiteral("Font"));
    fillFontList();
    m_fontPanelButton = namedButton(QStringLiteral("Fonts…"), this);
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontButton, 1);
    fontRow->addWidget(m_fontPanelButton);
    form->addRow(QStringLiteral("Font"), fontRow);
    m_sizeSlider = namedSlider(QStringLiteral("Text size"), 8, 200, this);
    form->addRow(QStringLiteral("Size"), m_sizeSlider);

    m_fillCategory = namedPopup(QStringLiteral("Fill"),
        { QStringLiteral("Solid Color"), QStringLiteral("Gradient"), QStringLiteral("Image") },
        this);
    m_fillColorWell = new ColorWellButton(QStringLiteral("Fill Color"), this);
    m_startColorLabel = new QLabel(QStringLiteral("Start"), this);
    m_endColorLabel = new QLabel(QStringLiteral("End"), this);
    m_gradientStartWell = new ColorWellButton(QStringLiteral("Gradient Start Color"), this);
    m_gradientEndWell = new ColorWellButton(QStringLiteral("Gradient End Color"), this);
    m_fillImageView = new PictureWell(QStringLiteral("Fill Image"), QSize(64, 40), this);
    m_fillChooseButton = namedButton(QStringLiteral("Choose…"), this);
    m_fillChooseButton->setAccessibleName(QStringLiteral("Choose Fill Image"));
    // The controls of all three fill kinds share this one row, and showFillControls leaves only
    // those of the chosen kind visible.
    auto *fillRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *> { m_fillCategory, m_fillColorWell,
             m_startColorLabel, m_gradientStartWell, m_endColorLabel, m_gradientEndWell,
             m_fillImageView, m_fillChooseButton })
        fillRow->addWidget(w);
    fillRow->addStretch(1);
    form->addRow(QStringLiteral("Fill"), fillRow);

    m_outlineCheckBox = new QCheckBox(QStringLiteral("Outline"), this);
    m_outlineCheckBox->setAccessibleName(QStringLiteral("Outline"));
    m_outlineSlider = namedSlider(QStringLiteral("Outline Width"), 0, 100, this);
    m_outlineColorWell = new ColorWellButton(QStringLiteral("Outline Color"), this);
    auto *outlineRow = new QHBoxLayout;
    outlineRow->addWidget(m_outlineCheckBox);
    outlineRow->addWidget(m_outlineSlider, 1);
    outlineRow->addWidget(m_outlineColorWell);
    form->addRow(QString(), outlineRow);

    m_backdropCheckBox = new QCheckBox(QStringLiteral("Backdrop"), this);
    m_backdropCheckBox->setAccessibleName(QStringLiteral("Backdrop"));
    m_backdropCategory = namedPopup(QStringLiteral("Backdrop Fill"),
        { QStringLiteral("Solid Color"), QStringLiteral("Image Fill") }, this);
    m_backdropColorWell = new ColorWellButton(QStringLiteral("Backdrop Color"), this);
    m_backdropImageView = new PictureWell(QStringLiteral("Backdrop Image"), QSize(64, 40), this);
    m_backdropChooseButton = namedButton(QStringLiteral("Choose…"), this);
    m_backdropChooseButton->setAccessibleName(QStringLiteral("Choose Backdrop Image"));
    auto *backdropRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *> { m_backdropCheckBox, m_backdropCategory,
             m_backdropColorWell, m_backdropImageView, m_backdropChooseButton })
        backdropRow->addWidget(w);
    backdropRow->addStretch(1);
    form->addRow(QString(), backdropRow);
    m_backFilletSlider = namedSlider(QStringLiteral("Corner"), 0, filletScale, this);
    form->addRow(QStringLiteral("Corner"), m_backFilletSlider);

    m_applyTitlesButton = namedButton(QStringLiteral("Apply to All Text Titles"), this);
    m_applyStaticButton = namedButton(QStringLiteral("Apply to All Static Texts"), this);
    auto *applyRow = new QHBoxLayout;
    applyRow->addStretch(1);
    applyRow->addWidget(m_applyTitlesButton);
    applyRow->addWidget(m_applyStaticButton);
    form->addRow(applyRow);
    // Which of the two buttons fits depends on the item's type, so updateTextMediaAttributes sets
    // both again for each item.
    m_applyTitlesButton->setVisible(m_mode == Mode::TitleDialog);
    m_applyStaticButton->setVisible(false);

    connect(m_textField, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            setTextViewString(m_textField->toPlainText());
    });
    connect(m_fontButton, &QComboBox::activated, this, &TextStylePanel::fontSelectAction);
    connect(m_fontPanelButton, &QPushButton::clicked, this, &TextStylePanel::openFontPanel);
    connect(m_sizeSlider, &QSlider::valueChanged, this, [this] {
        if (!m_loading)
            sizeSelectAction();
    });
    connect(m_fillCategory, &QComboBox::activated, this, &TextStylePanel::fillCategoryChangeAction);
    connect(m_fillColorWell, &ColorWellButton::colorChosen, this,
        &TextStylePanel::changeFillColorAction);
    connect(m_gradientStartWell, &ColorWellButton::colorChosen, this,
        &TextStylePanel::fillGradientColorAction);
    connect(m_gradientEndWell, &ColorWellButton::colorChosen, this,
        &TextStylePanel::fillGradientColorAction);
    // The flag names the target: false is the fill picture, true the backdrop picture.
    connect(m_fillChooseButton, &QPushButton::clicked, this, [this] { chooseImageFile(false); });
    connect(m_fillImageView, &PictureWell::pictureDropped, this, &TextStylePanel::setTextImage);
    connect(m_outlineCheckBox, &QCheckBox::clicked, this, &TextStylePanel::checkOutlineAction);
    connect(m_outlineSlider, &QSlider::valueChanged, this, [this] {
        if (!m_loading)
            changeOutlineWidthAction();
    });
    connect(m_outlineColorWell, &ColorWellButton::colorChosen, this,
        &TextStylePanel::changeOutlineColorAction);
    connect(m_backdropCheckBox, &QCheckBox::clicked, this, &TextStylePanel::checkBackdropAction);
    connect(m_backdropCategory, &QComboBox::activated, this,
        &TextStylePanel::backdropCategoryChangeAction);
    connect(m_backdropColorWell, &ColorWellButton::colorChosen, this,
        &TextStylePanel::backdropColorChangeAction);
    connect(m_backdropChooseButton, &QPushButton::clicked, this, [this] { chooseImageFile(true); });
    connect(m_backdropImageView, &PictureWell::pictureDropped, this,
        &TextStylePanel::setTextBackgroundImage);
    connect(m_backFilletSlider, &QSlider::valueChanged, this, [this] {
        if (!m_loading)
            backFilletSliderAction();
    });
    connect(m_applyTitlesButton, &QPushButton::clicked, this,
        &TextStylePanel::applyTextTitleEditToAllTextTitle);
    connect(m_applyStaticButton, &QPushButton::clicked, this,
        &TextStylePanel::applyStaticTextEditToAllAction);
}

void TextStylePanel::fillFontList()
{
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        m_fontButton->addItem(family);
        // The open list previews each font; the closed pop-up shows the plain name.
        m_fontButton->setItemData(m_fontButton->count() - 1, QFont(family, 11), Qt::FontRole);
    }
    // Starts with the first family; loadControls selects the text's own family if the list has it.
    if (m_fontButton->count() > 0)
        m_fontButton->setCurrentIndex(0);
}

float TextStylePanel::fontSizeSliderValue() const
{
    return float(m_sizeSlider->value());
}

float TextStylePanel::outlineSliderValue() const
{
    return float(m_outlineSlider->value());
}

// Turns the slider position back into a fraction: 30 gives 0.3. The cast before the division keeps
// the decimals.
float TextStylePanel::backFilletSliderValue() const
{
    return float(m_backFilletSlider->value()) / filletScale;
}

// Asked anew from the item at each use and not stored, so the panel follows the item if its text
// source changes. Null without an item, which the setters accept.
std::shared_ptr<EffectTextImage> TextStylePanel::textView() const
{
    return m_item ? m_item->textSource() : nullptr;
}

// Shows the controls of one fill kind: 1 is the gradient, 2 the picture, and any other value falls
// back to the solid colour. The numbers are the indexes of the fill pop-up.
void TextStylePanel::showFillControls(int type)
{
    m_fillColorWell->setVisible(type != 1 && type != 2);
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_startColorLabel, m_endColorLabel, m_gradientStartWell, m_gradientEndWell })
        w->setVisible(type == 1);
    m_fillImageView->setVisible(type == 2);
    m_fillChooseButton->setVisible(type == 2);
}

void TextStylePanel::showBackdropControls(bool image)
{
    m_backdropColorWell->setVisible(!image);
    m_backdropImageView->setVisible(image);
    m_backdropChooseButton->setVisible(image);
}

// Disabling leaves the values in place, so turning the backdrop on again starts from what the
// controls still show.
void TextStylePanel::enableBackdropControls(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *> { m_backdropCategory, m_backdropColorWell,
             m_backdropImageView, m_backdropChooseButton, m_backFilletSlider })
        w->setEnabled(on);
}

void TextStylePanel::enableOutlineControls(bool on)
{
    m_outlineSlider->setEnabled(on);
    m_outlineColorWell->setEnabled(on);
}

// Makes the item the target of all later edits. m_item is set before textView is called, which
// reads it. With no item, no text source, or an item in the title dialog that is not a text, the
// controls keep their old values, but the apply buttons are still updated.
void TextStylePanel::updateTextMediaAttributes(const std::shared_ptr<DVDPageItem> &item)
{
    m_item = item;
    m_applyTitlesButton->setVisible(
        m_mode == Mode::TitleDialog && item && item->type() == DVDPageItem::TextTitle);
    m_applyStaticButton->setVisible(
        m_mode == Mode::TitleDialog && item && item->type() == DVDPageItem::StaticText);
    const auto text = textView();
    if (!item || !text || (m_mode == Mode::TitleDialog && !item->isTextItem()))
        return;
    // Kept as the words that refuseEmptyText can go back to.
    m_loadedWords = text->textString();
    loadControls();
}

// Copies the text's values into the controls, both for a newly loaded item and after an undo or
// redo from elsewhere. The whole copy runs under m_loading; without it each slider set here would
// record an edit of the text just read.
void TextStylePanel::loadControls()
{
    const auto text = textView();
    if (!m_item || !text || (m_mode == Mode::TitleDialog && !m_item->isTextItem()))
        return;
    m_loading = true;
    const QSignalBlocker fieldBlock(m_textField);
    // The field is left alone while it holds the words, so its caret stays where it is.
    if (m_textField->toPlainText() != text->textString()) {
        m_textField->setPlainText(text->textString());
        m_textField->moveCursor(QTextCursor::End);
    }
    const QFont font = text->textFont();
    // A family that is not in the list gives -1, and the pop-up then keeps its earlier choice.
    const int fontIndex = m_fontButton->findText(font.family());
    if (fontIndex >= 0)
        m_fontButton->setCurrentIndex(fontIndex);
    // Adding 0.5 before the cast rounds to whole points: 23.6 shows as 24. The slider holds 8 to
    // 200, so a size of 250 shows as 200, and m_loading keeps that 200 from being written to the
    // text.
    m_sizeSlider->setValue(int(font.pointSizeF() + 0.5));
    const uint64_t fill = text->textFillType();
    if (fill == EffectTextImage::FillImage) {
        m_fillCategory->setCurrentIndex(2);
        showFillControls(2);
        m_fillImageView->setPicture(text->textImage());
    } else if (fill == EffectTextImage::FillGradient) {
        m_fillCategory->setCurrentIndex(1);
        showFillControls(1);
        const QGradientStops stops = text->textGradient();
        // The wells show only the first and the last stop. A gradient without stops shows red and
        // blue; one with a single stop shows that colour and blue.
        m_gradientStartWell->setColor(stops.isEmpty() ? QColor(Qt::red) : stops.first().second);
        m_gradientEndWell->setColor(stops.size() < 2 ? QColor(Qt::blue) : stops.last().second);
    } else {
        m_fillCategory->setCurrentIndex(0);
        showFillControls(0);
        m_fillColorWell->setColor(text->textColor());
    }
    // Loaded for every fill type, so that a later switch to Image already shows the picture the
    // text holds.
    m_fillImageView->setPicture(text->textImage());
    m_backdropImageView->setPicture(text->backgroundImage());
    m_outlineCheckBox->setChecked(text->hasOutline());
    // Without an outline the slider and the well keep their earlier values, which
    // checkOutlineAction writes to the text when the outline is turned on.
    if (text->hasOutline()) {
        m_outlineSlider->setValue(int(text->outlineWidth() + 0.5));
        m_outlineColorWell->setColor(text->textOutlineColor());
    }
    enableOutlineControls(text->hasOutline());
    // A radius of 0.29 times 100 is slightly below 29; adding 0.5 before the cast gives 29 and not
    // 28.
    m_backFilletSlider->setValue(int(text->backgroundRadius() * filletScale + 0.5));
    const uint64_t backdrop = text->backgroundType();
    if (backdrop == EffectTextImage::BackgroundImage) {
        m_backdropCheckBox->setChecked(true);
        m_backdropCategory->setCurrentIndex(1);
        showBackdropControls(true);
    } else if (backdrop == EffectTextImage::BackgroundColor) {
        // A fully transparent colour draws nothing, so it is shown as no backdrop. The category
        // and the colour well then stay as they were.
        const bool clear = text->backgroundColor().alpha() == 0;
        m_backdropCheckBox->setChecked(!clear);
        if (!clear) {
            m_backdropCategory->setCurrentIndex(0);
            showBackdropControls(false);
            m_backdropColorWell->setColor(text->backgroundColor());
        }
    } else {
        m_backdropCheckBox->setChecked(false);
        m_backdropCategory->setCurrentIndex(0);
        showBackdropControls(false);
    }
    // Read from the check box, so this has to follow the branches above that set it.
    enableBackdropControls(m_backdropCheckBox->isChecked());
    m_fillCategory->setEnabled(true);
    m_loading = false;
}

// --- undoable setters ---

bool TextStylePanel::refuseEmptyText()
{
    const auto text = textView();
    // Acts only if the text is now empty and the loaded words were not; with no words to go back
    // to, an empty text is left alone. The result is true when the words were put back.
    if (!text || !text->textString().isEmpty() || m_loadedWords.isEmpty())
        return false;
    // Set directly on the text, so putting the words back adds no undo step.
    text->setTextString(m_loadedWords);
    loadControls();
    afterChange(text, true);
    return true;
}

// Common end of each edit. refit is true for changes that alter the size of the text, which are
// its words and its font; the others only report the change. A null text skips the refit as well.
void TextStylePanel::afterChange(const std::shared_ptr<EffectTextImage> &text, bool refit)
{
    if (refit && text)
        text->updaeDVDPageItemFrameWhenSizeChanged(*text);
    MenuDialogControls::itemChanged(m_host);
}

// Groups the pushes up to endMacro into one undo step. Each call needs its endMacro on every path,
// or the stack stays inside the open group. Without a stack both do nothing and the setters apply
// their changes one by one.
void TextStylePanel::beginMacro(const QString &name)
{
    if (m_undoStack)
        m_undoStack->beginMacro(name);
}

void TextStylePanel::endMacro()
{
    // Closing the outermost group moves the stack's index just as a push does, so the reload is
    // held off here too.
    const QScopedValueRollback recording(m_recording, true);
    if (m_undoStack)
        m_undoStack->endMacro();
}

// The one way by which the setters change a text. With a stack, the command's first redo applies
// the change; without one, redo is called directly and the undo function is dropped. Either way
// afterChange follows the change, and again each later undo or redo.
void TextStylePanel::push(const QString &name, const std::shared_ptr<EffectTextImage> &text,
    std::function<void()> undo, std::function<void()> redo, bool refit)
{
    // Without a text there is nothing to record, but the change is still reported.
    if (!text) {
        afterChange(nullptr, false);
        return;
    }
    // The command can outlive the panel on the stack. Undo then still restores the text and only
    // leaves out the refit and the report.
    QPointer<TextStylePanel> self(this);
    auto after = [self, text, refit] {
        if (self)
            self->afterChange(text, refit);
    };
    if (!m_undoStack) {
        redo();
        after();
        return;
    }
    // push applies the command and signals the new index before it returns, so the flag has to be
    // set around the whole call. The rollback object restores the earlier value on leaving the
    // scope.
    const QScopedValueRollback recording(m_recording, true);
    m_undoStack->push(new TextFieldCommand(name, std::move(undo), std::move(redo), after));
}

// Pattern of all the setters below: the old value is read from the text while the undo function is
// built, before push applies the new one. That read needs a text, so null is turned away first.
// The font changes the size of the text, so this one asks for a refit.
void TextStylePanel::textViewFont(const std::shared_ptr<EffectTextImage> &text, const QFont &font)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Font"), text, [text, old = text->textFont()] { text->setTextFont(old); },
        [text, font] { text->setTextFont(font); }, true);
}

// Changes only which kind of fill is used. The colour, the gradient and the picture stay stored in
// the text, so switching back finds them again.
void TextStylePanel::textViewTextFillType(
    const std::shared_ptr<EffectTextImage> &text, uint64_t type)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Fill"), text,
        [text, old = text->textFillType()] { text->setTextFillType(old); },
        [text, type] { text->setTextFillType(type); }, false);
}

void TextStylePanel::textViewTextColor(
    const std::shared_ptr<EffectTextImage> &text, const QColor &color)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Color"), text, [text, old = text->textColor()] { text->setTextColor(old); },
        [text, color] { text->setTextColor(color); }, false);
}

// Old and new gradients are kept as whole stop lists, so undo also brings back stops between the
// first and the last, which the wells do not show.
void TextStylePanel::textViewTextGradient(
    const std::shared_ptr<EffectTextImage> &text, const QGradientStops &gradient)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Gradient"), text,
        [text, old = text->textGradient()] { text->setTextGradient(old); },
        [text, gradient] { text->setTextGradient(gradient); }, false);
}

void TextStylePanel::textViewTextImage(
    const std::shared_ptr<EffectTextImage> &text, const QImage &image)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Fill Image"), text,
        [text, old = text->textImage()] { text->setTextImage(old); },
        [text, image] { text->setTextImage(image); }, false);
}

// TextFieldCommand has no merge id, so each call made outside a macro is an undo step of its own.
void TextStylePanel::textViewOutlineWidth(
    const std::shared_ptr<EffectTextImage> &text, double width)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Outline Width"), text,
        [text, old = text->outlineWidth()] { text->setOutlineWidth(old); },
        [text, width] { text->setOutlineWidth(width); }, false);
}

void TextStylePanel::textViewOutlineColor(
    const std::shared_ptr<EffectTextImage> &text, const QColor &color)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Outline Color"), text,
        [text, old = text->textOutlineColor()] { text->setTextOutlineColor(old); },
        [text, color] { text->setTextOutlineColor(color); }, false);
}

void TextStylePanel::textViewHasOutline(const std::shared_ptr<EffectTextImage> &text, bool outline)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Outline"), text,
        [text, old = text->hasOutline()] { text->setHasOutline(old); },
        [text, outline] { text->setHasOutline(outline); }, false);
}

// Switches the outline on or off without touching its colour or width, which have setters of their
// own.
void TextStylePanel::textViewBackgroundType(
    const std::shared_ptr<EffectTextImage> &text, uint64_t type)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Backdrop"), text,
        [text, old = text->backgroundType()] { text->setBackgroundType(old); },
        [text, type] { text->setBackgroundType(type); }, false);
}

// Stores the colour only. It does not turn the backdrop on; that is the task of
// textViewBackgroundType.
void TextStylePanel::textViewBackgroundColor(
    const std::shared_ptr<EffectTextImage> &text, const QColor &color)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Backdrop Color"), text,
        [text, old = text->backgroundColor()] { text->setBackgroundColor(old); },
        [text, color] { text->setBackgroundColor(color); }, false);
}

void TextStylePanel::textViewBackgroundImage(
    const std::shared_ptr<EffectTextImage> &text, const QImage &image)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Backdrop Image"), text,
        [text, old = text->backgroundImage()] { text->setBackgroundImage(old); },
        [text, image] { text->setBackgroundImage(image); }, false);
}

// The radius is a fraction from 0 to 1 as given by backFilletSliderValue, not the slider's
// position.
void TextStylePanel::textViewBackFilletValue(
    const std::shared_ptr<EffectTextImage> &text, double radius)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Corner"), text,
        [text, old = text->backgroundRadius()] { text->setBackgroundRadius(old); },
        [text, radius] { text->setBackgroundRadius(radius); }, false);
}

// Records the complete words before and after, not the typed character. New words change the size,
// so the text is refitted on undo and redo as well.
void TextStylePanel::textViewString(
    const std::shared_ptr<EffectTextImage> &text, const QString &string)
{
    if (!text)
        return push({}, nullptr, {}, {}, false);
    push(
        QStringLiteral("Text"), text,
        [text, old = text->textString()] { text->setTextString(old); },
        [text, string] { text->setTextString(string); }, true);
}

// --- actions ---

void TextStylePanel::setTextViewString(const QString &string)
{
    const auto text = textView();
    // The button dialog records each change of the words. In the other mode they go straight into
    // the text below, with no undo step.
    if (m_mode == Mode::ButtonDialog) {
        textViewString(text, string);
        return;
    }
    if (!text)
        return afterChange(nullptr, false);
    text->setTextString(string);
    afterChange(text, true);
}

void TextStylePanel::fontSelectAction()
{
    const QString family = m_fontButton->currentText();
    // A name that gives no font leaves the text's font as it is.
    if (family.isEmpty() || !QFontDatabase::families().contains(family))
        return;
    QFont font(family);
    // The family comes from the list and the size from the slider, so one action serves both
    // controls.
    font.setPointSizeF(double(fontSizeSliderValue()));
    textViewFont(textView(), font);
}

// Size and family are set together in one QFont, so a new size takes the same path and is recorded
// as a font change.
void TextStylePanel::sizeSelectAction()
{
    fontSelectAction();
}

// Opens Qt's own font dialog without waiting for it. The answer comes later through fontSelected,
// and the dialog deletes itself on closing. The text is looked up again at that time, so the font
// goes to the item loaded then.
void TextStylePanel::openFontPanel()
{
    auto *panel = new QFontDialog(window());
    panel->setOption(QFontDialog::DontUseNativeDialog);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowTitle(QStringLiteral("Fonts"));
    AccessiblePurpose::nameFontPanel(panel);
    if (const auto text = textView())
        panel->setCurrentFont(text->textFont());
    connect(panel, &QFontDialog::fontSelected, this, [this](const QFont &font) {
        // Without this the new slider value would run sizeSelectAction and record a second font
        // change next to the one below.
        m_loading = true;
        const int index = m_fontButton->findText(font.family());
        if (index >= 0)
            m_fontButton->setCurrentIndex(index);
        m_sizeSlider->setValue(int(font.pointSizeF() + 0.5));
        m_loading = false;
        // The copy keeps the dialog's weight and slant, but takes its size from the slider so that
        // both agree: 300 points chosen in the dialog become 200, and 12.4 become 12.
        QFont chosen = font;
        chosen.setPointSizeF(double(fontSizeSliderValue()));
        textViewFont(textView(), chosen);
    });
    panel->open();
}

// The result has exactly two stops, so writing it replaces any stops between them in the text's
// gradient.
QGradientStops TextStylePanel::wellGradient() const
{
    return { { 0.0, m_gradientStartWell->color() }, { 1.0, m_gradientEndWell->color() } };
}

// The index is stored as the fill type without a table between them, so the order of the pop-up's
// items has to match the fill types of EffectTextImage.
void TextStylePanel::fillCategoryChangeAction()
{
    const int type = m_fillCategory->currentIndex();
    showFillControls(type);
    const auto text = textView();
    // For a gradient the type and the colours of the wells are written together, so the text gets
    // what the wells show and one undo takes both back.
    beginMacro(QStringLiteral("Fill"));
    textViewTextFillType(text, uint64_t(type));
    if (type == EffectTextImage::FillGradient)
        textViewTextGradient(text, wellGradient());
    endMacro();
}

void TextStylePanel::changeFillColorAction()
{
    textViewTextColor(textView(), m_fillColorWell->color());
}

void TextStylePanel::fillGradientColorAction()
{
    textViewTextGradient(textView(), wellGradient());
}

// Writes the colour and the width along with the switch, because the controls may show values that
// the text does not hold yet. The macro makes the three changes one undo step.
void TextStylePanel::checkOutlineAction()
{
    const bool on = m_outlineCheckBox->isChecked();
    enableOutlineControls(on);
    const auto text = textView();
    beginMacro(QStringLiteral("Outline"));
    textViewHasOutline(text, on);
    textViewOutlineColor(text, m_outlineColorWell->color());
    textViewOutlineWidth(text, double(outlineSliderValue()));
    endMacro();
}

void TextStylePanel::changeOutlineWidthAction()
{
    textViewOutlineWidth(textView(), double(outlineSliderValue()));
}

void TextStylePanel::changeOutlineColorAction()
{
    textViewOutlineColor(textView(), m_outlineColorWell->color());
}

// Turning the backdrop on goes through the category action, which writes the kind the pop-up
// shows. Turning it off changes the type alone, so the colour and the picture stay in the text.
void TextStylePanel::checkBackdropAction()
{
    const bool on = m_backdropCheckBox->isChecked();
    enableBackdropControls(on);
    if (on)
        backdropCategoryChangeAction();
    else
        textViewBackgroundType(textView(), EffectTextImage::BackgroundNone);
}

void TextStylePanel::backdropCategoryChangeAction()
{
    const bool image = m_backdropCategory->currentIndex() == 1;
    showBackdropControls(image);
    const auto text = textView();
    // Only the type changes; the picture is the one the text already holds, until another is
    // dropped or chosen.
    if (image) {
        textViewBackgroundType(text, EffectTextImage::BackgroundImage);
        return;
    }
    // The colour is written before the type that makes use of it, both as one undo step.
    beginMacro(QStringLiteral("Backdrop"));
    textViewBackgroundColor(text, m_backdropColorWell->color());
    textViewBackgroundType(text, EffectTextImage::BackgroundColor);
    endMacro();
}

void TextStylePanel::backdropColorChangeAction()
{
    textViewBackgroundColor(textView(), m_backdropColorWell->color());
}

void TextStylePanel::backFilletSliderAction()
{
    textViewBackFilletValue(textView(), double(backFilletSliderValue()));
}

// Takes a picture dropped on the well. The converted picture, not the dropped one, goes both to
// the text and to the well, so the two show the same.
void TextStylePanel::setTextImage(const QImage &image)
{
    const QImage normal = ControllerFunction::getNSImageFromErrNSImage(image);
    const auto text = textView();
    // The drop also sets the fill type, and a single undo takes back both the type and the
    // picture.
    beginMacro(QStringLiteral("Fill Image"));
    textViewTextFillType(text, EffectTextImage::FillImage);
    textViewTextImage(text, normal);
    endMacro();
    m_fillImageView->setPicture(normal);
}

void TextStylePanel::setTextBackgroundImage(const QImage &image)
{
    const QImage normal = ControllerFunction::getNSImageFromErrNSImage(image);
    const auto text = textView();
    beginMacro(QStringLiteral("Backdrop Image"));
    // As with the fill, a drop turns on the picture backdrop as well as storing the picture.
    textViewBackgroundType(text, EffectTextImage::BackgroundImage);
    textViewBackgroundImage(text, normal);
    endMacro();
    m_backdropImageView->setPicture(normal);
}

// Writes only the picture. The button that leads here is visible only while the fill pop-up stands
// at Image, so the type is not set again.
void TextStylePanel::takeFillImageFile(const QString &path)
{
    const QImage image = ControllerFunction::getNSImageFromPath(path);
    m_fillImageView->setPicture(image);
    textViewTextImage(textView(), image);
}

// The type is left alone here too: the choose button shows only for Image Fill and is enabled only
// while the backdrop is on.
void TextStylePanel::takeBackdropImageFile(const QString &path)
{
    const QImage image = ControllerFunction::getNSImageFromPath(path);
    m_backdropImageView->setPicture(image);
    textViewBackgroundImage(textView(), image);
}

void TextStylePanel::chooseImageFile(bool backdrop)
{
    // The path may arrive after the panel is gone; the guarded pointer then drops it.
    QPointer<TextStylePanel> self(this);
    ImageFilePanel::open(
        this, QStringLiteral("Choose Image"), [self, backdrop](const QString &path) {
            if (!self)
                return;
            if (backdrop)
                self->takeBackdropImageFile(path);
            else
                self->takeFillImageFile(path);
        });
}

// --- apply to all ---

void TextStylePanel::applyTextTitleEditToAllTextTitle()
{
    askApplyToAll(QStringLiteral("Do you want to apply the text setting to all text titles ?"),
        DVDPageItem::TextTitle);
}

void TextStylePanel::applyStaticTextEditToAllAction()
{
    askApplyToAll(QStringLiteral("Do you want to apply the text setting to all static texts ?"),
        DVDPageItem::StaticText);
}

// Asks first and applies only on consent. The work sits in one function, so the alert presenter
// and the message box run the same code.
void TextStylePanel::askApplyToAll(const QString &message, int64_t itemType)
{
    QPointer<TextStylePanel> self(this);
    auto apply = [self, itemType] {
        // Checked when the answer comes, not when the question is asked: the panel may be gone or
        // may have loaded another item, and the item it holds then is the source.
        if (!self || !self->m_item || !self->m_item->textSource())
            return;
        // A project set on the panel goes before the application's current one.
        const auto dvd = self->m_dvd ? self->m_dvd : ControllerFunction::appDelegate().dvd();
        if (!dvd)
            return;
        applyTextSettingToAll(*dvd, *self->m_item, itemType);
        // applyTextSettingToAll has already refitted each text, so this only reports the change.
        self->afterChange(nullptr, false);
    };
    // A presenter replaces the message box completely, so it has to call apply itself when the
    // user agrees.
    if (m_alertPresenter) {
        m_alertPresenter(window(), message, apply);
        return;
    }
    auto *box = new QMessageBox(window());
    box->setIcon(QMessageBox::Question);
    box->setText(message);
    box->setInformativeText(QString());
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *applyButton
        = box->addButton(QStringLiteral("Apply to all"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(applyButton);
    // The signal comes for Cancel as well, so the pressed button is compared before anything is
    // applied.
    connect(box, &QMessageBox::buttonClicked, this, [applyButton, apply](QAbstractButton *button) {
        if (button == applyButton)
            apply();
    });
    box->open();
}

// Copies the style and shadow of source to each item of the given type on all pages, but not the
// words. The values are set directly, so the undo stack records nothing. Null pages, null items
// and items without a text source are passed over.
void TextStylePanel::applyTextSettingToAll(
    const DVDResource &dvd, const DVDPageItem &source, int64_t itemType)
{
    const auto style = source.textSource();
    if (!style)
        return;
    for (const auto &page : dvd.pageArray()) {
        if (!page)
            continue;
        for (const auto &item : page->itemArray()) {
            if (!item || item->type() != itemType)
                continue;
            const auto text = item->textSource();
            if (!text)
                continue;
            // The walk also meets the source's own text, which needs no copy of itself; the steps
            // after this block still run for it.
            if (text != style) {
                text->setTextFillType(style->textFillType());
                text->setTextColor(style->textColor());
                text->setTextGradient(style->textGradient());
                text->setTextImage(style->textImage());
                text->setTextFont(style->textFont());
                text->setHasOutline(style->hasOutline());
                text->setOutlineWidth(style->outlineWidth());
                text->setTextOutlineColor(style->textOutlineColor());
                text->setBackgroundType(style->backgroundType());
                text->setBackgroundColor(style->backgroundColor());
                text->setBackgroundImage(style->backgroundImage());
                text->setBackgroundRadius(style->backgroundRadius());
            }
            // The refit call gets only the text and not the item, so the text is tied to its item
            // beforehand. It also has to follow the copy above, since a new font changes the size.
            text->setMedia(item);
            text->updaeDVDPageItemFrameWhenSizeChanged(*text);
            // The shadow belongs to the item and not to its text, so it is copied apart from the
            // style. Its opacity travels in the alpha of the colour.
            item->setHasShadow(source.hasShadow());
            item->setShadowAngleValue(source.shadowAngleValue());
            item->setShadowColor(source.shadowColor());
            item->setShadowOffsetValue(source.shadowOffsetValue());
            item->setShadowBlursizeValue(source.shadowBlursizeValue());
        }
    }
}
