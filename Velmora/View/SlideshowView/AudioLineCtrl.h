#pragma once

#include "AppExtention/SkippedFiles.h"

#include <timeline/MoviePlayerDelegate.h>

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AudioEditItemView;
class AudioEditView;
class MediaItem;
class MoviePlayer;
class QDialog;
class QPushButton;
class QScrollArea;

namespace Platform {
class SerialQueue;
}

// The slideshow's "Background Music" window: an application-modal window with a strip of
// clip cards, Add and Done. It edits an ordered list of the slideshow's own MediaItem
// objects (not copies); the list is replaced, never changed in place, on every edit; trims
// and fades go straight into each clip. There is no Cancel: every way of closing keeps the
// edits. Files are opened and decoded on a queue of the controller's own, never on the GUI
// thread; their items come back to the GUI thread in the order they were asked for.
//
// Threads: GUI thread only, except mediaItemsWithPaths.
class AudioLineCtrl : public QObject, public MoviePlayerDelegate
{
public:
    using ItemList = std::vector<std::shared_ptr<MediaItem>>;

    static constexpr int viewWidth = 740;
    static constexpr int viewHeight = 250;
    static constexpr int maximumWidth = 2500;

    AudioLineCtrl();
    ~AudioLineCtrl() override;

    // Stops the player, empties the list, appends the items and rebuilds the cards; items
    // whose file is not open yet are opened on the controller's queue.
    void loadViewWithItems(const ItemList &items);
    // Runs the window application-modally; returns when it closes.
    void openEditWindow();
    ItemList getAudioItems() const { return m_audioItems; }

    // List edits; each builds a new list.
    // The items as a block at position (appended when position is outside [0, count]).
    void insertAudioItems(const ItemList &items, int position);
    void addAudioItemToList(const std::shared_ptr<MediaItem> &item);
    // Stops and empties the player first when it holds the item's clip.
    void deleteAudioItemFromList(const std::shared_ptr<MediaItem> &item);
    // Nothing unless both indices lie in [0, count); rebuilds the cards even when equal.
    void moveItemAt(int source, int target);
    // Opens the files on the queue, then inserts the accepted ones at position.
    void dragAudioPaths(const QStringList &paths, int position);
    // Opens the file on the queue, then appends it when accepted.
    void importAudioPath(const QString &path);
    // MediaItem::itemWithPath for each path in order, refused files and music shorter than
    // shortestMusic left out (each with why in *skipped). Any thread.
    static ItemList mediaItemsWithPaths(
        const QStringList &paths, SkippedFiles::List *skipped = nullptr);
    // The shortest music the slideshow plays: shorter pieces are skipped when it is filled.
    static constexpr double shortestMusic = 0.5; // seconds
    // Files asked for whose items have not come back yet.
    int pendingImports() const { return m_pending; }

    // Brings the cards in line with the list: one card an item, reused across rebuilds.
    void loadAudioItemsToView();
    void layoutAudioItemViews();

    AudioEditItemView *getItemViewForItem(const std::shared_ptr<MediaItem> &item) const;
    MoviePlayer *getPlayerForItem(const std::shared_ptr<MediaItem> &item) const;
    // Pauses, loads the card's clip (none for null, which also clears the player) and
    // refreshes the previous and the new card.
    void playAudioItem(AudioEditItemView *card);

    // The Add button: a non-native "Add Audio" panel as a sheet on the window.
    void addAudio();
    // The Done button: closes the window.
    void audioEditDone();

    // MoviePlayerDelegate
    void imageDidFlushInPlayer(LMMoviePlayer *player) override;

    QDialog *window() const { return m_window; }
    AudioEditView *audioEditView() const { return m_audioEditView; }
    MoviePlayer *audioPlayer() const { return m_audioPlayer.get(); }
    AudioEditItemView *currentPlayView() const { return m_currentPlayView; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *doneButton() const { return m_doneButton; }

protected:
    // Lays the strip out whenever its visible area changes size: on showing and on resizing.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the opening of paths on the queue and then done with the accepted items.
    void openPaths(const QStringList &paths, std::function<void(const ItemList &)> done);
    void windowWillClose();

    ItemList m_audioItems;
    std::unique_ptr<MoviePlayer> m_audioPlayer;
    AudioEditItemView *m_currentPlayView = nullptr;
    QDialog *m_window;
    QScrollArea *m_scroll;
    AudioEditView *m_audioEditView;
    QPushButton *m_addButton;
    QPushButton *m_doneButton;
    std::unique_ptr<Platform::SerialQueue> m_queue;
    // Raised by every load and close, so the results of earlier openings are dropped.
    uint64_t m_generation = 0;
    int m_pending = 0;
};
