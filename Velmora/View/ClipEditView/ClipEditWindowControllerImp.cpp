/*
 * Lets the user place chapter markers on the whole source of a clip and splits the source at them.
 * Opening a clip turns the source's sections into a marker list and loads the movie on a worker.
 * From then on the player pushes its time into the progress view, and two signals,
 * playerProgressChanged and markersChanged, refresh the controls. An apply runs in stages: a
 * question, makePieces on a worker, then applyMarkers on the GUI thread, which alone edits the
 * source's sections and the list. A non-null m_importMedia is what makes the editor count as open,
 * so closing clears it and late callbacks test it.
 */
#include "View/ClipEditView/ClipEditWindowControllerImp.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/Clip/ClipMarker.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/MoviePlayer.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "AppExtention/FFMovieTime2PlayTimeMsStringTransformer.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/VelmoraLog.h"
#include "AppExtention/ViewExtention.h"
#include "AppTheme/AccessiblePurpose.h"
#include "View/ClipEditView/ClipDownControlView.h"
#include "View/ClipEditView/ClipEditPlayerProgressView.h"
#include "View/ListEditView/ListEditViewControllerImp.h"
#include "View/ListEditView/ListStructure.h"
#include "View/VideoEditView/VEMoviePlayerDisplayView.h"

#include <image/PlayableFrame.h>
#include <threads/MainThread.h>
#include <timeline/PlayableMovie.h>

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <thread>

namespace {

constexpr int64_t kSecond = 1000000; // microseconds
constexpr int64_t kArrowStep = 50000; // 0.05 s

QString msText(int64_t time)
{
    return FFMovieTime2PlayTimeMsStringTransformer::msText(time);
}

// The title a title-level clip or the merged clip of a chapter lies in.
std::shared_ptr<DVDTitleData> titleOf(const MediaData &media)
{
    // A chapter reaches its title through its parent clip, so the chapters of one video yield the
    // same title as the video itself. Without a parent the result is null.
    if (media.isSubMedia()) {
        const auto parent = media.superMediaData();
        return parent ? parent->superTitleData() : nullptr;
    }
    return media.superTitleData();
}

// The thumbnail of a clip's first kept piece, or the default picture; decodes a frame.
QImage previewImageOf(const MediaData &media)
{
    const auto pieces = media.segmentMovies();
    QImage picture = pieces.empty() ? QImage() : MediaData::thumbnailForVcMovie(pieces.front());
    return picture.isNull() ? MediaData::defaultImage() : picture;
}

} // namespace

std::shared_ptr<ClipEditWindowControllerImp> ClipEditWindowControllerImp::create(
    QWidget *mainWindow, Hooks hooks)
{
    auto *raw = new ClipEditWindowControllerImp(mainWindow, std::move(hooks));
    // Two owners can delete the dialog: the Qt parent and this shared pointer. The deleter goes
    // through a QPointer, which turns null when the main window has already destroyed the dialog,
    // so the delete then does nothing instead of freeing it twice.
    std::shared_ptr<ClipEditWindowControllerImp> editor(
        raw, [guard = QPointer<ClipEditWindowControllerImp>(raw)](ClipEditWindowControllerImp *) {
            delete guard.data();
        });
    ControllerFunction::setClipEditController(editor);
    return editor;
}

ClipEditWindowControllerImp::ClipEditWindowControllerImp(QWidget *mainWindow, Hooks hooks)
    : QDialog(mainWindow)
    , m_mainWindow(mainWindow)
    , m_hooks(std::move(hooks))
    , m_player(std::make_shared<MoviePlayer>())
{
    setWindowTitle(QApplication::applicationName());
    setAccessibleName(tr("Chapter markers"));
    setWindowModality(Qt::WindowModal);
    m_player->setDelegate(this);
    m_player->setCopy_movie_image_data(true);
    m_player->setDecodeWithoutWaiting(true);
    // The renderer's result may arrive after the sheet has closed, hence the isOpen() test. An
    // empty outputSize selects the source picture at its display size; otherwise the edited
    // picture is shown at the output size.
    m_renderer = std::make_unique<VEPreviewRenderer>([this](const VEPreviewRenderer::Picture &p) {
        if (isOpen())
            m_movieDisplayView->setPicture(p.outputSize.isEmpty() ? p.source : p.edited,
                p.outputSize.isEmpty() ? p.displaySize : p.outputSize);
    });
    m_question = [](QWidget *sheet, const QString &message, const QString &informative,
                     std::function<void(bool)> answer) {
        auto *box = new QMessageBox(
            QMessageBox::Question, QString(), message, QMessageBox::NoButton, sheet);
        box->setInformativeText(informative);
        QPushButton *applyButton = box->addButton(tr("Apply"), QMessageBox::AcceptRole);
        box->addButton(tr("Cancel"), QMessageBox::RejectRole);
        box->setDefaultButton(applyButton);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The answer is given from finished(), so it comes exactly once however the box closes.
        // Only a click on Apply yields true; Escape or closing the box counts as Cancel.
        QObject::connect(box, &QMessageBox::finished, box,
            [box, applyButton, answer] { answer(box->clickedButton() == applyButton); });
        box->open();
    };
    m_message = [](QWidget *sheet, const QString &message) {
        auto *box
            = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, sheet);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    buildWindow();
}

ClipEditWindowControllerImp::~ClipEditWindowControllerImp()
{
    // The delegate is detached before the player is cleared, so clearing cannot call back into a
    // half-destroyed editor. The renderer goes next, while the members its callback reads still
    // exist.
    m_player->setDelegate(nullptr);
    m_player->clearPlayer();
    m_renderer.reset();
}

void ClipEditWindowControllerImp::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    // The editor's ground and the picture's surround are grey 0.12.
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    setPalette(ground);
    m_movieDisplayView = new VEMoviePlayerDisplayView(this);
    m_movieDisplayView->setGroundGrey(0.12f);
    m_movieDisplayView->setMinimumSize(640, 360);
    layout->addWidget(m_movieDisplayView, 1);
    m_busyLabel = new QLabel(this);
    m_busyLabel->setAlignment(Qt::AlignCenter);
    m_busyLabel->hide();
    layout->addWidget(m_busyLabel);
    m_playerProgressView = new ClipEditPlayerProgressView(this);
    m_playerProgressView->setDelegate(this);
    layout->addWidget(m_playerProgressView);

    // The control bar under the timeline.
    auto *bar = new ClipDownControlView(this);
    auto *barLayout = new QVBoxLayout(bar);
    auto *row = new QHBoxLayout;
    m_playButton = new QPushButton(tr("Play"), this);
    m_playButton->setAccessibleName(tr("Play or pause"));
    m_playTimeLabel = new QLabel(QStringLiteral("00:00:00.000/00:00:00"), this);
    AccessiblePurpose::nameValueLabel(m_playTimeLabel, tr("Play time"));
    m_addMarkButton = new QPushButton(tr("Add Marker"), this);
    m_markTimeField = new QLineEdit(this);
    m_markTimeField->setAccessibleName(tr("Marker time"));
    m_preButton = new QPushButton(tr("Previous"), this);
    m_nextButton = new QPushButton(tr("Next"), this);
    row->addWidget(m_playButton);
    row->addWidget(m_playTimeLabel);
    row->addStretch();
    row->addWidget(m_addMarkButton);
    row->addWidget(m_markTimeField);
    row->addWidget(m_preButton);
    row->addWidget(m_nextButton);
    barLayout->addLayout(row);

    auto *bottom = new QHBoxLayout;
    auto *cancel = new QPushButton(tr("Cancel"), this);
    auto *toSubmenu = m_toSubmenuButton = new QPushButton(tr("Apply to Submenu"), this);
    auto *toVideo = m_toVideoButton = new QPushButton(tr("Apply to Video"), this);
    bottom->addWidget(cancel);
    bottom->addStretch();
    bottom->addWidget(toSubmenu);
    bottom->addWidget(toVideo);
    barLayout->addLayout(bottom);
    layout->addWidget(bar);

    connect(
        m_playButton, &QPushButton::clicked, this, &ClipEditWindowControllerImp::playOrPausePlayer);
    connect(m_addMarkButton, &QPushButton::clicked, this,
        &ClipEditWindowControllerImp::addMarkButtonAction);
    connect(
        m_preButton, &QPushButton::clicked, this, &ClipEditWindowControllerImp::preMarkerAction);
    connect(
        m_nextButton, &QPushButton::clicked, this, &ClipEditWindowControllerImp::nextMarkerAction);
    connect(cancel, &QPushButton::clicked, this, &ClipEditWindowControllerImp::cancelButtonAction);
    connect(toVideo, &QPushButton::clicked, this, &ClipEditWindowControllerImp::applyToVideoAction);
    connect(
        toSubmenu, &QPushButton::clicked, this, &ClipEditWindowControllerImp::applyToSubmenuAction);
    // editingFinished fires on Return and also when the field loses focus. The typed time is
    // limited by setSelectedMarkerTime, whose markersChanged then rewrites the field with the
    // value really stored.
    connect(m_markTimeField, &QLineEdit::editingFinished, this, [this] {
        setSelectedMarkerTime(
            FFMovieTime2PlayTimeMsStringTransformer::stringToTime(m_markTimeField->text()));
    });
    // Refreshes whatever depends on the playhead or the player's state. The Add Marker button
    // belongs here because its state depends on the playhead's distance from the markers, so code
    // that changes the markers must emit this signal as well as markersChanged.
    connect(this, &ClipEditWindowControllerImp::playerProgressChanged, this, [this] {
        m_playTimeLabel->setText(playTimeString());
        m_playButton->setText(m_player->isPlay() ? tr("Pause") : tr("Play"));
        m_addMarkButton->setEnabled(addMarkButtonEnable());
        showBusy();
    });
    // Refreshes whatever depends on the markers or the selection. The time field is emptied and
    // disabled when no marker is selected, since selectedMarkerTime() returns 0 then and would
    // look like a real time.
    connect(this, &ClipEditWindowControllerImp::markersChanged, this, [this] {
        m_markTimeField->setEnabled(selectedMarkTimeLabelEnable());
        m_markTimeField->setText(selectedMarkTimeLabelEnable() ? msText(selectedMarkerTime()) : "");
        m_preButton->setEnabled(preMarkerEnable());
        m_nextButton->setEnabled(nextMarkerEnable());
        m_playerProgressView->update();
    });
    resize(760, 560);
    // Return in the marker field commits it; it never presses Play, the first button.
    ViewExtention::noDefaultButtons(this);
}

bool ClipEditWindowControllerImp::showWindowWithMediaData(const std::shared_ptr<MediaData> &media)
{
    const auto section = media ? media->sectionItem() : nullptr;
    const auto source = section ? section->superResource() : nullptr;
    // Refusing during an apply keeps m_importMedia and m_dateResource on the source whose pieces
    // the worker is making; finishApplying uses both.
    if (!source || m_applying)
        return false;
    m_importMedia = media;
    m_dateResource = source;
    m_player->clearPlayer();
    m_oldMediaArray.clear();
    m_markerArray.clear();
    // The list begins with a default marker for the start, then takes one marker from the end of
    // each section. Sections ending at 10 s and 25 s thus give three markers and two pieces. A
    // section without media still adds its marker; only its row is missing from m_oldMediaArray.
    m_markerArray.push_back(std::make_shared<ClipMarker>());
    for (const auto &range : source->mediaSectionArray()) {
        if (const auto made = range->associatedMedia())
            m_oldMediaArray.push_back(made);
        else
            qCWarning(lcVelmora) << "error: found nil section associate media !";
        auto end = std::make_shared<ClipMarker>();
        end->setMarkTime(range->endTimeInMedia());
        m_markerArray.push_back(end);
    }
    m_selectedMarker.reset();
    m_movieDisplayView->setPicture({}, {});
    m_closing = false;
    m_seekTarget.reset();
    // The last marker supplies a provisional duration so the timeline can show the markers before
    // the movie is open. flushPlayerProgress later replaces it with the player's own duration.
    m_playerProgressView->setDuration(m_markerArray.back()->markTime());
    m_playerProgressView->setCurrentTime(0);

    // Opening the source reads the file (a slow disc or network path may take long): a worker
    // does it and the sheet plays once it is open.
    m_loading = true;
    // Each opening takes a new number, and the reply is used only if its number is still current.
    // Reopening with another clip or closing the sheet raises the counter, so a slow earlier load
    // cannot start playing in the wrong session.
    const uint64_t request = ++m_openRequest;
    QPointer<ClipEditWindowControllerImp> self(this);
    // The DVD snapshot is captured here, on the GUI thread, before the worker starts. The worker
    // only carries the QPointer along; it is tested and followed back on the main thread.
    std::thread([self, request, source, dvd = ControllerFunction::appDelegate().snapshot().dvd] {
        auto clip = SectionDataResource::createVcmovieWithSectionDataSource(source, dvd);
        Platform::MainThread::perform(
            [self, request, clip = std::move(clip)] {
                if (self && self->m_openRequest == request)
                    self->sourceOpened(clip);
            },
            false);
    }).detach();

    // QDialog::open returns at once, so the signals below paint the busy state while the worker is
    // still reading.
    open();
    ViewExtention::makeFirstResponder(this);
    emit markersChanged();
    emit playerProgressChanged();
    return true;
}

void ClipEditWindowControllerImp::sourceOpened(const std::shared_ptr<VCMovie> &clip)
{
    m_loading = false;
    if (!isOpen())
        return;
    if (!clip) {
        showBusy();
        m_message(this, tr("The video cannot be opened: its file cannot be read."));
        // reject() runs through done(), which clears the session state, so nothing more may be
        // done with the clip after it.
        reject();
        return;
    }
    m_player->setVcMovie(clip);
    seek(0);
    // The player is not running yet, so seek(0) has just recorded a paused target. It is dropped
    // because playback starts on the next line and the clock gives the position from there.
    m_seekTarget.reset();
    m_player->play();
    flushPlayerProgress();
}

void ClipEditWindowControllerImp::showBusy()
{
    // Play is blocked in both busy states, the two Apply buttons only while an apply runs. If both
    // flags were set, the apply's text would win.
    const bool busy = m_loading || m_applying;
    m_busyLabel->setText(m_applying ? tr("Applying the chapter markers…")
            : m_loading             ? tr("Opening the video…")
                                    : QString());
    m_busyLabel->setVisible(busy);
    m_playButton->setEnabled(!busy);
    m_toVideoButton->setEnabled(!m_applying);
    m_toSubmenuButton->setEnabled(!m_applying);
}

// accept(), reject(), Escape and the window's close button all end here, which makes it the one
// place to hold the sheet open during an apply. The session is cleared before QDialog::done, so
// slots connected to finished() already see the editor as closed.
void ClipEditWindowControllerImp::done(int result)
{
    // The pieces being made are put into the list when they come.
    if (m_applying)
        return;
    windowWillClose();
    QDialog::done(result);
}

void ClipEditWindowControllerImp::windowWillClose()
{
    // m_closing stops a nested call while the player is being paused and cleared. After the first
    // full run isOpen() is false, so a repeated close does nothing.
    if (!isOpen() || m_closing)
        return;
    m_closing = true;
    ++m_openRequest; // a source still being opened is not played
    m_loading = false;
    m_seekTarget.reset();
    m_player->pause();
    m_player->clearPlayer();
    m_selectedMarker.reset();
    m_oldMediaArray.clear();
    m_markerArray.clear();
    m_importMedia.reset();
    m_dateResource.reset();
    m_closing = false;
}

void ClipEditWindowControllerImp::keyPressEvent(QKeyEvent *event)
{
    // While the marker field has the focus, the arrows and Delete belong to text editing.
    // Elsewhere the arrows step the playhead and Delete or Backspace removes the selected marker;
    // with no selection the key goes on to QDialog.
    if (!qobject_cast<QLineEdit *>(focusWidget())) {
        if (event->key() == Qt::Key_Left) {
            moveLeft();
            return;
        }
        if (event->key() == Qt::Key_Right) {
            moveRight();
            return;
        }
        if ((event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace)
            && m_selectedMarker) {
            deleteMarker();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void ClipEditWindowControllerImp::mousePressEvent(QMouseEvent *event)
{
    ViewExtention::makeFirstResponder(this);
    QDialog::mousePressEvent(event);
}

// ---- player

void ClipEditWindowControllerImp::seek(int64_t time)
{
    m_player->seek(time);
    // Only a paused seek is remembered. During playback the clock moves on by itself, and a stored
    // target would pull the next arrow step back to an old position.
    if (m_player->isPlay())
        m_seekTarget.reset();
    else
        m_seekTarget = time;
}

void ClipEditWindowControllerImp::pause()
{
    if (m_player->isPlay())
        m_seekTarget.reset(); // the clock holds the position it stops at
    m_player->pause();
}

int64_t ClipEditWindowControllerImp::playheadTime() const
{
    if (m_seekTarget && !m_player->isPlay())
        return *m_seekTarget;
    return m_player->currentTime();
}

void ClipEditWindowControllerImp::imageDidFlushInPlayer(LMMoviePlayer *player)
{
    (void)player;
    // Progress is updated for every flush, even when there is no frame to draw. Rendering needs
    // the frame, the clip and the movie together, as each can be missing while the player is
    // empty.
    flushPlayerProgress();
    const auto frame = m_player->currentMovieImage();
    const auto clip = m_player->vcMovie();
    const auto movie = m_player->ffmovie();
    if (frame && clip && movie)
        m_renderer->render(frame, clip, movie->currentTime(), QSize(), m_movieDisplayView->size());
}

void ClipEditWindowControllerImp::flushPlayerProgress()
{
    m_playerProgressView->setDuration(m_player->duration());
    // The clock is capped at the duration: at 60.02 s of a 60.00 s movie the timeline shows 60.00.
    // The value stored in the progress view is also what the time label and Add Marker read.
    m_playerProgressView->setCurrentTime(std::min(m_player->currentTime(), m_player->duration()));
    m_playerProgressView->update();
    emit playerProgressChanged();
}

void ClipEditWindowControllerImp::playOrPausePlayer()
{
    if (m_player->isPlay())
        pause();
    else {
        m_seekTarget.reset();
        m_player->play();
    }
    emit playerProgressChanged();
}

QString ClipEditWindowControllerImp::playTimeString() const
{
    // A negative duration is shown as zero. The position is printed with milliseconds, the total
    // from seconds.
    const int64_t duration = std::max<int64_t>(m_playerProgressView->duration(), 0);
    return msText(m_playerProgressView->currentTime()) + "/"
        + CommonFunction::timeStrFromSecond(float(double(duration) / kSecond));
}

QString ClipEditWindowControllerImp::playPauseImage() const
{
    return m_player->isPlay() ? "dvd-pause" : "dvd-play";
}

void ClipEditWindowControllerImp::moveLeft()
{
    seek(std::clamp<int64_t>(playheadTime() - kArrowStep, 0, m_player->duration()));
}

void ClipEditWindowControllerImp::moveRight()
{
    // Stepping starts from playheadTime(), so quick presses add up while paused: from 2.00 s two
    // presses give 2.05 and then 2.10, even if the clock still reads 2.00. The clamp keeps the
    // target between 0 and the duration.
    seek(std::clamp<int64_t>(playheadTime() + kArrowStep, 0, m_player->duration()));
}

// ---- markers

int ClipEditWindowControllerImp::selectedIndex() const
{
    // Markers are matched by pointer, not by time. With no selection the null pointer matches no
    // entry, so the result is -1, which the callers treat like the fixed start marker at 0.
    const auto at = std::find(m_markerArray.begin(), m_markerArray.end(), m_selectedMarker);
    return at == m_markerArray.end() ? -1 : int(at - m_markerArray.begin());
}

bool ClipEditWindowControllerImp::addMarkButtonEnable() const
{
    const int64_t t = m_playerProgressView->currentTime();
    for (const auto &marker : m_markerArray) {
        // Both comparisons are strict, so a distance of exactly 1 s is allowed: with a marker at
        // 10 s, 10.5 s is refused and 11 s accepted. The start and end markers count as neighbours
        // too.
        if (t > marker->markTime() - kSecond && t < marker->markTime() + kSecond)
            return false;
    }
    // After closing, the marker list is empty and the loop finds no conflict, so this test is what
    // keeps the button off.
    return isOpen();
}

void ClipEditWindowControllerImp::addMarkButtonAction()
{
    if (!addMarkButtonEnable())
        return;
    auto marker = std::make_shared<ClipMarker>();
    marker->setMarkTime(m_playerProgressView->currentTime());
    // Inserting before the first later marker keeps the list in time order. The neighbour limits,
    // the Previous and Next steps and the pieces cut from adjacent markers all rely on that order.
    const auto at = std::find_if(m_markerArray.begin(), m_markerArray.end(),
        [&](const auto &m) { return m->markTime() > marker->markTime(); });
    m_markerArray.insert(at, marker);
    m_selectedMarker = marker;
    emit markersChanged();
    // The new marker lies at the playhead, so adding another there is no longer allowed; this
    // signal is what disables the button.
    emit playerProgressChanged();
}

qint64 ClipEditWindowControllerImp::selectedMarkerTime() const
{
    return m_selectedMarker ? m_selectedMarker->markTime() : 0;
}

void ClipEditWindowControllerImp::setSelectedMarker(const std::shared_ptr<ClipMarker> &marker)
{
    m_selectedMarker = marker;
    emit markersChanged();
}

void ClipEditWindowControllerImp::setSelectedMarkerTime(int64_t time)
{
    const int index = selectedIndex();
    // Excludes no selection (-1), the start marker and the end marker. The rest have a neighbour
    // on both sides, which the two index accesses below need.
    if (index <= 0 || index + 1 >= int(m_markerArray.size()))
        return;
    const int64_t lower = m_markerArray[size_t(index - 1)]->markTime() + kSecond;
    const int64_t upper = m_markerArray[size_t(index + 1)]->markTime() - kSecond;
    // Between neighbours at 10 s and 20 s, 5 s becomes 11 s and 19.5 s becomes 19 s. With
    // neighbours less than 2 s apart lower exceeds upper, a case std::clamp does not permit; this
    // form is still defined and returns upper.
    m_selectedMarker->setMarkTime(std::min(upper, std::max(lower, time)));
    emit markersChanged();
}

void ClipEditWindowControllerImp::deleteMarker()
{
    const int index = selectedIndex();
    // The start and end markers stay.
    if (index > 0 && index + 1 < int(m_markerArray.size()))
        m_markerArray.erase(m_markerArray.begin() + index);
    // Runs even when nothing was erased, so deleting the start or end marker merely deselects it.
    m_selectedMarker.reset();
    emit markersChanged();
    emit playerProgressChanged();
}

bool ClipEditWindowControllerImp::preMarkerEnable() const
{
    // Previous stops at index 1, so it does not step onto the fixed start marker.
    return selectedIndex() > 1;
}

bool ClipEditWindowControllerImp::nextMarkerEnable() const
{
    const int index = selectedIndex();
    // Next stops one before the end marker. With four markers, index 1 can move on (3 < 4) while
    // index 2 cannot (4 < 4).
    return index > 0 && index + 2 < int(m_markerArray.size());
}

void ClipEditWindowControllerImp::preMarkerAction()
{
    if (!preMarkerEnable())
        return;
    m_selectedMarker = m_markerArray[size_t(selectedIndex() - 1)];
    seek(m_selectedMarker->markTime());
    emit markersChanged();
}

void ClipEditWindowControllerImp::nextMarkerAction()
{
    if (!nextMarkerEnable())
        return;
    m_selectedMarker = m_markerArray[size_t(selectedIndex() + 1)];
    seek(m_selectedMarker->markTime());
    emit markersChanged();
}

bool ClipEditWindowControllerImp::importMediaIsSubMedia() const
{
    return m_importMedia && m_importMedia->isSubMedia();
}

// ---- applying

void ClipEditWindowControllerImp::cancelButtonAction()
{
    reject();
}

void ClipEditWindowControllerImp::applyToVideoAction()
{
    apply(true);
}

void ClipEditWindowControllerImp::applyToSubmenuAction()
{
    apply(false);
}

bool ClipEditWindowControllerImp::removesRowsOfOtherTitles() const
{
    const auto title = m_importMedia ? titleOf(*m_importMedia) : nullptr;
    for (const auto &media : m_oldMediaArray) {
        // The opening clip is skipped because it defines the title compared against. One row with
        // a different title is enough to add the warning to the question.
        if (media != m_importMedia && titleOf(*media) != title)
            return true;
    }
    return false;
}

ListStructure *ClipEditWindowControllerImp::listStructure() const
{
    // A hook takes precedence over the registered list editor. The result is null when no editor
    // is registered or it is of another type, so callers must test it.
    if (m_hooks.listStructure)
        return m_hooks.listStructure();
    const auto list = std::dynamic_pointer_cast<ListEditViewControllerImp>(
        ControllerFunction::listEditController());
    return list ? &list->structure() : nullptr;
}

void ClipEditWindowControllerImp::apply(bool toVideo)
{
    if (!isOpen())
        return;
    QString informative = tr("This will reset the video edit.");
    if (removesRowsOfOtherTitles())
        informative += " " + tr("The rows of this video in other titles will be removed.");
    const QString message = toVideo ? tr("Do you want to apply the chapter markers to Video ?")
                                    : tr("Do you want to apply the chapter markers to Submenu ?");
    QPointer<ClipEditWindowControllerImp> self(this);
    m_question(this, message, informative, [self, toVideo](bool confirmed) {
        // The question is answered later, when the editor may have been destroyed or closed, so
        // both are checked again before work starts.
        if (!self || !confirmed || !self->isOpen())
            return;
        self->startApplying(toVideo);
    });
}

void ClipEditWindowControllerImp::startApplying(bool toVideo)
{
    if (m_applying || !listStructure()) {
        if (!listStructure())
            m_message(
                this, tr("The chapter markers cannot be applied: the content list is not open."));
        return;
    }
    // The worker gets a plain copy of the times, so it does not read the marker list that the GUI
    // thread owns.
    std::vector<int64_t> times;
    for (const auto &marker : m_markerArray)
        times.push_back(marker->markTime());
    // True when the opening clip can stay as the first piece: there is only one piece, or its
    // level already fits the target (a chapter applied to Video, a title-level clip applied to
    // Submenu). applyMarkers works out the same condition from the piece count; change both
    // together, or the prepared pieces will not fit the change.
    const bool reuseFirst = times.size() <= 2 || (m_importMedia->isSubMedia() == toVideo);
    m_applying = true;
    pause();
    showBusy();
    QPointer<ClipEditWindowControllerImp> self(this);
    std::thread([self, source = m_dateResource, times, reuseFirst, toVideo,
                    photos = m_importMedia->isImageData(),
                    dvd = ControllerFunction::appDelegate().snapshot().dvd] {
        Pieces made = makePieces(source, times, reuseFirst, photos, dvd);
        Platform::MainThread::perform(
            [self, toVideo, made = std::move(made)] {
                if (!self)
                    return;
                // The flag must be cleared before finishApplying, because its accept() goes
                // through done(), which refuses to close while an apply is marked as running.
                self->m_applying = false;
                self->showBusy();
                if (self->isOpen())
                    self->finishApplying(toVideo, made);
            },
            false);
    }).detach();
}

void ClipEditWindowControllerImp::finishApplying(bool toVideo, const Pieces &made)
{
    QString why = made.why;
    // A failure can come from the worker or from applyMarkers. Either way the sheet stays open
    // with its markers, so the user can adjust them and try again.
    if (!why.isEmpty() || !applyMarkers(toVideo, made, &why)) {
        m_message(this, why);
        return;
    }
    if (m_hooks.reloadList)
        m_hooks.reloadList();
    else if (const auto list = ControllerFunction::listEditController())
        list->reloadView();
    if (m_hooks.setDocumentEdited)
        m_hooks.setDocumentEdited(true);
    accept();
}

ClipEditWindowControllerImp::Pieces ClipEditWindowControllerImp::makePieces(
    const std::shared_ptr<SectionDataResource> &source, const std::vector<int64_t> &times,
    bool reuseFirst, bool photoSlideshow, const std::shared_ptr<DVDResource> &dvd)
{
    // Each piece opens the source and decodes its thumbnail: this runs on a worker, never on
    // the window's thread.
    Pieces made;
    // Being static, this works only on its arguments. With times 0, 10, 25 and 40 s and
    // reuseFirst, the fresh clip serves 0–10 and new pieces are made for 10–25 and 25–40; without
    // it, all three are new. At least two times are needed when the first piece is reused.
    if (reuseFirst) {
        made.reusedClip = SectionDataResource::createVcmovieWithSectionDataSource(source, dvd);
        if (!made.reusedClip) {
            made.why = tr("The chapter markers cannot be applied: the video can no longer be "
                          "opened.");
            return made;
        }
        if (!photoSlideshow) {
            // The opening clip's thumbnail as it will be: its fresh clip over the first piece.
            auto first = std::make_shared<MediaSectionItem>();
            first->setSuperResource(source);
            first->setStartTimeInMedia(times[0]);
            first->setEndTimeInMedia(times[1]);
            // A temporary MediaData stands in for the opening clip so its thumbnail can be decoded
            // here without touching the real object, which the GUI thread still shows. Photo clips
            // skip this, and applyMarkers leaves their preview alone.
            MediaData reused;
            reused.setVcmovie(made.reusedClip);
            reused.setSectionItem(first);
            made.reusedPreview = previewImageOf(reused);
        }
    }
    for (size_t i = reuseFirst ? 1 : 0; i + 1 < times.size(); ++i) {
        auto section = std::make_shared<MediaSectionItem>();
        section->setSuperResource(source);
        section->setStartTimeInMedia(times[i]);
        section->setEndTimeInMedia(times[i + 1]);
        auto media = section->createMediaData(dvd);
        if (!media) {
            // One failed piece ends the run. The pieces already made are returned with the reason,
            // but finishApplying tests the reason first and leaves them unused.
            made.why = tr("The chapter markers cannot be applied: the piece from %1 to %2 cannot "
                          "be made.")
                           .arg(msText(times[i]), msText(times[i + 1]));
            return made;
        }
        // The sections are only collected here. They join the source in applyMarkers, so a failure
        // up to that point leaves the source's section list as it was.
        made.sections.push_back(section);
        made.media.push_back(media);
    }
    return made;
}

bool ClipEditWindowControllerImp::applyMarkers(bool toVideo, const Pieces &made, QString *why)
{
    ListStructure *list = listStructure();
    // Tested again because the list may have gone while the worker ran. It is the only way to fail
    // here and must stay ahead of the first change, since nothing below is rolled back.
    if (!list) {
        *why = tr("The chapter markers cannot be applied: the content list is not open.");
        return false;
    }
    const auto opening = m_importMedia;
    const auto source = m_dateResource;
    const size_t pieces = m_markerArray.size() - 1;
    const bool chapter = opening->isSubMedia();
    // Example: a source cut into chapters A (0–10) and B (10–25) is opened from A and applied to
    // Video with markers 0, 10, 18 and 25. A is a chapter and the target is Video, so A is kept as
    // 0–10, 10–18 and 18–25 are added as chapters, and B leaves.
    const bool reuseFirst = pieces <= 1 || (chapter == toVideo);
    const std::shared_ptr<VCMovie> &reusedClip = made.reusedClip;
    const std::vector<std::shared_ptr<MediaSectionItem>> &newSections = made.sections;
    const std::vector<std::shared_ptr<MediaData>> &newMedia = made.media;

    // Now the change, as the table of cases says.
    if (reuseFirst) {
        const auto section = opening->sectionItem();
        section->setStartTimeInMedia(m_markerArray[0]->markTime());
        section->setEndTimeInMedia(m_markerArray[1]->markTime());
        // The fresh clip replaces the old one along with its edits, which is the reset the
        // question announced.
        opening->setVcmovie(reusedClip);
        if (!opening->isImageData())
            opening->setPreviewImage(made.reusedPreview);
    }
    // A title-level clip split into chapters stays in the list as the merge target, but its own
    // section goes because the new sections cover its range.
    if (pieces >= 2 && !chapter && toVideo)
        source->removeMediaSectionItem(opening->sectionItem());
    // The new pieces' media got their thumbnails on the worker when they were made.
    for (const auto &section : newSections)
        source->addMediaSectionItem(section);
    // Empty when only the start and end markers remain: the opening clip then takes the whole
    // range and no row is added.
    if (!newMedia.empty()) {
        // The placement is state kept in the list. It is reset before use so no earlier setting
        // mixes in, and again afterwards so a later insertion does not inherit this one.
        list->resetPlacement();
        if (!chapter && toVideo) {
            list->placement().insertOrMerge = ListStructure::Merge;
            list->placement().mergeMedia = opening;
            list->clipEditControllerMergeMediaArrayToList(newMedia);
        } else {
            list->placement().insertOrMerge = ListStructure::Insert;
            list->placement().insertedType
                = chapter && toVideo ? ListStructure::AsChapters : ListStructure::AsMedia;
            list->placement().insertUnderData = opening;
            list->addMediaArrayToList(newMedia);
        }
        list->resetPlacement();
    }

    // The rows made from the source's former sections leave, sections first.
    std::vector<std::shared_ptr<MediaData>> leaving = m_oldMediaArray;
    // The opening clip leaves only when a chapter is split into two or more videos, as new
    // title-level rows then replace it. It served as the insertion point above, so it may be
    // removed only after the new rows are in.
    const bool keepOpening = !(chapter && !toVideo && pieces >= 2);
    if (keepOpening)
        std::erase(leaving, opening);
    for (const auto &media : leaving) {
        if (const auto section = media->sectionItem())
            source->removeMediaSectionItem(section);
    }
    // The flag covers just the removals below and is switched back right after them; an early
    // return between the two calls would leave it set for later list operations.
    list->setIsOnlyMove(true);
    for (const auto &media : leaving)
        list->removeSelectedMedia(media);
    list->setIsOnlyMove(false);
    return true;
}
