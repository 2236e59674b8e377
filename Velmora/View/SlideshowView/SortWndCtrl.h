#pragma once

#include "View/SlideshowView/ResortableViewDelegate.h"

#include <QDialog>
#include <QRectF>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {
class SerialQueue;
}

class PhotoItem;
class QPushButton;
class QScrollArea;
class QSlider;
class ResortableBackView;
class ResortableThumbnailView;

// The photo sort sheet: the photos of a slideshow as a grid of thumbnails to choose (click,
// Ctrl-click, rubber band), drag to a new place and delete. It edits the caller's list in
// place and tells the caller after every change; on closing the completion gets the photos
// removed. The thumbnails are made on the sheet's own queue behind the busy sheet; views are
// made and changed on the GUI thread only.
class SortWndCtrl : public QDialog, public ResortableViewDelegate
{
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<PhotoItem>>;

    explicit SortWndCtrl(QWidget *parent = nullptr);
    ~SortWndCtrl() override;

    // A grid of that width and visible height for count thumbnails: its height, and where
    // thumbnail i goes (y up).
    static double gridHeight(double width, double visibleHeight, int count);
    static QRectF thumbnailFrame(int index, double width, double gridHeight);

    void setWndSheetedWindow(QWidget *window);
    void setBlkSortCompleted(std::function<void(const Items &removed)> completed)
    {
        m_sortCompleted = std::move(completed);
    }
    // Opens the sheet on items (edited in place; changed runs after every change) and
    // returns once it has closed.
    bool startResortingItems(Items &items, std::function<void()> changed = {});
    bool bDidChange() const { return m_didChange; }
    // Whether the grid is still being built.
    bool isBuilding() const { return m_building; }
    void changeRatio(int percent);
    void adjustThumbnailViewFrames();

    void cancelAllThumbnailViews() override;
    void cancelAllThumbnailViewsBut(ResortableThumbnailView *view) override;
    void testChoosenWith(const QRectF &band, bool append) override;
    void resortAtIndex(int index) override;
    void willRemoveChoosenThumbnailView() override;
    // The tile keys on the grid: an arrow makes the neighbour the current and only chosen
    // photo, Space or Return chooses the current one alone (Ctrl+Space adds or takes it
    // away, as a Ctrl-click does), Ctrl with an arrow moves the chosen photos to the
    // neighbour's place as a drag does; Delete stays the grid's own.
    bool didPressKeyInGrid(QKeyEvent *event) override;
    // The photo the keys act on; -1 without one.
    int currentIndex() const;

    ResortableBackView *backView() const { return m_backView; }
    QScrollArea *scrollView() const { return m_scroll; }
    const std::vector<ResortableThumbnailView *> &thumbnailViews() const { return m_views; }
    QPushButton *doneButton() const { return m_done; }
    QSlider *ratioSlider() const { return m_ratio; }
    void reject() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void endResorting();
    void itemsChanged();
    void setCurrentView(ResortableThumbnailView *view);

    std::function<void(const Items &)> m_sortCompleted;
    bool m_didChange = false;
    std::atomic<bool> m_building { false };
    QScrollArea *m_scroll;
    ResortableBackView *m_backView;
    QSlider *m_ratio;
    QPushButton *m_done;
    Items *m_items = nullptr; // the caller's, while open
    std::function<void()> m_changed;
    std::vector<ResortableThumbnailView *> m_views; // m_views[i] shows (*m_items)[i]
    ResortableThumbnailView *m_current = nullptr; // one of m_views, or null
    Items m_removed;
    std::unique_ptr<Platform::SerialQueue> m_queue;
};
