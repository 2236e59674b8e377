#pragma once

#include <QPalette>
#include <QProxyStyle>

class QApplication;

// The application's dark theme over the platform's style: a dark palette, DejaVu Sans, and
// the cells' artwork for push buttons, check boxes and combo boxes (a combo box whose
// property "themeCell" is "DrakPopUpCell" takes the dark pop-up's look, every other one the
// transparent pop-up's).
class DarkThemeStyle : public QProxyStyle
{
    Q_OBJECT

public:
    DarkThemeStyle();

    // Sets this style, its palette and font on the application (which owns the style).
    static void install(QApplication &application);
    static QPalette darkPalette();
    // A status line's text: good news, or what stands in the way.
    static QColor statusTextColor(bool good);
    // The mark around the control that has the keyboard focus, drawn over its artwork; views
    // that draw themselves use it too.
    static QColor focusMarkColor();
    static void drawFocusMark(QPainter &painter, const QRect &rect);

    QPalette standardPalette() const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
        QPainter *painter, const QWidget *widget = nullptr) const override;
    // The dark pop-up is as high as its artwork.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;
};
