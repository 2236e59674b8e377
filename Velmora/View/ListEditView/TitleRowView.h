#pragma once

#include "AppExtention/Convert/TitleDataView.h"
#include "View/ListEditView/ListRowView.h"

class QLabel;

// The content list's row of a title: an icon, the title's name, "Submenu N video titles"
// when it holds two clips or more, and its length. Height 35; content from x 70.
class TitleRowView : public ListRowView, public TitleDataView
{
    Q_OBJECT
public:
    explicit TitleRowView(ListTableView *list);

    double contentLeft() const override { return 70; }
    std::shared_ptr<CodingBase> object() const override;
    int64_t selectionType() const override { return 2; }
    QRectF imageRect() const;
    QRectF nameRect() const;
    QRectF chapterRect() const;
    QRectF timeRect() const;
    QLabel *titleName() const { return m_titleName; }
    QLabel *titleChapter() const { return m_titleChapter; }
    QLabel *titleTime() const { return m_titleTime; }
    // The labels' places and texts from the title.
    void initAllTitleControls();
    void flushTitleAllTimeAfterVideoEdit();
    // The title's length as a clock text: its clips, a merged clip counted by its chapters.
    QString totalTimeInTitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_titleName;
    QLabel *m_titleChapter;
    QLabel *m_titleTime;
};
