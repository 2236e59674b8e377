/*
 * Runs the video edit sheet: one clip's ranges, crop, watermark, subtitles and audio, edited over
 * a playing preview. updateWindowWithMedia hands the clip to the player, resets what the last
 * session left and opens the sheet; windowWillClose commits typed values, tells the main window
 * through the hooks and lets the clip go. In between, a flushed player image moves the timeline
 * and asks the renderer for pictures, which come back through showPicture and may change the
 * layout. Edits go to the clip or its movie, and signals such as selectedTrimChanged then make the
 * widgets read the values again. The selected range is known by its index in the progress bar
 * view, so it must be checked against the clip's list before use.
 */
#include "View/VideoEditView/VideoEditWindowController.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/Clip/MovieTrimItem.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Convert/MediaSectionItem.h"
#include "AppExtention/Convert/VideoEditPlayer.h"
#include "AppExtention/FFMovieTime2PlayTimeMsStringTransformer.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/ViewExtention.h"
#include "AppTheme/AccessiblePurpose.h"
#include "AppTheme/MouseFirstResponderView.h"
#include "View/VideoEditView/MenuPictureShowView.h"
#include "View/VideoEditView/VECenterBackgroundView.h"
#include "View/VideoEditView/VEMoviePlayerDisplayView.h"
#include "View/VideoEditView/VEPlayerCropView.h"
#include "View/VideoEditView/VEPlayerProgressBarView.h"
#include "View/VideoEditView/WaterMarkTextViewController.h"

#include <core/LMFFTypes.h>
#include <image/PlayableFrame.h>
#include <timeline/LMFFMovie.h>

#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSecond = 1000000.0; // microseconds

// Names given to the tab pages by position, so this order must match the order in which
// buildWindow adds titles and pages. The rest of the class asks for a tab by these names, as in
// "crop" or "watermark".
const QStringList &tabIdentifiers()
{
    static const QStringList ids { "trim", "crop", "watermark", "subtitle", "audio" };
    return ids;
}

} // namespace

std::shared_ptr<VideoEditWindowController> VideoEditWindowController::create(
    QWidget *mainWindow, MainWindowHooks hooks)
{
    // The window may also go with its Qt parent (the main window carries the sheet): the
    // deleter then finds it gone.
    auto *raw = new VideoEditWindowController(mainWindow, std::move(hooks));
    // The QPointer turns null when the window is destroyed by its parent, and deleting null does
    // nothing, so the window is not destroyed twice.
    std::shared_ptr<VideoEditWindowController> controller(
        raw, [guard = QPointer<VideoEditWindowController>(raw)](VideoEditWindowController *) {
            delete guard.data();
        });
    ControllerFunction::setVideoEditController(controller);
    return controller;
}

VideoEditWindowController::VideoEditWindowController(QWidget *mainWindow, MainWindowHooks hooks)
    : QDialog(mainWindow)
    , m_mainWindow(mainWindow)
    , m_hooks(std::move(hooks))
    , m_player(std::make_shared<VideoEditPlayer>())
{
    setWindowTitle(QApplication::applicationName());
    setAccessibleName(tr("Video edit"));
    setWindowModality(Qt::WindowModal);
    m_subtitlePaths.append(QVariantMap {
        { "object", QString(kLoadSubtitleAction) }, { "title", tr("Load Subtitle") } });
    m_player->setDelegate(this);
    m_player->setCopy_movie_image_data(true);
    m_player->setDecodeWithoutWaiting(true);
    // The callback holds a bare this, which the destructor covers by resetting the renderer before
    // the object is gone.
    m_renderer = std::make_unique<VEPreviewRenderer>(
        [this](const VEPreviewRenderer::Picture &picture) { showPicture(picture); });
    // The widgets must exist before the next two steps, which go through the buttons and connect
    // to the fields.
    buildWindow();
    // Return in a field commits it; Done is pressed, never Return's default.
    ViewExtention::noDefaultButtons(this);
    connectKeys();
}

VideoEditWindowController::~VideoEditWindowController()
{
    // Detached first, so that nothing the player does while it is cleared calls back into a window
    // being destroyed. Resetting the renderer then waits for its worker, and pictures still queued
    // for the main thread are dropped.
    m_player->setDelegate(nullptr);
    m_player->clearPlayer();
    m_renderer.reset();
}

std::shared_ptr<VCMovie> VideoEditWindowController::vcMovie() const
{
    return m_player->vcMovie();
}

std::shared_ptr<LMFFMovie> VideoEditWindowController::movie() const
{
    const auto clip = vcMovie();
    return clip ? std::dynamic_pointer_cast<LMFFMovie>(clip->ffmovie()) : nullptr;
}

// ---- window

void VideoEditWindowController::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    m_pictureArea = new MouseFirstResponderView(this); // a click ends any field's editing
    m_pictureArea->setMinimumSize(640, 300);
    // A plain child widget paints its palette's Window colour only with this on; without it the
    // grey set below would not show.
    m_pictureArea->setAutoFillBackground(true);
    QPalette grey = m_pictureArea->palette();
    grey.setColor(QPalette::Window, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    m_pictureArea->setPalette(grey);
    m_originPlayerView = new VEMoviePlayerDisplayView(m_pictureArea);
    m_originPlayerView->setShowOrigin(true);
    m_originPlayerView->setAccessibleName(tr("Source picture"));
    m_effectPlayerView = new VEMoviePlayerDisplayView(m_pictureArea);
    m_effectPlayerView->setAccessibleName(tr("Edited picture"));
    m_playerCropView = new VEPlayerCropView(m_pictureArea);
    m_playerCropView->setDelegate(this);
    m_playerCropView->hide();
    layout->addWidget(m_pictureArea, 1);

    // The middle band under the pictures: the timeline and the transport.
    auto *band = new VECenterBackgroundView(this);
    auto *bandLayout = new QVBoxLayout(band);
    m_playerProgressBarView = new VEPlayerProgressBarView(band);
    m_playerProgressBarView->setDelegate(this);
    bandLayout->addWidget(m_playerProgressBarView);

    auto *transport = new QHBoxLayout;
    m_playButton = new QPushButton(tr("Play"), band);
    m_playButton->setAccessibleName(tr("Play or pause"));
    m_currentTimeLabel = new QLabel("00:00:00", band);
    AccessiblePurpose::nameValueLabel(m_currentTimeLabel, tr("Current time"));
    m_leftTimeLabel = new QLabel("-00:00:00", band);
    AccessiblePurpose::nameValueLabel(m_leftTimeLabel, tr("Time left"));
    transport->addWidget(m_playButton);
    transport->addWidget(m_currentTimeLabel);
    transport->addStretch();
    transport->addWidget(m_leftTimeLabel);
    bandLayout->addLayout(transport);
    layout->addWidget(band);

    m_editSegment = new QTabBar(this);
    m_editSegment->setAccessibleName(tr("Edit"));
    // A click on a tab takes the focus, ending any field's editing.
    m_editSegment->setFocusPolicy(Qt::ClickFocus);
    for (const QString &title :
        { tr("Trim"), tr("Crop"), tr("Watermark"), tr("Subtitle"), tr("Audio") })
        m_editSegment->addTab(title);
    layout->addWidget(m_editSegment);
    m_tabview = new QStackedWidget(this);
    m_tabview->addWidget(buildTrimTab());
    m_tabview->addWidget(buildCropTab());
    m_tabview->addWidget(buildWatermarkTab());
    m_tabview->addWidget(buildSubtitleTab());
    m_tabview->addWidget(buildAudioTab());
    // Stamps each page with its identifier, which currentEditType reads back. A page added without
    // a matching entry in tabIdentifiers would index past that list.
    for (int i = 0; i < m_tabview->count(); ++i)
        m_tabview->widget(i)->setObjectName(tabIdentifiers()[i]);
    layout->addWidget(m_tabview);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *done = new QPushButton(tr("Done"), this);
    bottom->addWidget(done);
    layout->addLayout(bottom);
    resize(900, 720);

    connect(done, &QPushButton::clicked, this, &VideoEditWindowController::doneVideoEdit);
    connect(
        m_playButton, &QPushButton::clicked, this, &VideoEditWindowController::playOrPausePlayer);
    // Connected after the tabs are in, because QTabBar reports a current change as soon as its
    // first tab is added, when the pages do not exist yet.
    connect(m_editSegment, &QTabBar::currentChanged, this,
        &VideoEditWindowController::segmentSelectChanged);
}

QWidget *VideoEditWindowController::buildTrimTab()
{
    auto *tab = new MouseFirstResponderView;
    auto *row = new QHBoxLayout(tab);
    m_trimStartField = new QLineEdit(tab);
    m_trimStartField->setAccessibleName(tr("Trim start"));
    m_trimEndFiled = new QLineEdit(tab);
    m_trimEndFiled->setAccessibleName(tr("Trim end"));
    m_addTrimButton = new QPushButton(tr("Add"), tab);
    m_deleteTrimButton = new QPushButton(tr("Delete"), tab);
    m_previewTrimButton = new QPushButton(tr("Preview"), tab);
    m_resetTrimButton = new QPushButton(tr("Reset"), tab);
    row->addWidget(new QLabel(tr("Start"), tab));
    row->addWidget(m_trimStartField);
    row->addWidget(new QLabel(tr("End"), tab));
    row->addWidget(m_trimEndFiled);
    row->addWidget(m_addTrimButton);
    row->addWidget(m_deleteTrimButton);
    row->addWidget(m_previewTrimButton);
    row->addWidget(m_resetTrimButton);
    connect(
        m_addTrimButton, &QPushButton::clicked, this, &VideoEditWindowController::addTrimAction);
    connect(m_deleteTrimButton, &QPushButton::clicked, this,
        &VideoEditWindowController::deleteTrimAction);
    connect(m_previewTrimButton, &QPushButton::clicked, this,
        &VideoEditWindowController::playTrimAction);
    connect(m_resetTrimButton, &QPushButton::clicked, this,
        &VideoEditWindowController::resetTrimAction);
    // The edges read and show milliseconds, as the chapter marker's field does.
    connect(m_trimStartField, &QLineEdit::editingFinished, this, [this] {
        // The setter comes first: it stores the edge and notes in m_doSeek whether the typed time
        // moved it. trimFieldEditingEnded then reads that note to decide on a seek.
        setSelectedStartTime(
            FFMovieTime2PlayTimeMsStringTransformer::stringToTime(m_trimStartField->text()));
        trimFieldEditingEnded(true);
    });
    connect(m_trimEndFiled, &QLineEdit::editingFinished, this, [this] {
        setSelectedEndTime(
            FFMovieTime2PlayTimeMsStringTransformer::stringToTime(m_trimEndFiled->text()));
        trimFieldEditingEnded(false);
    });
    return tab;
}

QWidget *VideoEditWindowController::buildAudioTab()
{
    auto *tab = new MouseFirstResponderView;
    auto *row = new QHBoxLayout(tab);
    m_audioTrackPopBtn = new QComboBox(tab);
    m_audioTrackPopBtn->setAccessibleName(tr("Audio track"));
    m_audioTrackPopBtn->setToolTip(tr("Track"));
    m_volumeSlider = new QSlider(Qt::Horizontal, tab);
    m_volumeSlider->setAccessibleName(tr("Volume"));
    // Percent, with the same top as the field, which holds its value to 3.0, that is 300.
    m_volumeSlider->setRange(0, 300);
    m_volumeField = new QLineEdit(tab);
    m_volumeField->setAccessibleName(tr("Volume percent"));
    row->addWidget(m_audioTrackPopBtn);
    row->addWidget(new QLabel(tr("Volume"), tab));
    row->addWidget(m_volumeSlider, 1);
    row->addWidget(m_volumeField);
    row->addWidget(new QLabel("%", tab));
    // activated comes from the user's choice alone, so filling the menu and setting its index in
    // buildAudioTrackMenu does not switch tracks.
    connect(m_audioTrackPopBtn, &QComboBox::activated, this, [this](int index) {
        submenuStreamsItemAction(m_audioTrackPopBtn->itemData(index).toInt());
    });
    connectPercentSlider(
        m_volumeSlider, [this] { return double(m_volume); },
        [this](int percent) { changeVolumeUseSlider(percent); });
    connect(m_volumeField, &QLineEdit::editingFinished, this,
        [this] { changeVolumeUseField(m_volumeField->text()); });
    return tab;
}

void VideoEditWindowController::connectKeys()
{
    // Serves as the refresh of the transport and trim buttons, not just of the time. Code that
    // changes the playing state, the preview flag or the list of ranges has to emit it, or the
    // buttons keep their old text and state.
    connect(this, &VideoEditWindowController::playerProgressChanged, this, [this] {
        m_currentTimeLabel->setText(currentTimeStr());
        m_leftTimeLabel->setText(currentLeftTimeStr());
        m_playButton->setText(m_player->isPlay() ? tr("Pause") : tr("Play"));
        m_previewTrimButton->setText(m_isPlayTrim ? tr("Stop Preview") : tr("Preview"));
        m_previewTrimButton->setEnabled(previewTrimEnable());
        m_deleteTrimButton->setEnabled(deleteTrimButtonEnable());
        m_addTrimButton->setEnabled(addTrimEnable() && trimCountLessThanFive());
    });
    connect(this, &VideoEditWindowController::selectedTrimChanged, this, [this] {
        // Without a valid selection both fields are emptied and disabled. Setting the text from
        // code does not emit editingFinished, so this refresh does not feed back into the setters.
        const bool selected = deleteTrimButtonEnable();
        m_trimStartField->setEnabled(selected);
        m_trimEndFiled->setEnabled(selected);
        using Text = FFMovieTime2PlayTimeMsStringTransformer;
        m_trimStartField->setText(selected ? Text::msText(selectedStartTime()) : QString());
        m_trimEndFiled->setText(selected ? Text::msText(selectedEndTime()) : QString());
    });
    connect(this, &VideoEditWindowController::volumeChanged, this, [this] {
        // Moving the slider emits valueChanged, which connectPercentSlider ignores here because
        // the new value equals the one the model asks for.
        m_volumeSlider->setValue(percentOf(m_volume));
        m_volumeField->setText(QString::number(percentOf(m_volume)));
    });
}

// ---- opening and closing

bool VideoEditWindowController::updateWindowWithMedia(const std::shared_ptr<MediaData> &media)
{
    // Done before vcmovie() is read, since it may change which movie the media holds.
    if (media)
        media->takeOwnMovieIfShared();
    const auto clip = media ? media->vcmovie() : nullptr;
    // Sizes, volume and tracks are read from an LMFFMovie, so image media and other kinds of movie
    // are refused here, before the members of the running session are touched.
    if (!clip || media->isImageData() || !std::dynamic_pointer_cast<LMFFMovie>(clip->ffmovie()))
        return false;
    m_media = media;
    // A media that stands for a section gets its clip's bounds from that section first, so the
    // import bounds noted below are those of the section.
    if (const auto section = media->sectionItem()) {
        clip->setTrimStart(section->startTimeInMedia());
        clip->setTrimStop(section->endTimeInMedia());
    }
    m_importMovieStart = clip->trimStart();
    m_importMovieStop = clip->trimStop();
    m_player->setOldMovieTrimStart(m_importMovieStart);
    m_player->setOldMovieTrimStop(m_importMovieStop);
    m_player->setVcMovie(clip);
    m_isPlayTrim = false;
    m_player->setIsPreview(false);
    m_playerProgressBarView->setSelectedTrimIndex(VEPlayerProgressBarView::kNoSelection);
    m_frameOutputSize = {};
    m_frameSourceSize = {};
    m_originPlayerView->setPicture({}, {});
    m_effectPlayerView->setPicture({}, {});

    m_editSegment->setCurrentIndex(0);
    // Called by hand because setCurrentIndex emits nothing when the first tab is already current.
    segmentSelectChanged(0);
    flushCropRectAttribute();
    emit zoomTypeChanged();
    flushEffectAttribute();
    updateWatermark();
    flushSubtitleAttribute();
    buildAudioTrackMenu();
    // No null check is needed: the cast to LMFFMovie was tested above on the clip that the player
    // was then given.
    m_volume = float(movie()->volume());
    emit volumeChanged();

    m_closing = false;
    // open() shows the sheet and returns at once, so the seek and the start of playback below run
    // with the sheet already up. The focus goes to the window itself, so no text field starts out
    // in editing.
    open();
    setFocus();
    seek(0);
    m_player->play();
    flushProgressTimeLabel();
    flushPlayerProgress();
    layoutPlayerViews();
    return true;
}

void VideoEditWindowController::doneVideoEdit()
{
    accept();
}

void VideoEditWindowController::done(int result)
{
    // The closing work runs however the sheet closes, whichever window has the focus.
    windowWillClose();
    QDialog::done(result);
}

void VideoEditWindowController::windowWillClose()
{
    // No media means there is no session to close, as on a second call. m_closing stops a nested
    // call, since the focus change and the hooks below run other code halfway through.
    if (!m_media || m_closing)
        return;
    m_closing = true;
    m_colorPanel->hide();
    m_fontPanel->hide();
    m_watermarkTextController->hide();
    ViewExtention::makeFirstResponder(this); // ends any field editing: typed values apply
    m_player->pause();
    // Must follow the focus change above: the trim field setters do nothing without a selection,
    // so clearing it earlier would lose a typed edge. The seek to 0 also comes after, since
    // committing an edge may itself seek.
    m_playerProgressBarView->setSelectedTrimIndex(VEPlayerProgressBarView::kNoSelection);
    endTrimPreview();
    seek(0);
    flushProgressTimeLabel();
    emit playerProgressChanged();
    if (m_hooks.changeCapacityValue)
        m_hooks.changeCapacityValue();
    if (m_hooks.updateMediaTimeAfterVideoEdit) {
        m_hooks.updateMediaTimeAfterVideoEdit(m_media);
        // A sub media is reported twice: first itself, then its parent if there is one, so that
        // the parent's update comes after its child's.
        if (m_media->isSubMedia()) {
            if (const auto parent = m_media->superMediaData())
                m_hooks.updateMediaTimeAfterVideoEdit(parent);
        }
    }
    // The clip is let go after the hooks have used it. From the reset on, a late picture is
    // ignored by showPicture and another close returns at once.
    m_player->clearPlayer();
    m_media.reset();
    if (m_hooks.setDocumentEdited)
        m_hooks.setDocumentEdited(true);
    m_closing = false;
    emit videoEditEnded();
}

void VideoEditWindowController::keyPressEvent(QKeyEvent *event)
{
    // Plain Backspace is taken as well, because the delete key of a Mac keyboard sends that and
    // not Delete.
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        // While a text field has the focus the key belongs to its text, so the selected range is
        // left alone.
        if (deleteTrimButtonEnable() && !qobject_cast<QLineEdit *>(focusWidget())) {
            deleteTrimAction();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// ---- tabs and layout

QString VideoEditWindowController::currentEditType() const
{
    // Before the pages are built this gives an empty name, which matches none of the tabs.
    const QWidget *page = m_tabview ? m_tabview->currentWidget() : nullptr;
    return page ? page->objectName() : QString();
}

void VideoEditWindowController::segmentSelectChanged(int segment)
{
    // Indexes outside 0 to 3 go to the last page, audio. That includes -1, which QTabBar reports
    // when it has no current tab.
    const int index = segment >= 0 && segment <= 3 ? segment : 4;
    m_tabview->setCurrentIndex(index);
    m_playerProgressBarView->update();
    // The layout comes before the request, which takes its box sizes from the views. A new picture
    // is needed even while paused, because the source is rendered for its own view on the crop tab
    // alone.
    layoutPlayerViews();
    requestPicture();
}

void VideoEditWindowController::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutPlayerViews();
}

QSizeF VideoEditWindowController::sourceSize() const
{
    const auto decoded = movie();
    return decoded ? decoded->videoSize() : QSizeF();
}

QSizeF VideoEditWindowController::outputSize() const
{
    const auto decoded = movie();
    return decoded ? decoded->outputVideoSize() : QSizeF();
}

void VideoEditWindowController::layoutPlayerViews()
{
    if (!m_pictureArea)
        return;
    const QRectF area(m_pictureArea->rect());
    // The shape comes from the last edited picture, else from the last source picture, else it is
    // 16:9 until a first picture has come. These sizes are set by showPicture, not read from the
    // movie.
    QRectF output(QPointF(), m_frameOutputSize);
    if (output.isEmpty())
        output = QRectF(QPointF(), m_frameSourceSize);
    if (output.isEmpty())
        output = QRectF(0, 0, 160, 90);
    if (currentEditTypeIsString("crop")) {
        // Two side by side boxes with even gaps. In an area 900 wide the halves are 450: the left
        // box runs from 8 to 446 and the right one from 454 to 892, which leaves 8 at both outer
        // edges and 8 between them.
        const double half = area.width() / 2;
        const QRectF left
            = QRectF(0, 0, half, area.height()).adjusted(6, 6, -6, -6).translated(2, 0);
        const QRectF right
            = QRectF(half, 0, half, area.height()).adjusted(6, 6, -6, -6).translated(-2, 0);
        QSizeF source = m_frameSourceSize.isEmpty() ? output.size() : m_frameSourceSize;
        m_originPlayerView->setGeometry(
            CommonFunction::scaleRect(QRectF(QPointF(), source), left).toRect());
        m_effectPlayerView->setGeometry(CommonFunction::scaleRect(output, right).toRect());
        m_originPlayerView->show();
    } else {
        m_originPlayerView->hide();
        m_effectPlayerView->setGeometry(CommonFunction::scaleRect(output, area).toRect());
    }
    // Comes last, because the overlay's place is worked out from the geometry the two views have
    // just been given.
    placeCropView();
}

// Scales a rectangle from media pixels to overlay pixels, each axis by itself: x 480 of a 1920
// wide reference lands at 160 in a 640 wide view. The floor of 1 keeps an unknown, zero reference
// size from dividing by zero.
QRectF VideoEditWindowController::mediaCropToCropView(
    const QRectF &media, const QSizeF &reference, const QSizeF &view)
{
    const double w = std::max(reference.width(), 1.0);
    const double h = std::max(reference.height(), 1.0);
    return QRectF(media.x() / w * view.width(), media.y() / h * view.height(),
        media.width() / w * view.width(), media.height() / h * view.height());
}

// The inverse of mediaCropToCropView: x 160 in a 640 wide view is 480 of 1920 again. It holds only
// if both calls get the same reference and view sizes.
QRectF VideoEditWindowController::cropViewRectToMediaCrop(
    const QRectF &rect, const QSizeF &reference, const QSizeF &view)
{
    const double w = std::max(view.width(), 1.0);
    const double h = std::max(view.height(), 1.0);
    return QRectF(rect.x() / w * reference.width(), rect.y() / h * reference.height(),
        rect.width() / w * reference.width(), rect.height() / h * reference.height());
}

// The pixel space of the overlay's rectangle: a crop is measured on the source picture, a
// watermark on the edited output. Both mapping directions must take it from here, or a rectangle
// would change scale when it is dragged.
QSizeF VideoEditWindowController::overlayReferenceSize() const
{
    return currentEditTypeIsString("crop") ? sourceSize() : outputSize();
}

// Rounds, because fractions such as 0.29 are stored slightly low: as a float, times 100, it is
// 28.999999, which truncation would show as 28.
int VideoEditWindowController::percentOf(double fraction)
{
    return int(std::lround(fraction * 100));
}

void VideoEditWindowController::connectPercentSlider(
    QSlider *slider, std::function<double()> shown, std::function<void(int percent)> set)
{
    // Every way the slider moves (keys, Page keys, groove clicks, drags) changes its value. A
    // value that only follows the model, set from it (and held to the slider's range), changes
    // nothing.
    connect(slider, &QSlider::valueChanged, this,
        [this, slider, shown = std::move(shown), set = std::move(set)](int percent) {
            // What the slider shows when it merely follows the model. With a volume of 3.5 the
            // model asks for 350, the slider stops at 300 and reports 300; the clamp makes that
            // equal, so the model is not cut down to 3.0 just by being shown.
            const int following
                = std::clamp(percentOf(shown()), slider->minimum(), slider->maximum());
            if (isOpen() && percent != following)
                set(percent);
        });
}

void VideoEditWindowController::placeCropView()
{
    // Cleared on each call, since the mode set for a text watermark would otherwise stay on when
    // the crop tab is opened next.
    m_playerCropView->setOnlyMove(false);
    const auto clip = vcMovie();
    QRectF frame;
    QRectF media;
    if (clip && currentEditTypeIsString("crop")) {
        // The fit is worked out in the source view's own coordinates and then shifted by its
        // position, because the overlay is a child of the picture area and not of that view.
        const QRectF bounds(m_originPlayerView->rect());
        frame = CommonFunction::scaleRect(QRectF(QPointF(), sourceSize()), bounds)
                    .translated(m_originPlayerView->pos());
        media = cropRect();
    } else if (clip && currentEditTypeIsString("watermark") && clip->enableWatermark()) {
        const QRectF bounds(m_effectPlayerView->rect());
        frame = CommonFunction::scaleRect(QRectF(QPointF(), outputSize()), bounds)
                    .translated(m_effectPlayerView->pos());
        media = clip->realWatermarkRect();
        m_playerCropView->setOnlyMove(clip->watermarkType() == VCMovie::TextWatermark);
    }
    // Empty when the current tab has no overlay, the watermark is off, there is no clip, or the
    // picture's size is not known yet.
    if (frame.isEmpty()) {
        m_playerCropView->hide();
        return;
    }
    m_playerCropView->setGeometry(frame.toRect());
    // Mapped with the overlay's own whole-pixel size, as its changes are mapped back: a
    // fractional frame one way and whole pixels the other shrank the rectangle on each nudge.
    m_playerCropView->setCropRect(
        mediaCropToCropView(media, overlayReferenceSize(), m_playerCropView->size()));
    m_playerCropView->show();
    m_playerCropView->raise();
    m_playerCropView->update();
}

// The overlay serves two tabs, so the current tab decides what its rectangle means: the crop in
// source pixels or the watermark's place in output pixels.
void VideoEditWindowController::playerCropDidChanged(VEPlayerCropView *view)
{
    (void)view;
    const auto clip = vcMovie();
    if (!clip)
        return;
    const QRectF media = cropViewRectToMediaCrop(
        m_playerCropView->cropRect(), overlayReferenceSize(), m_playerCropView->size());
    if (currentEditTypeIsString("crop")) {
        setCropRect(media);
    } else if (currentEditTypeIsString("watermark")) {
        clip->setRealWatermarkRect(media);
        updateWatermarkRect();
    }
}

// ---- player

void VideoEditWindowController::seek(int64_t time)
{
    m_player->seek(time);
}

void VideoEditWindowController::pause()
{
    m_player->pause();
}

// The player's call for a new image drives the whole refresh: first the playhead, labels and
// buttons, then a request for the pictures, which arrive later through showPicture.
void VideoEditWindowController::imageDidFlushInPlayer(LMMoviePlayer *player)
{
    (void)player;
    flushPlayerProgress();
    requestPicture();
}

void VideoEditWindowController::flushPlayerImage()
{
    // The stored frame drawn again with the new settings now, and decoded afresh on the
    // next tick, also while paused.
    m_player->need_update_image();
    requestPicture();
}

void VideoEditWindowController::requestPicture()
{
    const auto frame = m_player->currentMovieImage();
    const auto clip = vcMovie();
    const auto decoded = movie();
    if (!frame || !clip || !decoded)
        return;
    // The box doubles as a switch: an empty one tells the renderer to leave out the source
    // picture, which has no view outside the crop tab.
    const QSize sourceBox = currentEditTypeIsString("crop") ? m_originPlayerView->size() : QSize();
    m_renderer->render(frame, clip, decoded->currentTime(), sourceBox, m_effectPlayerView->size());
}

void VideoEditWindowController::showPicture(const VEPreviewRenderer::Picture &picture)
{
    // A picture rendered before the sheet closed can still arrive afterwards, when its clip has
    // been let go.
    if (!m_media)
        return;
    // Compared before the new sizes are stored. This runs for each delivered picture, so the views
    // are laid out again only when a shape changed, for instance after a new crop.
    const bool sizes
        = picture.outputSize != m_frameOutputSize || picture.displaySize != m_frameSourceSize;
    m_frameOutputSize = picture.outputSize;
    m_frameSourceSize = picture.displaySize;
    if (!picture.source.isNull())
        m_originPlayerView->setPicture(picture.source, picture.displaySize);
    // With no output size the renderer delivered just the source, so the edited view shows that in
    // place of an edited picture.
    if (picture.outputSize.isEmpty())
        m_effectPlayerView->setPicture(picture.source, picture.displaySize);
    else
        m_effectPlayerView->setPicture(picture.edited, picture.outputSize);
    if (sizes)
        layoutPlayerViews();
}

void VideoEditWindowController::flushPlayerProgress()
{
    m_playerProgressBarView->setDuration(m_player->duration());
    // Held to the duration, so that a player clock running slightly past the end does not put the
    // playhead beyond the axis. The time labels read these values back from the view, which keeps
    // them in step with the playhead.
    m_playerProgressBarView->setCurrentTime(
        std::min(m_player->currentTime(), m_player->duration()));
    m_playerProgressBarView->update();
    emit playerProgressChanged();
}

void VideoEditWindowController::playOrPausePlayer()
{
    if (m_player->isPlay())
        m_player->pause();
    else
        m_player->play();
    emit playerProgressChanged();
}

QString VideoEditWindowController::currentTimeStr() const
{
    return CommonFunction::timeStrFromSecond(
        float(double(m_playerProgressBarView->currentTime()) / kSecond));
}

QString VideoEditWindowController::currentLeftTimeStr() const
{
    // Held at 0, so the text never gets a second minus sign. At 30 s of a 90 s clip it shows the
    // time for 60 s with "-" in front.
    const int64_t left = std::max<int64_t>(
        m_playerProgressBarView->duration() - m_playerProgressBarView->currentTime(), 0);
    return "-" + CommonFunction::timeStrFromSecond(float(double(left) / kSecond));
}

QString VideoEditWindowController::playPauseImage() const
{
    return m_player->isPlay() ? "video_edit_pause" : "video_edit_play";
}

QString VideoEditWindowController::playPreviewImage() const
{
    return m_isPlayTrim ? "video_edit_preview_stop" : "video_edit_preview";
}

// ---- trims

bool VideoEditWindowController::previewTrimEnable() const
{
    const auto clip = vcMovie();
    return clip && !clip->trimArray().empty();
}

// The test for a usable selection, behind more than the button: the methods that index trimArray()
// with the selected index rely on it. kNoSelection is 10000 and fails against kNoneFrom; an index
// left over from a longer list fails against the list's size.
bool VideoEditWindowController::deleteTrimButtonEnable() const
{
    const int index = m_playerProgressBarView->selectedTrimIndex();
    const auto clip = vcMovie();
    return clip && index >= 0 && index < VEPlayerProgressBarView::kNoneFrom
        && index < int(clip->trimArray().size());
}

bool VideoEditWindowController::trimCountLessThanFive() const
{
    const auto clip = vcMovie();
    // True without a clip, which does no harm to the button, as addTrimEnable is false then.
    return !clip || clip->trimArray().size() < size_t(VCMovie::kMaxTrimCount);
}

bool VideoEditWindowController::addTrimEnable() const
{
    const auto clip = vcMovie();
    if (!clip)
        return false;
    // The new range would run from the playhead t to e, one second later, and neither end may
    // touch an existing range. With a range from 5 to 8, t = 3.5 passes (e = 4.5) while t = 4.5 is
    // refused (e = 5.5).
    const float t = float(double(m_playerProgressBarView->currentTime()) / kSecond);
    const float e = t + 1.0f;
    for (const auto &range : clip->trimArray()) {
        if ((range->start() <= t && t <= range->stop())
            || (range->start() <= e && e <= range->stop()))
            return false;
    }
    // The whole second must fit before the end: in a 10 s clip a playhead at 9.2 s is refused, as
    // the range would end at 10.2 s.
    return !(double(e) > double(m_playerProgressBarView->duration()) / kSecond);
}

void VideoEditWindowController::addTrimAction()
{
    // Asked again on the press, because the button's state dates from the last
    // playerProgressChanged.
    if (!addTrimEnable())
        return;
    m_playerProgressBarView->addTrimAction();
    // The view has selected the new range by now, so this fills the two fields with its edges; the
    // signal after it then updates the buttons.
    flushProgressTimeLabel();
    emit playerProgressChanged();
}

// Clears the flag here and in the player together, since the button's text follows one and
// playback the other. It emits nothing: the callers refresh the button through
// playerProgressChanged afterwards.
void VideoEditWindowController::endTrimPreview()
{
    m_isPlayTrim = false;
    m_player->setIsPreview(false);
}

void VideoEditWindowController::deleteTrimAction()
{
    m_playerProgressBarView->deleteSelectedTrimAction();
    endTrimPreview();
    flushProgressTimeLabel();
    emit playerProgressChanged();
}

void VideoEditWindowController::playTrimAction()
{
    const auto clip = vcMovie();
    if (!clip)
        return;
    m_isPlayTrim = !m_isPlayTrim;
    m_player->setIsPreview(m_isPlayTrim);
    const auto ranges = clip->trimArray();
    // Starting a preview jumps to the first range and plays. Stopping one changes just the flags,
    // so playback goes on from where it is.
    if (m_isPlayTrim && !ranges.empty()) {
        seek(ranges.front()->startTime());
        m_player->play();
    }
    emit playerProgressChanged();
}

void VideoEditWindowController::resetTrimAction()
{
    const auto clip = vcMovie();
    if (!clip)
        return;
    // With the list emptied the old index points at nothing, so the selection is dropped before
    // the fields and the timeline are refreshed.
    clip->setTrimArray({});
    m_playerProgressBarView->setSelectedTrimIndex(VEPlayerProgressBarView::kNoSelection);
    m_playerProgressBarView->update();
    endTrimPreview();
    flushProgressTimeLabel();
    flushPlayerProgress();
}

void VideoEditWindowController::setTrimStart(qint64 time)
{
    (void)time; // bounded by boundedTrimStart and kept nowhere
    flushTrimAttribute();
}

void VideoEditWindowController::setTrimStop(qint64 time)
{
    (void)time; // bounded by boundedTrimStop and kept nowhere
    flushTrimAttribute();
}

qint64 VideoEditWindowController::trimDuration() const
{
    const auto clip = vcMovie();
    return clip ? clip->trimDuration() : 0;
}

// Keeps a start at least one second before trimStop(): with a stop at 10 s, 9.5 s becomes 9 s. The
// floor of 0 is applied last and wins over that gap when the stop lies within the first second.
qint64 VideoEditWindowController::boundedTrimStart(qint64 time) const
{
    const auto m = movie();
    const int64_t duration = m ? m->duration() : 0;
    return std::max<int64_t>(
        std::min<int64_t>(std::min<int64_t>(time, trimStop() - int64_t(kSecond)), duration), 0);
}

// Keeps a stop at least one second after trimStart(): with a start at 4 s, 4.2 s becomes 5 s. The
// duration is applied after that and wins, so a movie of 4.5 s gives 4.5 s. Without a movie the
// duration is 0, and so is the result.
qint64 VideoEditWindowController::boundedTrimStop(qint64 time) const
{
    const auto m = movie();
    const int64_t duration = m ? m->duration() : 0;
    return std::max<int64_t>(
        std::min<int64_t>(std::max<int64_t>(time, trimStart() + int64_t(kSecond)), duration), 0);
}

void VideoEditWindowController::flushTrimAttribute()
{
    emit trimAttributeChanged();
    m_playerProgressBarView->update();
}

void VideoEditWindowController::leftTrim()
{
    setTrimStart(m_player->currentTime());
}

void VideoEditWindowController::rightTrim()
{
    setTrimStop(m_player->currentTime());
}

// Checks the selection against the clip's present list and then has the trim fields read it again.
// Needed after a change to the list, because deleting the last range, say, can leave the index
// past the end. Without a clip the count is 0, so a selection is dropped.
void VideoEditWindowController::flushProgressTimeLabel()
{
    const auto clip = vcMovie();
    const int count = clip ? int(clip->trimArray().size()) : 0;
    if (m_playerProgressBarView->selectedTrimIndex() >= count)
        m_playerProgressBarView->setSelectedTrimIndex(VEPlayerProgressBarView::kNoSelection);
    emit selectedTrimChanged();
    m_playerProgressBarView->update();
}

qint64 VideoEditWindowController::selectedStartTime() const
{
    // Guards the indexing below; 0 stands for no selection here and is not shown, since the fields
    // are emptied in that case.
    if (!deleteTrimButtonEnable())
        return 0;
    return vcMovie()
        ->trimArray()[size_t(m_playerProgressBarView->selectedTrimIndex())]
        ->startTime();
}

qint64 VideoEditWindowController::selectedEndTime() const
{
    if (!deleteTrimButtonEnable())
        return 0;
    return vcMovie()->trimArray()[size_t(m_playerProgressBarView->selectedTrimIndex())]->stopTime();
}

// Moves the selected range's start to t, in seconds, and leaves its end where it is. The caller
// must have checked the selection, as the clip and the index are used untested.
void VideoEditWindowController::applyStartEdge(double t)
{
    const auto ranges = vcMovie()->trimArray();
    const size_t index = size_t(m_playerProgressBarView->selectedTrimIndex());
    const auto &range = ranges[index];
    const double stop = range->stop();
    // Compares the wanted time, before it is limited, with the present edge. The field shows
    // milliseconds, so a difference of up to one is taken as an edge the user did not move.
    m_doSeek = std::abs(t - range->start()) > 0.001;
    // In double precision: single precision drops typed milliseconds on a long clip.
    const double lower = index > 0 ? ranges[index - 1]->stop() : 0.0;
    // Not before the previous range's end and not within one second of its own end. For a range
    // from 6 to 9 after one ending at 4, t = 3 gives start 4 and duration 5, while t = 8.7 gives
    // start 8 and duration 1.
    const double start = std::min(stop - 1, std::max(lower, t));
    range->setStart(start);
    range->setDuration(stop - start);
}

// The counterpart of applyStartEdge for the end: the start stays and only the duration changes. It
// has the same precondition of a valid selection.
void VideoEditWindowController::applyEndEdge(double t)
{
    const auto ranges = vcMovie()->trimArray();
    const size_t index = size_t(m_playerProgressBarView->selectedTrimIndex());
    const auto &range = ranges[index];
    m_doSeek = std::abs(t - range->stop()) > 0.001;
    const double upper = index + 1 < ranges.size() ? ranges[index + 1]->start()
                                                   : double(m_player->duration()) / kSecond;
    // For a range from 6 to 9 with the next one starting at 12, t = 15 gives end 12 and duration
    // 6, while t = 6.2 gives end 7 and duration 1. The last range is limited by the player's
    // duration instead of a neighbour.
    const double end = std::min(upper, std::max(range->start() + 1, t));
    range->setDuration(end - range->start());
}

void VideoEditWindowController::setSelectedStartTime(qint64 time)
{
    // The field can finish editing with no range selected, for example after the range was
    // deleted; the typed time is dropped then.
    if (!deleteTrimButtonEnable())
        return;
    applyStartEdge(double(time) / kSecond);
    m_playerProgressBarView->update();
    emit selectedTrimChanged();
}

void VideoEditWindowController::setSelectedEndTime(qint64 time)
{
    if (!deleteTrimButtonEnable())
        return;
    applyEndEdge(double(time) / kSecond);
    m_playerProgressBarView->update();
    emit selectedTrimChanged();
}

void VideoEditWindowController::trimFieldEditingEnded(bool startField)
{
    if (!deleteTrimButtonEnable())
        return;
    // Saved before the edges are applied again below: each of those calls compares an edge with
    // itself and so sets m_doSeek to false.
    const bool seekTo = m_doSeek;
    const auto range = vcMovie()->trimArray()[size_t(m_playerProgressBarView->selectedTrimIndex())];
    // Passes both stored edges through their limits once more, so that the range the seek below
    // reads is within its neighbours and at least a second long where there is room.
    applyStartEdge(range->start());
    applyEndEdge(range->stop());
    // The preview jumps to the edge that was edited, at its limited position and not at the time
    // typed.
    if (seekTo)
        seek(startField ? range->startTime() : range->stopTime());
    m_doSeek = false;
    m_playerProgressBarView->update();
    emit selectedTrimChanged();
}

// ---- audio

void VideoEditWindowController::buildAudioTrackMenu()
{
    m_audioTrackPopBtn->clear();
    const auto decoded = movie();
    const QStringList streams = decoded ? decoded->audioStreams() : QStringList();
    // The label counts from 1 while the item's data is the stream index from 0, so "Audio Track 1"
    // carries 0. The data is what submenuStreamsItemAction receives.
    for (int i = 0; i < streams.size(); ++i)
        m_audioTrackPopBtn->addItem(tr("Audio Track %1").arg(i + 1), i);
    m_audioTrackPopBtn->addItem(tr("All Tracks"), kAllTracksTag);
    // The media's stored tag picks the entry. A tag that is not in the menu, such as a stream
    // index this movie lacks, falls back to the last entry, All Tracks.
    const int at = m_media ? m_audioTrackPopBtn->findData(int(m_media->audioTreamTag())) : -1;
    m_audioTrackPopBtn->setCurrentIndex(at >= 0 ? at : m_audioTrackPopBtn->count() - 1);
}

void VideoEditWindowController::submenuStreamsItemAction(int tag)
{
    const auto decoded = movie();
    // Choosing the track already in use ends here, which spares a needless seek.
    if (!m_media || !decoded || tag == m_media->audioTreamTag())
        return;
    const int count = int(decoded->audioStreams().size());
    if (tag == kAllTracksTag) {
        // A movie without audio streams keeps its selection as it is, but the choice of all tracks
        // is still stored in the media below.
        if (count > 0) {
            std::set<int> all;
            for (int i = 0; i < count; ++i)
                all.insert(i);
            decoded->setSelectAudioStreams(all);
        }
    } else if (tag >= 0 && tag < count) {
        decoded->setSelectAudioStreams(std::set<int> { tag });
    } else {
        return; // no such stream: nothing changes
    }
    // Comes after the stream selection, so that the seek to the present position already runs with
    // the new tracks.
    seek(m_playerProgressBarView->currentTime());
    m_media->setAudioTreamTag(tag);
}

// Keeps the value and refreshes slider and field; it does not reach the movie. The two callers
// below pass m_volume on to the movie themselves.
void VideoEditWindowController::setVolume(float volume)
{
    m_volume = volume;
    emit volumeChanged();
}

void VideoEditWindowController::changeVolumeUseSlider(int percent)
{
    setVolume(float(percent) / 100.0f);
    if (const auto decoded = movie())
        decoded->setVolume(m_volume);
}

void VideoEditWindowController::changeVolumeUseField(const QString &text)
{
    // Text that is not a number converts to 0 and so mutes the clip. "450" becomes 4.5 and is held
    // to 3.0, and setVolume then rewrites the field as 300.
    const float entered = text.trimmed().toFloat() / 100.0f;
    setVolume(std::max(0.0f, std::min(entered, 3.0f)));
    if (const auto decoded = movie())
        decoded->setVolume(m_volume);
}

void VideoEditWindowController::chooseFile(
    const QStringList &suffixes, std::function<void(const QString &)> chosen)
{
    // A chooser that has been set takes over completely, and the dialog below is not built.
    if (m_fileChooser) {
        m_fileChooser(this, suffixes, std::move(chosen));
        return;
    }
    auto *panel = new QFileDialog(this);
    // Qt's own dialog is made of widgets, which the naming step on the next line needs; a native
    // panel would offer none.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    AccessiblePurpose::nameFilePanelCells(panel);
    panel->setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    // Builds one filter from bare suffixes: "srt" and "ass" become "*.srt *.ass".
    for (const QString &suffix : suffixes)
        patterns << "*." + suffix;
    panel->setNameFilter(patterns.join(' '));
    panel->setWindowModality(Qt::WindowModal);
    // Nobody keeps a pointer to the panel, and open() returns before a file is picked, so it has
    // to delete itself on closing. The callback lives in the connection until then; cancelling the
    // panel calls nothing.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this,
        [chosen = std::move(chosen)](const QString &path) { chosen(path); });
    panel->open();
}
