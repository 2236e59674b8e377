#include "View/ListEditView/VideoEditBtnView.h"

#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ListEditViewController.h"
#include "View/SlideshowView/RenderEditWndCtrl.h"
#include "View/VideoEditView/VideoEditWindowController.h"

#include <QPainter>
#include <QPainterPath>

VideoEditBtnView::VideoEditBtnView(QWidget *parent)
    : RowEditButton(QStringLiteral("Video edit"), parent)
{
}

void VideoEditBtnView::drawIcon(QPainter &painter, const QRectF &rect) const
{
    // A pencil over a frame.
    painter.setPen(QPen(QColor::fromRgbF(0.8, 0.8, 0.8), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 3, 3);
    QPainterPath pencil;
    pencil.moveTo(rect.left() + rect.width() * 0.25, rect.bottom() - rect.height() * 0.25);
    pencil.lineTo(rect.right() - rect.width() * 0.25, rect.top() + rect.height() * 0.25);
    painter.setPen(QPen(QColor::fromRgbF(0.2, 1.0, 0.2), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(pencil);
}

void VideoEditBtnView::act()
{
    const auto clip = media();
    if (!clip)
        return;
    if (!clip->isImageData()) {
        // The sheet opens and the call returns at once.
        if (const auto editor = ControllerFunction::videoEditController())
            editor->updateWindowWithMedia(clip);
        return;
    }
    const auto editor = ControllerFunction::imageEditController();
    const auto section = clip->sectionItem();
    const auto source = section ? section->superResource() : nullptr;
    const auto slideshow = source ? source->imageSource() : nullptr;
    if (!editor || !slideshow)
        return;
    // Returns after Done, the list's rows and the capacity already showing the new length
    // (the main window's follow-up); a slideshow left without photos goes when the user
    // chose so there.
    editor->startEditting(slideshow);
    if (!editor->removeEmptySlideshow())
        return;
    if (const auto list = ControllerFunction::listEditController())
        list->deleteSelectedData();
}
