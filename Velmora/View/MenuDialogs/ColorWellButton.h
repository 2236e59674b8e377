#pragma once

#include <QColor>
#include <QPushButton>

// A colour well of the text style and shadow panels: a button showing its colour that opens
// the colour panel (QColorDialog, alpha shown) and takes the chosen colour, then emits
// colorChosen. GUI thread only.
class ColorWellButton : public QPushButton
{
    Q_OBJECT
public:
    ColorWellButton(const QString &accessibleName, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // Shows the colour without emitting colorChosen.
    void setColor(const QColor &color);
    // Takes the colour as the panel does: shows it and emits colorChosen.
    void chooseColor(const QColor &color);

signals:
    void colorChosen(const QColor &color);

private:
    void openPanel();

    QColor m_color { Qt::white };
};
