/*
 * Runs the photo sort sheet modally over a list owned by the caller. Opening it queues one
 * background job that makes the thumbnails and then hands them to the GUI thread, where the views
 * are created and laid out. From then on clicks, bands, drops and keys arrive through the delegate
 * methods, which change the choice or the order. The views and the caller's list are always edited
 * together, so index i means the same photo in both. Closing is refused until the job has
 * finished; it then deletes the views, reports the removed photos and lets go of the list.
 */
#include "View/SlideshowView/SortWndCtrl.h"

#include "AppTheme/TileKeys.h"
#include "View/SlideshowView/BusyWindowController.h"
#include "View/SlideshowView/ResortableBackView.h"
#include "View/SlideshowView/ResortableThumbnailView.h"
#include "View/SlideshowView/SlideshowSheetLoop.h"
#include "slideshow/PhotoItem.h"

#include <threads/MainThread.h>
#include <threads/SerialQueue.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The most a thumbnail image may measure; the black picture for an item without an image has the
// same size.
const QSizeF kThumbnailSize(160, 120);
}

SortWndCtrl::SortWndCtrl(QWidget *parent)
    : QDialog(parent)
    , m_scroll(new QScrollArea)
    , m_backView(new ResortableBackView)
    , m_ratio(new QSlider(Qt::Horizontal))
    , m_done(new QPushButton(QStringLiteral("Done")))
    , m_queue(std::make_unique<Platform::SerialQueue>(QStringLiteral("photo-sort")))
{
    setObjectName(QStringLiteral("SortWndCtrl"));
    setWindowTitle(QStringLiteral("Sort"));
    setAccessibleName(QStringLiteral("Sort"));
    ResortableBackView::enableKeyboardRespond(true);
    ResortableThumbnailView::enableKeyboardRespond(true);
    m_backView->setFocusPolicy(Qt::StrongFocus);
    m_backView->setODelegate(this);
    m_scroll->setWidget(m_backView);
    // The scroll area must not size the back view, since adjustThumbnailViewFrames() gives it the
    // height of the whole grid.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAccessibleName(QStringLiteral("Photos"));
    m_scroll->setMinimumSize(700, 400);
    m_ratio->setRange(50, 200);
    // The slider counts in percent. Rounding matters because 1.15 * 100 falls just below 115 and
    // would be cut to 114. The signal is connected further down, so setting the start value
    // doesn't call changeRatio().
    m_ratio->setValue(int(std::lround(ResortableThumbnailView::resizeRatio() * 100)));
    m_ratio->setAccessibleName(QStringLiteral("Thumbnail size"));
    // Buttons in a dialog are auto-default, and Return would then press Done instead of choosing a
    // photo.
    m_done->setAutoDefault(false);
    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Size:")));
    controls->addWidget(m_ratio);
    controls->addStretch();
    controls->addWidget(m_done);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(controls);
    connect(m_ratio, &QSlider::valueChanged, this, &SortWndCtrl::changeRatio);
    connect(m_done, &QPushButton::clicked, this, &SortWndCtrl::endResorting);
}

SortWndCtrl::~SortWndCtrl()
{
    // The queue goes first, while the members its job uses still exist.
    m_queue.reset();
}

// Rows are rounded up: 9 photos in 4 columns give 2, and as 4 * 2 < 9 one more, so 3. Each row
// takes a thumbnail and two gaps, with two more gaps for the margin. The grid is never lower than
// the visible area, so a short one still fills it.
double SortWndCtrl::gridHeight(double width, double visibleHeight, int count)
{
    const int columns = std::max(1, ResortableBackView::columnsFor(width));
    int rows = count / columns;
    if (columns * rows < count)
        ++rows;
    const double vg = ResortableBackView::verticalGap();
    const double th = ResortableThumbnailView::frameSize().height();
    return std::max(std::trunc(visibleHeight), std::trunc((th + 2 * vg) * rows + 2 * vg));
}

// Rows count down from the top although y points up: in 4 columns, index 5 is column 1 of row 1,
// and its lower edge lies two row heights below gridHeight. The height passed in must be the one
// the back view gets, or the rows shift.
QRectF SortWndCtrl::thumbnailFrame(int index, double width, double gridHeight)
{
    const int columns = std::max(1, ResortableBackView::columnsFor(width));
    const QSizeF size = ResortableThumbnailView::frameSize();
    const double hg = ResortableBackView::horizontalGap();
    const double vg = ResortableBackView::verticalGap();
    const int column = index % columns;
    const int row = index / columns;
    return QRectF(std::trunc((size.width() + 2 * hg) * column + 2 * hg),
        std::trunc(gridHeight - (size.height() + 2 * vg) * (row + 1)), size.width(), size.height());
}

// The flags are passed along because setParent() with only a parent clears them, which would turn
// the dialog into a plain child widget.
void SortWndCtrl::setWndSheetedWindow(QWidget *window)
{
    setParent(window, windowFlags());
}

// Keeps a pointer to items until the sheet closes, so the list must outlive the call; the loop at
// the end holds the caller here for that time. The return value is always true, also for an empty
// list; bDidChange() tells whether anything was edited.
bool SortWndCtrl::startResortingItems(Items &items, std::function<void()> changed)
{
    m_didChange = false;
    m_items = &items;
    m_changed = std::move(changed);
    m_views.clear();
    m_current = nullptr;
    m_removed.clear();
    m_backView->setIItemsCount(0);
    adjustThumbnailViewFrames();
    if (!items.empty()) {
        // Set before the loop starts, so that Done and Esc are already refused while the job is
        // still waiting to run.
        m_building = true;
        // The job works on its own copy of the pointers: it never reads the caller's list from the
        // queue's thread, and the photos stay alive until it ends.
        const Items snapshot = items;
        QPointer<SortWndCtrl> self(this);
        QWidget *window = this; // used on the GUI thread only, by the busy sheet
        auto build = [self, window, snapshot, this] {
            BusyWindowController &busy = BusyWindowController::sharedBusyWindowController();
            busy.startShowingBusyWindow(window);
            std::vector<QImage> images;
            images.reserve(snapshot.size());
            for (const auto &photo : snapshot)
                images.push_back(
                    photo ? photo->resortableThumnbailOfMaxSize(kThumbnailSize) : QImage());
            // Widgets may only be made on the GUI thread, so just the finished images cross over.
            Platform::MainThread::perform(
                [self, images, snapshot] {
                    // By the time this runs the sheet may have been destroyed or closed, and there
                    // is no list left to show.
                    if (!self || !self->m_items)
                        return;
                    for (size_t i = 0; i < images.size(); ++i) {
                        const QImage &image = images[i];
                        // An item without a picture still takes its place in the grid.
                        QImage shown = image;
                        if (shown.isNull()) {
                            shown = QImage(160, 120, QImage::Format_RGB32);
                            shown.fill(Qt::black);
                        }
                        auto *view
                            = ResortableThumbnailView::viewWithImage(shown, self->m_backView);
                        view->setODelegate(self.data());
                        if (snapshot[i] && !snapshot[i]->strSourceName().isEmpty())
                            view->setAccessibleName(snapshot[i]->strSourceName());
                        view->show();
                        self->m_views.push_back(view);
                    }
                    self->m_backView->setIItemsCount(int(self->m_views.size()));
                    self->adjustThumbnailViewFrames();
                },
                true);
            busy.endShowingBusyWindow();
            m_building = false;
        };
        // Started from the sheet's own loop, so the sheet is up before the busy sheet covers it.
        QTimer::singleShot(0, this, [this, build] { m_queue->async(build); });
    }
    SlideshowSheetLoop::run(*this);
    return true;
}

void SortWndCtrl::changeRatio(int percent)
{
    ResortableThumbnailView::updateResizeRatio(percent / 100.0);
    adjustThumbnailViewFrames();
}

// The one place that turns the y-up frames into Qt's y-down geometry: the top is the height minus
// the frame's upper edge, so row 0 ends up at the top. Call it after any change to the views,
// their order, the ratio or the sheet's size.
void SortWndCtrl::adjustThumbnailViewFrames()
{
    const double width = m_scroll->viewport()->width();
    const double height = gridHeight(width, m_scroll->viewport()->height(), int(m_views.size()));
    m_backView->resize(int(width), int(height));
    for (size_t i = 0; i < m_views.size(); ++i) {
        const QRectF up = thumbnailFrame(int(i), width, height);
        m_views[i]->setGeometry(
            QRectF(up.x(), height - up.y() - up.height(), up.width(), up.height()).toRect());
    }
}

void SortWndCtrl::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    adjustThumbnailViewFrames();
}

void SortWndCtrl::cancelAllThumbnailViews()
{
    for (ResortableThumbnailView *view : m_views)
        view->setBIsChoosen(false);
}

// Makes the view current and clears the others, but leaves its own choice as it is; callers set
// that themselves.
void SortWndCtrl::cancelAllThumbnailViewsBut(ResortableThumbnailView *chosen)
{
    setCurrentView(chosen);
    for (ResortableThumbnailView *view : m_views)
        if (view != chosen)
            view->setBIsChoosen(false);
}

// Without append the band alone decides, so photos outside it lose their choice; with append those
// already chosen keep it.
void SortWndCtrl::testChoosenWith(const QRectF &band, bool append)
{
    for (ResortableThumbnailView *view : m_views)
        view->setBIsChoosen((append && view->bIsChoosen())
            || view->hitTestFrame(m_backView->height()).intersects(band));
}

int SortWndCtrl::currentIndex() const
{
    const auto found = std::find(m_views.begin(), m_views.end(), m_current);
    return found == m_views.end() ? -1 : int(found - m_views.begin());
}

// Null is allowed and takes the focus mark off every view.
void SortWndCtrl::setCurrentView(ResortableThumbnailView *view)
{
    m_current = view;
    for (ResortableThumbnailView *each : m_views)
        each->setFocusMarked(each == m_current);
    if (m_current)
        m_scroll->ensureWidgetVisible(m_current, 0, 0);
}

// Returns true for a key it has used, and false to leave it to the grid.
bool SortWndCtrl::didPressKeyInGrid(QKeyEvent *event)
{
    const int columns = std::max(1, ResortableBackView::columnsFor(m_scroll->viewport()->width()));
    int current = currentIndex();
    if (current < 0) // the first chosen photo, as a click left it
        for (size_t i = 0; i < m_views.size() && current < 0; ++i)
            if (m_views[i]->bIsChoosen())
                current = int(i);
    const TileKeys::Step step = TileKeys::step(*event, current, int(m_views.size()), columns);
    switch (step.action) {
    case TileKeys::Action::Move:
        cancelAllThumbnailViewsBut(m_views[size_t(step.target)]);
        m_views[size_t(step.target)]->setBIsChoosen(true);
        return true;
    case TileKeys::Action::Choose:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentView(m_views[size_t(step.target)]);
            m_current->setBIsChoosen(!m_current->bIsChoosen());
        } else {
            cancelAllThumbnailViewsBut(m_views[size_t(step.target)]);
            m_current->setBIsChoosen(true);
        }
        return true;
    // Moving photo 2 on to place 3 passes gap 4: the photo itself lies before the gap, so it goes
    // in at 4 - 1 = 3. Moving it back to place 1 passes gap 1, with nothing to subtract.
    case TileKeys::Action::Reorder: {
        ResortableThumbnailView *moved = m_views[size_t(current)];
        // resortAtIndex() moves whatever is chosen, so a current photo outside the choice has to
        // replace it first.
        if (!moved->bIsChoosen()) {
            cancelAllThumbnailViewsBut(moved);
            moved->setBIsChoosen(true);
        }
        // The gap a drop would use: before the neighbour going back, after it going on.
        resortAtIndex(step.target > current ? step.target + 1 : step.target);
        // Done after the move, so the view scrolls to the photo's new place.
        setCurrentView(moved);
        return true;
    }
    default:
        return false;
    }
}

void SortWndCtrl::itemsChanged()
{
    m_didChange = true;
    if (m_changed)
        m_changed();
}

// The index is a gap in the order before the move, so chosen photos in front of it must be
// subtracted once they are taken out. With A B C D E, B and D chosen and index 3, only B lies
// before the gap; the rest is A C E, the insertion is at 2, and the result is A C B D E. The
// chosen photos keep their order among themselves.
void SortWndCtrl::resortAtIndex(int index)
{
    if (!m_items)
        return;
    std::vector<ResortableThumbnailView *> views;
    Items items;
    int before = 0;
    for (size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i]->bIsChoosen()) {
            views.push_back(m_views[i]);
            items.push_back((*m_items)[i]);
            if (int(i) < index)
                ++before;
        }
    // From the back, so that erasing doesn't shift the indexes still to be visited.
    for (size_t i = m_views.size(); i-- > 0;)
        if (m_views[i]->bIsChoosen()) {
            m_views.erase(m_views.begin() + long(i));
            m_items->erase(m_items->begin() + long(i));
        }
    const long at = std::clamp<long>(index - before, 0, long(m_views.size()));
    m_views.insert(m_views.begin() + at, views.begin(), views.end());
    m_items->insert(m_items->begin() + at, items.begin(), items.end());
    adjustThumbnailViewFrames();
    itemsChanged();
}

void SortWndCtrl::willRemoveChoosenThumbnailView()
{
    if (!m_items)
        return;
    std::vector<size_t> chosen;
    for (size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i]->bIsChoosen())
            chosen.push_back(i);
    // Noted before erasing, and added to the photos of earlier deletions; the shared pointers keep
    // them alive for the completion.
    for (const size_t i : chosen)
        m_removed.push_back((*m_items)[i]);
    for (auto i = chosen.rbegin(); i != chosen.rend(); ++i) {
        // The current view must be forgotten before it is deleted, or the next key or click would
        // use a dangling pointer.
        if (m_views[*i] == m_current)
            m_current = nullptr;
        delete m_views[*i];
        m_views.erase(m_views.begin() + long(*i));
        m_items->erase(m_items->begin() + long(*i));
    }
    m_backView->setIItemsCount(int(m_views.size()));
    adjustThumbnailViewFrames();
    itemsChanged();
}

void SortWndCtrl::endResorting()
{
    // Not closable while the grid is being built.
    if (m_building || !m_items)
        return;
    for (ResortableThumbnailView *view : m_views)
        delete view;
    m_views.clear();
    if (m_sortCompleted)
        m_sortCompleted(m_removed);
    // The caller's list may be gone once the sheet returns; with null here, later edits return at
    // once.
    m_items = nullptr;
    m_changed = nullptr;
    m_removed.clear();
    QDialog::accept();
}

// Esc and the window's close button come here, so they end the sheet just as Done does, edits
// kept, and are refused during the build too.
void SortWndCtrl::reject()
{
    endResorting();
}
