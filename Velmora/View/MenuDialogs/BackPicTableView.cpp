/*
 * Lays the controller's pictures out as a grid of cells and lets the user reorder, remove and add
 * them by mouse, keyboard and file drop. The controller holds the list and the selection; this
 * view holds the cells, the gap and the insertion marker. An edit builds a new list, hands it to
 * the controller, calls reloadView to match the cells to it and then reports the change. Positions
 * for drops are gaps counted in the list as it stands before the edit.
 */
#include "View/MenuDialogs/BackPicTableView.h"
#include "AppTheme/TileKeys.h"

#include "AppExtention/Convert/BackPictureItem.h"
#include "AppTheme/DisappearingItem.h"
#include "View/MenuDialogs/BackgroundPictureWindowController.h"
#include "View/MenuDialogs/MultiListImageItemView.h"

#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QIODevice>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cmath>

const QString BackPicTableView::dragMimeType = QStringLiteral("private.BackPicMediaIndexType");

namespace {

// The drag data opens with this tag so that other data of the type reads as no positions.
constexpr quint32 dragDataTag = 0x42504931; // "BPI1"

} // namespace

BackPicTableView::BackPicTableView(
    BackgroundPictureWindowController *controller, QScrollArea *scrollView)
    : QWidget(nullptr)
    , m_controller(controller)
    , m_scrollView(scrollView)
{
    setAccessibleName(QStringLiteral("Slideshow pictures"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // The scroll area becomes the parent and owner of this widget, which is why the base was given
    // no parent.
    m_scrollView->setWidget(this);
    // adjustSelfFrame sets the size itself, from the number of pictures.
    m_scrollView->setWidgetResizable(false);
    // exec blocks until the drag ends, and the cursor's place at that moment decides what happens.
    // As a stored function it can be replaced, provided it returns a global position.
    m_dragRunner = [](QDrag *drag) {
        drag->exec(Qt::MoveAction, Qt::MoveAction);
        return QCursor::pos();
    };
}

BackPicTableView::~BackPicTableView() = default;

// Centres the columns: a width 40 larger than the cells need leaves 20 on each side, and a
// narrower one leaves 0.
float BackPicTableView::gapForWidth(float scrollWidth)
{
    return std::max(0.0f, (scrollWidth - float(columeCount * cellWidth)) / 2.0f);
}

// Rounds up: if a row held 4 cells, 8 pictures would take 2 rows and 9 would take 3.
int BackPicTableView::rowsFor(int count)
{
    return count / columeCount + (count % columeCount ? 1 : 0);
}

// The side gap serves as top and bottom margin too, hence twice. The height is at least the
// viewport's, so the empty space below the last row still receives presses and drops.
float BackPicTableView::heightFor(int count, float scrollWidth, float scrollHeight)
{
    return std::max(
        scrollHeight, 2.0f * gapForWidth(scrollWidth) + float(rowsFor(count)) * float(cellHeight));
}

QRectF BackPicTableView::cellFrame(int index, float gap)
{
    return QRectF(double(gap) + (index % columeCount) * cellWidth,
        double(gap) + (index / columeCount) * cellHeight, cellWidth, cellHeight);
}

// Gap k lies before picture k. A point in the left half of cell 5 gives 5 and one in its right
// half gives 6, which may be the first place of the next row. Points outside the cells are clamped
// to 0 and count, where count means the end of the list.
int BackPicTableView::insertIndexAt(const QPointF &point, float gap, int count)
{
    const double x = point.x() - double(gap);
    const double y = point.y() - double(gap);
    const int row = int(y / cellHeight); // truncated toward zero
    int column = int(x / cellWidth);
    if (int(x) % cellWidth > cellWidth / 2)
        ++column; // the right half of a cell
    return std::clamp(row * columeCount + column, 0, std::max(0, count));
}

QByteArray BackPicTableView::dragData(const QList<int> &indexes)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Writer and reader must name the same stream version, or the list may be read differently
    // from how it was written.
    out.setVersion(QDataStream::Qt_6_0);
    out << dragDataTag << QList<qint32>(indexes.begin(), indexes.end());
    return data;
}

QList<int> BackPicTableView::indexesFromDragData(const QByteArray &data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 tag = 0;
    QList<qint32> indexes;
    in >> tag;
    if (tag != dragDataTag)
        return {};
    in >> indexes;
    // Data cut short after the tag sets the stream's status; a partly read list is dropped whole.
    if (in.status() != QDataStream::Ok)
        return {};
    return QList<int>(indexes.begin(), indexes.end());
}

// The result is in range, ascending and without duplicates, which reorder relies on: {5, 2, 2, -1}
// with a count of 6 becomes {2, 5}.
QList<int> BackPicTableView::validIndexes(const QList<int> &indexes, int count)
{
    QList<int> valid;
    for (const int index : indexes)
        if (index >= 0 && index < count)
            valid << index;
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
    return valid;
}

// Moves the pictures at indexes, as one block in list order, to gap k of the list before the move.
// For A B C D E with index 1 and k = 4, B is taken out, one dragged index lies below k, and B goes
// in at 3: A C D B E.
void BackPicTableView::reorder(
    std::vector<std::shared_ptr<BackPictureItem>> &pictures, const QList<int> &indexes, int k)
{
    const QList<int> dragged = validIndexes(indexes, int(pictures.size()));
    if (dragged.isEmpty())
        return;
    std::vector<std::shared_ptr<BackPictureItem>> block;
    int below = 0;
    for (const int index : dragged) {
        block.push_back(pictures[size_t(index)]);
        if (index < k)
            ++below;
    }
    // Erasing from the highest index down keeps the remaining indexes valid.
    for (auto it = dragged.rbegin(); it != dragged.rend(); ++it)
        pictures.erase(pictures.begin() + *it);
    const auto at = std::clamp<std::ptrdiff_t>(k - below, 0, std::ptrdiff_t(pictures.size()));
    pictures.insert(pictures.begin() + at, block.begin(), block.end());
}

const std::vector<std::shared_ptr<BackPictureItem>> &BackPicTableView::sourceArray() const
{
    return m_controller->multiSourceArray();
}

// Refreshes m_gap, which the cell places, the drop positions and the marker share. It has to run
// again when the viewport or the number of pictures changes, or these no longer match what is on
// screen.
void BackPicTableView::adjustSelfFrame()
{
    const QSize viewport = m_scrollView->viewport()->size();
    const int count = int(sourceArray().size());
    m_gap = gapForWidth(float(viewport.width()));
    m_rowCount = std::max(1, rowsFor(count));
    const float height = heightFor(count, float(viewport.width()), float(viewport.height()));
    resize(viewport.width(), int(std::ceil(height)));
}

// Cells are matched to pictures by object, not by position, so a picture that only moved keeps its
// cell and slides to the new place. Ends by clearing the marker, whose index belonged to the
// previous order.
void BackPicTableView::reloadView()
{
    adjustSelfFrame();
    // Cells of pictures that left the list go with them.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const auto picture = (*it)->data();
        const bool kept = picture
            && std::find(sourceArray().begin(), sourceArray().end(), picture)
                != sourceArray().end();
        if (kept) {
            ++it;
            continue;
        }
        (*it)->deleteLater();
        (*it)->hide();
        it = m_cells.erase(it);
    }
    // A hidden view has no movement to show, so its cells are placed without animation.
    const bool animated = isVisible();
    const auto selected = m_controller->selectedImageItem();
    int i = 0;
    for (const auto &picture : sourceArray()) {
        MultiListImageItemView *cell = cellForPicture(picture.get());
        const QRectF place = cellFrame(i, m_gap);
        if (!cell) {
            cell = new MultiListImageItemView(picture, m_controller, this);
            // New cells come in from just above the visible top.
            cell->setGeometry(int(place.x()), -cellHeight, cellWidth, cellHeight);
            m_cells << cell;
        }
        cell->show();
        // Puts the selected cell above its neighbours while they slide past each other.
        if (picture == selected)
            cell->raise();
        cell->moveTo(place.toRect(), animated);
        cell->update();
        ++i;
    }
    setInsertIndex(-1);
}

MultiListImageItemView *BackPicTableView::cellForPicture(const BackPictureItem *picture) const
{
    for (MultiListImageItemView *cell : m_cells)
        if (cell->data().get() == picture)
            return cell;
    return nullptr;
}

// Gives one index or an empty list; a selection that is no longer in the list counts as none.
QList<int> BackPicTableView::getSelectedIndexset() const
{
    const auto selected = m_controller->selectedImageItem();
    const auto &pictures = sourceArray();
    const auto it = std::find(pictures.begin(), pictures.end(), selected);
    if (!selected || it == pictures.end())
        return {};
    return { int(it - pictures.begin()) };
}

void BackPicTableView::deleteSelectedItems()
{
    deleteItemsWithIndexSet(getSelectedIndexset());
}

// Moves the selection off the doomed pictures first, then drops their cells, and replaces the list
// last, since the indexes refer to the old one. Does nothing when no index is valid.
void BackPicTableView::deleteItemsWithIndexSet(const QList<int> &indexes)
{
    const QList<int> doomed = validIndexes(indexes, int(sourceArray().size()));
    if (doomed.isEmpty())
        return;
    const auto selected = m_controller->selectedImageItem();
    bool selectedGoes = false;
    for (const int index : doomed)
        selectedGoes = selectedGoes || sourceArray()[size_t(index)] == selected;
    // Called while the old list is still in place, so that a neighbour can be found from the
    // present position.
    if (selectedGoes)
        m_controller->b_selectNextImageDataWhenDelete();
    std::vector<std::shared_ptr<BackPictureItem>> kept;
    for (int i = 0; i < int(sourceArray().size()); ++i)
        if (!doomed.contains(i))
            kept.push_back(sourceArray()[size_t(i)]);
    // A selection moved onto another doomed picture (two deleted side by side) goes too.
    if (selectedGoes && m_controller->selectedImageItem()
        && std::find(kept.begin(), kept.end(), m_controller->selectedImageItem()) == kept.end())
        m_controller->b_selectBackImageItem(kept.empty() ? nullptr : kept.front());
    for (const int index : doomed)
        if (MultiListImageItemView *cell = cellForPicture(sourceArray()[size_t(index)].get())) {
            m_cells.removeOne(cell);
            cell->clearData();
            // deleteLater keeps the cell alive until the event loop runs again, so it is hidden
            // now.
            cell->hide();
            cell->deleteLater();
        }
    m_controller->replaceMultiSourceArray(std::move(kept));
    reloadView();
    m_controller->b_imageSourceHasChanged();
}

bool BackPicTableView::acceptsFileDrops() const
{
    if (m_controller->isImporting())
        return false;
    // While another window is modal, a drop here would change a list the user is otherwise kept
    // from editing.
    const QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal == window();
}

void BackPicTableView::addFilesToSource(const QStringList &paths)
{
    const int count = int(sourceArray().size());
    // Read before the marker is cleared on the next line. No marker, or one past the end, means
    // the files are appended.
    const int at = m_insertIndex < 0 || m_insertIndex > count ? count : m_insertIndex;
    setInsertIndex(-1);
    m_controller->importImageDataFromFile(paths, at);
}

// Use this instead of writing the member: the controller keeps its own copy of the index, and the
// marker needs a repaint. -1 means no marker.
void BackPicTableView::setInsertIndex(int index)
{
    m_insertIndex = index;
    m_controller->setInsertIndex(index);
    update();
}

// Compares in global coordinates, because this widget can be taller than the part the viewport
// shows.
bool BackPicTableView::insideScrollView(const QPoint &global) const
{
    const QWidget *viewport = m_scrollView->viewport();
    return viewport->rect().contains(viewport->mapFromGlobal(global));
}

void BackPicTableView::draggingSessionMovedTo(const QPointF &point)
{
    if (insideScrollView(mapToGlobal(point.toPoint())))
        setInsertIndex(insertIndexAt(point, m_gap, int(sourceArray().size())));
    else
        setInsertIndex(-1);
}

// Completes a picture drag: inside the viewport the pictures move to the gap under the cursor,
// outside it they are removed. The positions are checked again, as the list may have become
// shorter while the drag ran.
void BackPicTableView::doOwnDragEndedAt(const QPoint &global, const QByteArray &payload)
{
    m_pressed = false;
    const QList<int> dragged
        = validIndexes(indexesFromDragData(payload), int(sourceArray().size()));
    if (dragged.isEmpty()) {
        setInsertIndex(-1);
        return;
    }
    if (insideScrollView(global)) {
        moveToInsertIndex(
            dragged, insertIndexAt(mapFromGlobal(global), m_gap, int(sourceArray().size())));
    } else {
        DisappearingItem::showPoof(global, QStringLiteral("Picture removed"));
        setInsertIndex(-1);
        deleteItemsWithIndexSet(dragged);
    }
}

void BackPicTableView::moveToInsertIndex(const QList<int> &indexes, int k)
{
    auto pictures = sourceArray();
    reorder(pictures, indexes, k);
    m_controller->replaceMultiSourceArray(std::move(pictures));
    reloadView();
    m_controller->b_imageSourceHasChanged();
}

// Notes whether the press fell on a picture; without that a later move starts no drag.
void BackPicTableView::cellPressed(const QPointF &point)
{
    setFocus(Qt::MouseFocusReason);
    m_pressed = false;
    for (const MultiListImageItemView *cell : m_cells)
        if (cell->contentFrame().contains(point)) {
            m_pressed = true;
            m_pressPoint = point;
            return;
        }
}

void BackPicTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        cellPressed(event->position());
    event->accept();
}

void BackPicTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the blocking drag, so that further move events cannot start a second one.
    m_pressed = false;
    startDrag();
}

void BackPicTableView::startDrag()
{
    const MultiListImageItemView *dragged = nullptr;
    for (const MultiListImageItemView *cell : m_cells)
        if (cell->contentFrame().contains(m_pressPoint)) {
            dragged = cell;
            break;
        }
    // The pressed cell supplies the image, but the selection supplies the positions; with nothing
    // selected there is no drag.
    const QList<int> indexes = getSelectedIndexset();
    if (!dragged || !dragged->data() || indexes.isEmpty())
        return;
    const QByteArray payload = dragData(indexes);
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(dragMimeType, payload);
    drag->setMimeData(mime);
    const QImage image = dragged->data()->draggedImage();
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        // Keeps the picture under the pointer where it was gripped: a press at (130, 90) on a cell
        // at (100, 60) gives (30, 30).
        drag->setHotSpot((m_pressPoint - dragged->geometry().topLeft()).toPoint());
    }
    // This cursor shows where no target accepts the drag, which is where letting go can remove the
    // picture.
    drag->setDragCursor(DisappearingItem::cursorPixmap(), Qt::IgnoreAction);
    const QPoint end = m_dragRunner(drag);
    drag->deleteLater();
    // Uses the local payload, since the mime data goes with the drag object.
    doOwnDragEndedAt(end, payload);
}

void BackPicTableView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    setInsertIndex(-1);
    event->accept();
}

void BackPicTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelectedItems();
        return;
    }
    const QList<int> selected = getSelectedIndexset();
    const int count = int(sourceArray().size());
    // For a Reorder from 2 to 3 the gap passed below is 4; reorder takes one off for the picture
    // itself, which lands at 3. From 2 to 1 the gap is simply 1.
    const TileKeys::Step step
        = TileKeys::step(*event, selected.isEmpty() ? -1 : selected.front(), count, columeCount);
    if (step.action == TileKeys::Action::Move) {
        m_controller->b_selectBackImageItem(sourceArray()[size_t(step.target)]);
    } else if (step.action == TileKeys::Action::Reorder) {
        // The gap a drop would use: before the neighbour going back, after it going on.
        moveToInsertIndex(selected, step.target > selected.front() ? step.target + 1 : step.target);
    } else {
        // Keys without a meaning here go to the base class, which lets a parent widget handle
        // them.
        QWidget::keyPressEvent(event);
        return;
    }
    update();
    // Where the cell goes, not where its move animation has it now.
    if (MultiListImageItemView *cell = cellForPicture(m_controller->selectedImageItem().get())) {
        const QRect place = cell->targetFrame();
        // Half the cell's size as margin around its centre brings the whole cell into view.
        m_scrollView->ensureVisible(
            place.center().x(), place.center().y(), place.width() / 2, place.height() / 2);
    }
}

void BackPicTableView::paintEvent(QPaintEvent *)
{
    if (m_insertIndex < 0)
        return;
    QPainter painter(this);
    // A gap at the end of a row is drawn at the start of the next one, as the remainder is then 0.
    const double x = double(m_gap) + (m_insertIndex % columeCount) * cellWidth;
    const double y = double(m_gap) + (m_insertIndex / columeCount) * cellHeight;
    painter.setPen(QPen(Qt::green, 3));
    painter.drawLine(QPointF(x, y), QPointF(x, y + cellHeight));
}

void BackPicTableView::dragEnterEvent(QDragEnterEvent *event)
{
    // The data holds positions in this view's list, so a drag of the same type from another widget
    // is not taken as a move.
    if (event->mimeData()->hasFormat(dragMimeType) && event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        // Accepted without asking acceptsFileDrops; dragMoveEvent asks at each move, so a drag
        // that entered during an import can be taken once that ends.
        event->accept();
        return;
    }
    event->ignore();
}

void BackPicTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(dragMimeType) && event->source() == this) {
        draggingSessionMovedTo(event->position());
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    if (event->mimeData()->hasUrls() && acceptsFileDrops()) {
        setInsertIndex(insertIndexAt(event->position(), m_gap, int(sourceArray().size())));
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    // Takes the marker away, so that it does not promise a drop that would be refused.
    setInsertIndex(-1);
    event->ignore();
}

void BackPicTableView::dragLeaveEvent(QDragLeaveEvent *)
{
    setInsertIndex(-1);
}

void BackPicTableView::dropEvent(QDropEvent *event)
{
    // A picture drag ends in startDrag, from where it ended.
    if (event->mimeData()->hasFormat(dragMimeType) && event->source() == this) {
        // Only accepts: moving the pictures here as well would apply the move twice.
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    if (!event->mimeData()->hasUrls() || !acceptsFileDrops()) {
        setInsertIndex(-1);
        event->ignore();
        return;
    }
    QStringList paths;
    // Addresses that are not local files are skipped, so a mixed drop imports just the local ones;
    // a drop with none is refused.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty()) {
        setInsertIndex(-1);
        event->ignore();
        return;
    }
    // The marker of the last move stands at the drop point.
    setInsertIndex(insertIndexAt(event->position(), m_gap, int(sourceArray().size())));
    addFilesToSource(paths);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
