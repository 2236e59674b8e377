#pragma once

#include "AppExtention/Convert/DVDPageDataView.h"
#include "View/ListEditView/ListRowView.h"

// The content list's row of a list page: an arrow, the page's name (with the current-page
// mark) and its title count, drawn afresh at every paint. Height 40; content from x 0.
class PageRowView : public ListRowView, public DVDPageDataView
{
    Q_OBJECT
public:
    explicit PageRowView(ListTableView *list);

    double contentLeft() const override { return 0; }
    std::shared_ptr<CodingBase> object() const override;
    int64_t selectionType() const override { return 3; }
    QRectF imageRect() const;
    QRectF pageNameRect() const;
    QRectF titleCountsRect() const;
    // The name as shown: with "  -  ( current page )" on the current page.
    QString shownName() const;
    QString titleCountText() const;
    void initAllPageControls();

protected:
    void select() override;
    void paintEvent(QPaintEvent *event) override;
};
