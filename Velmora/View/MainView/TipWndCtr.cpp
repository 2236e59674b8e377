/*
 * Asks the user to rate the application, in a single window created on demand and reused
 * afterwards. showRateApplicationWindow is the way in: it reads the stored opt-out, creates the
 * window if needed and brings it to the front. The check box writes the opt-out to QSettings,
 * while both buttons end by closing the window.
 */
#include "View/MainView/TipWndCtr.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString notAgainKey = QStringLiteral("DonotShowRateApp3");

// Returns a reference, so the showing code can fill the pointer while shared can read it without
// creating a window.
TipWndCtr *&sharedWindow()
{
    static TipWndCtr *window = nullptr;
    return window;
}

} // namespace

TipWndCtr::TipWndCtr()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_donotShow(new QCheckBox(QStringLiteral("Don't ask again"), this))
    , m_rate(new QPushButton(QStringLiteral("Rate It"), this))
    , m_noThanks(new QPushButton(QStringLiteral("No, Thanks"), this))
{
    setWindowTitle(QStringLiteral("Rate Velmora"));
    setAccessibleName(windowTitle());
    auto *text = new QLabel(QStringLiteral("Enjoying Velmora? Please take a moment to rate it."));
    text->setAccessibleName(text->text());
    m_donotShow->setAccessibleName(m_donotShow->text());
    m_rate->setAccessibleName(m_rate->text());
    m_noThanks->setAccessibleName(m_noThanks->text());
    // Set before toggled is connected, so that showing the stored state does not write it back.
    m_donotShow->setChecked(nonotShowRate() != 0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_donotShow);
    buttons->addStretch();
    buttons->addWidget(m_noThanks);
    buttons->addWidget(m_rate);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
    connect(m_donotShow, &QCheckBox::toggled, this, &TipWndCtr::donotShowRateWindow);
    connect(m_rate, &QPushButton::clicked, this, &TipWndCtr::yesRateIt);
    connect(m_noThanks, &QPushButton::clicked, this, &TipWndCtr::noThanks);
    windowDidLoad();
}

void TipWndCtr::windowDidLoad()
{
    // The theme's own window grey: its white texts and button labels cannot be read on a
    // light one.
    setAutoFillBackground(true);
    // The layout's size must be settled before the centre is taken. On a free area of 1920 by 1080
    // at the origin, a 400 by 100 dialog goes to (959 - 199, 539 - 49), which is (760, 490).
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TipWndCtr::showRateApplicationWindow()
{
    // Read on each call, so a box ticked during one showing holds back the next.
    if (nonotShowRate() != 0)
        return;
    if (!sharedWindow())
        sharedWindow() = new TipWndCtr; // kept until the process ends
    TipWndCtr *window = sharedWindow();
    window->show();
    window->raise();
    window->activateWindow();
}

TipWndCtr *TipWndCtr::shared()
{
    return sharedWindow();
}

int TipWndCtr::nonotShowRate()
{
    return preferenceValueForKey(notAgainKey, 0).toInt();
}

QVariant TipWndCtr::preferenceValueForKey(const QString &key, const QVariant &defaultValue)
{
    // A default QSettings finds its store by the application's organization and name, which must
    // be set before this runs.
    return QSettings().value(key, defaultValue);
}

void TipWndCtr::setPreferenceValue(const QVariant &value, const QString &key)
{
    QSettings().setValue(key, value);
}

QString TipWndCtr::rateAddress()
{
    return preferenceValueForKey(
        QStringLiteral("RateAppURL"), QStringLiteral("https://velmora.example/rate"))
        .toString();
}

void TipWndCtr::donotShowRateWindow(bool checked)
{
    // Stored at once, so the choice holds however the window is then closed; unticking stores 0
    // and lets the prompt return.
    setPreferenceValue(checked ? 1 : 0, notAgainKey);
}

void TipWndCtr::yesRateIt()
{
    QDesktopServices::openUrl(QUrl(rateAddress()));
    close();
}

void TipWndCtr::noThanks()
{
    close();
}
