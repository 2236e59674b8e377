#pragma once

#include <timeline/MoviePlayerDelegate.h>

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class DVDLibrary;
class DVDPlayer;
class PreviewDVDBottomView;
class PreviewDVDProgressView;
class PreviewDisplayView;
class QLabel;
class QToolButton;

// The disc preview window: the simulated disc player's picture with the lit button, the
// transport buttons (previous chapter, play or pause, next chapter, menu, close), the time
// played and left, and the seek bar. The main window makes it once and keeps it; for each
// preview it hides itself, sets itself as modalWindow and calls playDVD with a freshly built
// disc description. Closing the window pauses the player, drops the disc and brings
// modalWindow back. No modal loop is run.
//
// The window is 854 points wide for a 16:9 disc and 640 for a 4:3 one; its height is the
// picture's 480 plus the control strip. GUI thread only.
class DVDPlayCtrl : public QWidget, public MoviePlayerDelegate
{
public:
    explicit DVDPlayCtrl(QWidget *parent = nullptr);
    ~DVDPlayCtrl() override;

    // Height of the control strip under the picture.
    static constexpr int kStripHeight = 72;

    std::shared_ptr<DVDPlayer> player() const { return m_player; }
    PreviewDisplayView *playerView() const { return m_playerView; }
    PreviewDVDProgressView *progressView() const { return m_progressView; }
    PreviewDVDBottomView *bottomView() const { return m_bottomView; }
    QLabel *playerPlayTime() const { return m_playerPlayTime; }
    QLabel *playerLeftTime() const { return m_playerLeftTime; }
    QToolButton *playPauseButton() const { return m_playPauseButton; }
    QToolButton *prevButton() const { return m_prevButton; }
    QToolButton *nextButton() const { return m_nextButton; }
    QToolButton *menuButton() const { return m_menuButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    // Hidden while the preview is open, shown again when it closes; non-owning.
    QWidget *modalWindow() const { return m_modalWindow; }
    void setModalWindow(QWidget *window) { m_modalWindow = window; }

    // Hides modalWindow, starts the disc, sizes the window to the disc's aspect and brings
    // it to the front.
    void playDVD(const std::shared_ptr<DVDLibrary> &dvd);

    void nextChapter();
    void prevChapter();
    void playOrPause();
    void showDVDMenu();
    void closeDVD();
    bool nextChapterEnable() const { return true; }
    bool prevChapterEnable() const { return true; }

    // "%02d:%02d:%02d" of the time (microseconds) in whole seconds, rounded half up.
    static QString timeStrFromFFTime(int64_t time);
    // The labels, the play/pause picture and the redraws follow each new frame.
    void imageDidFlushInPlayer(LMMoviePlayer *player) override;
    // "dvd-pause" while the player plays, else "dvd-play".
    QImage playPauseButtonImage() const;

protected:
    // windowWillClose.
    void closeEvent(QCloseEvent *event) override;

private:
    void windowWillClose();

    std::shared_ptr<DVDPlayer> m_player;
    PreviewDisplayView *m_playerView;
    PreviewDVDBottomView *m_bottomView;
    PreviewDVDProgressView *m_progressView;
    QLabel *m_playerPlayTime;
    QLabel *m_playerLeftTime;
    QToolButton *m_playPauseButton;
    QToolButton *m_prevButton;
    QToolButton *m_nextButton;
    QToolButton *m_menuButton;
    QToolButton *m_closeButton;
    QPointer<QWidget> m_modalWindow;
};
