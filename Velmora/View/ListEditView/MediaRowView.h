#pragma once

#include "AppExtention/Convert/MediaDataView.h"
#include "View/ListEditView/ListRowView.h"

class ClipMarkEditView;
class QLabel;
class VideoEditBtnView;

// The content list's row of a clip or a chapter: its thumbnail, name, length, chapter count
// for a merged clip, and the chapter-edit and video-edit buttons where they apply (both on
// a video clip and every chapter, the video-edit one only on a slideshow, none on a merged
// clip). Height 60; content from x 120, or 170 for a chapter.
class MediaRowView : public ListRowView, public MediaDataView
{
    Q_OBJECT
public:
    explicit MediaRowView(ListTableView *list);

    double contentLeft() const override;
    std::shared_ptr<CodingBase> object() const override;
    int64_t selectionType() const override { return 1; }
    QRectF imageRect() const;
    QRectF nameRect() const;
    QRectF timeRect() const;
    QRectF mergeInfoRect() const;
    QRectF clipMarkEditRect() const;
    QRectF videoEditBtnRect() const;
    QLabel *mediaName() const { return m_mediaName; }
    QLabel *mediaTime() const { return m_mediaTime; }
    QLabel *mergeInfo() const { return m_mergeInfo; }
    ClipMarkEditView *clipMarkEditView() const { return m_clipMarkEditView; }
    VideoEditBtnView *videoEditBtnView() const { return m_videoEditBtnView; }
    bool canDoVideoEdit() const;
    // The labels' and buttons' places, texts and presence from the clip.
    void initAllMediaControls();
    // The length label, and the title row's total for a title-level clip.
    void updateMediaTimeAfterVideoEdit();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_mediaName;
    QLabel *m_mediaTime;
    QLabel *m_mergeInfo;
    ClipMarkEditView *m_clipMarkEditView = nullptr;
    VideoEditBtnView *m_videoEditBtnView = nullptr;
};
