/*
 * Paints its pictures in code, so no image files are needed: a cross for the drag cursor and three
 * overlapping discs for the puff. showPoof() hands the puff to a top-level label that nobody
 * keeps; the label's own fade closes it, and closing deletes it.
 */
#include "AppTheme/DisappearingItem.h"

#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>

QPixmap DisappearingItem::cursorPixmap()
{
    QPixmap cursor(24, 24);
    cursor.fill(Qt::transparent);
    QPainter painter(&cursor);
    painter.setRenderHint(QPainter::Antialiasing);
    // The wide white strokes go first, so the 2 pixel black ones leave a white edge 1 pixel wide
    // on either side.
    painter.setPen(QPen(Qt::white, 4));
    painter.drawLine(5, 5, 19, 19);
    painter.drawLine(19, 5, 5, 19);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(5, 5, 19, 19);
    painter.drawLine(19, 5, 5, 19);
    return cursor;
}

QCursor DisappearingItem::cursor()
{
    return QCursor(cursorPixmap(), 12, 12);
}

void DisappearingItem::showPoof(const QPoint &global, const QString &accessibleName)
{
    QPixmap puff(40, 40);
    puff.fill(Qt::transparent);
    QPainter painter(&puff);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 235, 235, 220));
    for (const QPointF &centre : { QPointF(14, 22), QPointF(26, 22), QPointF(20, 14) })
        painter.drawEllipse(centre, 10, 10);
    painter.end();
    auto *poof = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    poof->setAttribute(Qt::WA_TranslucentBackground);
    poof->setAttribute(Qt::WA_TransparentForMouseEvents);
    poof->setAttribute(Qt::WA_DeleteOnClose);
    poof->setAccessibleName(accessibleName);
    poof->setPixmap(puff);
    poof->resize(puff.size());
    // Half of the 40 pixel picture, so that its centre lands on the point.
    poof->move(global - QPoint(20, 20));
    poof->show();
    // Owned by the label, so both go together.
    auto *fade = new QPropertyAnimation(poof, "windowOpacity", poof);
    fade->setDuration(250);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, poof, &QWidget::close);
    fade->start();
}
