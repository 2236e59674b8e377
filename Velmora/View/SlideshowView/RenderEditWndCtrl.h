#pragma once

#include "View/SlideshowView/RenderThumbnailViewDelegate.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {
class CIImage;
class SerialQueue;
}

class BusyWindowController;
class AudioLineCtrl;
class CropWndCtrl;
class PhotoItem;
class QCheckBox;
class QPushButton;
class QScrollArea;
class QTimer;
class RenderDisplayView;
class RenderItem;
class RenderThumbnailView;
class SlideshowRenderController;
class SlideshowWndCtrl;
class SortWndCtrl;

// The slideshow editor sheet: a live preview of one slideshow (RenderItem), the strip of
// its photos, and Add, Sort, Crop, Themes, Music, Play/Pause, the keep-ratio box and Done.
// It edits the slideshow in place; Done is the only way out. One editor lives for the
// application; the content list's row button opens it with startEditting, which returns
// after Done.
//
// Threads: the window lives on the GUI thread. The editor's own queue (oOperationQueue)
// adds photos behind the busy sheet and sets the frame engine up again after every change,
// cancelling and waiting for its renders there, so the GUI thread never waits on rendering;
// the engine's frames come back to the preview through queued calls, drawn as pictures off
// the GUI thread.
class RenderEditWndCtrl : public QDialog, public RenderThumbnailViewDelegate
{
    Q_OBJECT
public:
    // 0 is 4:3 (frames of 960 x 720); any other value 16:9 (960 x 540).
    enum RenderDisplayRatio { Ratio4_3 = 0, Ratio16_9 = 1 };

    explicit RenderEditWndCtrl(QWidget *parent = nullptr);
    ~RenderEditWndCtrl() override;

    // The editor the main window makes at start-up: 16:9, attached to mainWindow, and
    // registered with ControllerFunction::setImageEditController. afterEditing (may be
    // empty) runs after every Done, for the main window's capacity and edited mark.
    static std::shared_ptr<RenderEditWndCtrl> makeImageEditController(
        QWidget *mainWindow, std::function<void()> afterEditing = {});

    // Times of the strip, for n thumbnails and the slideshow's per-photo time d (seconds),
    // first-photo ratio f and last-photo ratio l: the middle of thumbnail i's span (0 for
    // the first and for an index outside the strip); and the thumbnail whose span holds t
    // (a boundary belongs to the earlier photo), -1 for none.
    static double timeOfIndex(int index, int n, double d, double f, double l);
    static int indexOfTime(double t, int n, double d, double f, double l);
    // The strip's width for n thumbnails in a scroll view of that width.
    static int stripWidth(int n, int viewWidth);

    int enumDisplayRatio() const { return m_displayRatio; }
    // Takes effect from the next opening.
    void setEnumDisplayRatio(int ratio);
    QSizeF szDisplaySize() const { return m_displaySize; }
    void setWndSheetedWindow(QWidget *window);
    void setAfterEditing(std::function<void()> afterEditing)
    {
        m_afterEditing = std::move(afterEditing);
    }

    // Opens the editor on the slideshow, window-modal over the sheeted window, and returns
    // after Done.
    void startEditting(const std::shared_ptr<RenderItem> &item);
    // Whether the last editing ended with the user's choice to remove the slideshow, which
    // Done offers when no photo is left: a slideshow without photos gives no title.
    bool removeEmptySlideshow() const { return m_removeEmpty; }
    // The question Done asks about a slideshow without photos, while it is up.
    QMessageBox *emptySlideshowQuestion() const { return m_emptyQuestion; }

    // The actions of the buttons.
    void add();
    // Adds the files (what the Add panel hands over) on the editor's queue behind the busy
    // sheet; returns at once.
    void addPhotoPaths(const QStringList &paths);
    void sort();
    void crop();
    void themes();
    void music();
    void keepStandardRatio();
    void play();
    void endEditting();

    void didClickOnRenderThumbnailView(RenderThumbnailView *view) override;
    void didDeleteOnRenderThumbnailView(RenderThumbnailView *view) override;
    // The strip's tile keys: an arrow goes to the neighbour as a click on it does, Return
    // clicks the focused photo, Ctrl with an arrow swaps it with that neighbour in the
    // slideshow; Space is left to the window, where it plays and pauses.
    bool didPressKeyOnRenderThumbnailView(RenderThumbnailView *view, QKeyEvent *event) override;

    bool bIsPlaying() const { return m_playing; }
    void setBIsPlaying(bool playing);
    // One step of the play timer; the timer calls it every 0.05 s.
    void renderDisplay();
    double dCurrentTime() const { return m_currentTime; }
    double dCurrentDuration() const;
    const std::shared_ptr<RenderItem> &oRenderItem() const { return m_item; }
    std::shared_ptr<PhotoItem> oPhotoItem() const;
    RenderThumbnailView *vThumbnailView() const { return m_current; }
    void setVThumbnailView(RenderThumbnailView *view);
    const std::vector<RenderThumbnailView *> &thumbnailViews() const { return m_thumbnails; }
    double timeOfThumbnailView(const RenderThumbnailView *view) const;
    RenderThumbnailView *thumbnailViewOfTime(double t) const;
    RenderThumbnailView *thumbnailViewByItem(const std::shared_ptr<PhotoItem> &item) const;

    RenderDisplayView *renderDisplayView() const { return m_display; }
    QScrollArea *thumbnailScrollView() const { return m_stripScroll; }
    QWidget *thumbnailBackView() const { return m_strip; }
    QPushButton *addButton() const { return m_btnAdd; }
    QPushButton *sortButton() const { return m_btnSort; }
    QPushButton *cropButton() const { return m_btnCrop; }
    QPushButton *themesButton() const { return m_btnThemes; }
    QPushButton *musicButton() const { return m_btnMusic; }
    QPushButton *playButton() const { return m_btnPlay; }
    QPushButton *doneButton() const { return m_btnDone; }
    QCheckBox *keepButton() const { return m_btnKeep; }
    SlideshowWndCtrl *slideshowWindow() const { return m_themes; }
    CropWndCtrl *cropWindow() const { return m_crop; }
    SortWndCtrl *sortWindow() const { return m_sort; }
    AudioLineCtrl *audioLineCtrl() const { return m_audioLineCtrl.get(); }
    SlideshowRenderController &renderController() const { return *m_engine; }
    // Frames the preview has shown since the editor was made.
    int64_t displayedFrames() const { return m_displayedFrames; }
    // Whether work of Add or a set-up of the frame engine is queued or running.
    bool isBusy() const { return m_pendingOperations > 0; }

    void reject() override;

protected:
    // Lays the strip out whenever its visible area changes size: on opening and on resizing.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void addThumbnailViewsByPhotoItems(const std::vector<std::shared_ptr<PhotoItem>> &items);
    void removeThumbnailViewsByPhotoItems(const std::vector<std::shared_ptr<PhotoItem>> &items);
    void adjustThumbnailViews();
    void refreshPreview();
    void showFrame(uint64_t generation, const Platform::CIImage &frame, const QImage &picture);
    int indexOfThumbnail(const RenderThumbnailView *view) const;
    // The thumbnail at index, else the last one, else null.
    RenderThumbnailView *thumbnailNear(int index) const;
    // Runs job on the editor's queue, counted by isBusy.
    void enqueue(std::function<void()> job);
    void askAboutEmptySlideshow();
    void finishEditting();

    int m_displayRatio = Ratio4_3;
    QSizeF m_displaySize { 960, 720 };
    QPointer<QWidget> m_sheetedWindow;
    std::function<void()> m_afterEditing;
    bool m_removeEmpty = false;
    QPointer<QMessageBox> m_emptyQuestion;

    RenderDisplayView *m_display;
    QScrollArea *m_stripScroll;
    QWidget *m_strip;
    QPushButton *m_btnAdd;
    QPushButton *m_btnSort;
    QPushButton *m_btnCrop;
    QPushButton *m_btnThemes;
    QPushButton *m_btnMusic;
    QPushButton *m_btnPlay;
    QCheckBox *m_btnKeep;
    QPushButton *m_btnDone;
    BusyWindowController &m_busy;
    SlideshowWndCtrl *m_themes; // child sheet
    CropWndCtrl *m_crop; // child sheet
    SortWndCtrl *m_sort; // child sheet
    std::unique_ptr<AudioLineCtrl> m_audioLineCtrl; // its own application-modal window

    std::vector<RenderThumbnailView *> m_thumbnails; // children of m_strip, in photo order
    std::shared_ptr<RenderItem> m_item; // while open
    RenderThumbnailView *m_current = nullptr;
    bool m_playing = false;
    QTimer *m_timer = nullptr; // while playing
    double m_currentTime = 0; // seconds
    QElapsedTimer m_marked; // monotonic clock at the last timer step
    bool m_open = false;

    // Frames carry the generation they were asked for in; a set-up or Done moves it on, so
    // frames of an earlier state never reach the preview.
    const std::shared_ptr<std::atomic<uint64_t>> m_generation;
    std::atomic<int64_t> m_displayedFrames { 0 };
    std::atomic<int> m_pendingOperations { 0 };
    std::unique_ptr<SlideshowRenderController> m_engine;
    // Last, so its worker is joined before the engine it uses goes.
    std::unique_ptr<Platform::SerialQueue> m_queue;
};
