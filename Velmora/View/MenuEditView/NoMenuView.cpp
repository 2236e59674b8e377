/*
 * Builds the cover from one centred, word-wrapped label in a layout with 40-pixel margins, over a
 * background the widget paints itself. The label lets the mouse through, so a press anywhere
 * reaches mousePressEvent, which takes the focus and ends the event there.
 */
#include "View/MenuEditView/NoMenuView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

NoMenuView::NoMenuView(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(coverText()))
{
    setAccessibleName(QStringLiteral("No menu"));
    setFocusPolicy(Qt::ClickFocus);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setAccessibleName(m_text->text());
    // Presses on the text are the cover's.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.6, 0.6, 0.6));
    m_text->setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addWidget(m_text);
}

NoMenuView::~NoMenuView() = default;

QString NoMenuView::coverText()
{
    return QStringLiteral("This disc has no menu: it starts playing its titles at once.\n"
                          "Uncheck \"No Menu\" to design the menu pages.");
}

void NoMenuView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.1, 0.1, 0.1));
}

void NoMenuView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // An accepted press stops here; an ignored one would travel on to the parent widget.
    event->accept();
}
