/*
 * Builds the popover's row of controls and carries text attributes both ways between them and a
 * clip. updateTextMediaAttributes puts a clip's font and colour into the controls without calling
 * back. A choice in either menu goes through fontSelectAction, which hands on one font made from
 * both menus, and a new colour goes through colorChangedAction.
 */
#include "View/VideoEditView/WaterMarkTextViewController.h"

#include "View/VideoEditView/FontNameMenu.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

WaterMarkTextViewController::WaterMarkTextViewController(QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_fontButton(new FontNameMenu(this, true))
    , m_sizeButton(new QComboBox(this))
    , m_textColorWell(new QPushButton(this))
{
    setAccessibleName(tr("Watermark text"));
    setFrameShape(QFrame::StyledPanel);
    m_fontButton->setAccessibleName(tr("Font"));
    m_sizeButton->setAccessibleName(tr("Size"));
    m_textColorWell->setAccessibleName(tr("Text colour"));
    m_fontButton->addItems(QFontDatabase::families());
    m_fontButton->setCurrentIndex(0);
    m_sizeButton->addItems(fontSizes());
    m_sizeButton->setCurrentText("30");
    setWellColor(Qt::white);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_fontButton, 1);
    layout->addWidget(m_sizeButton);
    layout->addWidget(m_textColorWell);
    // activated fires only on a user's choice, so the setCurrentIndex calls in
    // updateTextMediaAttributes don't send the clip its own font back.
    connect(m_fontButton, &QComboBox::activated, this, [this] { fontSelectAction(); });
    connect(m_sizeButton, &QComboBox::activated, this, [this] { fontSelectAction(); });
}

const QStringList &WaterMarkTextViewController::fontSizes()
{
    static const QStringList sizes { "15", "30", "40", "50", "60", "70", "80", "100", "120", "140",
        "160", "200" };
    return sizes;
}

void WaterMarkTextViewController::setWellColor(const QColor &color)
{
    m_textColor = color;
    // name() gives #rrggbb without alpha, so the well is painted opaque while m_textColor keeps
    // the full colour.
    m_textColorWell->setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
}

void WaterMarkTextViewController::updateTextMediaAttributes(const QFont &font, const QColor &color)
{
    const int family = m_fontButton->findText(font.family());
    if (family >= 0) {
        m_fontButton->setCurrentIndex(family);
        m_fontButton->clearStyledTitle(family);
    }
    setWellColor(color);
    // The size is rounded to match the whole-number entries: 30.4 finds "30", while 45 finds
    // nothing and the index -1 clears the selection.
    const int size = m_sizeButton->findText(QString::asprintf("%.0f", font.pointSizeF()));
    m_sizeButton->setCurrentIndex(size);
}

QFont WaterMarkTextViewController::selectedFont() const
{
    QFont font(m_fontButton->currentText());
    const double size = m_sizeButton->currentText().toDouble();
    // A cleared size menu has an empty text, which converts to 0; the font then gets 30, as QFont
    // needs a size above 0.
    font.setPointSizeF(size > 0 ? size : 30);
    return font;
}

void WaterMarkTextViewController::fontSelectAction()
{
    if (m_fontChosen)
        m_fontChosen(selectedFont());
}

void WaterMarkTextViewController::colorChangedAction(const QColor &color)
{
    setWellColor(color);
    if (m_colorChosen)
        m_colorChosen(color);
}

void WaterMarkTextViewController::showBeside(QWidget *anchor)
{
    adjustSize();
    // The point (width, 0) is the anchor's top right corner, mapped to the screen because a popup
    // is a window of its own.
    if (anchor)
        move(anchor->mapToGlobal(QPoint(anchor->width(), 0)));
    show();
}
