#pragma once

#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <memory>

class DVDPageData;
class DVDTitleData;
class ListEditViewControllerImp;
class ListStructure;
class MediaData;

// The content list of the "source" tab: the tree of list pages, their titles, the titles'
// clips and the chapters of merged clips, one row widget each, stacked from the top in
// tree order with a 15-pixel gap below every row and dashed tree lines at the left. The
// model objects hold their rows; the list makes a row for an object that has none, names
// every object after its place and source at every reload, and takes out of itself the
// rows of objects that have left the tree. Files dropped on it are imported where the
// row under the drop says.
//
// Threads: GUI thread only.
class ListTableView : public QWidget
{
    Q_OBJECT
public:
    ListTableView(
        ListEditViewControllerImp *controller, ListStructure *structure, QWidget *parent = nullptr);
    ~ListTableView() override;

    ListStructure *structure() const { return m_structure; }
    ListEditViewControllerImp *controller() const { return m_controller; }

    // Subtree heights: each row's height plus the 15 gap.
    static double heightOfMediaData(const MediaData &media);
    static double heightOfTitleData(const DVDTitleData &title);
    static double heightOfPage(const DVDPageData &page);
    // A text of more than 23 characters (graphemes) as its first 9, "..." and its last 10.
    static QString p_nameStringWithIn23Length(const QString &text);

    // Sizes the list, makes and names the rows, stacks them, clears the drop placement and
    // reports the change to the controller (listSourceHasChanged).
    void reloadView();
    // The content height of the last reload.
    double maxHeightOfFrame() const { return m_maxHeightOfFrame; }
    // Whether the point (list coordinates) lies in a row's content frame.
    bool isMouseClickHittedSubView(const QPointF &point) const;
    // The placement that a drop at the point (list coordinates) makes.
    void updatePlacementForDropAt(const QPointF &point);
    void resetStatus();

    // The selection changed through a row.
    void selectedTypeDataChanged();
    // The page rows draw the current-page mark again.
    void refreshPageRows();
    // The translucent picture of the last row pressed.
    QPixmap mouseDraggedImage() const { return m_mouseDraggedImage; }
    void setMouseDraggedImage(const QPixmap &image) { m_mouseDraggedImage = image; }
    // Whether files dragged over the list are taken now: not while a modal window is up or
    // an import runs.
    bool acceptsFileDrops() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void updateTableFrame();
    void flushAllItemView();

    ListEditViewControllerImp *m_controller;
    ListStructure *m_structure;
    double m_maxHeightOfFrame = 10;
    QPixmap m_mouseDraggedImage;
};
