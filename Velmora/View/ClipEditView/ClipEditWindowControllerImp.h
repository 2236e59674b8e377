#pragma once

#include "AppExtention/Function/ClipEditWindowController.h"
#include "View/ClipEditView/ClipEditPlayerProgressDelegate.h"
#include "View/VideoEditView/VEPreviewRenderer.h"

#include <timeline/MoviePlayerDelegate.h>

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ClipEditPlayerProgressView;
class DVDResource;
class ListStructure;
class MediaSectionItem;
class VCMovie;
class MediaData;
class MoviePlayer;
class QLabel;
class QLineEdit;
class QPushButton;
class SectionDataResource;
class VEMoviePlayerDisplayView;

// The chapter-marker editor: a window-modal sheet on the main window that plays the whole
// source of a clip, shows a marker at every boundary between the source's sections, lets the
// user add, move and delete markers (each at least 1 s from its neighbours), and then splits
// the source at the markers into chapters of one video (Apply to Video) or into videos of
// the title (Apply to Submenu). Cancel changes nothing.
//
// An apply makes every new piece first; when one cannot be made, an alert says so and
// nothing changes. Only then are sections and rows replaced. The confirmation says when rows
// of the same source in other titles will be removed too.
//
// The keys are Qt properties; the window never waits on media work: the source is opened on
// a worker (the sheet shows at once, busy, and plays when the source is open), the pieces and
// their thumbnails are made on a worker, the player decodes without waiting and the picture
// is drawn by VEPreviewRenderer. Times are microseconds from the source's start. GUI thread
// only.
class ClipEditWindowControllerImp : public QDialog,
                                    public ClipEditWindowController,
                                    public MoviePlayerDelegate,
                                    public ClipEditPlayerProgressDelegate
{
    Q_OBJECT
    Q_PROPERTY(QString playTimeString READ playTimeString NOTIFY playerProgressChanged)
    Q_PROPERTY(QString playPauseImage READ playPauseImage NOTIFY playerProgressChanged)
    Q_PROPERTY(bool addMarkButtonEnable READ addMarkButtonEnable NOTIFY playerProgressChanged)
    Q_PROPERTY(qint64 selectedMarkerTime READ selectedMarkerTime WRITE setSelectedMarkerTime NOTIFY
            markersChanged)
    Q_PROPERTY(
        bool selectedMarkTimeLabelEnable READ selectedMarkTimeLabelEnable NOTIFY markersChanged)
    Q_PROPERTY(bool preMarkerEnable READ preMarkerEnable NOTIFY markersChanged)
    Q_PROPERTY(bool nextMarkerEnable READ nextMarkerEnable NOTIFY markersChanged)
    Q_PROPERTY(bool importMediaIsSubMedia READ importMediaIsSubMedia NOTIFY markersChanged)

public:
    // What an apply asks of the content list and the main window. Empty members use the
    // registered list editor (ControllerFunction::listEditController) and do nothing for the
    // edited mark.
    struct Hooks
    {
        std::function<ListStructure *()> listStructure;
        std::function<void()> reloadList;
        std::function<void(bool edited)> setDocumentEdited;
    };
    // The question before an apply, and the message of a failure: message, informative
    // text, and (for the question) the answer, true for "Apply". Tests answer them.
    using Question = std::function<void(QWidget *sheet, const QString &message,
        const QString &informative, std::function<void(bool apply)> answer)>;
    using Message = std::function<void(QWidget *sheet, const QString &message)>;

    // The one editor, registered with ControllerFunction; mainWindow carries the sheet.
    static std::shared_ptr<ClipEditWindowControllerImp> create(
        QWidget *mainWindow, Hooks hooks = {});
    ClipEditWindowControllerImp(QWidget *mainWindow, Hooks hooks);
    ~ClipEditWindowControllerImp() override;

    // Opens the sheet at once and the source on a worker; false without a source. A source
    // that cannot be opened shows a message and closes the sheet.
    bool showWindowWithMediaData(const std::shared_ptr<MediaData> &media) override;
    bool isOpen() const { return m_importMedia != nullptr; }
    // Whether the source is still being opened (the sheet then shows it is busy).
    bool isLoading() const { return m_loading; }
    // Whether an apply's pieces are being made (the sheet then stays open).
    bool isApplying() const { return m_applying; }

    std::shared_ptr<MediaData> importMedia() const { return m_importMedia; }
    std::shared_ptr<SectionDataResource> dateResource() const { return m_dateResource; }
    std::vector<std::shared_ptr<MediaData>> oldMediaArray() const { return m_oldMediaArray; }
    std::shared_ptr<MoviePlayer> player() const { return m_player; }

    // ClipEditPlayerProgressDelegate.
    MarkerList markerArray() const override { return m_markerArray; }
    std::shared_ptr<ClipMarker> selectedMarker() const override { return m_selectedMarker; }
    void setSelectedMarker(const std::shared_ptr<ClipMarker> &marker) override;
    // Within 1 s of the neighbours; the upper limit wins.
    void setSelectedMarkerTime(int64_t time) override;
    void flushSelectedMarkTimeLabel() override { emit markersChanged(); }
    void seek(int64_t time) override;
    void pause();
    // MoviePlayerDelegate.
    void imageDidFlushInPlayer(LMMoviePlayer *player) override;

    // Keys.
    QString playTimeString() const;
    QString playPauseImage() const;
    bool addMarkButtonEnable() const;
    qint64 selectedMarkerTime() const;
    bool selectedMarkTimeLabelEnable() const { return m_selectedMarker != nullptr; }
    bool preMarkerEnable() const;
    bool nextMarkerEnable() const;
    bool importMediaIsSubMedia() const;

    // Actions.
    void playOrPausePlayer();
    void addMarkButtonAction();
    void deleteMarker();
    void preMarkerAction();
    void nextMarkerAction();
    void moveLeft();
    void moveRight();
    void applyToVideoAction();
    void applyToSubmenuAction();
    void cancelButtonAction();
    void flushPlayerProgress();

    void setQuestion(Question question) { m_question = std::move(question); }
    void setMessage(Message message) { m_message = std::move(message); }

    ClipEditPlayerProgressView *playerProgressView() const { return m_playerProgressView; }
    VEMoviePlayerDisplayView *movieDisplayView() const { return m_movieDisplayView; }
    QLineEdit *markTimeField() const { return m_markTimeField; }
    QLabel *busyLabel() const { return m_busyLabel; }

signals:
    void playerProgressChanged();
    void markersChanged();

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A click on the sheet's ground ends the marker field's editing.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildWindow();
    void windowWillClose();
    void apply(bool toVideo);
    // The new pieces' clips, made on a worker before anything changes; why is set when one
    // cannot be made.
    struct Pieces
    {
        std::shared_ptr<VCMovie> reusedClip; // the opening clip's fresh clip, when reused
        QImage reusedPreview; // its thumbnail over the first piece
        std::vector<std::shared_ptr<MediaSectionItem>> sections;
        std::vector<std::shared_ptr<MediaData>> media;
        QString why;
    };
    static Pieces makePieces(const std::shared_ptr<SectionDataResource> &source,
        const std::vector<int64_t> &times, bool reuseFirst, bool photoSlideshow,
        const std::shared_ptr<DVDResource> &dvd);
    void sourceOpened(const std::shared_ptr<VCMovie> &clip);
    // Shows or hides the busy line and enables the controls that need the source or that an
    // apply must not run under.
    void showBusy();
    void startApplying(bool toVideo);
    void finishApplying(bool toVideo, const Pieces &made);
    // The split itself with the pieces made; false (nothing changed) when it cannot be done.
    bool applyMarkers(bool toVideo, const Pieces &made, QString *why);
    // Rows of this source outside the opening clip's title.
    bool removesRowsOfOtherTitles() const;
    int selectedIndex() const;
    // Where the playhead is: the last seek's target while paused (the movie's clock reads
    // the old position until its queue has run the seek), the movie's clock while playing.
    int64_t playheadTime() const;
    ListStructure *listStructure() const;

    QPointer<QWidget> m_mainWindow;
    Hooks m_hooks;
    Question m_question;
    Message m_message;
    std::shared_ptr<MediaData> m_importMedia;
    std::shared_ptr<SectionDataResource> m_dateResource;
    std::vector<std::shared_ptr<MediaData>> m_oldMediaArray;
    MarkerList m_markerArray;
    std::shared_ptr<ClipMarker> m_selectedMarker;
    std::shared_ptr<MoviePlayer> m_player;
    std::unique_ptr<VEPreviewRenderer> m_renderer;
    bool m_closing = false;
    bool m_applying = false;
    bool m_loading = false;
    uint64_t m_openRequest = 0; // only the latest opening counts
    std::optional<int64_t> m_seekTarget; // the last seek while paused

    VEMoviePlayerDisplayView *m_movieDisplayView = nullptr;
    ClipEditPlayerProgressView *m_playerProgressView = nullptr;
    QPushButton *m_playButton = nullptr;
    QLabel *m_playTimeLabel = nullptr;
    QPushButton *m_addMarkButton = nullptr;
    QLineEdit *m_markTimeField = nullptr;
    QPushButton *m_preButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QLabel *m_busyLabel = nullptr;
    QPushButton *m_toVideoButton = nullptr;
    QPushButton *m_toSubmenuButton = nullptr;
};
