#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class BackPictureItem;
class BackgroundPictureWindowController;
class MultiListImageItemView;
class QDrag;
class QMimeData;
class QScrollArea;

// The slideshow pictures of the background dialog as a grid of six 100 x 90 cells a row in
// a scroll area. A press on a cell selects its picture; dragging it inside the scroll area
// moves it in the show order, dragging it out of the scroll area deletes it; picture files
// dropped from outside are imported at the drop point. It takes the tile keys (TileKeys): the
// arrows select the neighbour, Ctrl with an arrow moves the selected picture into the
// neighbour's place as a drag does, Delete deletes it. The list holds no pictures of its
// own: it shows and edits the dialog's list and keeps one cell per picture.
//
// A picture drag is a QDrag of the private type dragMimeType, whose data is the list
// positions of the dragged pictures; the positions read back at its end are checked against
// the list, and any that are not in it are dropped.
//
// The dialog (non-owning) outlives the list; GUI thread only.
class BackPicTableView : public QWidget
{
public:
    static constexpr int columeCount = 6;
    static constexpr int cellWidth = 100;
    static constexpr int cellHeight = 90;
    static const QString dragMimeType; // "private.BackPicMediaIndexType"

    // Runs a picture drag and returns the global point where it ended; by default
    // QDrag::exec and the pointer's position after it.
    using DragRunner = std::function<QPoint(QDrag *drag)>;

    BackPicTableView(BackgroundPictureWindowController *controller, QScrollArea *scrollView);
    ~BackPicTableView() override;

    // The margin left and right of the six columns (and above and below) for a scroll area
    // of that width; never negative, so a narrow area shows the first column at its edge.
    static float gapForWidth(float scrollWidth);
    static int rowsFor(int count);
    static float heightFor(int count, float scrollWidth, float scrollHeight);
    // The cell of position index for that gap.
    static QRectF cellFrame(int index, float gap);
    // The insertion index of a point (list coordinates): the cell's index in its left half,
    // the next one in its right half, kept to 0 ... count.
    static int insertIndexAt(const QPointF &point, float gap, int count);
    // The drag data of the positions, and back; data that is not a list of positions gives
    // an empty list.
    static QByteArray dragData(const QList<int> &indexes);
    static QList<int> indexesFromDragData(const QByteArray &payload);
    // The positions that lie in a list of count pictures, ascending, each once.
    static QList<int> validIndexes(const QList<int> &indexes, int count);
    // Takes the pictures at the (valid) positions out and puts them back as one block, in
    // their order, at insertion index k of the list before the move.
    static void reorder(
        std::vector<std::shared_ptr<BackPictureItem>> &pictures, const QList<int> &indexes, int k);

    float gap() const { return m_gap; }
    int rowCount() const { return m_rowCount; }
    int insertIndex() const { return m_insertIndex; }
    // Sizes the list, makes the missing cells, moves every cell to its place (animated while
    // the list is shown) and clears the insertion marker.
    void reloadView();
    const QList<MultiListImageItemView *> &cells() const { return m_cells; }
    MultiListImageItemView *cellForPicture(const BackPictureItem *picture) const;
    // The position of the selected picture, or nothing.
    QList<int> getSelectedIndexset() const;
    void deleteSelectedItems();
    void deleteItemsWithIndexSet(const QList<int> &indexes);
    // Whether files dragged over the list are taken now: not while the dialog imports or
    // another window is modal above it.
    bool acceptsFileDrops() const;
    // The file drop: imports the paths at the marker, or at the end without one.
    void addFilesToSource(const QStringList &paths);
    // A picture drag over the point (list coordinates): the marker follows inside the scroll
    // area and disappears outside it.
    void draggingSessionMovedTo(const QPointF &point);
    // The end of a picture drag at the global point, with the drag's data: inside the scroll
    // area the dragged pictures move to the point, outside they are deleted with a puff
    // shown there.
    void doOwnDragEndedAt(const QPoint &global, const QByteArray &payload);
    void setDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }
    // The cell's press, passed on (list coordinates).
    void cellPressed(const QPointF &point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Moves the pictures at those positions to insertion index k, as a drop there does.
    void moveToInsertIndex(const QList<int> &indexes, int k);
    void adjustSelfFrame();
    void setInsertIndex(int index);
    bool insideScrollView(const QPoint &global) const;
    void startDrag();
    const std::vector<std::shared_ptr<BackPictureItem>> &sourceArray() const;

    BackgroundPictureWindowController *m_controller;
    QScrollArea *m_scrollView;
    QList<MultiListImageItemView *> m_cells;
    float m_gap = 0;
    int m_rowCount = 1;
    int m_insertIndex = -1;
    bool m_pressed = false;
    QPointF m_pressPoint;
    DragRunner m_dragRunner;
};
