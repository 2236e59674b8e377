/*
 * Shows one audio clip as a fixed-size card with a trim bar, fade menus, two playback buttons and
 * a painted name and picture. updateItemViewControl copies the clip's state into the controls;
 * edits travel back into the clip through the fade slots and trimSeek. Playback uses a player that
 * the controller hands out per item, so seeking and the buttons first ask the controller to load
 * this card, then look the player up again and cope with getting none. Each of these paths ends by
 * refreshing the time, the bar and the button faces.
 */
#include "View/SlideshowView/AudioEditItemView.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/MoviePlayer.h"
#include "AppTheme/AccessiblePurpose.h"
#include "AppTheme/ThemeArtwork.h"
#include "View/SlideshowView/AudioLineCtrl.h"
#include "View/SlideshowView/EditPlayerProgressView.h"
#include "slideshow/MediaItem.h"

#include <timeline/PlayableMovie.h>

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// Clip and player times count a million to the second, so fade menu index 3 is stored as
// 3,000,000.
constexpr int64_t oneSecond = 1'000'000;

QComboBox *fadeMenu(QWidget *parent, const QString &name)
{
    auto *menu = new QComboBox(parent);
    // An entry's index is its length in whole seconds. The fade slots and fadeIndex convert on
    // that basis, so reordering the entries would store wrong fades.
    for (int i = 0; i < AudioEditItemView::fadeItemCount; ++i)
        menu->addItem(QStringLiteral("%1 s").arg(i));
    AccessiblePurpose::nameComboBox(menu, name);
    return menu;
}

QLabel *label(QWidget *parent, const QString &text = {})
{
    auto *field = new QLabel(text, parent);
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.8f, 0.8f, 0.8f));
    field->setPalette(palette);
    return field;
}

} // namespace

AudioEditItemView::AudioEditItemView(AudioLineCtrl *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_nameText(label(this))
    , m_fadeInText(label(this, QStringLiteral("Fade In")))
    , m_fadeOutText(label(this, QStringLiteral("Fade Out")))
    , m_progressText(label(this, QStringLiteral("00:00/00:00")))
    , m_fadeInButton(fadeMenu(this, QStringLiteral("Fade In")))
    , m_fadeOutButton(fadeMenu(this, QStringLiteral("Fade Out")))
    , m_playButton(new QPushButton(QStringLiteral("Play"), this))
    , m_previewButton(new QPushButton(QStringLiteral("Preview"), this))
    , m_audioTrimView(new EditPlayerProgressView(this))
{
    AccessibleTile::install();
    setFixedSize(cardWidth, cardHeight);
    setAccessibleName(QStringLiteral("Music clip"));
    // The name is painted with the card; the label keeps it for readers and tests.
    m_nameText->hide();
    m_fadeInText->setGeometry(90, 40, 60, 20);
    m_fadeInButton->setGeometry(150, 38, 70, 24);
    m_fadeOutText->setGeometry(90, 66, 60, 20);
    m_fadeOutButton->setGeometry(150, 64, 70, 24);
    m_progressText->setGeometry(230, 40, 90, 20);
    m_playButton->setGeometry(230, 64, 36, 30);
    m_previewButton->setGeometry(272, 64, 36, 30);
    // Return in the window's controls must not play a card: no card button is a default.
    m_playButton->setAutoDefault(false);
    m_previewButton->setAutoDefault(false);
    showButtonStates(false, false);
    m_audioTrimView->setGeometry(80, 114, 240, 28);
    m_audioTrimView->setDelegate(this);
    connect(m_playButton, &QPushButton::clicked, this, &AudioEditItemView::playOrPauseButton);
    connect(m_previewButton, &QPushButton::clicked, this, &AudioEditItemView::audioPreviewButton);
    // Connected only after fadeMenu has filled the lists: adding the first entry already moves the
    // index from -1 to 0 and emits this signal.
    connect(m_fadeInButton, &QComboBox::currentIndexChanged, this,
        &AudioEditItemView::changeAudioFadeIn);
    connect(m_fadeOutButton, &QComboBox::currentIndexChanged, this,
        &AudioEditItemView::changeAudioFadeOut);
}

void AudioEditItemView::setIsSelected(bool selected)
{
    m_isSelected = selected;
    update();
}

std::shared_ptr<VCMovie> AudioEditItemView::vcmovie() const
{
    return m_audioItem ? m_audioItem->vcmovie() : nullptr;
}

// Looked up on every call and not kept here. The result is null without a controller or when the
// controller has no player for this item, so callers test it before use.
MoviePlayer *AudioEditItemView::player() const
{
    return m_controller ? m_controller->getPlayerForItem(m_audioItem) : nullptr;
}

// Run this after the item or its clip changes. A missing item, clip or movie falls back to an
// empty name, zero times and disabled controls.
void AudioEditItemView::updateItemViewControl()
{
    const auto clip = vcmovie();
    m_nameText->setText(m_audioItem ? m_audioItem->itemName() : QString());
    setAccessibleName(
        m_nameText->text().isEmpty() ? QStringLiteral("Music clip") : m_nameText->text());
    const auto movie = clip ? clip->ffmovie() : nullptr;
    m_audioTrimView->setDuration(movie ? double(movie->duration()) : 0);
    m_audioTrimView->setTrimLeft(clip ? double(clip->trimStart()) : 0);
    m_audioTrimView->setTrimRight(clip ? double(clip->trimStop()) : 0);
    // setCurrentIndex emits currentIndexChanged at once, and the fade slots would then write the
    // menu's value into the clip. Merely showing a fade of 2,400,000 could replace it with a whole
    // number of seconds; the flag holds the slots off until both menus are set.
    m_loading = true;
    m_fadeInButton->setCurrentIndex(fadeIndex(clip ? clip->fadeIn() : 0, fadeItemCount));
    m_fadeOutButton->setCurrentIndex(fadeIndex(clip ? clip->fadeOut() : 0, fadeItemCount));
    m_loading = false;
    m_audioTrimView->setDelegate(this);
    // A clip whose file is not open yet has nothing to trim or play.
    const bool ready = movie != nullptr;
    m_audioTrimView->setDisabled(!ready);
    m_playButton->setEnabled(ready);
    m_previewButton->setEnabled(ready);
    update();
}

void AudioEditItemView::changeAudioFadeIn()
{
    if (const auto clip = vcmovie(); clip && !m_loading)
        clip->setFadeIn(m_fadeInButton->currentIndex() * oneSecond);
}

void AudioEditItemView::changeAudioFadeOut()
{
    if (const auto clip = vcmovie(); clip && !m_loading)
        clip->setFadeOut(m_fadeOutButton->currentIndex() * oneSecond);
}

void AudioEditItemView::seek(double time, EditPlayerProgressView *)
{
    seekPlayertime(int64_t(time));
}

// Both ends are copied from the bar, whichever one moved, and before the seek, so the clip already
// has its new range when the player jumps.
void AudioEditItemView::trimSeek(int64_t time, EditPlayerProgressView *view)
{
    if (const auto clip = vcmovie()) {
        clip->setTrimStart(int64_t(view->trimLeft()));
        clip->setTrimStop(int64_t(view->trimRight()));
    }
    seekPlayertime(time);
}

// Does nothing while this item has a player, so a running playback is not loaded again. Callers
// must still check player() afterwards, as the request may leave it null.
void AudioEditItemView::updatePlayerAudioItem()
{
    if (!player() && m_controller)
        m_controller->playAudioItem(this);
}

void AudioEditItemView::seekPlayertime(int64_t time)
{
    updatePlayerAudioItem();
    if (MoviePlayer *shared = player())
        shared->seek(time);
    updatePlayerProgressDisplay();
}

// This and isButtonPreview both need a running player and split on its preview flag, so at most
// one of the two buttons shows its pause face.
bool AudioEditItemView::isButtonPlay() const
{
    const MoviePlayer *shared = player();
    return shared && shared->isPlay() && !shared->isPreview();
}

bool AudioEditItemView::isButtonPreview() const
{
    const MoviePlayer *shared = player();
    return shared && shared->isPlay() && shared->isPreview();
}

void AudioEditItemView::playOrPauseButton()
{
    playInMode(false);
}

void AudioEditItemView::audioPreviewButton()
{
    playInMode(true);
}

// Pressing the button of the running mode stops playback. During normal play, for example, Preview
// only sets the flag and playback runs on; a second press on Preview finds the modes equal and
// stops it.
void AudioEditItemView::playInMode(bool preview)
{
    updatePlayerAudioItem();
    MoviePlayer *shared = player();
    if (!shared)
        return;
    if (shared->isPlay() && shared->isPreview() == preview) {
        shared->stop();
    } else {
        // Playing in the other mode switches without pausing.
        shared->setIsPreview(preview);
        if (!shared->isPlay())
            shared->play();
    }
    updatePlayerProgressDisplay();
}

// Without a player the position falls back to 0. The text is built from the bar's own time and
// duration, so the two show the same values.
void AudioEditItemView::updatePlayerProgressDisplay()
{
    const MoviePlayer *shared = player();
    m_audioTrimView->setCurrentTime(shared ? double(shared->currentTime()) : 0);
    m_audioTrimView->update();
    m_progressText->setText(
        progressText(m_audioTrimView->currentTime(), m_audioTrimView->duration()));
    const bool play = isButtonPlay();
    const bool preview = isButtonPreview();
    showButtonStates(play, preview);
}

void AudioEditItemView::showButtonStates(bool play, bool preview)
{
    ThemeArtwork::showOnButton(*m_playButton,
        play ? QStringLiteral("audio-edit-pause") : QStringLiteral("audio-edit-play"),
        play ? QStringLiteral("Pause") : QStringLiteral("Play"));
    ThemeArtwork::showOnButton(*m_previewButton,
        preview ? QStringLiteral("audio-edit-preview-pause") : QStringLiteral("audio-edit-preview"),
        preview ? QStringLiteral("Pause Preview") : QStringLiteral("Preview"));
}

// Rounds to the nearest second before splitting: 83,600,000 becomes 84 seconds and reads 01:24.
QString AudioEditItemView::progressText(double currentTime, double duration)
{
    const auto clock = [](double time) {
        const auto seconds = int64_t(std::llround(time / double(oneSecond)));
        return QStringLiteral("%1:%2")
            .arg((seconds / 60) % 60, 2, 10, QChar('0'))
            .arg(seconds % 60, 2, 10, QChar('0'));
    };
    return clock(currentTime) + QChar('/') + clock(duration);
}

// Rounds to the nearest second, then holds the result within the menu: with a count of 5,
// 2,500,000 gives 3 and 7,200,000 gives 4. The inner max keeps the upper bound from falling below
// 0, which std::clamp does not allow.
int AudioEditItemView::fadeIndex(int64_t fade, int count)
{
    const auto index = std::llround(double(fade) / double(oneSecond));
    return int(std::clamp<long long>(index, 0, std::max(count - 1, 0)));
}

void AudioEditItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // A soft shadow ring stands in for the blurred shadow.
    painter.setPen(QPen(QColor(0, 0, 0, 90), 3));
    painter.drawRoundedRect(bounds.adjusted(3.5, 3.5, -3.5, -3.5), 3, 3);
    painter.setPen(QPen(QColor::fromRgbF(0.03f, 0.03f, 0.03f), 1));
    painter.setBrush(QColor::fromRgbF(0.18f, 0.18f, 0.18f));
    painter.drawRoundedRect(bounds.adjusted(4.5, 4.5, -4.5, -4.5), 3, 3);
    // The translucent fill lets the card's grey show through, and it goes on before the picture
    // and name so that neither is tinted.
    if (m_isSelected) {
        const QColor yellow = QColor::fromRgbF(1.0f, 0.894f, 0.039f);
        QColor fill = yellow;
        fill.setAlphaF(0.15f);
        painter.setPen(QPen(yellow, 3));
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds.adjusted(6, 6, -6, -6), 3, 3);
    }
    // The card's picture; a note drawn in code when the set lacks it.
    const QRectF picture(10, (height() - 70) / 2.0, 70, 70);
    const QImage image = ThemeArtwork::image(QStringLiteral("BackMusic"));
    if (!image.isNull()) {
        painter.drawImage(picture, image);
    } else {
        // Otherwise the tile would be outlined with the card's or the selection's pen, whichever
        // was set last.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(60, 110, 170));
        painter.drawRoundedRect(picture, 8, 8);
        QFont note = font();
        note.setPixelSize(44);
        painter.setFont(note);
        painter.setPen(QColor(235, 235, 235));
        painter.drawText(picture, Qt::AlignCenter, QString(QChar(0x266B)));
    }
    QFont nameFont = font();
    nameFont.setPointSize(11);
    painter.setFont(nameFont);
    const QString name = m_audioItem ? m_audioItem->itemName() : QString();
    // Starts 10 pixels right of the picture, which ends at 80, and stops 10 short of the card's
    // right edge.
    const QRectF nameRect(90, 12, width() - 100, 22);
    // A dark copy half a pixel down and right goes under the light text as its shadow. Both are
    // elided to the same width, so their letters match.
    painter.setPen(QColor(0, 0, 0, 160));
    painter.drawText(nameRect.translated(0.5, 0.5), Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(name, Qt::ElideMiddle, int(nameRect.width())));
    painter.setPen(QColor::fromRgbF(0.8f, 0.8f, 0.8f));
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(name, Qt::ElideMiddle, int(nameRect.width())));
}
