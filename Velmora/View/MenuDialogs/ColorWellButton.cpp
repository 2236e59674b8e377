/*
 * Keeps one colour and shows it as the button's background. A click opens a dialog starting at
 * that colour, and its selection goes through chooseColor, which stores the colour before emitting
 * colorChosen, so a receiver reading color() already gets the new value.
 */
#include "View/MenuDialogs/ColorWellButton.h"

#include <QColorDialog>

ColorWellButton::ColorWellButton(const QString &accessibleName, QWidget *parent)
    : QPushButton(parent)
{
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setFixedSize(44, 22);
    setColor(m_color);
    connect(this, &QPushButton::clicked, this, &ColorWellButton::openPanel);
}

void ColorWellButton::setColor(const QColor &color)
{
    m_color = color;
    // An invalid colour stays in m_color as it is but is shown transparent; its own name would
    // read as black.
    const QColor shown = color.isValid() ? color : QColor(Qt::transparent);
    // HexArgb carries the alpha into the style sheet: half-transparent red becomes #80ff0000.
    setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #888;")
                      .arg(shown.name(QColor::HexArgb)));
}

void ColorWellButton::chooseColor(const QColor &color)
{
    setColor(color);
    emit colorChosen(color);
}

void ColorWellButton::openPanel()
{
    // Window-modal on the dialog, so the dialog's closing work still runs when the panel
    // has the focus.
    auto *panel = new QColorDialog(m_color, window());
    panel->setOption(QColorDialog::ShowAlphaChannel);
    panel->setOption(QColorDialog::DontUseNativeDialog);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowTitle(accessibleName());
    connect(panel, &QColorDialog::colorSelected, this, &ColorWellButton::chooseColor);
    panel->open();
}
