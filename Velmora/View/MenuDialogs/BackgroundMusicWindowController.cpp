/*
 * Shows a window-modal dialog that edits the background music of one DVD page: file, fades, gain
 * and a preview. Showing it for a page resets the controls, then a worker builds a working
 * MusicData from the page's file, so the edits stay off the page until one of the apply actions
 * hands that data over. Choosing a file takes the same route through a worker and replaces the
 * working data. Two counters tie the loads together: a result is used only while its number is
 * still the newest, and the apply actions do nothing while a load is pending. Player, progress bar
 * and time label follow one another through the delegate calls.
 */
#include "View/MenuDialogs/BackgroundMusicWindowController.h"

#include "AppExtention/CommonFunction.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDFileSource.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/MoviePlayer.h"
#include "AppExtention/Convert/MusicData.h"
#include "AppExtention/ViewExtention.h"
#include "AppTheme/AccessiblePurpose.h"
#include "AppTheme/ThemeArtwork.h"
#include "View/MenuDialogs/BgMusicProgressView.h"
#include "View/MenuDialogs/ClampedNumberField.h"
#include "View/MenuDialogs/MenuDialogControls.h"
#include "View/MenuDialogs/MenuDialogFollowUps.h"
#include "View/MenuDialogs/MenuDialogPanels.h"
#include "View/MenuDialogs/MenuDialogWorker.h"

#include <timeline/LMFFMovie.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Clip times count in millionths of a second, so a 3 s fade is stored as 3'000'000.
constexpr int64_t oneSecond = 1'000'000;
constexpr int defaultFadeIndex = 3; // "3 s"

// Gives null without music, without a clip, or when the clip's movie is not an LMFFMovie. The gain
// and the full length are read from this object, while trims and fades sit on the clip.
std::shared_ptr<LMFFMovie> decodedFile(const std::shared_ptr<MusicData> &music)
{
    const auto clip = music ? music->vcmovie() : nullptr;
    return clip ? std::dynamic_pointer_cast<LMFFMovie>(clip->ffmovie()) : nullptr;
}

QString pathOf(const MusicData &music)
{
    const auto source = music.fileSource();
    return source ? source->path() : QString();
}

// The name of the user's own file, which the package copy's digest name is not.
QString nameOf(const MusicData &music)
{
    const auto source = music.fileSource();
    return source ? source->name() : QString();
}

} // namespace

BackgroundMusicWindowController::BackgroundMusicWindowController(QWidget *parent)
    : QDialog(parent)
    , m_player(std::make_unique<MoviePlayer>())
{
    setWindowTitle(QStringLiteral("Background Music"));
    setAccessibleName(windowTitle());
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(58, 56, 54));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);
    setAutoFillBackground(true);
    MenuDialogControls::takeFocusOnBackgroundClick(this);
    // The player keeps a pointer to this dialog, which the destructor takes back.
    m_player->setDelegate(this);
    m_player->setIsPreview(true);

    m_pathLabel = new QLabel(this);
    AccessiblePurpose::nameValueLabel(m_pathLabel, QStringLiteral("Music file"));
    m_pathLabel->setWordWrap(true);
    m_chooseButton = new QPushButton(QStringLiteral("Choose…"), this);
    m_chooseButton->setAccessibleName(QStringLiteral("Choose music"));
    m_progressView = new BgMusicProgressView(this);
    m_progressView->setDelegate(this);
    m_timeLabel = new QLabel(this);
    AccessiblePurpose::nameValueLabel(m_timeLabel, QStringLiteral("Play time"));
    m_playButton = new QPushButton(QStringLiteral("Play"), this);
    m_playButton->setAccessibleName(QStringLiteral("Play"));
    m_fadeInButton = new QComboBox(this);
    AccessiblePurpose::nameComboBox(m_fadeInButton, QStringLiteral("Fade in"));
    m_fadeOutButton = new QComboBox(this);
    AccessiblePurpose::nameComboBox(m_fadeOutButton, QStringLiteral("Fade out"));
    // The item index equals the fade in seconds, with None at 0, so index times oneSecond is the
    // fade time. The loop bounds and defaultFadeIndex depend on this order.
    for (QComboBox *fades : { m_fadeInButton, m_fadeOutButton }) {
        fades->addItem(QStringLiteral("None"));
        for (int s = 1; s <= 5; ++s)
            fades->addItem(QStringLiteral("%1 s").arg(s));
    }
    m_volumeSlider = new QSlider(Qt::Horizontal, this);
    // The slider works in hundredths of the gain: gain 1.0 sits at 100, the top 300 matches the
    // field's 3.
    m_volumeSlider->setRange(0, 300);
    m_volumeSlider->setAccessibleName(QStringLiteral("Volume"));
    // Any typed number is taken and kept to 0 ... 3 when the edit ends.
    m_volumeField
        = new ClampedNumberField(QStringLiteral("Volume value"), 0, 3, 2, QString(), this);
    m_volumeField->setSingleStep(0.1);
    m_clearButton = new QPushButton(QStringLiteral("Clear"), this);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_applyButton = new QPushButton(QStringLiteral("Apply"), this);
    m_applyToAllButton = new QPushButton(QStringLiteral("Apply to All"), this);
    m_openPanel = MenuDialogPanels::openPanel(this, QStringLiteral("Choose Music"), false);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pathLabel, 1);
    fileRow->addWidget(m_chooseButton);
    auto *playRow = new QHBoxLayout;
    playRow->addWidget(m_playButton);
    playRow->addWidget(m_timeLabel);
    playRow->addStretch();
    auto *volumeRow = new QHBoxLayout;
    volumeRow->addWidget(m_volumeSlider, 1);
    volumeRow->addWidget(m_volumeField);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Fade in:"), m_fadeInButton);
    form->addRow(QStringLiteral("Fade out:"), m_fadeOutButton);
    form->addRow(QStringLiteral("Volume:"), volumeRow);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_clearButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_applyToAllButton);
    buttons->addWidget(m_applyButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(m_progressView);
    layout->addLayout(playRow);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(560, 300);
    ViewExtention::noDefaultButtons(this);

    connect(m_chooseButton, &QPushButton::clicked, this, [this] {
        m_player->stop();
        m_openPanel->open();
    });
    connect(m_openPanel, &QFileDialog::fileSelected, this,
        &BackgroundMusicWindowController::createMusicDataWithPath);
    connect(
        m_fadeInButton, &QComboBox::activated, this, &BackgroundMusicWindowController::fadeChanged);
    connect(m_fadeOutButton, &QComboBox::activated, this,
        &BackgroundMusicWindowController::fadeChanged);
    // Every way the slider moves (drag, arrow and Page keys, a click on its groove) sets the
    // gain.
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int value) {
        // While m_loading is set the controls are being filled from the music, and that must not
        // write a gain back to the file.
        if (m_loading)
            return;
        const double volume = MenuDialogControls::fractionOfPosition(value);
        // Blocks the field's valueChanged, which would otherwise run the handler below and set the
        // slider and the gain a second time.
        const QSignalBlocker block(m_volumeField);
        m_volumeField->setValue(volume);
        setVolume(volume);
    });
    // The field has kept its value to 0 ... 3 when its edit ends.
    connect(m_volumeField, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (m_loading)
            return;
        const QSignalBlocker block(m_volumeSlider);
        m_volumeSlider->setValue(MenuDialogControls::percentPosition(value));
        setVolume(value);
    });
    connect(m_playButton, &QPushButton::clicked, this,
        &BackgroundMusicWindowController::playOrPauseAction);
    connect(m_clearButton, &QPushButton::clicked, this,
        &BackgroundMusicWindowController::clearButtonAction);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(
        m_applyButton, &QPushButton::clicked, this, &BackgroundMusicWindowController::applyAction);
    connect(m_applyToAllButton, &QPushButton::clicked, this,
        &BackgroundMusicWindowController::applyToAllAction);
    // Every way out ends here, also while the open panel has the focus.
    connect(this, &QDialog::finished, this, &BackgroundMusicWindowController::windowDidClose);
    // Has to come last, since it writes to the label, both combo boxes, the volume controls, the
    // progress bar and the player.
    resetAllMusicInfomation();
}

// The player is a member and is destroyed only after this body, so its delegate is cleared to keep
// it from calling into a dialog that is being torn down.
BackgroundMusicWindowController::~BackgroundMusicWindowController()
{
    m_player->stop();
    m_player->setDelegate(nullptr);
}

void BackgroundMusicWindowController::showForPage(
    std::shared_ptr<DVDResource> dvd, std::shared_ptr<DVDPage> page, QWidget *parent)
{
    m_dvd = std::move(dvd);
    m_page = std::move(page);
    // Clears what an earlier showing left behind and outdates any load still running from it. If
    // the page is null or has no music, the dialog stays in this "No Audio" state.
    resetAllMusicInfomation();
    // The reset above leaves this member alone, so a page music that failed to open last time has
    // to be dropped separately.
    m_missingPageMusic.reset();
    if (const auto pageMusic = m_page ? m_page->music() : nullptr) {
        const QString path = pathOf(*pageMusic);
        const QString name = nameOf(*pageMusic);
        m_musicPath = path;
        m_pathLabel->setText(QStringLiteral("Opening %1…").arg(name));
        // The number is captured by the callback. If this load gets 7 and the user then chooses a
        // file, that load gets 8, and result 7 is dropped when it arrives.
        const uint64_t generation = ++m_loadGeneration;
        // The work function captures the page music by value and not the dialog, so it keeps that
        // music alive and touches no widget or member.
        MenuDialogWorker::run<std::shared_ptr<MusicData>>(
            this, [pageMusic] { return createMusicDataWithPageMusic(*pageMusic); },
            [this, generation, pageMusic, path, name](std::shared_ptr<MusicData> music) {
                if (generation != m_loadGeneration)
                    return;
                // Set before the outcome is looked at, so a failed load also counts as finished
                // and the apply actions work again.
                m_loadedGeneration = generation;
                if (!music) {
                    // The page keeps its music unless the user clears it or picks another.
                    m_missingPageMusic = pageMusic;
                    m_musicPath = path;
                    m_pathLabel->setText(
                        QStringLiteral("The music file cannot be opened: %1").arg(name));
                    flushHasMusicData();
                    return;
                }
                useMusic(std::move(music));
            });
    }
    // setParent without flags would turn the dialog into an embedded child, so the window flags
    // are passed along. It also hides the widget, which is why it comes before open().
    if (parent && parent != parentWidget())
        setParent(parent, windowFlags() | Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    open();
}

// Builds a second MusicData from the page music's path and copies trims, fades and gain onto it,
// so that cancelling leaves the page's own settings as they were. Returns null when the file gives
// no clip. It is called without a dialog object, so it must stay free of members and widgets.
std::shared_ptr<MusicData> BackgroundMusicWindowController::createMusicDataWithPageMusic(
    const MusicData &pageMusic)
{
    auto music = MusicData::musicDataWithPath(pathOf(pageMusic));
    const auto clip = music ? music->vcmovie() : nullptr;
    const auto pageClip = pageMusic.vcmovie();
    if (!clip)
        return {};
    // A page music without a clip has no settings to carry over, and the new clip then keeps the
    // values it was created with.
    if (pageClip) {
        clip->setTrimStart(pageClip->trimStart());
        clip->setTrimStop(pageClip->trimStop());
        clip->setFadeIn(pageClip->fadeIn());
        clip->setFadeOut(pageClip->fadeOut());
    }
    const auto pageFile
        = pageClip ? std::dynamic_pointer_cast<LMFFMovie>(pageClip->ffmovie()) : nullptr;
    if (const auto file = decodedFile(music); file && pageFile)
        file->setVolume(pageFile->volume());
    return music;
}

// Loads a file the user picked. Until the load succeeds the current music stays in place, and a
// file that is refused leaves it untouched.
void BackgroundMusicWindowController::createMusicDataWithPath(const QString &path)
{
    if (path.isEmpty())
        return;
    const uint64_t generation = ++m_loadGeneration;
    // Keeps a second choice from starting during this load. The callback enables the button again,
    // or resetAllMusicInfomation does when it outdates the load.
    m_chooseButton->setEnabled(false);
    MenuDialogWorker::run<std::shared_ptr<MusicData>>(
        this, [path] { return MusicData::musicDataWithPath(path); },
        [this, generation, path](std::shared_ptr<MusicData> music) {
            if (generation != m_loadGeneration)
                return;
            m_loadedGeneration = generation;
            m_chooseButton->setEnabled(true);
            const auto file = decodedFile(music);
            // A non-null file implies a non-null clip, so the clip below is used without a check
            // of its own.
            if (!music || !file || file->duration() < shortestMusic) {
                MenuDialogPanels::showAlert(this,
                    QStringLiteral("The file gives no sound at least half a second long:\n%1")
                        .arg(path));
                return;
            }
            const auto clip = music->vcmovie();
            // New music plays over its whole length and takes the fades now chosen in the combo
            // boxes: index 3 gives 3'000'000.
            clip->setTrimStart(0);
            clip->setTrimStop(file->duration());
            clip->setFadeIn(m_fadeInButton->currentIndex() * oneSecond);
            clip->setFadeOut(m_fadeOutButton->currentIndex() * oneSecond);
            // The user has replaced the music that would not open, so Apply may write to the page
            // again.
            m_missingPageMusic.reset();
            useMusic(std::move(music));
            m_player->seek(0);
        });
}

// Makes the music the dialog's working data and fills the player and controls from it. The music
// must be non-null and have a clip, as both callers ensure.
void BackgroundMusicWindowController::useMusic(std::shared_ptr<MusicData> music)
{
    m_musicData = std::move(music);
    const auto clip = m_musicData->vcmovie();
    m_musicPath = pathOf(*m_musicData);
    m_pathLabel->setText(m_musicPath);
    m_player->setVcMovie(clip);
    m_player->seek(clip->trimStart());
    // Covers the volume controls, whose valueChanged would write the displayed value back over the
    // file's gain. The combo boxes are connected to activated, which fires only on a user's pick.
    m_loading = true;
    // Whole seconds only, kept to the list's range: a fade of 2'500'000 shows as "2 s" and one of
    // 7'000'000 as "5 s". The clip keeps its exact value until the user picks a fade.
    m_fadeInButton->setCurrentIndex(int(std::clamp<int64_t>(clip->fadeIn() / oneSecond, 0, 5)));
    m_fadeOutButton->setCurrentIndex(int(std::clamp<int64_t>(clip->fadeOut() / oneSecond, 0, 5)));
    const auto file = decodedFile(m_musicData);
    const double volume = file ? file->volume() : 1.0;
    m_volumeField->setValue(volume);
    m_volumeSlider->setValue(MenuDialogControls::percentPosition(volume));
    m_loading = false;
    // Comes before the flush, because the time label reads its elapsed time from the progress bar.
    m_progressView->setCurrentTime(clip->trimStart());
    flushHasMusicData();
}

// Returns to the state without music. The page itself is not changed, and m_missingPageMusic is
// left to the caller.
void BackgroundMusicWindowController::resetAllMusicInfomation()
{
    // Raising the counter makes every running load outdated, and setting both counters equal says
    // that nothing is pending.
    ++m_loadGeneration;
    m_loadedGeneration = m_loadGeneration;
    // A load outdated here never reaches the line in its callback that enables the button.
    m_chooseButton->setEnabled(true);
    m_musicPath = QStringLiteral("No Audio");
    m_pathLabel->setText(m_musicPath);
    m_musicData.reset();
    m_player->stop();
    m_player->seek(0);
    m_player->setVcMovie(nullptr);
    m_loading = true;
    m_fadeInButton->setCurrentIndex(defaultFadeIndex);
    m_fadeOutButton->setCurrentIndex(defaultFadeIndex);
    m_volumeField->setValue(1.0);
    m_volumeSlider->setValue(100);
    m_loading = false;
    m_progressView->setCurrentTime(0);
    flushHasMusicData();
}

// Writes both fades from their indexes, whichever combo box was used. Fades too long for the clip
// are accepted here and shortened by clampFades on applying.
void BackgroundMusicWindowController::fadeChanged()
{
    const auto clip = m_musicData ? m_musicData->vcmovie() : nullptr;
    if (!clip)
        return;
    clip->setFadeIn(m_fadeInButton->currentIndex() * oneSecond);
    clip->setFadeOut(m_fadeOutButton->currentIndex() * oneSecond);
}

// Shrinks the fades in proportion when together they exceed the trimmed length. With 4 s of music
// and fades of 5 s and 3 s, the fade in becomes 4 * 5 / 8 = 2.5 s and the fade out 1.5 s.
void BackgroundMusicWindowController::clampFades(MusicData &music)
{
    const auto clip = music.vcmovie();
    if (!clip)
        return;
    const int64_t length = std::max<int64_t>(clip->trimDuration(), 0);
    const int64_t fadeIn = std::max<int64_t>(clip->fadeIn(), 0);
    const int64_t fadeOut = std::max<int64_t>(clip->fadeOut(), 0);
    // Also returns when both fades are zero, so the division below never has a zero divisor.
    if (fadeIn + fadeOut <= length)
        return;
    const int64_t in = int64_t(double(length) * double(fadeIn) / double(fadeIn + fadeOut));
    clip->setFadeIn(in);
    // Taking the remainder makes the two fades add up to exactly the length, whatever the
    // conversion to an integer cut off.
    clip->setFadeOut(length - in);
}

void BackgroundMusicWindowController::setVolume(double volume)
{
    if (const auto file = decodedFile(m_musicData))
        file->setVolume(volume);
}

void BackgroundMusicWindowController::playOrPauseAction()
{
    if (!m_musicData)
        return;
    if (m_player->isPlay())
        m_player->stop();
    else
        m_player->play();
    flushPlayerTimeLabel();
}

void BackgroundMusicWindowController::seek(int64_t time)
{
    m_player->seek(time);
}

void BackgroundMusicWindowController::imageDidFlushInPlayer(LMMoviePlayer *)
{
    // Keeps the bar at the end when the player's time runs past the duration. The label is
    // refreshed afterwards because it reads the bar's time.
    m_progressView->setCurrentTime(std::min(m_player->currentTime(), m_player->duration()));
    flushPlayerTimeLabel();
}

// The elapsed part is the progress bar's time, the total is the whole file's duration, not the
// trimmed one. A bar time of 65'000'000 is passed on as 65 seconds.
QString BackgroundMusicWindowController::playTimeStr() const
{
    const auto file = decodedFile(m_musicData);
    if (!file)
        return QStringLiteral("00:00:00/00:00:00");
    return QStringLiteral("%1/%2").arg(
        CommonFunction::timeStrFromSecond(float(m_progressView->currentTime()) / oneSecond),
        CommonFunction::timeStrFromSecond(float(file->duration()) / oneSecond));
}

void BackgroundMusicWindowController::flushPlayerTimeLabel()
{
    m_timeLabel->setText(playTimeStr());
    m_timeLabel->setStyleSheet(
        m_musicData ? QStringLiteral("color: white;") : QStringLiteral("color: grey;"));
    // Without music the button falls back to Play, whatever the player reports.
    const bool playing = m_musicData && m_player->isPlay();
    ThemeArtwork::showOnButton(*m_playButton,
        playing ? QStringLiteral("Clip_Pause") : QStringLiteral("Clip_Play"),
        playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

// Run after each change of m_musicData. Clear and the apply buttons are not switched here, since
// applying without music is how a page loses its music.
void BackgroundMusicWindowController::flushHasMusicData()
{
    const bool has = m_musicData != nullptr;
    for (QWidget *control : std::initializer_list<QWidget *> { m_playButton, m_fadeInButton,
             m_fadeOutButton, m_volumeSlider, m_volumeField, m_progressView })
        control->setEnabled(has);
    m_progressView->update();
    flushPlayerTimeLabel();
}

// Empties only the dialog; the page keeps its music until Apply. Dropping m_missingPageMusic is
// what lets Apply then remove a music that could not be opened.
void BackgroundMusicWindowController::clearButtonAction()
{
    m_player->stop();
    m_missingPageMusic.reset();
    resetAllMusicInfomation();
}

void BackgroundMusicWindowController::applyAction()
{
    // During a load m_musicData may still be null, and applying it would take the page's music
    // away.
    if (isLoading())
        return;
    // With a page music that could not be opened the page is left alone. Otherwise a null
    // m_musicData removes the page's music.
    if (m_page && !m_missingPageMusic) {
        if (m_musicData)
            clampFades(*m_musicData);
        m_page->setMusic(m_musicData);
    }
    // The pages' lengths by the one computation the other dialogs use, then the capacity.
    if (m_dvd)
        MenuDialogFollowUps::updateDvdMenuDuration(*m_dvd);
    else
        MenuDialogFollowUps::changeCapacityValue();
    accept();
}

// Gives every page the same MusicData object, not a copy for each. With neither working nor
// unopened music this clears the music of all pages.
void BackgroundMusicWindowController::applyToAllAction()
{
    if (isLoading())
        return;
    // A page music that cannot be opened is shared as it stands.
    const auto music = m_missingPageMusic ? m_missingPageMusic : m_musicData;
    // The clamp changes the object that music points to, so the pages receive the shortened fades.
    if (m_musicData)
        clampFades(*m_musicData);
    if (m_dvd) {
        for (const auto &page : m_dvd->pageArray())
            page->setMusic(music);
        MenuDialogFollowUps::updateDvdMenuDuration(*m_dvd);
    }
    accept();
}

// Runs after accept and reject alike, so the preview falls silent and the file panel goes away
// however the dialog ends.
void BackgroundMusicWindowController::windowDidClose()
{
    m_player->stop();
    m_openPanel->hide();
    MenuDialogFollowUps::setDocumentEdited();
}
