#pragma once

#include <QColor>
#include <QWidget>

#include <memory>

class ColorWellButton;
class DVDPageItem;
class MenuEditViewController;
class QCheckBox;
class QLineEdit;
class QSlider;

// The shadow panel beside the text style panel: the drop shadow of the selected item itself
// (on or off, angle, blur, offset, colour and opacity). Each change is written to the item
// at once, is not recorded for undo, and redraws the canvas. Values typed into the fields
// are clamped: angle 0 to 360, blur 0 to 100, offset -10 to 10, opacity 0 to 1.
// Does not own the item. GUI thread only.
class TextShadowPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TextShadowPanel(QWidget *parent = nullptr);

    void setHost(MenuEditViewController *host) { m_host = host; }
    // Loads the panel from the item (null leaves the controls as they are).
    void updateShadowAttributes(const std::shared_ptr<DVDPageItem> &item);

    void hasShadowChangedAction();
    void changeShadowAngleUseSlider();
    void changeShadowAngleUseField();
    void shadowBlurSizeSliderChangedAction();
    void shadowBlurSizeFieldChangedAction();
    void shadowOffsetXSliderChanged();
    void shadowOffsetXChangedAction();
    // The item takes the colour as chosen (its own alpha); the opacity control shows 1.
    void shadowColorChangedAction();
    void changeShadowOpacityUseSlider();
    void changeShadowOpacityUseField();

    QCheckBox *hasShadowCheckBox() const { return m_hasShadow; }
    QSlider *angleSlider() const { return m_angleSlider; }
    QLineEdit *angleField() const { return m_angleField; }
    QSlider *blurSlider() const { return m_blurSlider; }
    QLineEdit *blurField() const { return m_blurField; }
    QSlider *offsetSlider() const { return m_offsetSlider; }
    QLineEdit *offsetField() const { return m_offsetField; }
    ColorWellButton *colorWell() const { return m_colorWell; }
    QSlider *opacitySlider() const { return m_opacitySlider; }
    QLineEdit *opacityField() const { return m_opacityField; }

    int64_t shadowAngleValue() const { return m_angle; }
    double shadowBlursizeValue() const { return m_blur; }
    double shadowOffset() const { return m_offset; }
    double shadowOpacityValue() const { return m_opacity; }

private:
    void redraw();
    void showValues();
    void writeColor();

    MenuEditViewController *m_host = nullptr;
    std::shared_ptr<DVDPageItem> m_item;
    bool m_loading = false;
    int64_t m_angle = 0;
    double m_blur = 0;
    double m_offset = 0;
    double m_opacity = 1;
    QColor m_color { Qt::black };

    QCheckBox *m_hasShadow = nullptr;
    QSlider *m_angleSlider = nullptr;
    QLineEdit *m_angleField = nullptr;
    QSlider *m_blurSlider = nullptr;
    QLineEdit *m_blurField = nullptr;
    QSlider *m_offsetSlider = nullptr;
    QLineEdit *m_offsetField = nullptr;
    ColorWellButton *m_colorWell = nullptr;
    QSlider *m_opacitySlider = nullptr;
    QLineEdit *m_opacityField = nullptr;
};
