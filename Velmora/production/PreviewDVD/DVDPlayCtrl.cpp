/*
 * Runs the disc preview window around one shared player, which is created with the window and
 * filled anew by playDVD for each disc. User input goes to the player as plain calls; the player
 * answers through imageDidFlushInPlayer, which redraws the picture and seek bar and refreshes the
 * times and the play icon from the player's own state. Closing pauses and empties the player, then
 * brings back the window hidden at the start. That window must therefore be set before each
 * playDVD, since closing forgets it.
 */
#include "production/PreviewDVD/DVDPlayCtrl.h"

#include "AppExtention/CommonFunction.h"
#include "production/DVDPlayer.h"
#include "production/PreviewDVD/PreviewDVDBottomView.h"
#include "production/PreviewDVD/PreviewDVDPictures.h"
#include "production/PreviewDVD/PreviewDVDProgressView.h"
#include "production/PreviewDVD/PreviewDisplayView.h"

#include <disc/DVDLibrary.h>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kPictureHeight = 480;

// The icon size matches the 32 x 32 plates PreviewDVDPictures draws, so they are shown unscaled.
// The button has no text, so the tip also serves as its accessible name.
QToolButton *transportButton(QWidget *parent, const char *picture, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(32, 32));
    button->setIcon(QPixmap::fromImage(PreviewDVDPictures::pictureNamed(QLatin1String(picture))));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // Reached by Tab, not taken by a click: the picture keeps the menu's keys.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLabel *timeLabel(QWidget *parent)
{
    auto *label = new QLabel(DVDPlayCtrl::timeStrFromFFTime(0), parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(200, 200, 200));
    label->setPalette(palette);
    QFont font = label->font();
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    label->setFont(font);
    // A fixed width keeps the seek bar between the two labels from shifting as the digits change.
    label->setFixedWidth(70);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Called with every picture: a reader is told of a time only when it changes.
void showTime(QLabel *label, const QString &time)
{
    if (label->text() == time)
        return;
    label->setText(time);
    label->setAccessibleDescription(time);
}

} // namespace

DVDPlayCtrl::DVDPlayCtrl(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_player(std::make_shared<DVDPlayer>())
{
    setWindowTitle(tr("Preview"));
    // Closing only hides the window, so its widgets and player remain for the next playDVD.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_player->setDelegate(this);
    m_player->setIsPreview(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_playerView = new PreviewDisplayView(this);
    m_playerView->setAccessibleName(tr("Disc picture"));
    m_playerView->setMinimumHeight(kPictureHeight);
    m_playerView->setPlayer(m_player);
    layout->addWidget(m_playerView, 1);

    m_bottomView = new PreviewDVDBottomView(this);
    m_bottomView->setFixedHeight(kStripHeight);
    layout->addWidget(m_bottomView);
    auto *strip = new QVBoxLayout(m_bottomView);
    strip->setContentsMargins(8, 4, 8, 4);
    strip->setSpacing(0);

    auto *timeline = new QHBoxLayout;
    m_playerPlayTime = timeLabel(m_bottomView);
    m_progressView = new PreviewDVDProgressView(m_bottomView);
    // Of the strip's 72 points, the margins take 8 and the bar 26, which leaves 38 for the buttons
    // with their 32 point icons.
    m_progressView->setFixedHeight(26);
    m_progressView->setAccessibleName(tr("Seek bar"));
    m_playerLeftTime = timeLabel(m_bottomView);
    // Named by what each time is; the time it shows is its description, as the value labels
    // of the other windows give it.
    m_playerPlayTime->setAccessibleName(tr("Time played"));
    m_playerLeftTime->setAccessibleName(tr("Time left"));
    // showTime skips a label whose text is unchanged, so the starting time needs its description
    // here: a first picture at time zero would not add it.
    for (QLabel *label : { m_playerPlayTime, m_playerLeftTime })
        label->setAccessibleDescription(label->text());
    timeline->addWidget(m_playerPlayTime);
    timeline->addWidget(m_progressView, 1);
    timeline->addWidget(m_playerLeftTime);
    strip->addLayout(timeline);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_prevButton = transportButton(m_bottomView, "dvd-previous", tr("Previous chapter"));
    m_playPauseButton = transportButton(m_bottomView, "dvd-play", tr("Play or pause"));
    m_nextButton = transportButton(m_bottomView, "dvd-next", tr("Next chapter"));
    m_menuButton = transportButton(m_bottomView, "dvd-menu", tr("Menu"));
    m_closeButton = new QToolButton(m_bottomView);
    m_closeButton->setText(tr("Close"));
    m_closeButton->setFocusPolicy(Qt::TabFocus);
    buttons->addWidget(m_menuButton);
    buttons->addStretch(1);
    buttons->addWidget(m_prevButton);
    buttons->addWidget(m_playPauseButton);
    buttons->addWidget(m_nextButton);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    strip->addLayout(buttons);
    // Tab goes from the picture through the buttons as they stand.
    QWidget *const tabOrder[] = { m_playerView, m_menuButton, m_prevButton, m_playPauseButton,
        m_nextButton, m_closeButton };
    // Each call links one widget to the one before it, so the chain has to be built front to back:
    // six widgets, five links.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(m_prevButton, &QToolButton::clicked, this, &DVDPlayCtrl::prevChapter);
    connect(m_playPauseButton, &QToolButton::clicked, this, &DVDPlayCtrl::playOrPause);
    connect(m_nextButton, &QToolButton::clicked, this, &DVDPlayCtrl::nextChapter);
    connect(m_menuButton, &QToolButton::clicked, this, &DVDPlayCtrl::showDVDMenu);
    connect(m_closeButton, &QToolButton::clicked, this, &DVDPlayCtrl::closeDVD);

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(35, 35, 35));
    setPalette(palette);
    setAutoFillBackground(true);
    // 480 + 72 = 552 high at first; playDVD later changes the width and keeps the height.
    resize(854, kPictureHeight + kStripHeight);
}

DVDPlayCtrl::~DVDPlayCtrl()
{
    // The player is shared and may outlive the window, so its plain pointer to this object is
    // taken out first, before clearPlayer could call back into it.
    m_player->setDelegate(nullptr);
    m_player->clearPlayer();
}

void DVDPlayCtrl::playDVD(const std::shared_ptr<DVDLibrary> &dvd)
{
    if (m_modalWindow)
        m_modalWindow->hide();
    // The previous disc is stopped before its description is replaced.
    m_player->pause();
    m_player->setDvd(dvd);
    m_player->playDVDItem(nullptr);
    // At a height of 480, 16:9 gives 853.3, taken as 854, and 4:3 gives exactly 640. A null disc
    // gets the 640 width.
    const int width = dvd && dvd->aspectType() != 0 ? 854 : 640;
    // The fixed width of an earlier preview is also a minimum; it is lifted so that a 640 window
    // can follow an 854 one. setFixedWidth then pins the new width in both directions.
    setMinimumWidth(0);
    resize(width, height());
    setFixedWidth(width);
    show();
    raise();
    activateWindow();
    // The menu's keys work at once.
    m_playerView->setFocus(Qt::OtherFocusReason);
    // Called directly so that the times, the seek bar and the icon belong to the new disc without
    // waiting for its first picture.
    imageDidFlushInPlayer(m_player.get());
}

void DVDPlayCtrl::nextChapter()
{
    m_player->playNext();
}

void DVDPlayCtrl::prevChapter()
{
    m_player->playPrevious();
}

void DVDPlayCtrl::playOrPause()
{
    if (m_player->isPlay())
        m_player->pause();
    else
        m_player->play();
    // The icon is set from the state read back from the player, not from the call just made, and
    // without waiting for another picture, which a paused player may not send.
    m_playPauseButton->setIcon(QPixmap::fromImage(playPauseButtonImage()));
}

void DVDPlayCtrl::showDVDMenu()
{
    m_player->playMenu();
}

// Goes through close, so the button runs the same closeEvent cleanup as the window frame's own
// close.
void DVDPlayCtrl::closeDVD()
{
    close();
}

QString DVDPlayCtrl::timeStrFromFFTime(int64_t time)
{
    // Adding 0.5 before the cut to an integer rounds: 1,499,999 gives 1 second and 1,500,000 gives
    // 2.
    return CommonFunction::clockText(int64_t(double(time) / 1000000.0 + 0.5));
}

void DVDPlayCtrl::imageDidFlushInPlayer(LMMoviePlayer *player)
{
    Q_UNUSED(player)
    m_playerView->update();
    m_progressView->update();
    const int64_t current = m_player->currentTime();
    showTime(m_playerPlayTime, timeStrFromFFTime(current));
    // A position past the end shows zero, not a negative time. Both labels round on their own, so
    // they may add up to a second more than the duration: 2.5 s into 10 s shows 3 played and 8
    // left.
    showTime(
        m_playerLeftTime, timeStrFromFFTime(std::max<int64_t>(0, m_player->duration() - current)));
    m_playPauseButton->setIcon(QPixmap::fromImage(playPauseButtonImage()));
}

QImage DVDPlayCtrl::playPauseButtonImage() const
{
    return PreviewDVDPictures::pictureNamed(
        m_player->isPlay() ? QStringLiteral("dvd-pause") : QStringLiteral("dvd-play"));
}

void DVDPlayCtrl::closeEvent(QCloseEvent *event)
{
    // The cleanup comes before the base class accepts the event, so the player is already empty
    // when the window disappears.
    windowWillClose();
    QWidget::closeEvent(event);
}

void DVDPlayCtrl::windowWillClose()
{
    m_player->pause();
    m_player->clearPlayer();
    // The pointer is a QPointer and reads null if that window was destroyed during the preview.
    if (m_modalWindow) {
        m_modalWindow->show();
        m_modalWindow->raise();
        m_modalWindow->activateWindow();
    }
    // Forgotten so that a second close does not raise the window again.
    m_modalWindow = nullptr;
}
