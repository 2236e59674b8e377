/*
 * Lays out, fills and paints the list row of one clip or chapter. The rectangles form a chain from
 * the content rect: thumbnail first, then the name, then the two buttons, so a change to an early
 * one shifts those after it. initAllMediaControls brings labels and buttons in line with the clip
 * and ends in the length update, which can go on to the title row's total. Painting adds only the
 * selection and the thumbnail; the labels and buttons are child widgets.
 */
#include "View/ListEditView/MediaRowView.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/DVDCapacity.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaData.h"
#include "View/ListEditView/ClipMarkEditView.h"
#include "View/ListEditView/TitleRowView.h"
#include "View/ListEditView/VideoEditBtnView.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

MediaRowView::MediaRowView(ListTableView *list)
    : ListRowView(list)
    , m_mediaName(makeLabel(this))
    , m_mediaTime(makeLabel(this))
    , m_mergeInfo(makeLabel(this))
{
    // A name is shown literally: with QLabel's automatic format, one holding tags could be taken
    // for rich text. The two buttons are not made here and stay null until initAllMediaControls
    // runs.
    m_mediaName->setTextFormat(Qt::PlainText);
}

double MediaRowView::contentLeft() const
{
    // A chapter's content starts 50 pixels further in than a clip's; a row without a clip takes
    // the clip's 120.
    const auto shown = media();
    return shown && shown->isSubMedia() ? 170 : 120;
}

std::shared_ptr<CodingBase> MediaRowView::object() const
{
    return media();
}

QRectF MediaRowView::imageRect() const
{
    const QRectF cr = contentRect();
    // The width follows from the height: content 60 high at x 120 gives (60 - 10) / 3 * 4, about
    // 66.7 wide and 54 high, starting at x 125.
    return QRectF(cr.x() + 5, 3, (cr.height() - 10) / 3 * 4, cr.height() - 6);
}

QRectF MediaRowView::nameRect() const
{
    return QRectF(imageRect().right() + 10, 10, 300, 20);
}

QRectF MediaRowView::timeRect() const
{
    return QRectF(imageRect().right() + 13, contentRect().height() - 25, 300, 20);
}

QRectF MediaRowView::mergeInfoRect() const
{
    return QRectF(imageRect().right() + 320, contentRect().height() - 40, 200, 20);
}

QRectF MediaRowView::clipMarkEditRect() const
{
    // A square with 7.5 above and below: 45 by 45 in a content height of 60.
    const double side = contentRect().height() - 15;
    return QRectF(nameRect().right() + 200, 7.5, side, side);
}

QRectF MediaRowView::videoEditBtnRect() const
{
    const double side = contentRect().height() - 15;
    return QRectF(clipMarkEditRect().right() + 100, 7.5, side, side);
}

bool MediaRowView::canDoVideoEdit() const
{
    // A merged clip is not edited as a whole; its chapters have rows and buttons of their own.
    const auto shown = media();
    return shown && !shown->hasSubMedia();
}

void MediaRowView::initAllMediaControls()
{
    const auto shown = media();
    // The buttons are made on the first call and kept. setMedia runs only then, so they stay with
    // the clip the row had at that time, while texts and places are renewed on every call.
    if (!m_clipMarkEditView) {
        m_clipMarkEditView = new ClipMarkEditView(this);
        m_clipMarkEditView->setMedia(shown);
        m_clipMarkEditView->setPressHandler([this] { select(); });
    }
    if (!m_videoEditBtnView) {
        m_videoEditBtnView = new VideoEditBtnView(this);
        m_videoEditBtnView->setMedia(shown);
        m_videoEditBtnView->setPressHandler([this] { select(); });
    }
    // The geometry comes before the texts, because the name is cut to the label's width at that
    // moment.
    m_mediaName->setGeometry(nameRect().toRect());
    m_mediaTime->setGeometry(timeRect().toRect());
    m_mergeInfo->setGeometry(mergeInfoRect().toRect());
    m_clipMarkEditView->setGeometry(clipMarkEditRect().toRect());
    m_videoEditBtnView->setGeometry(videoEditBtnRect().toRect());
    const QString name = shown ? shown->name() : QString();
    // Cut at the tail where it does not fit.
    m_mediaName->setText(
        m_mediaName->fontMetrics().elidedText(name, Qt::ElideRight, m_mediaName->width()));
    // A reader gets the whole name even where the label shows a cut one.
    m_mediaName->setAccessibleName(name);
    m_mergeInfo->setText(shown && shown->hasSubMedia()
            ? QStringLiteral("%1 video chapters").arg(shown->subMediaArray().size())
            : QString());
    m_mergeInfo->setAccessibleName(m_mergeInfo->text());
    updateMediaTimeAfterVideoEdit();
    const bool edit = canDoVideoEdit();
    m_videoEditBtnView->setVisible(edit);
    // A slideshow clip keeps just the video-edit button, and a merged clip, for which edit is
    // false, shows neither.
    m_clipMarkEditView->setVisible(edit && !(shown && shown->isImageData()));
    setAccessibleName(name);
    update();
}

void MediaRowView::updateMediaTimeAfterVideoEdit()
{
    const auto shown = media();
    double seconds = 0;
    if (shown) {
        // A merged clip that counts as image data is summed chapter by chapter, each by its own
        // kind: a photo chapter of 10 seconds and a video chapter of 20 give 30.
        if (shown->isImageData() && shown->hasSubMedia()) {
            for (const auto &chapter : shown->subMediaArray()) {
                seconds += chapter->isImageData() ? chapter->imageDataDuration()
                                                  : DVDCapacity::totalMediaDataTime(*chapter);
            }
        } else if (shown->isImageData()) {
            seconds = shown->imageDataDuration();
        } else {
            seconds = DVDCapacity::totalMediaDataTime(*shown);
        }
    }
    m_mediaTime->setText(CommonFunction::timeStrFromSecond(float(seconds)));
    m_mediaTime->setAccessibleName(m_mediaTime->text());
    // The length of a single clip counts in its title, so the title row's total is renewed too.
    // The cast gives null where the title has no TitleRowView, and the total is then left alone.
    if (shown && !shown->hasSubMedia()) {
        const auto title = shown->superTitleData();
        const auto row
            = title ? std::dynamic_pointer_cast<TitleRowView>(title->titleDataView()) : nullptr;
        if (row)
            row->flushTitleAllTimeAfterVideoEdit();
    }
}

void MediaRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillSelection(painter);
    const auto shown = media();
    // The thumbnail is decoded on the first paint that needs it, and the callback asks for another
    // paint. QPointer turns null when the row is destroyed, so a late callback does nothing.
    if (shown && shown->previewPending())
        shown->decodePendingPreview([row = QPointer<MediaRowView>(this)] {
            if (row)
                row->update();
        });
    const QImage preview = shown ? shown->previewImage() : QImage();
    if (preview.isNull())
        return;
    const QRectF image = imageRect();
    // A soft black shadow around the thumbnail.
    painter.setRenderHint(QPainter::Antialiasing);
    // The four fills overlap: the outermost pixel ring is covered once, at about 12 percent black,
    // and the ring next to the picture four times, at about 39 percent.
    for (int blur = 4; blur > 0; --blur) {
        painter.fillRect(image.adjusted(-blur, -blur, blur, blur), QColor(0, 0, 0, 30));
    }
    painter.drawImage(image, preview);
}
