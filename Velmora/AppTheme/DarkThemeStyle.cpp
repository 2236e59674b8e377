/*
 * Wraps the Fusion style and replaces only the parts that have their own artwork, passing
 * everything else on to it. Bezels and check boxes are painted by the cell classes, while labels
 * go back to Fusion with a recoloured copy of the option. The measuring methods take their sizes
 * from the same pictures, so layout and drawing agree. A combo box's look is chosen by a property
 * of the widget, read again at each call. The focus mark is painted last, over the artwork.
 */
#include "AppTheme/DarkThemeStyle.h"

#include "AppTheme/CustomTransparentButtonCell.h"
#include "AppTheme/CustomTransparentCheckboxCell.h"
#include "AppTheme/CustomTransparentPopUpButtonCell.h"
#include "AppTheme/DrakPopUpCell.h"
#include "AppTheme/ThemeArtwork.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPen>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

// A null widget or an unset property gives false, since the property then reads as an empty
// string; such a combo box gets the transparent look.
bool isDarkPopUp(const QWidget *widget)
{
    return widget && widget->property("themeCell").toString() == QLatin1String("DrakPopUpCell");
}

// The option with its text roles in the given colour.
template <class Option> Option withTextColor(const QStyleOption *option, const QColor &color)
{
    // The cast is unchecked, so the caller must name the option type that belongs to the element
    // being drawn. Working on a copy leaves the caller's option as it was.
    Option copy = *static_cast<const Option *>(option);
    // Setting a role without a group sets it for the active, inactive and disabled groups alike,
    // so the colour holds whichever group the base style reads.
    for (const auto role : { QPalette::ButtonText, QPalette::WindowText, QPalette::Text })
        copy.palette.setColor(role, color);
    return copy;
}

} // namespace

// The proxy takes ownership of the Fusion style it is given.
DarkThemeStyle::DarkThemeStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void DarkThemeStyle::install(QApplication &application)
{
    auto *style = new DarkThemeStyle;
    // The application takes ownership here, so the style must be on the heap and must not be
    // deleted by the caller.
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels, unlike one in points, doesn't follow the screen's font DPI.
    font.setPixelSize(13);
    application.setFont(font);
}

QPalette DarkThemeStyle::darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, grey(0.13));
    p.setColor(QPalette::Base, grey(0.10));
    p.setColor(QPalette::AlternateBase, grey(0.16));
    p.setColor(QPalette::Button, grey(0.20));
    p.setColor(QPalette::Light, grey(0.30));
    p.setColor(QPalette::Midlight, grey(0.25));
    p.setColor(QPalette::Mid, grey(0.16));
    p.setColor(QPalette::Dark, grey(0.08));
    p.setColor(QPalette::Shadow, grey(0.03));
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
             QPalette::BrightText, QPalette::HighlightedText })
        p.setColor(role, Qt::white);
    p.setColor(QPalette::ToolTipBase, grey(0.2));
    p.setColor(QPalette::ToolTipText, Qt::white);
    // Each text colour reaches 4.5:1 on the background it is drawn on.
    p.setColor(QPalette::Highlight, QColor(48, 105, 200));
    p.setColor(QPalette::PlaceholderText, grey(0.55));
    // This has to come after the loop that sets the text roles to white: that one writes all
    // colour groups and would overwrite these greys.
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, grey(0.6));
    return p;
}

QPalette DarkThemeStyle::standardPalette() const
{
    return darkPalette();
}

QColor DarkThemeStyle::statusTextColor(bool good)
{
    // Pure blue and red are too dark on the window's grey to be read.
    return good ? QColor(110, 170, 255) : QColor(255, 105, 97);
}

QColor DarkThemeStyle::focusMarkColor()
{
    // Light enough to stand out 3:1 from the window's and the bezels' greys.
    return QColor(120, 175, 255);
}

void DarkThemeStyle::drawFocusMark(QPainter &painter, const QRect &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focusMarkColor(), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the path, so an inset of 1 keeps the stroke inside the
    // rectangle: for a width of 20 the path runs from 1 to 19 and the stroke from 0 to 20.
    painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 3, 3);
    painter.restore();
}

void DarkThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    const bool enabled = option->state & State_Enabled;
    const bool pressed = option->state & State_Sunken;
    // The artwork has no focused look: the mark goes over it.
    const bool focused = option->state & State_HasFocus;
    switch (element) {
    case PE_PanelButtonCommand:
        CustomTransparentButtonCell::drawBezelWithFrame(*painter, option->rect, pressed);
        if (focused)
            drawFocusMark(*painter, option->rect);
        return;
    case PE_IndicatorCheckBox:
        CustomTransparentCheckboxCell::drawImageWithFrame(
            *painter, option->rect, option->state & (State_On | State_NoChange), pressed, enabled);
        if (focused)
            drawFocusMark(*painter, option->rect);
        return;
    // Controls that leave their focus frame to the style get the same mark as the ones with
    // artwork.
    case PE_FrameFocusRect:
        drawFocusMark(*painter, option->rect);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void DarkThemeStyle::drawControl(ControlElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    // Fusion still lays out the text and icon; only the palette it reads is changed.
    case CE_PushButtonLabel: {
        const auto o = withTextColor<QStyleOptionButton>(
            option, CustomTransparentButtonCell::interiorColor(enabled));
        QProxyStyle::drawControl(element, &o, painter, widget);
        return;
    }
    case CE_CheckBoxLabel: {
        const auto o = withTextColor<QStyleOptionButton>(
            option, CustomTransparentCheckboxCell::interiorColor(enabled));
        QProxyStyle::drawControl(element, &o, painter, widget);
        return;
    }
    case CE_ComboBoxLabel: {
        // The label must make the same choice as drawComplexControl, which paints the bezel under
        // it, or text and bezel would come from different looks.
        const QColor color = isDarkPopUp(widget)
            ? DrakPopUpCell::interiorColor(enabled)
            : CustomTransparentPopUpButtonCell::interiorColor(enabled);
        const auto o = withTextColor<QStyleOptionComboBox>(option, color);
        QProxyStyle::drawControl(element, &o, painter, widget);
        return;
    }
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
    }
}

void DarkThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
    QPainter *painter, const QWidget *widget) const
{
    const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
    // The artwork has no text field, so an editable combo box is left wholly to Fusion, as are
    // other complex controls and an option of another type, for which the cast gives null.
    if (control != CC_ComboBox || !combo || combo->editable) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Qt sets State_On while the combo box's list is open, so the bezel stays pressed until the
    // list closes, not just while the mouse button is down.
    const bool highlighted = option->state & (State_Sunken | State_On);
    if (isDarkPopUp(widget))
        DrakPopUpCell::drawBezelWithFrame(*painter, option->rect, highlighted, false);
    else
        CustomTransparentPopUpButtonCell::drawBezelWithFrame(
            *painter, option->rect, highlighted, false);
    if (option->state & State_HasFocus)
        drawFocusMark(*painter, option->rect);
}

QSize DarkThemeStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    // The base style's width is kept, as it allows for the entries' text; only the height is
    // replaced, and only for the dark pop-up.
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_ComboBox || !isDarkPopUp(widget))
        return result;
    // Without the picture the platform's height stays.
    if (const int height = ThemeArtwork::height(QStringLiteral("DrakPopUpFillN.tiff")); height > 0)
        result.setHeight(height);
    return result;
}

int DarkThemeStyle::pixelMetric(
    PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
        // The extra 1 matches the gap that drawImageWithFrame leaves at the left: a picture 14
        // wide needs 15, or its right edge would run past the indicator. Both metrics use the
        // normal unchecked picture, so the label doesn't move when the state changes.
        return ThemeArtwork::image(QStringLiteral("TransparentCheckboxOffN")).width() + 1;
    case PM_IndicatorHeight:
        return ThemeArtwork::height(QStringLiteral("TransparentCheckboxOffN"));
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
