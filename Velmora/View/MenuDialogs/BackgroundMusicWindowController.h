#pragma once

#include <timeline/MoviePlayerDelegate.h>

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class BgMusicProgressView;
class DVDPage;
class DVDResource;
class MoviePlayer;
class MusicData;
class QComboBox;
class QDoubleSpinBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QSlider;

// The background music sheet of one menu page: a sound file cut to a range on the trim bar,
// whole-second fades, a volume, a preview player, and Apply / Apply to all / Clear / Cancel.
// It works on a music object of its own (made anew from the page's music at every opening);
// the page changes only on Apply or Apply to all. Files are opened on a worker thread.
class BackgroundMusicWindowController : public QDialog, public MoviePlayerDelegate
{
public:
    static constexpr int64_t shortestMusic = 500'000; // microseconds a chosen file must last

    explicit BackgroundMusicWindowController(QWidget *parent = nullptr);
    ~BackgroundMusicWindowController() override;

    // Loads the page's music and opens the dialog as a sheet on parent; returns at once.
    void showForPage(
        std::shared_ptr<DVDResource> dvd, std::shared_ptr<DVDPage> page, QWidget *parent);

    // The dialog's own music; null without.
    std::shared_ptr<MusicData> musicData() const { return m_musicData; }
    bool hasMusicData() const { return m_musicData != nullptr; }
    QString musicPath() const { return m_musicPath; }
    // True while a file is being opened on the worker thread.
    bool isLoading() const { return m_loadGeneration != m_loadedGeneration; }
    // Opens the file on a worker thread; a file that gives no audio or lasts under 0.5 s is
    // refused with a message and the dialog keeps its music.
    void createMusicDataWithPath(const QString &path);

    // Moves the player there (microseconds in the file); sent by the trim bar.
    void seek(int64_t time);
    void imageDidFlushInPlayer(LMMoviePlayer *player) override;

    void applyAction();
    void applyToAllAction();
    void clearButtonAction();
    void playOrPauseAction();
    QString playTimeStr() const;

    MoviePlayer *player() const { return m_player.get(); }
    BgMusicProgressView *progressView() const { return m_progressView; }
    QComboBox *fadeInButton() const { return m_fadeInButton; }
    QComboBox *fadeOutButton() const { return m_fadeOutButton; }
    QSlider *volumeSlider() const { return m_volumeSlider; }
    QDoubleSpinBox *volumeField() const { return m_volumeField; }
    QLabel *pathLabel() const { return m_pathLabel; }
    QPushButton *chooseButton() const { return m_chooseButton; }
    QPushButton *playButton() const { return m_playButton; }
    QPushButton *clearButton() const { return m_clearButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *applyButton() const { return m_applyButton; }
    QPushButton *applyToAllButton() const { return m_applyToAllButton; }
    QFileDialog *openPanel() const { return m_openPanel; }

    // Fades kept within the clip's range: when fade-in plus fade-out is longer than the
    // range, both shrink in proportion so that together they fill it.
    static void clampFades(MusicData &music);

private:
    void resetAllMusicInfomation();
    void useMusic(std::shared_ptr<MusicData> music);
    void fadeChanged();
    void setVolume(double volume);
    void flushPlayerTimeLabel();
    void flushHasMusicData();
    void windowDidClose();
    // The page's music opened again with the page's range, fades and gain; done on a
    // worker thread.
    static std::shared_ptr<MusicData> createMusicDataWithPageMusic(const MusicData &pageMusic);

    std::shared_ptr<DVDResource> m_dvd;
    std::shared_ptr<DVDPage> m_page;
    std::shared_ptr<MusicData> m_musicData;
    // The page's music whose file cannot be opened any more: kept by Apply unless the user
    // clears it or chooses another file.
    std::shared_ptr<MusicData> m_missingPageMusic;
    std::unique_ptr<MoviePlayer> m_player;
    QString m_musicPath;
    uint64_t m_loadGeneration = 0;
    uint64_t m_loadedGeneration = 0;
    bool m_loading = false;

    QLabel *m_pathLabel = nullptr;
    QPushButton *m_chooseButton = nullptr;
    BgMusicProgressView *m_progressView = nullptr;
    QLabel *m_timeLabel = nullptr;
    QPushButton *m_playButton = nullptr;
    QComboBox *m_fadeInButton = nullptr;
    QComboBox *m_fadeOutButton = nullptr;
    QSlider *m_volumeSlider = nullptr;
    QDoubleSpinBox *m_volumeField = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_applyToAllButton = nullptr;
    QFileDialog *m_openPanel = nullptr;
};
