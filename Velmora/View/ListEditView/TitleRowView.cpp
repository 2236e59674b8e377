/*
 * Shows a title's name, its clip count and its total time in three labels over a painted box.
 * initAllTitleControls renews places and texts together, while flushTitleAllTimeAfterVideoEdit
 * renews only the time, for a clip row whose length has changed. Both take the time from
 * totalTimeInTitle, which sums the clips afresh on each call and stores nothing.
 */
#include "View/ListEditView/TitleRowView.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/DVDCapacity.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaData.h"

#include <QLabel>
#include <QPainter>

TitleRowView::TitleRowView(ListTableView *list)
    : ListRowView(list)
    , m_titleName(makeLabel(this))
    , m_titleChapter(makeLabel(this))
    , m_titleTime(makeLabel(this))
{
}

std::shared_ptr<CodingBase> TitleRowView::object() const
{
    return title();
}

QRectF TitleRowView::imageRect() const
{
    return QRectF(contentRect().x() + 5, (contentRect().height() - 25) / 2, 25, 25);
}

QRectF TitleRowView::nameRect() const
{
    // The three labels share a 25-pixel strip at the bottom of the content and follow each other
    // from the icon with gaps of 10, so widening one moves those to its right.
    return QRectF(imageRect().right() + 10, contentRect().height() - 25, 200, 25);
}

QRectF TitleRowView::chapterRect() const
{
    return QRectF(nameRect().right() + 10, contentRect().height() - 25, 200, 25);
}

QRectF TitleRowView::timeRect() const
{
    return QRectF(chapterRect().right() + 10, contentRect().height() - 25, 100, 25);
}

void TitleRowView::initAllTitleControls()
{
    m_titleName->setGeometry(nameRect().toRect());
    m_titleChapter->setGeometry(chapterRect().toRect());
    m_titleTime->setGeometry(timeRect().toRect());
    const auto shown = title();
    // Counts the title's direct clips, a merged clip as one whatever its chapters. With 0 or 1 the
    // label is empty; with 2 it reads "Submenu 2 video titles".
    const size_t count = shown ? shown->mediaDataArray().size() : 0;
    m_titleName->setText(shown ? shown->name() : QString());
    m_titleChapter->setText(
        count < 2 ? QString() : QStringLiteral("Submenu %1 video titles").arg(count));
    m_titleTime->setText(totalTimeInTitle());
    for (QLabel *label : { m_titleName, m_titleChapter, m_titleTime })
        label->setAccessibleName(label->text());
    setAccessibleName(m_titleName->text());
    update();
}

void TitleRowView::flushTitleAllTimeAfterVideoEdit()
{
    // The text and the accessible name are set together, or a reader would still be told the old
    // time.
    m_titleTime->setText(totalTimeInTitle());
    m_titleTime->setAccessibleName(m_titleTime->text());
    update();
}

QString TitleRowView::totalTimeInTitle() const
{
    double seconds = 0;
    if (const auto shown = title()) {
        for (const auto &media : shown->mediaDataArray()) {
            // A merged clip counts through its chapters and not by a time of its own: a clip of 60
            // seconds and a merged one with chapters of 30 and 45 give 135. A title without clips,
            // or a row without a title, gives 0.
            if (media->hasSubMedia()) {
                for (const auto &chapter : media->subMediaArray())
                    seconds += DVDCapacity::titleMediaDataTime(*chapter);
            } else {
                seconds += DVDCapacity::titleMediaDataTime(*media);
            }
        }
    }
    return CommonFunction::timeStrFromSecond(float(seconds));
}

void TitleRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cr = contentRect();
    // The box is 35 high whatever the row's height and stops 5 pixels short of the content's right
    // edge.
    const QRectF box(cr.x(), 0, cr.width() - 5, 35);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.1, 0.1, 0.1));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(QColor::fromRgbF(0.03, 0.03, 0.03));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in on each side keeps the one-pixel outline within the filled box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // Comes after the box, whose opaque fill would otherwise cover the selection, and before the
    // icon, which stays on top.
    fillSelection(painter);
    // The title icon: a frame of film.
    const QRectF icon = imageRect().adjusted(2, 5, -2, -5);
    // The 25-pixel square shrinks to a frame 21 wide and 15 high; the upright lines, 5 in from
    // each side, leave 11 between them.
    painter.setPen(QPen(QColor::fromRgbF(0.8, 0.8, 0.8), 1.5));
    painter.drawRoundedRect(icon, 2, 2);
    painter.drawLine(QPointF(icon.left() + 5, icon.top()), QPointF(icon.left() + 5, icon.bottom()));
    painter.drawLine(
        QPointF(icon.right() - 5, icon.top()), QPointF(icon.right() - 5, icon.bottom()));
}
