#include "View/MenuDialogs/TextStylePanel.h"

#include "AppExtention/Function/ControllerFunction.h"
#include "View/MenuDialogs/MenuDialogPanels.h"
#include "View/MenuEditView/TextItem/EffectTextImage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QUndoCommand>
#include <QUndoStack>

#include <cmath>

namespace {

// One recorded change: redo applies the new value, undo the old one.
class TextChange : public QUndoCommand
{
public:
    TextChange(const QString &name, std::function<void()> redo, std::function<void()> undo)
        : QUndoCommand(name)
        , m_redo(std::move(redo))
        , m_undo(std::move(undo))
    {
    }
    void redo() override { m_redo(); }
    void undo() override { m_undo(); }

private:
    std::function<void()> m_redo;
    std::function<void()> m_undo;
};

QPushButton *colourWell(const QString &name, QWidget *parent)
{
    auto *well = new QPushButton(parent);
    well->setAccessibleName(name);
    well->setFixedWidth(60);
    return well;
}

void paintWell(QPushButton *well, const QColor &colour)
{
    well->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

// Asks for a colour on a non-native panel, window-modal on the panel's window.
void pickColour(QWidget *parent, const QColor &current, std::function<void(const QColor &)> done)
{
    auto *panel = new QColorDialog(current, parent);
    panel->setOption(QColorDialog::DontUseNativeDialog);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(panel, &QColorDialog::colorSelected, parent,
        [done = std::move(done)](const QColor &colour) { done(colour); });
    panel->open();
}

} // namespace

TextStylePanel::TextStylePanel(QWidget *parent)
    : QWidget(parent)
    , m_undo(new QUndoStack(this))
{
    m_textField = new QPlainTextEdit(this);
    m_textField->setAccessibleName(QStringLiteral("Text"));
    m_textField->setFixedHeight(60);
    m_fontButton = new QFontComboBox(this);
    m_fontButton->setAccessibleName(QStringLiteral("Font"));
    m_sizeSlider = new QSlider(Qt::Horizontal, this);
    m_sizeSlider->setRange(8, 200);
    m_sizeSlider->setValue(50);
    m_sizeSlider->setAccessibleName(QStringLiteral("Font size"));
    m_fillCategory = new QComboBox(this);
    m_fillCategory->setAccessibleName(QStringLiteral("Fill"));
    m_fillCategory->addItems(
        { QStringLiteral("Solid Color"), QStringLiteral("Gradient"), QStringLiteral("Image") });
    m_fillCategory->setCurrentIndex(1);
    m_fillColorWell = colourWell(QStringLiteral("Letter colour"), this);
    m_gradientStartWell = colourWell(QStringLiteral("Gradient start colour"), this);
    m_gradientEndWell = colourWell(QStringLiteral("Gradient end colour"), this);
    m_fillChooseImage = new QPushButton(QStringLiteral("Choose Image…"), this);
    m_fillChooseImage->setAccessibleName(QStringLiteral("Choose letter picture"));
    m_outlineBox = new QCheckBox(QStringLiteral("Outline"), this);
    m_outlineSlider = new QSlider(Qt::Horizontal, this);
    m_outlineSlider->setRange(0, 100);
    m_outlineSlider->setValue(20);
    m_outlineSlider->setAccessibleName(QStringLiteral("Outline width"));
    m_outlineColorWell = colourWell(QStringLiteral("Outline colour"), this);
    m_backdropBox = new QCheckBox(QStringLiteral("Backdrop"), this);
    m_backdropCategory = new QComboBox(this);
    m_backdropCategory->setAccessibleName(QStringLiteral("Backdrop kind"));
    m_backdropCategory->addItems({ QStringLiteral("Solid Color"), QStringLiteral("Image Fill") });
    m_backdropColorWell = colourWell(QStringLiteral("Backdrop colour"), this);
    m_backdropChooseImage = new QPushButton(QStringLiteral("Choose Image…"), this);
    m_backdropChooseImage->setAccessibleName(QStringLiteral("Choose backdrop picture"));
    m_filletSlider = new QSlider(Qt::Horizontal, this);
    m_filletSlider->setRange(0, 100);
    m_filletSlider->setValue(30);
    m_filletSlider->setAccessibleName(QStringLiteral("Backdrop corners"));
    m_fillColorPanel = new QColorDialog(this);
    m_fillColorPanel->setOption(QColorDialog::DontUseNativeDialog);
    m_fillColorPanel->setOption(QColorDialog::NoButtons);

    auto *fillRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *> { m_fillCategory, m_fillColorWell,
             m_gradientStartWell, m_gradientEndWell, m_fillChooseImage })
        fillRow->addWidget(w);
    auto *outlineRow = new QHBoxLayout;
    outlineRow->addWidget(m_outlineBox);
    outlineRow->addWidget(m_outlineSlider, 1);
    outlineRow->addWidget(m_outlineColorWell);
    auto *backdropRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_backdropBox, m_backdropCategory, m_backdropColorWell, m_backdropChooseImage })
        backdropRow->addWidget(w);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Text:"), m_textField);
    form->addRow(QStringLiteral("Font:"), m_fontButton);
    form->addRow(QStringLiteral("Size:"), m_sizeSlider);
    form->addRow(QStringLiteral("Fill:"), fillRow);
    form->addRow(QString(), outlineRow);
    form->addRow(QString(), backdropRow);
    form->addRow(QStringLiteral("Corners:"), m_filletSlider);

    connect(m_textField, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            setString(m_textField->toPlainText());
    });
    connect(m_fontButton, &QFontComboBox::currentFontChanged, this, [this] {
        if (!m_loading)
            setFont(chosenFont());
    });
    connect(m_sizeSlider, &QSlider::valueChanged, this, [this] {
        if (!m_loading)
            setFont(chosenFont());
    });
    connect(m_fillCategory, &QComboBox::activated, this, &TextStylePanel::fillCategoryChangeAction);
    connect(m_fillColorWell, &QPushButton::clicked, this, [this] {
        m_fillColorPanel->setCurrentColor(m_fillColor);
        m_fillColorPanel->open();
    });
    connect(m_fillColorPanel, &QColorDialog::currentColorChanged, this, [this](const QColor &c) {
        if (!c.isValid())
            return;
        m_fillColor = c;
        paintWell(m_fillColorWell, c);
        setTextColor(c);
    });
    const auto gradientWell = [this](QPushButton *well, QColor *colour) {
        connect(well, &QPushButton::clicked, this, [this, well, colour] {
            pickColour(this, *colour, [this, well, colour](const QColor &c) {
                *colour = c;
                paintWell(well, c);
                setTextGradient({ { 0.0, m_gradientStart }, { 1.0, m_gradientEnd } });
            });
        });
    };
    gradientWell(m_gradientStartWell, &m_gradientStart);
    gradientWell(m_gradientEndWell, &m_gradientEnd);
    connect(m_fillChooseImage, &QPushButton::clicked, this, [this] { chooseImage(false); });
    connect(m_outlineBox, &QCheckBox::clicked, this, &TextStylePanel::checkOutlineAction);
    connect(m_outlineSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_loading)
            setOutlineWidth(value);
    });
    connect(m_outlineColorWell, &QPushButton::clicked, this, [this] {
        pickColour(this, m_outlineColor, [this](const QColor &c) {
            m_outlineColor = c;
            paintWell(m_outlineColorWell, c);
            setOutlineColor(c);
        });
    });
    connect(m_backdropBox, &QCheckBox::clicked, this, &TextStylePanel::checkBackdropAction);
    connect(m_backdropCategory, &QComboBox::activated, this,
        &TextStylePanel::backdropCategoryChangeAction);
    connect(m_backdropColorWell, &QPushButton::clicked, this, [this] {
        pickColour(this, m_backdropColor, [this](const QColor &c) {
            m_backdropColor = c;
            paintWell(m_backdropColorWell, c);
            setBackgroundColor(c);
        });
    });
    connect(m_backdropChooseImage, &QPushButton::clicked, this, [this] { chooseImage(true); });
    connect(m_filletSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_loading)
            setBackFilletValue(value / 100.0);
    });
    showFillControls(1);
    checkOutlineAction(false);
    m_loading = true;
    checkBackdropAction(false);
    m_loading = false;
    for (auto [well, colour] : { std::pair { m_fillColorWell, m_fillColor },
             std::pair { m_gradientStartWell, m_gradientStart },
             std::pair { m_gradientEndWell, m_gradientEnd },
             std::pair { m_outlineColorWell, m_outlineColor },
             std::pair { m_backdropColorWell, m_backdropColor } })
        paintWell(well, colour);
}

TextStylePanel::~TextStylePanel() = default;

template <class Value, class Getter, class Setter>
void TextStylePanel::record(
    const QString &name, Getter get, Setter set, const Value &value, bool resize)
{
    const auto text = m_text;
    if (!text) {
        ControllerFunction::displayMenuCanvas();
        return;
    }
    const Value old = std::invoke(get, *text);
    const auto apply = [text, set, resize](const Value &v) {
        std::invoke(set, *text, v);
        if (resize)
            text->updaeDVDPageItemFrameWhenSizeChanged(*text);
        else
            ControllerFunction::displayMenuCanvas();
    };
    m_undo->push(new TextChange(
        name, [apply, value] { apply(value); }, [apply, old] { apply(old); }));
}

void TextStylePanel::setFont(const QFont &font)
{
    record(QStringLiteral("Font"), &EffectTextImage::textFont, &EffectTextImage::setTextFont, font,
        true);
}
void TextStylePanel::setTextFillType(uint64_t type)
{
    record(QStringLiteral("Fill"), &EffectTextImage::textFillType,
        &EffectTextImage::setTextFillType, type, false);
}
void TextStylePanel::setTextColor(const QColor &colour)
{
    record(QStringLiteral("Letter Colour"), &EffectTextImage::textColor,
        &EffectTextImage::setTextColor, colour, false);
}
void TextStylePanel::setTextGradient(const QGradientStops &stops)
{
    record(QStringLiteral("Gradient"), &EffectTextImage::textGradient,
        &EffectTextImage::setTextGradient, stops, false);
}
void TextStylePanel::setTextImage(const QImage &image)
{
    record(QStringLiteral("Letter Picture"), &EffectTextImage::textImage,
        &EffectTextImage::setTextImage, image, false);
}
void TextStylePanel::setOutlineWidth(double width)
{
    record(QStringLiteral("Outline Width"), &EffectTextImage::outlineWidth,
        &EffectTextImage::setOutlineWidth, width, false);
}
void TextStylePanel::setOutlineColor(const QColor &colour)
{
    record(QStringLiteral("Outline Colour"), &EffectTextImage::textOutlineColor,
        &EffectTextImage::setTextOutlineColor, colour, false);
}
void TextStylePanel::setHasOutline(bool on)
{
    record(QStringLiteral("Outline"), &EffectTextImage::hasOutline, &EffectTextImage::setHasOutline,
        on, false);
}
void TextStylePanel::setBackgroundType(uint64_t type)
{
    record(QStringLiteral("Backdrop"), &EffectTextImage::backgroundType,
        &EffectTextImage::setBackgroundType, type, false);
}
void TextStylePanel::setBackgroundColor(const QColor &colour)
{
    record(QStringLiteral("Backdrop Colour"), &EffectTextImage::backgroundColor,
        &EffectTextImage::setBackgroundColor, colour, false);
}
void TextStylePanel::setBackgroundImage(const QImage &image)
{
    record(QStringLiteral("Backdrop Picture"), &EffectTextImage::backgroundImage,
        &EffectTextImage::setBackgroundImage, image, false);
}
void TextStylePanel::setBackFilletValue(double fraction)
{
    record(QStringLiteral("Backdrop Corners"), &EffectTextImage::backgroundRadius,
        &EffectTextImage::setBackgroundRadius, fraction, false);
}
void TextStylePanel::setString(const QString &text)
{
    record(QStringLiteral("Text"), &EffectTextImage::textString, &EffectTextImage::setTextString,
        text, true);
}

QFont TextStylePanel::chosenFont() const
{
    QFont font = m_fontButton->currentFont();
    font.setPointSizeF(m_sizeSlider->value());
    return font;
}

void TextStylePanel::showFillControls(int type)
{
    m_fillColorWell->setVisible(type == 0);
    m_gradientStartWell->setVisible(type == 1);
    m_gradientEndWell->setVisible(type == 1);
    m_fillChooseImage->setVisible(type == 2);
}

void TextStylePanel::fillCategoryChangeAction(int index)
{
    showFillControls(index);
    setTextFillType(uint64_t(index));
    if (index == 1)
        setTextGradient({ { 0.0, m_gradientStart }, { 1.0, m_gradientEnd } });
}

void TextStylePanel::checkOutlineAction(bool on)
{
    m_outlineSlider->setEnabled(on);
    m_outlineColorWell->setEnabled(on);
    if (m_loading || !m_text)
        return;
    setHasOutline(on);
    setOutlineColor(m_outlineColor);
    setOutlineWidth(m_outlineSlider->value());
}

void TextStylePanel::checkBackdropAction(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_backdropCategory, m_backdropColorWell, m_backdropChooseImage, m_filletSlider })
        w->setEnabled(on);
    if (m_loading || !m_text)
        return;
    if (on)
        backdropCategoryChangeAction(m_backdropCategory->currentIndex());
    else
        setBackgroundType(0);
}

void TextStylePanel::backdropCategoryChangeAction(int index)
{
    m_backdropColorWell->setVisible(index == 0);
    m_backdropChooseImage->setVisible(index == 1);
    if (m_loading)
        return;
    if (index == 0) {
        setBackgroundColor(m_backdropColor);
        setBackgroundType(1);
    } else {
        setBackgroundType(2);
    }
}

void TextStylePanel::chooseImage(bool backdrop)
{
    QFileDialog *panel = MenuDialogPanels::openPanel(this,
        backdrop ? QStringLiteral("Backdrop Picture") : QStringLiteral("Letter Picture"), true);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this, [this, backdrop](const QString &path) {
        const QImage image = ControllerFunction::getNSImageFromPath(path);
        if (image.isNull()) {
            MenuDialogPanels::showAlert(
                this, QStringLiteral("The picture cannot be read:\n%1").arg(path));
            return;
        }
        if (backdrop)
            setBackgroundImage(image);
        else
            setTextImage(image);
    });
    panel->open();
}

void TextStylePanel::updateTextMediaAttributes(std::shared_ptr<EffectTextImage> text)
{
    m_text = std::move(text);
    if (!m_text)
        return;
    m_loading = true;
    m_textField->setPlainText(m_text->textString());
    m_fontButton->setCurrentFont(m_text->textFont());
    m_sizeSlider->setValue(int(std::lround(m_text->textFont().pointSizeF())));
    const uint64_t fill = m_text->textFillType();
    const int fillIndex = fill == 2 ? 2 : fill == 1 ? 1 : 0;
    m_fillCategory->setCurrentIndex(fillIndex);
    showFillControls(fillIndex);
    if (fill == 1) {
        const QGradientStops stops = m_text->textGradient();
        m_gradientStart = stops.size() >= 2 ? stops.first().second : QColor(Qt::red);
        m_gradientEnd = stops.size() >= 2 ? stops.last().second : QColor(Qt::blue);
        paintWell(m_gradientStartWell, m_gradientStart);
        paintWell(m_gradientEndWell, m_gradientEnd);
    } else if (fill != 2) {
        m_fillColor = m_text->textColor();
        paintWell(m_fillColorWell, m_fillColor);
    }
    m_outlineBox->setChecked(m_text->hasOutline());
    if (m_text->hasOutline()) {
        m_outlineSlider->setValue(int(std::lround(m_text->outlineWidth())));
        m_outlineColor = m_text->textOutlineColor();
        paintWell(m_outlineColorWell, m_outlineColor);
    }
    m_outlineSlider->setEnabled(m_outlineBox->isChecked());
    m_outlineColorWell->setEnabled(m_outlineBox->isChecked());
    m_filletSlider->setValue(int(std::lround(m_text->backgroundRadius() * 100)));
    const uint64_t backdrop = m_text->backgroundType();
    const bool clear = m_text->backgroundColor().alpha() == 0;
    if (backdrop == 2) {
        m_backdropBox->setChecked(true);
        m_backdropCategory->setCurrentIndex(1);
        backdropCategoryChangeAction(1);
    } else if (backdrop == 1 && !clear) {
        m_backdropBox->setChecked(true);
        m_backdropCategory->setCurrentIndex(0);
        backdropCategoryChangeAction(0);
        m_backdropColor = m_text->backgroundColor();
        paintWell(m_backdropColorWell, m_backdropColor);
    } else {
        m_backdropBox->setChecked(false);
        if (backdrop == 0) {
            m_backdropCategory->setCurrentIndex(0);
            backdropCategoryChangeAction(0);
        }
    }
    checkBackdropAction(m_backdropBox->isChecked());
    m_loading = false;
}
