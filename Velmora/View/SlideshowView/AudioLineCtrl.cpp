/*
 * Keeps the ordered list of music clips and runs the window that edits it, with one player shared
 * by the cards. Edits replace the list first, and loadAudioItemsToView() then matches the cards to
 * it, reusing those whose clip is still listed. Files are opened on a serial queue and their
 * results come back to the main thread, where a generation number decides whether they still
 * count. Loading a new list or closing the window raises that number and releases the player, so
 * late results are dropped.
 */
#include "View/SlideshowView/AudioLineCtrl.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/MoviePlayer.h"
#include "AppTheme/AccessiblePurpose.h"
#include "View/SlideshowView/AudioEditBgView.h"
#include "View/SlideshowView/AudioEditItemView.h"
#include "View/SlideshowView/AudioEditView.h"
#include "slideshow/MediaItem.h"

#include <core/LMFFTypes.h>
#include <threads/MainThread.h>
#include <threads/SerialQueue.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Leaves 20 pixels above and below the cards, which layoutAudioItemViews() places at y = 20.
constexpr int stripHeight = AudioEditItemView::cardHeight + 40;

} // namespace

AudioLineCtrl::AudioLineCtrl()
    : m_audioPlayer(std::make_unique<MoviePlayer>())
    , m_window(new QDialog(nullptr, Qt::Window))
    , m_scroll(new QScrollArea(m_window))
    , m_audioEditView(new AudioEditView)
    , m_addButton(new QPushButton(QStringLiteral("Add"), m_window))
    , m_doneButton(new QPushButton(QStringLiteral("Done"), m_window))
    , m_queue(std::make_unique<Platform::SerialQueue>(QStringLiteral("slideshow-music")))
{
    m_audioPlayer->setDelegate(this);
    m_window->setWindowTitle(QStringLiteral("Background Music"));
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setSizeGripEnabled(true);
    m_audioEditView->setDelegate(this);
    m_audioEditView->setFixedHeight(stripHeight);
    m_scroll->setWidget(m_audioEditView);
    // The strip's width is set by layoutAudioItemViews(), so the scroll area must not resize it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Room for the horizontal scroll bar is reserved from the start, so the strip is not cut off
    // when the bar appears.
    m_scroll->setFixedHeight(
        stripHeight + m_scroll->horizontalScrollBar()->sizeHint().height() + 4);
    m_scroll->setAccessibleName(QStringLiteral("Music clip strip"));
    // Neither button becomes the dialog's automatic default, so Enter pressed elsewhere in the
    // window does not trigger it.
    m_addButton->setAutoDefault(false);
    m_doneButton->setAutoDefault(false);
    auto *band = new AudioEditBgView;
    auto *buttons = new QHBoxLayout(band);
    buttons->setContentsMargins(10, 6, 10, 6);
    buttons->addWidget(m_addButton);
    buttons->addStretch(1);
    buttons->addWidget(m_doneButton);
    auto *layout = new QVBoxLayout(m_window);
    layout->addWidget(m_scroll);
    layout->addWidget(band);
    // Only the width may change, between the layout's width and 2500.
    m_window->resize(viewWidth, viewHeight);
    const int height = std::max(viewHeight, m_window->sizeHint().height());
    m_window->setMinimumSize(viewWidth, height);
    m_window->setMaximumSize(maximumWidth, height);
    connect(m_addButton, &QPushButton::clicked, this, &AudioLineCtrl::addAudio);
    connect(m_doneButton, &QPushButton::clicked, this, &AudioLineCtrl::audioEditDone);
    // The finished signal covers Done as well as Escape and the title bar's close button, so the
    // clean-up sits there and not in audioEditDone().
    connect(m_window, &QDialog::finished, this, &AudioLineCtrl::windowWillClose);
    m_scroll->viewport()->installEventFilter(this);
    layoutAudioItemViews();
}

bool AudioLineCtrl::eventFilter(QObject *watched, QEvent *event)
{
    // A wider viewport may need a wider strip. The event is only observed and goes on to the
    // viewport as usual.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutAudioItemViews();
    return QObject::eventFilter(watched, event);
}

AudioLineCtrl::~AudioLineCtrl()
{
    ++m_generation;
    // The player is stopped and detached before the window goes, because its frame callback
    // reaches into a card that the window owns.
    m_audioPlayer->stop();
    m_audioPlayer->setDelegate(nullptr);
    m_queue.reset();
    // The viewport sends events while it is destroyed, after the scroll area it belongs to
    // is gone, which the filter cannot then tell from its own.
    m_scroll->viewport()->removeEventFilter(this);
    delete m_window;
}

void AudioLineCtrl::loadViewWithItems(const ItemList &items)
{
    // The player lets go of its clip before the list changes, since the card it plays for may be
    // removed by the rebuild.
    playAudioItem(nullptr);
    // Results of files still being opened for the old list will fail the generation check and
    // never subtract their share, so the pending count restarts at zero.
    ++m_generation;
    m_pending = 0;
    m_audioItems.clear();
    for (const auto &item : items)
        if (item)
            addAudioItemToList(item);
    loadAudioItemsToView();
    // Items of an opened project have no decoded movie until their file is opened.
    ItemList unopened;
    for (const auto &item : m_audioItems) {
        const auto clip = item->vcmovie();
        if (!clip || !clip->ffmovie())
            unopened.push_back(item);
    }
    if (unopened.empty())
        return;
    // The cards are already shown at this point; opening the files can take time, so it happens on
    // the queue and the cards are refreshed afterwards. The captured list keeps the items alive
    // even if they are deleted meanwhile.
    QPointer<AudioLineCtrl> guard(this);
    const uint64_t generation = m_generation;
    m_queue->async([guard, generation, unopened] {
        for (const auto &item : unopened)
            item->getVcMovie();
        Platform::MainThread::perform(
            [guard, generation, unopened] {
                if (!guard || generation != guard->m_generation)
                    return;
                // A clip deleted while its file was being opened has no card any more and is
                // passed over.
                for (const auto &item : unopened)
                    if (AudioEditItemView *card = guard->getItemViewForItem(item)) {
                        card->updateItemViewControl();
                        card->updatePlayerProgressDisplay();
                    }
            },
            false);
    });
}

void AudioLineCtrl::openEditWindow()
{
    // Centred over the active window on the first opening only; later openings keep the place
    // where the user left it.
    if (!m_window->property("centred").toBool()) {
        m_window->setProperty("centred", true);
        if (const QWidget *active = QApplication::activeWindow())
            m_window->move(active->geometry().center() - m_window->rect().center());
    }
    m_window->exec();
}

// Changes the list alone, so callers follow it with loadAudioItemsToView(). A position outside 0
// to count means the end: with three clips, -1 and 4 both insert at 3, while 0 inserts in front.
void AudioLineCtrl::insertAudioItems(const ItemList &items, int position)
{
    ItemList list = m_audioItems;
    const int count = int(list.size());
    const int at = position >= 0 && position <= count ? position : count;
    list.insert(list.begin() + at, items.begin(), items.end());
    m_audioItems = std::move(list);
}

void AudioLineCtrl::addAudioItemToList(const std::shared_ptr<MediaItem> &item)
{
    insertAudioItems({ item }, int(m_audioItems.size()));
}

void AudioLineCtrl::deleteAudioItemFromList(const std::shared_ptr<MediaItem> &item)
{
    // The player is released while the item can still be matched to it; otherwise it would go on
    // holding a clip that is no longer listed.
    if (item && getPlayerForItem(item))
        playAudioItem(nullptr);
    if (!item)
        return;
    ItemList list = m_audioItems;
    // Removes every entry that points to this item. The cards stay as they are until the next
    // loadAudioItemsToView().
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    m_audioItems = std::move(list);
}

// The target is the index the clip has after the move: in A, B, C, moving 0 to 2 erases A and
// inserts it at 2, giving B, C, A. An index out of range changes nothing, and equal indexes only
// rebuild the cards.
void AudioLineCtrl::moveItemAt(int source, int target)
{
    const int count = int(m_audioItems.size());
    if (source < 0 || source >= count || target < 0 || target >= count)
        return;
    if (source != target) {
        ItemList list = m_audioItems;
        const auto item = list[size_t(source)];
        list.erase(list.begin() + source);
        list.insert(list.begin() + target, item);
        m_audioItems = std::move(list);
    }
    loadAudioItemsToView();
}

// Runs on the queue thread, so it must not touch the window or the clip list. Accepted items keep
// the order of the paths, and the skipped list may be null.
AudioLineCtrl::ItemList AudioLineCtrl::mediaItemsWithPaths(
    const QStringList &paths, SkippedFiles::List *skipped)
{
    ItemList items;
    for (const QString &path : paths) {
        auto item = MediaItem::itemWithPath(path);
        // Music the slideshow would never play is refused here, where the user hears why.
        const auto clip = item ? item->vcmovie() : nullptr;
        if (clip && lm_ff_time_to_double(clip->trimDuration()) >= shortestMusic) {
            items.push_back(std::move(item));
            continue;
        }
        // A file that opens as an item or at least as a movie is reported as too short; one that
        // opens as neither is reported as not being media.
        if (skipped)
            skipped->push_back(SkippedFile { path,
                item || VCMovie::movieWithPath(path) ? SkippedFiles::shorterThan(shortestMusic)
                                                     : SkippedFiles::notAMediaFile() });
    }
    return items;
}

void AudioLineCtrl::openPaths(const QStringList &paths, std::function<void(const ItemList &)> done)
{
    if (paths.isEmpty())
        return;
    // Counts paths, not accepted clips, and the same number is subtracted on return, so refused
    // files do not leave the count raised.
    m_pending += int(paths.size());
    QPointer<AudioLineCtrl> guard(this);
    const uint64_t generation = m_generation;
    const int count = int(paths.size());
    m_queue->async([guard, generation, count, paths, done = std::move(done)] {
        SkippedFiles::List skipped;
        ItemList items = mediaItemsWithPaths(paths, &skipped);
        Platform::MainThread::perform(
            [guard, generation, count, items = std::move(items), skipped, done] {
                // Checked before done runs, because the callbacks passed in hold a bare pointer to
                // this controller. A stale result must not touch the pending count either, as it
                // was reset when the generation changed.
                if (!guard || generation != guard->m_generation)
                    return;
                guard->m_pending -= count;
                // The callback also runs with an empty list when each file was refused; the report
                // of skipped files follows once the cards are up to date.
                done(items);
                SkippedFiles::show(guard->m_window, skipped);
            },
            false);
    });
}

void AudioLineCtrl::dragAudioPaths(const QStringList &paths, int position)
{
    // The position is the gap at the time of the drop and is compared with the list only when the
    // files have opened; if it no longer fits by then, they go to the end.
    openPaths(paths, [this, position](const ItemList &items) {
        insertAudioItems(items, position);
        loadAudioItemsToView();
    });
}

void AudioLineCtrl::importAudioPath(const QString &path)
{
    openPaths({ path }, [this](const ItemList &items) {
        if (items.empty())
            return;
        addAudioItemToList(items.front());
        loadAudioItemsToView();
    });
}

void AudioLineCtrl::loadAudioItemsToView()
{
    if (!Platform::MainThread::isMainThread()) {
        Platform::MainThread::perform([this] { loadAudioItemsToView(); }, true);
        return;
    }
    QList<AudioEditItemView *> ordered;
    for (const auto &item : m_audioItems) {
        AudioEditItemView *card = getItemViewForItem(item);
        // An item listed twice finds the card already used for its first entry, so the second
        // entry gets a card of its own.
        if (!card || ordered.contains(card)) {
            card = new AudioEditItemView(this, m_audioEditView);
            card->setAudioItem(item);
            card->updateItemViewControl();
            card->updatePlayerProgressDisplay();
        }
        ordered << card;
    }
    // Raising each card in list order makes the child order the list order.
    for (AudioEditItemView *card : ordered) {
        card->raise();
        card->show();
    }
    for (AudioEditItemView *card : m_audioEditView->cards()) {
        if (!ordered.contains(card)) {
            // Forgotten before the card goes, because imageDidFlushInPlayer() would otherwise
            // refresh a deleted card.
            if (card == m_currentPlayView)
                m_currentPlayView = nullptr;
            card->hide();
            // Losing its parent takes the card out of cards() at once, while the deferred deletion
            // keeps it valid for callers still holding it, such as the strip's selection.
            card->setParent(nullptr);
            card->deleteLater();
        }
    }
    // Comes after the removal, since the selection is checked against the cards still in the
    // strip.
    m_audioEditView->updateSelectedViews();
    layoutAudioItemViews();
}

void AudioLineCtrl::layoutAudioItemViews()
{
    const QList<AudioEditItemView *> cards = m_audioEditView->cards();
    const int n = int(cards.size());
    const int visible = m_scroll->viewport()->width();
    // Three cards need 348 * 3 + 20 = 1064 pixels: they start at 20, 368 and 716, and the last
    // ends 20 before the edge. With fewer cards the strip still fills the viewport, so clicks and
    // drops beside them reach it.
    m_audioEditView->resize(
        std::max(AudioEditView::cardPitch * n + 20, visible), m_audioEditView->height());
    for (int i = 0; i < n; ++i)
        cards[i]->move(20 + AudioEditView::cardPitch * i, 20);
}

AudioEditItemView *AudioLineCtrl::getItemViewForItem(const std::shared_ptr<MediaItem> &item) const
{
    AudioEditItemView *found = nullptr;
    for (AudioEditItemView *card : m_audioEditView->cards())
        if (card->audioItem() == item)
            found = card;
    return found;
}

MoviePlayer *AudioLineCtrl::getPlayerForItem(const std::shared_ptr<MediaItem> &item) const
{
    const auto clip = item ? item->vcmovie() : nullptr;
    // The clip must exist before it is compared, or an item without a clip would match a player
    // that holds none.
    return clip && m_audioPlayer->vcMovie() == clip ? m_audioPlayer.get() : nullptr;
}

// Hands the shared player to a card, or releases it when the card is null. The old card is
// refreshed only after the clip has been swapped, so that it finds the player gone and shows
// itself as idle.
void AudioLineCtrl::playAudioItem(AudioEditItemView *card)
{
    m_audioPlayer->stop();
    AudioEditItemView *previous = m_currentPlayView;
    m_audioPlayer->setVcMovie(card ? card->vcmovie() : nullptr);
    m_currentPlayView = card;
    if (previous && previous != card)
        previous->updatePlayerProgressDisplay();
    if (card)
        card->updatePlayerProgressDisplay();
    else
        m_audioPlayer->clearPlayer();
}

void AudioLineCtrl::addAudio()
{
    auto *panel = new QFileDialog(m_window);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    AccessiblePurpose::nameFilePanelCells(panel);
    // The panel is opened without blocking and nobody keeps a pointer to it, so it deletes itself
    // on closing.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Add Audio"));
    panel->setWindowTitle(QStringLiteral("Add Audio"));
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList &files) {
        // In the panel's order; each accepted file is appended.
        openPaths(files, [this](const ItemList &items) {
            for (const auto &item : items)
                addAudioItemToList(item);
            loadAudioItemsToView();
        });
    });
    panel->open();
}

void AudioLineCtrl::audioEditDone()
{
    m_window->done(QDialog::Accepted);
}

void AudioLineCtrl::windowWillClose()
{
    playAudioItem(nullptr);
    // Files still being opened when the window closes are not added: the editor has read
    // the list by the time they would arrive.
    ++m_generation;
    // The results just made stale return before subtracting their share, so the count is cleared
    // here.
    m_pending = 0;
}

void AudioLineCtrl::imageDidFlushInPlayer(LMMoviePlayer *player)
{
    // Ignores frames that arrive when no card holds the player, as after playAudioItem(nullptr).
    if (player != m_audioPlayer.get() || !m_currentPlayView)
        return;
    m_currentPlayView->updatePlayerProgressDisplay();
}
