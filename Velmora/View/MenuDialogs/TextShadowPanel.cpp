/*
 * Edits the drop shadow of one item through pairs of a slider and a field that share one member
 * value. A change from either control is stored in the member and clamped, then showValues brings
 * both controls in line, and last the item is written and the canvas redrawn.
 * updateShadowAttributes runs the other way, from the item into the members and controls. While
 * showValues sets the controls, m_loading and the signal blockers keep its own changes from being
 * taken as edits.
 */
#include "View/MenuDialogs/TextShadowPanel.h"

#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/CustomDigitFomatter.h"
#include "AppExtention/Float2AngleTransformer.h"
#include "AppExtention/Float2IntegerTransformer.h"
#include "AppExtention/Float2StringTransformer.h"
#include "AppExtention/Float2_2StringTransformer.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/MenuEditViewController.h"
#include "View/MenuDialogs/ColorWellButton.h"
#include "View/MenuDialogs/MenuDialogControls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// Slider steps of the float values.
constexpr int offsetScale = 10;
// The slider runs from 0 to 100, so position 45 is an opacity of 0.45.
constexpr int opacityScale = 100;

QLineEdit *namedField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setAccessibleName(name);
    field->setFixedWidth(56);
    return field;
}

// What each field shows: the angle as "45°", the blur whole, the offset with one decimal
// (its slider's step), the opacity with two.
const Float2AngleTransformer angleText {};
const Float2IntegerTransformer blurText {};
const Float2StringTransformer offsetText {};
const Float2_2StringTransformer opacityText {};

} // namespace

using MenuDialogControls::fieldValue;
using MenuDialogControls::namedSlider;
using MenuDialogControls::showValue;

TextShadowPanel::TextShadowPanel(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Shadow"));
    auto *form = new QFormLayout(this);
    form->setContentsMargins(8, 8, 8, 8);
    m_hasShadow = new QCheckBox(QStringLiteral("Shadow"), this);
    m_hasShadow->setAccessibleName(QStringLiteral("Shadow"));
    form->addRow(m_hasShadow);
    // The form gets a layout for the row, not a widget, so its label has no buddy. The slider and
    // the field therefore carry accessible names of their own.
    const auto row = [&](const QString &label, QSlider *slider, QLineEdit *field) {
        auto *line = new QHBoxLayout;
        line->addWidget(slider, 1);
        line->addWidget(field);
        form->addRow(label, line);
    };
    m_angleSlider = namedSlider(QStringLiteral("Shadow Angle"), 0, 360, this);
    m_angleField = namedField(QStringLiteral("Shadow Angle Value"), this);
    row(QStringLiteral("Angle"), m_angleSlider, m_angleField);
    m_blurSlider = namedSlider(QStringLiteral("Shadow Blur"), 0, 100, this);
    m_blurField = namedField(QStringLiteral("Shadow Blur Value"), this);
    row(QStringLiteral("Blur"), m_blurSlider, m_blurField);
    // The blur is a whole number of at most 100: only digits are typed.
    (new CustomDigitFomatter(m_blurField))->attachToField(m_blurField);
    m_offsetSlider
        = namedSlider(QStringLiteral("Shadow Offset"), -10 * offsetScale, 10 * offsetScale, this);
    m_offsetField = namedField(QStringLiteral("Shadow Offset Value"), this);
    row(QStringLiteral("Offset"), m_offsetSlider, m_offsetField);
    m_colorWell = new ColorWellButton(QStringLiteral("Shadow Color"), this);
    form->addRow(QStringLiteral("Color"), m_colorWell);
    m_opacitySlider = namedSlider(QStringLiteral("Shadow Opacity"), 0, opacityScale, this);
    m_opacityField = namedField(QStringLiteral("Shadow Opacity Value"), this);
    row(QStringLiteral("Opacity"), m_opacitySlider, m_opacityField);

    // clicked fires for the user only, so the setChecked call in updateShadowAttributes does not
    // write back to the item.
    connect(m_hasShadow, &QCheckBox::clicked, this, &TextShadowPanel::hasShadowChangedAction);
    connect(m_angleSlider, &QSlider::valueChanged, this, [this] {
        if (!m_loading)
            changeShadowAngleUseSlider();
    });
    connect(m_angleField, &QLineEdit::editingFinished, this,
        &TextShadowPanel::changeShadowAngleUseField);
    connect(m_blurSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        // The action works on m_blur and not on the slider, because the field's handler calls it
        // too; the value has to be stored first.
        m_blur = value;
        shadowBlurSizeSliderChangedAction();
    });
    connect(m_blurField, &QLineEdit::editingFinished, this,
        &TextShadowPanel::shadowBlurSizeFieldChangedAction);
    connect(m_offsetSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_loading)
            return;
        // The cast comes before the division: position 25 gives 2.5, where whole numbers would
        // give 2.
        m_offset = double(value) / offsetScale;
        shadowOffsetXSliderChanged();
    });
    connect(m_offsetField, &QLineEdit::editingFinished, this,
        &TextShadowPanel::shadowOffsetXChangedAction);
    connect(m_colorWell, &ColorWellButton::colorChosen, this,
        &TextShadowPanel::shadowColorChangedAction);
    connect(m_opacitySlider, &QSlider::valueChanged, this, [this] {
        if (!m_loading)
            changeShadowOpacityUseSlider();
    });
    connect(m_opacityField, &QLineEdit::editingFinished, this,
        &TextShadowPanel::changeShadowOpacityUseField);
    showValues();
}

void TextShadowPanel::redraw()
{
    MenuDialogControls::redrawCanvas(m_host);
}

// Shows the members in all controls, including the one just edited, so a typed value reappears
// clamped and formatted. The members must be clamped before this call, or the slider and its field
// could show different values.
void TextShadowPanel::showValues()
{
    m_loading = true;
    const QSignalBlocker a(m_angleSlider), b(m_blurSlider), c(m_offsetSlider), d(m_opacitySlider);
    m_angleSlider->setValue(int(m_angle));
    showValue(m_angleField, angleText, double(m_angle));
    m_blurSlider->setValue(int(m_blur));
    showValue(m_blurField, blurText, m_blur);
    m_offsetSlider->setValue(int(std::lround(m_offset * offsetScale)));
    showValue(m_offsetField, offsetText, m_offset);
    // Rounded, not truncated: 0.29 * 100 is slightly below 29 in floating point and would
    // otherwise land on 28.
    m_opacitySlider->setValue(int(std::lround(m_opacity * opacityScale)));
    showValue(m_opacityField, opacityText, m_opacity);
    m_colorWell->setColor(m_color);
    m_loading = false;
}

void TextShadowPanel::updateShadowAttributes(const std::shared_ptr<DVDPageItem> &item)
{
    if (!item)
        return;
    m_item = item;
    m_hasShadow->setChecked(item->hasShadow());
    m_angle = item->shadowAngleValue();
    m_color = item->shadowColor();
    m_blur = double(item->shadowBlursizeValue());
    m_offset = item->shadowOffsetValue();
    // The item is not asked for an opacity of its own; it is the alpha of the shadow colour.
    m_opacity = m_color.alphaF();
    showValues();
}

void TextShadowPanel::hasShadowChangedAction()
{
    if (m_item)
        m_item->setHasShadow(m_hasShadow->isChecked());
    redraw();
}

void TextShadowPanel::changeShadowAngleUseSlider()
{
    m_angle = std::clamp<int64_t>(m_angleSlider->value(), 0, 360);
    showValues();
    if (m_item)
        m_item->setShadowAngleValue(m_angle);
    redraw();
}

void TextShadowPanel::changeShadowAngleUseField()
{
    // A value of 45.9 becomes 45, and 400 becomes 360.
    m_angle = std::clamp<int64_t>(int64_t(std::trunc(fieldValue(m_angleField, angleText))), 0, 360);
    showValues();
    if (m_item)
        m_item->setShadowAngleValue(m_angle);
    redraw();
}

void TextShadowPanel::shadowBlurSizeSliderChangedAction()
{
    // Shared end of the slider and field paths. The item takes a whole number, so a blur of 12.7
    // would be written as 12.
    m_blur = std::clamp(m_blur, 0.0, 100.0);
    showValues();
    if (m_item)
        m_item->setShadowBlursizeValue(int64_t(std::trunc(m_blur)));
    redraw();
}

void TextShadowPanel::shadowBlurSizeFieldChangedAction()
{
    m_blur = std::clamp(fieldValue(m_blurField, blurText), 0.0, 100.0);
    shadowBlurSizeSliderChangedAction();
}

void TextShadowPanel::shadowOffsetXSliderChanged()
{
    m_offset = std::clamp(m_offset, -10.0, 10.0);
    showValues();
    if (m_item)
        m_item->setShadowOffsetValue(m_offset);
    redraw();
}

void TextShadowPanel::shadowOffsetXChangedAction()
{
    // Stored before the call, since the shared handler reads m_offset and not a control.
    m_offset = std::clamp(fieldValue(m_offsetField, offsetText), -10.0, 10.0);
    shadowOffsetXSliderChanged();
}

void TextShadowPanel::shadowColorChangedAction()
{
    // The chosen colour replaces the base colour to which writeColor later applies an opacity.
    m_color = m_colorWell->color();
    m_opacity = 1.0;
    showValues();
    if (m_item)
        m_item->setShadowColor(m_color);
    redraw();
}

// Writes the opacity to the item as the alpha of the shadow colour. The alpha goes into a copy, so
// m_color and the colour well keep the base colour while the opacity moves. The clamp comes first
// because setAlphaF accepts only 0 to 1.
void TextShadowPanel::writeColor()
{
    m_opacity = std::clamp(m_opacity, 0.0, 1.0);
    showValues();
    QColor color = m_color;
    color.setAlphaF(float(m_opacity));
    if (m_item)
        m_item->setShadowColor(color);
    redraw();
}

void TextShadowPanel::changeShadowOpacityUseSlider()
{
    m_opacity = double(m_opacitySlider->value()) / opacityScale;
    writeColor();
}

void TextShadowPanel::changeShadowOpacityUseField()
{
    m_opacity = fieldValue(m_opacityField, opacityText);
    writeColor();
}
