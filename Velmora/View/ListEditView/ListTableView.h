#pragma once

#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <memory>

class CodingBase;
class DVDPageData;
class DVDTitleData;
class InsertLineView;
class ListEditViewControllerImp;
class ListRowView;
class ListStructure;
class MediaData;
class QLabel;
class QScrollArea;
class QTimer;

// The content list of the "source" tab: the tree of list pages, their titles, the titles'
// clips and the chapters of merged clips, one row widget each, stacked from the top in
// tree order with a 15-pixel gap below every row and dashed tree lines at the left. The
// model objects hold their rows; the list makes a row for an object that has none, names
// every object after its place and source at every reload, and takes out of itself the
// rows of objects that have left the tree.
//
// Rows are dragged by the list's own engine, not QDrag (which reports neither every move
// nor a drop outside the window): a press on a row's content and a move past the drag
// distance start it; a translucent picture of the row follows the pointer; every move works
// out the placement under the pointer and shows it with the green marker; near the top or
// bottom edge of the scroll area the list scrolls on. The release moves or merges the row as
// placed; on the scroll area's frame or the tab's button bar it changes nothing; beyond both
// it deletes the row, with a puff, after a question when the row is a title or page that
// holds clips. The cursor says which of the three a release would do.
// Files dragged from outside take the clip rules of that placement.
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
    // What lies under a dragged row's pointer.
    enum DragToType {
        DragToNone = 0,
        DragToAboveAll = 1,
        DragToChapter = 2,
        DragToMedia = 3,
        DragToTitle = 4,
        DragToPage = 5,
        DragToTitleBlock = 6,
        DragToPageBlock = 7,
        DragToBelowAll = 8,
    };
    // One move of a row drag at the point (list coordinates): resetStatus, then the rules of
    // the selection's kind (clip, title or page).
    void updatePlacementForRowDragAt(const QPointF &point);
    // One move of a file drag: the clip rules, without resetStatus.
    void updatePlacementForFileDragAt(const QPointF &point);
    // No placement and no marker; the kinds and targets of the last placement stay.
    void resetStatus();
    int dragToType() const { return m_dragToType; }
    InsertLineView *lineView() const { return m_lineView; }

    // The row drag, as the rows report their press, moves and release (global positions).
    void rowPressed(ListRowView *row, const QPointF &local, const QPointF &global);
    void rowMoved(const QPointF &global);
    void rowReleased(const QPointF &global);
    bool isDragging() const { return m_dragging; }
    // The end of a row drag at the global point: inside the scroll area the placement is
    // carried out and the moved row shown; beyond the scroll area and the tab's button bar
    // the dragged object is deleted; the list reloads either way.
    void dragEndedAt(const QPointF &global);
    // What a release at the global point does.
    enum DropArea { DropOnList, DropKept, DropOutside };
    DropArea dropAreaAt(const QPointF &global) const;

    // Scrolls the list so that the rows of first to last (or first alone) are in sight, the
    // first one whole where they do not all fit.
    void scrollToRows(const std::shared_ptr<CodingBase> &first,
        const std::shared_ptr<CodingBase> &last = nullptr);
    // Whether the list is shown and the selection's row lies wholly out of its visible part.
    bool isSelectionOutOfSight() const;
    // Asks, in a window-modal message box, whether the selection is to be deleted, saying
    // what it holds; Yes deletes it (with a puff at poofAt when given), No keeps everything.
    void deleteSelectionAfterQuestion(const QPoint *poofAt = nullptr);
    // The question's text for the selection, naming what a title or page holds.
    QString deletionQuestion() const;
    // Whether the selection is a title or page that holds clips.
    bool selectionHoldsClips() const;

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
    // Up and Down move the selection row by row; Return opens the selected clip's editor.
    // Ctrl+Up and Ctrl+Down are the window's Move Up and Move Down, Delete its Delete.
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void updateTableFrame();
    void flushAllItemView();
    void startDrag();
    // Above the first row or below the last: dragToType 1 or 8, and true.
    bool flushDragToTypeAboveOrBelow(const QPointF &point);
    void flushDragToTypeForMediaWithPoint(const QPointF &point);
    void updateDragMediaInformationWithPoint(const QPointF &point);
    void flushInsertLineViewForDragMedia();
    void flushDragToTypeForTitleWithPoint(const QPointF &point);
    void updateDragTitleInformationWithPoint(const QPointF &point);
    void flushInsertLineViewForDragTitle();
    void flushDragToTypeForPageWithPoint(const QPointF &point);
    void updateDragPageInformationWithPoint(const QPointF &point);
    void flushInsertLineViewForDragPage();
    QScrollArea *scrollArea() const;
    // The placement and the cursor for the pointer at the global point.
    void trackDragAt(const QPointF &global);
    void updateDragCursor(const QPointF &global);
    // Starts or stops the scrolling of a drag near the scroll area's top or bottom edge.
    void updateAutoScroll(const QPointF &global);
    void autoScrollStep();

    ListEditViewControllerImp *m_controller;
    ListStructure *m_structure;
    double m_maxHeightOfFrame = 10;
    QPixmap m_mouseDraggedImage;
    InsertLineView *m_lineView;
    int m_dragToType = DragToNone;
    // The areas of the last move; weak, so that a removed object is never a target.
    std::weak_ptr<DVDPageData> m_dragToPage;
    std::weak_ptr<DVDTitleData> m_dragToTitle;
    std::weak_ptr<MediaData> m_dragToMedia;
    std::weak_ptr<MediaData> m_dragToSubMedia;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressGlobal;
    QPointF m_lastDragGlobal;
    QTimer *m_autoScroll;
    int m_autoScrollStep = 0;
    QPointF m_grabOffset;
    QLabel *m_floating = nullptr;
    bool m_cursorOverridden = false;
};
