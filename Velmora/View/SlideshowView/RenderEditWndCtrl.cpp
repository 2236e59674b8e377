/*
 * Runs a slideshow editing session: startEditting fills the strip from the item's photos, runs the
 * sheet loop and returns once finishEditting has emptied the editor. Actions that alter the frames
 * stop playback, change the item in place and end in refreshPreview, which copies m_currentTime
 * into a queue job that sets the engine up again, so the time has to be right before that call.
 * Frames come back from the render queue through the feedback block to showFrame, which drops
 * those of an older generation. While playing, a timer moves the engine, the time and the selected
 * thumbnail together.
 */
#include "View/SlideshowView/RenderEditWndCtrl.h"

#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/SkippedFiles.h"
#include "AppTheme/AccessiblePurpose.h"
#include "AppTheme/ThemeArtwork.h"
#include "AppTheme/TileKeys.h"
#include "View/SlideshowView/AudioLineCtrl.h"
#include "View/SlideshowView/BusyWindowController.h"
#include "View/SlideshowView/CropWndCtrl.h"
#include "View/SlideshowView/DownRenderBackView.h"
#include "View/SlideshowView/MiddleRenderBackView.h"
#include "View/SlideshowView/RenderDisplayView.h"
#include "View/SlideshowView/RenderThumbnailView.h"
#include "View/SlideshowView/SlideshowSheetLoop.h"
#include "View/SlideshowView/SlideshowWndCtrl.h"
#include "View/SlideshowView/SortWndCtrl.h"
#include "View/SlideshowView/UpRenderBackView.h"
#include "production/AudioPlayer.h"
#include "slideshow/CropItem.h"
#include "slideshow/PhotoItem.h"
#include "slideshow/PhotoReader.h"
#include "slideshow/RenderController.h"
#include "slideshow/RenderItem.h"
#include "slideshow/SlideshowItem.h"
#include "slideshow/SlideshowRenderController.h"

#include <graphics/CIImage.h>
#include <threads/MainThread.h>
#include <threads/SerialQueue.h>

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kTimerMs = 50;
constexpr int kThumbnailStep = 90;
constexpr int kThumbnailSize = 100;

QPushButton *button(const QString &title)
{
    auto *result = new QPushButton(title);
    result->setAccessibleName(title);
    // Push buttons in a QDialog are auto-default otherwise, and Return would then press one of
    // them.
    result->setAutoDefault(false);
    return result;
}
} // namespace

RenderEditWndCtrl::RenderEditWndCtrl(QWidget *parent)
    : QDialog(parent)
    , m_display(new RenderDisplayView)
    , m_stripScroll(new QScrollArea)
    , m_strip(new QWidget)
    , m_btnAdd(button(QStringLiteral("Add")))
    , m_btnSort(button(QStringLiteral("Sort")))
    , m_btnCrop(button(QStringLiteral("Crop")))
    , m_btnThemes(button(QStringLiteral("Themes")))
    , m_btnMusic(button(QStringLiteral("Music")))
    , m_btnPlay(button(QStringLiteral("Play")))
    , m_btnKeep(new QCheckBox(QStringLiteral("Fill the frame")))
    , m_btnDone(button(QStringLiteral("Done")))
    , m_busy(BusyWindowController::sharedBusyWindowController())
    , m_themes(nullptr)
    , m_crop(nullptr)
    , m_sort(nullptr)
    , m_audioLineCtrl(std::make_unique<AudioLineCtrl>())
    , m_generation(std::make_shared<std::atomic<uint64_t>>(0))
    , m_engine(std::make_unique<SlideshowRenderController>())
    , m_queue(std::make_unique<Platform::SerialQueue>(QStringLiteral("slideshow-edit")))
{
    setObjectName(QStringLiteral("RenderEditWndCtrl"));
    setWindowTitle(QStringLiteral("Slideshow"));
    setAccessibleName(QStringLiteral("Slideshow"));
    m_themes = new SlideshowWndCtrl(RenderController::sharedRenderController(), this);
    m_crop = new CropWndCtrl(this);
    m_sort = new SortWndCtrl(this);
    // The sort sheet hands over the photos taken out there. Erasing does nothing for a photo the
    // slideshow's list no longer holds, so the block works whether or not the sheet's own edits
    // have already reached the item.
    m_sort->setBlkSortCompleted([this](const SortWndCtrl::Items &removed) {
        // Also lays the strip out in the new photo order.
        removeThumbnailViewsByPhotoItems(removed);
        if (m_item && !removed.empty()) {
            auto photos = m_item->mtAryPhotoItems();
            for (const auto &photo : removed)
                photos.erase(std::remove(photos.begin(), photos.end(), photo), photos.end());
            m_item->setMtAryPhotoItems(photos);
        }
    });

    m_display->setMinimumSize(640, 360);
    m_display->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_strip->setAccessibleName(QStringLiteral("Photos"));
    m_stripScroll->setAccessibleName(QStringLiteral("Photo strip"));
    m_stripScroll->setWidget(m_strip);
    // The strip is not resizable by the scroll area, so its size is set by hand in
    // adjustThumbnailViews; this filter is what calls that when the visible area changes.
    m_stripScroll->viewport()->installEventFilter(this);
    m_stripScroll->setWidgetResizable(false);
    m_stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The height includes the horizontal scroll bar, so the bar does not cover the thumbnails when
    // a long strip makes it appear.
    m_stripScroll->setFixedHeight(
        kThumbnailSize + m_stripScroll->horizontalScrollBar()->sizeHint().height() + 4);
    m_btnKeep->setAccessibleName(QStringLiteral("Fill the frame"));

    // The three bands fill the window: the preview on the top one, the strip on the middle
    // one, the buttons on the bottom one.
    auto *up = new UpRenderBackView;
    auto *upLayout = new QVBoxLayout(up);
    upLayout->setContentsMargins(10, 10, 10, 10);
    upLayout->addWidget(m_display);
    auto *middle = new MiddleRenderBackView;
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(10, 6, 10, 6);
    middleLayout->addWidget(m_stripScroll);
    auto *down = new DownRenderBackView;
    auto *buttons = new QHBoxLayout(down);
    buttons->setContentsMargins(10, 8, 10, 8);
    // The list type is spelled out because the entries mix QPushButton and QCheckBox pointers,
    // from which no common type would be deduced.
    for (QWidget *widget : std::initializer_list<QWidget *> {
             m_btnAdd, m_btnSort, m_btnCrop, m_btnThemes, m_btnMusic, m_btnPlay, m_btnKeep })
        buttons->addWidget(widget);
    buttons->addStretch();
    buttons->addWidget(m_btnDone);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only this band has a stretch factor, so extra window height goes to the preview while the
    // strip and the buttons keep theirs.
    layout->addWidget(up, 1);
    layout->addWidget(middle);
    layout->addWidget(down);
    resize(1000, 760);

    connect(m_btnAdd, &QPushButton::clicked, this, &RenderEditWndCtrl::add);
    connect(m_btnSort, &QPushButton::clicked, this, &RenderEditWndCtrl::sort);
    connect(m_btnCrop, &QPushButton::clicked, this, &RenderEditWndCtrl::crop);
    connect(m_btnThemes, &QPushButton::clicked, this, &RenderEditWndCtrl::themes);
    connect(m_btnMusic, &QPushButton::clicked, this, &RenderEditWndCtrl::music);
    connect(m_btnPlay, &QPushButton::clicked, this, &RenderEditWndCtrl::play);
    connect(m_btnKeep, &QCheckBox::clicked, this, &RenderEditWndCtrl::keepStandardRatio);
    connect(m_btnDone, &QPushButton::clicked, this, &RenderEditWndCtrl::endEditting);

    // Runs on the engine's render queue: the frame is drawn there, and handed over queued.
    QPointer<RenderEditWndCtrl> self(this);
    const auto generation = m_generation;
    m_engine->setBlkFeedBack([self, generation](const Platform::CIImage &frame) {
        // The generation is read here, on the render queue, and not when the frame reaches the GUI
        // thread. A set-up may move the number on in between, and it is this difference that lets
        // showFrame recognise the frame as stale.
        const uint64_t asked = generation->load();
        QImage picture = frame.isNull() ? QImage() : frame.render(frame.extent());
        Platform::MainThread::perform(
            [self, asked, frame, picture] {
                if (self)
                    self->showFrame(asked, frame, picture);
            },
            false);
    });
    setEnumDisplayRatio(Ratio4_3);
    // With no current thumbnail this disables Sort, Play and Crop until a slideshow with photos is
    // opened.
    setVThumbnailView(nullptr);
}

// The order matters. Playback stops first, then the feedback block goes so that new frames are no
// longer posted, then the queue is drained while the engine its jobs point to still exists. The
// last wait comes after the queue because a drained job may itself have started renders. Frames
// already posted to the GUI thread find a null QPointer and do nothing.
RenderEditWndCtrl::~RenderEditWndCtrl()
{
    setBIsPlaying(false);
    m_engine->setBlkFeedBack({});
    // The queue's destructor runs what is still queued, then joins its worker.
    m_queue.reset();
    m_engine->cancelAndWait();
}

std::shared_ptr<RenderEditWndCtrl> RenderEditWndCtrl::makeImageEditController(
    QWidget *mainWindow, std::function<void()> afterEditing)
{
    // Made without a parent, because the shared pointer owns it; a permanent Qt parent would
    // delete it a second time.
    auto editor = std::make_shared<RenderEditWndCtrl>();
    editor->setEnumDisplayRatio(Ratio16_9);
    editor->setWndSheetedWindow(mainWindow);
    editor->setAfterEditing(std::move(afterEditing));
    ControllerFunction::setImageEditController(editor);
    return editor;
}

// The first photo lasts d*f, the last d*l and the others d. With n = 4, d = 4, f = l = 0.5 the
// spans are 0-2, 2-6, 6-10 and 10-12. Index 2 gives 4 * (0.5 + 1 + 0.5) = 8 and index 3 gives 4 *
// (0.5 + 2 + 0.25) = 11, the middles of their spans. The -1 of indexOfThumbnail falls into the
// first test and gives 0.
double RenderEditWndCtrl::timeOfIndex(int index, int n, double d, double f, double l)
{
    if (index <= 0 || index >= n)
        return 0;
    const double r = index == n - 1 ? l : 1;
    return d * (f + (index - 1) + 0.5 * r);
}

int RenderEditWndCtrl::indexOfTime(double t, int n, double d, double f, double l)
{
    if (n <= 0)
        return -1;
    // A single photo holds every time, so t is not checked against a length here.
    if (n == 1)
        return 0;
    double start = 0;
    for (int i = 0; i < n; ++i) {
        const double length = i == 0 ? d * f : i == n - 1 ? d * l : d;
        const double end = start + length;
        if (t >= start && t <= end)
            return i;
        start = end;
    }
    return -1;
}

int RenderEditWndCtrl::stripWidth(int n, int viewWidth)
{
    // Twelve thumbnails need 90 * 12 + 10 = 1090. Five need only 460, so in a view 980 wide the
    // strip takes the 980. The extra 10 makes room for the last tile: placed at 90 * (n - 1) and
    // 100 wide, it ends exactly at 90 * n + 10.
    return std::max(kThumbnailStep * n + 10, viewWidth);
}

// The width stays 960 and the height follows the ratio: 960 * 3 / 4 = 720 or 960 * 9 / 16 = 540.
// The preview's shape changes at once, but the engine gets the new size only with the next
// refreshPreview.
void RenderEditWndCtrl::setEnumDisplayRatio(int ratio)
{
    m_displayRatio = ratio;
    if (ratio == Ratio4_3) {
        m_display->setDDisplayRatio(4.0 / 3.0);
        m_displaySize = QSizeF(960, 720);
    } else {
        m_display->setDDisplayRatio(16.0 / 9.0);
        m_displaySize = QSizeF(960, 540);
    }
}

void RenderEditWndCtrl::setWndSheetedWindow(QWidget *window)
{
    m_sheetedWindow = window;
}

void RenderEditWndCtrl::enqueue(std::function<void()> job)
{
    // Counted before the job is queued, so isBusy is already true when this returns. The job may
    // hold a plain this because the destructor drains the queue before the members go.
    ++m_pendingOperations;
    m_queue->async([this, job = std::move(job)] {
        job();
        --m_pendingOperations;
    });
}

void RenderEditWndCtrl::startEditting(const std::shared_ptr<RenderItem> &item)
{
    // A null slideshow, or a second opening while one is being edited, is ignored; m_afterEditing
    // does not run in that case.
    if (!item || m_open)
        return;
    // Has to be set before the thumbnails are added, since adjustThumbnailViews takes their order
    // from m_item.
    m_item = item;
    m_open = true;
    m_removeEmpty = false;
    addThumbnailViewsByPhotoItems(item->mtAryPhotoItems());
    // Called even though nothing plays yet: it also puts the Play picture on the button and
    // empties the audio player.
    setBIsPlaying(false);
    m_currentTime = 0;
    refreshPreview();
    // The box says the opposite of the stored flag: checked means fill the frame, so the standard
    // ratio is not kept. Setting it here does not run keepStandardRatio, which is connected to
    // clicked, a signal setChecked does not emit.
    m_btnKeep->setChecked(!item->bKeepStandardRatio());
    // Parented to the main window only while open: the window is modal over it then, and
    // the editor's owner stays the one who made it.
    if (m_sheetedWindow)
        setParent(m_sheetedWindow, windowFlags() | Qt::Dialog);
    setWindowModality(m_sheetedWindow ? Qt::WindowModal : Qt::ApplicationModal);
    SlideshowSheetLoop::run(*this);
    setParent(nullptr, windowFlags() | Qt::Dialog);
    // Runs after the editor has been detached again, when m_item is already empty and
    // removeEmptySlideshow holds the outcome.
    if (m_afterEditing)
        m_afterEditing();
}

void RenderEditWndCtrl::refreshPreview()
{
    // The job works on these copies, taken on the GUI thread, and not on the members, which may
    // change before it runs. The shared pointer also keeps the slideshow alive if the editor is
    // closed meanwhile.
    const auto item = m_item;
    const QSizeF size = m_displaySize;
    const double time = m_currentTime;
    SlideshowRenderController *engine = m_engine.get();
    const auto generation = m_generation;
    // Every set-up cancels and waits for the engine's renders first, here, off the GUI thread.
    enqueue([engine, item, size, time, generation] {
        engine->cancelAndWait();
        // Moved on only after the wait. If it came earlier, a render still finishing could read
        // the new number and pass off an old frame as current.
        ++*generation;
        if (!item) {
            engine->clear();
            return;
        }
        engine->setupWith(item, size, time);
        engine->playAtTime(time);
    });
}

void RenderEditWndCtrl::showFrame(
    uint64_t generation, const Platform::CIImage &frame, const QImage &picture)
{
    // The open check covers the time after Done, when the generation has not moved on yet because
    // finishEditting's job is still waiting in the queue.
    if (!m_open || generation != m_generation->load())
        return;
    m_display->setImgDisplay(frame, picture);
    ++m_displayedFrames;
}

double RenderEditWndCtrl::dCurrentDuration() const
{
    // The length the engine is set up with, read from the slideshow itself: the engine's
    // set-up may still be queued.
    return m_item ? m_item->slideshowDuration() : 0;
}

std::shared_ptr<PhotoItem> RenderEditWndCtrl::oPhotoItem() const
{
    return m_current ? m_current->oItem() : nullptr;
}

void RenderEditWndCtrl::setVThumbnailView(RenderThumbnailView *view)
{
    // The old thumbnail is touched here, so m_current must never be left pointing at a deleted
    // view; code that deletes views clears it around the deletion.
    if (m_current && m_current != view)
        m_current->setBIsChoosen(false);
    m_current = view;
    if (m_current)
        m_current->setBIsChoosen(true);
    // Tab reaches the strip once, at its current photo.
    for (RenderThumbnailView *thumbnail : m_thumbnails)
        thumbnail->setFocusPolicy(thumbnail == m_current ? Qt::StrongFocus : Qt::ClickFocus);
    m_btnSort->setEnabled(m_current != nullptr);
    m_btnPlay->setEnabled(m_current != nullptr);
    m_btnCrop->setEnabled(m_current != nullptr);
}

int RenderEditWndCtrl::indexOfThumbnail(const RenderThumbnailView *view) const
{
    const auto found = std::find(m_thumbnails.begin(), m_thumbnails.end(), view);
    return found == m_thumbnails.end() ? -1 : int(found - m_thumbnails.begin());
}

double RenderEditWndCtrl::timeOfThumbnailView(const RenderThumbnailView *view) const
{
    if (!m_item)
        return 0;
    return timeOfIndex(indexOfThumbnail(view), int(m_thumbnails.size()),
        m_item->slideshowMetaDuration(), m_item->slideshowFirstRatio(),
        m_item->slideshowLastRatio());
}

RenderThumbnailView *RenderEditWndCtrl::thumbnailViewOfTime(double t) const
{
    if (!m_item)
        return nullptr;
    const int index = indexOfTime(t, int(m_thumbnails.size()), m_item->slideshowMetaDuration(),
        m_item->slideshowFirstRatio(), m_item->slideshowLastRatio());
    // Null for a time outside the strip, in which case renderDisplay leaves the selection as it
    // is.
    return index < 0 ? nullptr : m_thumbnails[size_t(index)];
}

// After a removal the same index means the photo that followed. Deleting index 2 of 5 selects the
// new index 2; deleting index 4 leaves four, so the last one, index 3, is taken. An index of -1
// also gives the last one.
RenderThumbnailView *RenderEditWndCtrl::thumbnailNear(int index) const
{
    if (index >= 0 && size_t(index) < m_thumbnails.size())
        return m_thumbnails[size_t(index)];
    return m_thumbnails.empty() ? nullptr : m_thumbnails.back();
}

RenderThumbnailView *RenderEditWndCtrl::thumbnailViewByItem(
    const std::shared_ptr<PhotoItem> &item) const
{
    for (RenderThumbnailView *view : m_thumbnails)
        if (view->oItem() == item)
            return view;
    return nullptr;
}

void RenderEditWndCtrl::addThumbnailViewsByPhotoItems(
    const std::vector<std::shared_ptr<PhotoItem>> &items)
{
    for (const auto &item : items) {
        auto *view = new RenderThumbnailView(m_strip);
        view->setOItem(item);
        view->setODelegate(this);
        view->show();
        m_thumbnails.push_back(view);
    }
    adjustThumbnailViews();
    // An existing selection is kept when photos are added; only an empty strip gets its first
    // photo selected.
    if (!m_current && !m_thumbnails.empty())
        setVThumbnailView(m_thumbnails.front());
}

void RenderEditWndCtrl::removeThumbnailViewsByPhotoItems(
    const std::vector<std::shared_ptr<PhotoItem>> &items)
{
    for (const auto &item : items) {
        RenderThumbnailView *view = thumbnailViewByItem(item);
        if (!view)
            continue;
        // Unselected while the view still exists. No successor is chosen here;
        // didDeleteOnRenderThumbnailView and sort do that afterwards.
        if (view == m_current)
            setVThumbnailView(nullptr);
        m_thumbnails.erase(std::find(m_thumbnails.begin(), m_thumbnails.end(), view));
        delete view;
    }
    adjustThumbnailViews();
}

// Rebuilds m_thumbnails by looking up the view of each photo in the item's list, then places the
// views from left to right. A view whose photo is not in that list drops out of m_thumbnails
// without being deleted, so views of removed photos have to be deleted before this runs.
void RenderEditWndCtrl::adjustThumbnailViews()
{
    // The strip follows the slideshow's photo order (a sort reorders it there).
    if (m_item) {
        std::vector<RenderThumbnailView *> ordered;
        for (const auto &photo : m_item->mtAryPhotoItems())
            if (RenderThumbnailView *view = thumbnailViewByItem(photo))
                ordered.push_back(view);
        m_thumbnails = std::move(ordered);
    }
    const QSize viewport = m_stripScroll->viewport()->size();
    m_strip->resize(stripWidth(int(m_thumbnails.size()), viewport.width()),
        std::max(viewport.height(), kThumbnailSize));
    for (size_t i = 0; i < m_thumbnails.size(); ++i)
        m_thumbnails[i]->move(kThumbnailStep * int(i), 0);
}

bool RenderEditWndCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_stripScroll->viewport() && event->type() == QEvent::Resize)
        adjustThumbnailViews();
    // The event is passed on, so the scroll area still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

// Switches the timer, the button's picture and the sound together. Calling it again with the same
// value keeps the timer as it is but still refreshes the button and the audio player, so callers
// may stop playback without asking whether it runs.
void RenderEditWndCtrl::setBIsPlaying(bool playing)
{
    m_playing = playing;
    if (playing && !m_timer) {
        // Starts the clock that renderDisplay reads, so that its first step counts only the time
        // since playback began.
        m_marked.start();
        m_timer = new QTimer(this);
        m_timer->setInterval(kTimerMs);
        connect(m_timer, &QTimer::timeout, this, &RenderEditWndCtrl::renderDisplay);
        m_timer->start();
    } else if (!playing && m_timer) {
        delete m_timer;
        m_timer = nullptr;
    }
    ThemeArtwork::showOnButton(*m_btnPlay,
        playing ? QStringLiteral("Render_Pause") : QStringLiteral("Render_Play"),
        playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    const auto player = AudioPlayer::share();
    if (playing && m_item) {
        player->updatePlayMovies(m_item->audioVcMovies());
        player->seekPlayTime(m_currentTime);
        player->play();
    } else {
        player->updatePlayMovies({});
    }
}

void RenderEditWndCtrl::play()
{
    setBIsPlaying(!m_playing);
}

void RenderEditWndCtrl::renderDisplay()
{
    // Advances by the time really elapsed, not by the timer's interval: a step that comes 120 ms
    // after the last one moves on 0.12 s. Late timer events therefore skip frames and do not slow
    // the show down.
    m_currentTime += double(m_marked.restart()) / 1000.0;
    // Past the end the show goes back to 0 and stops; the lines below then draw the opening frame
    // and select the first thumbnail.
    if (m_currentTime > dCurrentDuration()) {
        m_currentTime = 0;
        setBIsPlaying(false);
    }
    m_engine->playAtTime(m_currentTime);
    RenderThumbnailView *view = thumbnailViewOfTime(m_currentTime);
    // Selecting touches the focus policy of the whole strip, so it is done only when the time has
    // entered another photo's span.
    if (view && view != m_current)
        setVThumbnailView(view);
}

// Selects the photo and moves the preview to the time timeOfIndex gives, the middle of its span (0
// for the first). The engine is already set up, so a seek is enough and no refreshPreview is
// needed. The key handler calls this too, so keys and clicks act alike.
void RenderEditWndCtrl::didClickOnRenderThumbnailView(RenderThumbnailView *view)
{
    setVThumbnailView(view);
    view->setFocus(Qt::MouseFocusReason);
    m_currentTime = timeOfThumbnailView(view);
    m_engine->seekAtTime(m_currentTime);
    if (m_playing)
        AudioPlayer::share()->seekPlayTime(m_currentTime);
}

bool RenderEditWndCtrl::didPressKeyOnRenderThumbnailView(
    RenderThumbnailView *view, QKeyEvent *event)
{
    const int count = int(m_thumbnails.size());
    const TileKeys::Step step = TileKeys::step(*event, indexOfThumbnail(view), count, count);
    if (step.action == TileKeys::Action::Move) {
        RenderThumbnailView *target = m_thumbnails[size_t(step.target)];
        didClickOnRenderThumbnailView(target);
        m_stripScroll->ensureWidgetVisible(target, 0, 0);
        return true;
    }
    // Space is left out so that it goes unhandled and reaches keyPressEvent, which plays or
    // pauses.
    if (step.action == TileKeys::Action::Choose && event->key() != Qt::Key_Space) {
        didClickOnRenderThumbnailView(view);
        return true;
    }
    if (step.action == TileKeys::Action::Reorder && m_item) {
        setBIsPlaying(false);
        auto photos = m_item->mtAryPhotoItems();
        const auto from = std::find(photos.begin(), photos.end(), view->oItem());
        const auto to
            = std::find(photos.begin(), photos.end(), m_thumbnails[size_t(step.target)]->oItem());
        // The key counts as handled even though nothing was swapped, because one of the two photos
        // is not in the slideshow's list.
        if (from == photos.end() || to == photos.end())
            return true;
        std::iter_swap(from, to);
        m_item->setMtAryPhotoItems(photos);
        // The strip is laid out before the click below, because the photo's time depends on its
        // new index, and refreshPreview then copies that time.
        adjustThumbnailViews();
        didClickOnRenderThumbnailView(view);
        m_stripScroll->ensureWidgetVisible(view, 0, 0);
        refreshPreview();
        return true;
    }
    return false;
}

void RenderEditWndCtrl::keyPressEvent(QKeyEvent *event)
{
    // Fields, buttons and the grids that choose with Space take it before it comes here.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // While Play is disabled, with no photo selected, Space does nothing but is still
        // consumed.
        if (m_btnPlay->isEnabled())
            play();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RenderEditWndCtrl::didDeleteOnRenderThumbnailView(RenderThumbnailView *view)
{
    if (!m_item)
        return;
    setBIsPlaying(false);
    // The index and the photo are read first: the view is deleted by
    // removeThumbnailViewsByPhotoItems and must not be used after that call.
    const int index = indexOfThumbnail(view);
    const std::shared_ptr<PhotoItem> photo = view->oItem();
    // The engine renders from its own copy of the list; the refresh below cancels and waits
    // for it before setting it up on the new list.
    auto photos = m_item->mtAryPhotoItems();
    photos.erase(std::remove(photos.begin(), photos.end(), photo), photos.end());
    m_item->setMtAryPhotoItems(photos);
    removeThumbnailViewsByPhotoItems({ photo });
    RenderThumbnailView *next = thumbnailNear(index);
    setVThumbnailView(next);
    if (next)
        next->setFocus(Qt::OtherFocusReason);
    // Set before refreshPreview copies it. An emptied strip has no thumbnail and starts again at
    // 0.
    m_currentTime = next ? timeOfThumbnailView(next) : 0;
    refreshPreview();
}

void RenderEditWndCtrl::add()
{
    setBIsPlaying(false);
    auto *panel = new QFileDialog(this);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    AccessiblePurpose::nameFilePanelCells(panel);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    panel->setAccessibleName(QStringLiteral("Select"));
    // Only what the photo reader takes, so that the panel offers nothing Add refuses.
    panel->setNameFilter(PhotoReader::nameFilter());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::filesSelected, this, &RenderEditWndCtrl::addPhotoPaths);
    // Returns at once; the chosen files arrive later through filesSelected, and the panel deletes
    // itself when closed.
    panel->open();
}

void RenderEditWndCtrl::addPhotoPaths(const QStringList &paths)
{
    if (!m_item || paths.isEmpty())
        return;
    setBIsPlaying(false);
    const auto item = m_item;
    QPointer<RenderEditWndCtrl> self(this);
    SlideshowRenderController *engine = m_engine.get();
    BusyWindowController *busy = &m_busy;
    QWidget *window = this; // used on the GUI thread only, by the busy sheet
    enqueue([self, window, item, paths, engine, busy] {
        busy->startShowingBusyWindow(window);
        // No render may read the photos while the list grows.
        engine->cancelAndWait();
        // Photos are compared by pointer with this earlier list to find the new ones, so only they
        // get thumbnails and files that were skipped get none.
        const auto before = item->mtAryPhotoItems();
        const SkippedFiles::List skipped = item->addPhotoPaths(paths);
        std::vector<std::shared_ptr<PhotoItem>> added;
        for (const auto &photo : item->mtAryPhotoItems())
            if (std::find(before.begin(), before.end(), photo) == before.end())
                added.push_back(photo);
        if (!added.empty())
            Platform::MainThread::perform(
                [self, item, added] {
                    // By now the editor may be gone, closed, or open on another slideshow; the
                    // photos stay in their own item, but this strip must not show them.
                    if (!self || self->m_item != item)
                        return;
                    self->addThumbnailViewsByPhotoItems(added);
                    // The selected photo's time is worked out again, because the number of photos
                    // and the slideshow's timings both enter into it.
                    self->m_currentTime = self->timeOfThumbnailView(self->m_current);
                    self->refreshPreview();
                },
                true);
        busy->endShowingBusyWindow();
        if (!skipped.empty())
            Platform::MainThread::perform(
                [self, skipped] {
                    if (self)
                        SkippedFiles::show(self, skipped);
                },
                false);
    });
}

void RenderEditWndCtrl::sort()
{
    if (!m_item)
        return;
    setBIsPlaying(false);
    const int old = indexOfThumbnail(m_current);
    // The sheet edits this list in place; each change reaches the slideshow at once. The
    // engine keeps rendering from its own copy until the refresh below sets it up again.
    auto photos = m_item->mtAryPhotoItems();
    const auto item = m_item;
    // The block refers to the local list, so the sheet may call it only until this function
    // returns.
    m_sort->startResortingItems(photos, [item, &photos] { item->setMtAryPhotoItems(photos); });
    // Keeps the position, not the photo: after a reordering the thumbnail now at the old index is
    // selected. It also replaces a selection the sheet's removals have cleared.
    setVThumbnailView(thumbnailNear(old));
    if (m_sort->bDidChange()) {
        m_currentTime = timeOfThumbnailView(m_current);
        refreshPreview();
    }
}

void RenderEditWndCtrl::crop()
{
    const auto photo = oPhotoItem();
    if (!photo)
        return;
    setBIsPlaying(false);
    auto crop = photo->oCropItem();
    if (!crop) {
        // A photo cropped for the first time gets its crop item before the sheet opens, so the
        // sheet edits the very object the photo holds.
        crop = std::make_shared<CropItem>();
        photo->setOCropItem(crop);
    }
    m_crop->startEdittingImage(photo->originalCIImage(), photo->szOriginalSize(), crop);
    if (m_crop->bDidChange())
        refreshPreview();
}

void RenderEditWndCtrl::music()
{
    setBIsPlaying(false);
    if (!m_item)
        return;
    m_audioLineCtrl->loadViewWithItems(m_item->audioItems());
    m_audioLineCtrl->openEditWindow();
    // Written back every time, changed or not; music does not change the frames.
    m_item->setAudioItems(m_audioLineCtrl->getAudioItems());
}

void RenderEditWndCtrl::themes()
{
    if (!m_item)
        return;
    setBIsPlaying(false);
    m_themes->startEditting(m_item->oSlideshowItem());
    if (m_themes->bDidChange()) {
        // A theme change may alter the slideshow's timings, so the selected photo's time is
        // computed again before the refresh.
        m_currentTime = timeOfThumbnailView(m_current);
        refreshPreview();
    }
}

void RenderEditWndCtrl::keepStandardRatio()
{
    if (!m_item)
        return;
    setBIsPlaying(false);
    // The box has already switched when clicked arrives, so this reads the new state and stores
    // its opposite.
    m_item->setBKeepStandardRatio(!m_btnKeep->isChecked());
    refreshPreview();
}

// Done, Escape and the close button all come here. Without photos the editor stays open and the
// question decides; otherwise it finishes directly.
void RenderEditWndCtrl::endEditting()
{
    if (!m_open)
        return;
    if (m_item && m_item->mtAryPhotoItems().empty()) {
        askAboutEmptySlideshow();
        return;
    }
    finishEditting();
}

void RenderEditWndCtrl::askAboutEmptySlideshow()
{
    setBIsPlaying(false);
    // A second Done while the question is up does not stack another box. The pointer clears itself
    // when the box is deleted on closing, so a later Done can ask again.
    if (m_emptyQuestion)
        return;
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Slideshow"),
        QStringLiteral("This slideshow has no photos."), QMessageBox::NoButton, this);
    box->setInformativeText(QStringLiteral("A slideshow without photos cannot be put on the "
                                           "disc. Remove it, or keep editing to add photos."));
    box->setAccessibleName(QStringLiteral("Slideshow without photos"));
    QPushButton *remove
        = box->addButton(QStringLiteral("Remove Slideshow"), QMessageBox::DestructiveRole);
    QPushButton *keep = box->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    for (QPushButton *button : { remove, keep })
        button->setAccessibleName(button->text());
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, remove](int) {
        // Keep Editing and Escape both end here with the editor left open.
        if (box->clickedButton() != remove || !m_open)
            return;
        // Set before finishing, because the caller of startEditting and m_afterEditing can read it
        // as soon as the sheet loop returns. The next opening resets it.
        m_removeEmpty = true;
        finishEditting();
    });
    m_emptyQuestion = box;
    box->open();
}

// Empties the editor so that it can be opened again. The engine is cleared by a queued job, behind
// any set-up still waiting, so the GUI thread does not wait for renders.
void RenderEditWndCtrl::finishEditting()
{
    setBIsPlaying(false);
    SlideshowRenderController *engine = m_engine.get();
    const auto generation = m_generation;
    enqueue([engine, generation] {
        engine->cancelAndWait();
        ++*generation;
        engine->clear();
    });
    for (RenderThumbnailView *view : m_thumbnails)
        delete view;
    m_thumbnails.clear();
    // Cleared by hand because the view it pointed to has just been deleted; setVThumbnailView
    // would otherwise call into it. The call that follows then only disables the buttons.
    m_current = nullptr;
    setVThumbnailView(nullptr);
    m_item.reset();
    m_display->setImgDisplay(Platform::CIImage());
    m_open = false;
    adjustThumbnailViews();
    // The base class's accept is used to end the dialog, since reject is overridden to lead back
    // to endEditting.
    QDialog::accept();
}

void RenderEditWndCtrl::reject()
{
    // Escape and the window's close button end the editor as Done does: there is no cancel.
    endEditting();
}
