#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QStringList>

#include <functional>

class FontNameMenu;
class QComboBox;
class QPushButton;

// The watermark text popover: a Qt::Popup frame (it closes when the user clicks elsewhere)
// with the font menu (every installed family), the size menu (15 to 200, 30 by default) and
// the text colour well (which the sheet connects to its shared colour panel). It edits the clip the
// sheet has open through the sheet's callbacks: a chosen font and size, or colour, is handed to
// fontChosen or colorChosen. GUI thread only.
class WaterMarkTextViewController : public QFrame
{
public:
    explicit WaterMarkTextViewController(QWidget *parent = nullptr);

    static const QStringList &fontSizes();

    FontNameMenu *fontButton() const { return m_fontButton; }
    QComboBox *sizeButton() const { return m_sizeButton; }
    QPushButton *textColorWell() const { return m_textColorWell; }
    QColor textColor() const { return m_textColor; }

    void setFontChosen(std::function<void(const QFont &font)> chosen)
    {
        m_fontChosen = std::move(chosen);
    }
    void setColorChosen(std::function<void(const QColor &color)> chosen)
    {
        m_colorChosen = std::move(chosen);
    }
    // The menus and the well show the clip's font, size and colour (the selected font item
    // in its plain title); a size not in the list leaves the size menu without a selection.
    void updateTextMediaAttributes(const QFont &font, const QColor &color);
    // The font of the menus' selections.
    QFont selectedFont() const;
    void fontSelectAction();
    void colorChangedAction(const QColor &color);
    // Shows the popover beside the anchor, on its right.
    void showBeside(QWidget *anchor);

private:
    void setWellColor(const QColor &color);

    FontNameMenu *m_fontButton;
    QComboBox *m_sizeButton;
    QPushButton *m_textColorWell;
    QColor m_textColor = Qt::white;
    std::function<void(const QFont &)> m_fontChosen;
    std::function<void(const QColor &)> m_colorChosen;
};
