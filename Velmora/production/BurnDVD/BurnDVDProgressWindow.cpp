/*
 * Shows a run's progress as a bar, a percentage, a step and an estimate, and turns a press of
 * Cancel or an attempt to close the window into a request to cancel. Progress from the run is
 * capped below full; the full bar is left to showFinished. The Cancel button's enabled state
 * doubles as the record of a pending cancel: cancelAsked turns it off, isCancelling reads it and
 * startRun turns it on again.
 */
#include "production/BurnDVD/BurnDVDProgressWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Without the cap, 0.996 would be rounded to "100 %" while the run still goes on.
constexpr double progressCap = 0.99;
// Before this much of the run the pace says too little to go by.
constexpr double estimateAfterProgress = 0.03;
constexpr double estimateAfterSeconds = 3;

} // namespace

BurnDVDProgressWindow::BurnDVDProgressWindow(QWidget *parent)
    : QDialog(parent)
    , m_heading(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_text(new QLabel(this))
    , m_step(new QLabel(this))
    , m_timeLeft(new QLabel(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setWindowTitle(tr("Making the DVD"));
    setModal(true);
    m_bar->setRange(0, barSteps);
    m_bar->setTextVisible(false);
    // The bar shows no text of its own; the percentage beside it is the label's text.
    m_bar->setAccessibleName(tr("Progress"));
    m_text->setMinimumWidth(48);
    m_text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_step->setAccessibleName(tr("Step"));
    m_timeLeft->setAccessibleName(tr("Time left"));
    m_timeLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(m_text);
    auto *words = new QHBoxLayout;
    words->addWidget(m_step, 1);
    words->addWidget(m_timeLeft);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addLayout(row);
    layout->addLayout(words);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    connect(m_cancel, &QPushButton::clicked, this, &BurnDVDProgressWindow::cancelAsked);
    startRun();
    updateBurnWindowWithProgress(0);
}

void BurnDVDProgressWindow::startRun()
{
    m_heading->setText(tr("Making your DVD. This can take a while."));
    m_step->clear();
    m_timeLeft->clear();
    m_cancel->setEnabled(true);
}

bool BurnDVDProgressWindow::isCancelling() const
{
    return !m_cancel->isEnabled();
}

void BurnDVDProgressWindow::cancelAsked()
{
    m_heading->setText(tr("Cancelling…"));
    m_cancel->setEnabled(false);
    // Escape during a pending cancel comes here again, so the signal can be sent more than once in
    // a run.
    emit cancelRequested();
}

double BurnDVDProgressWindow::clampedProgress(double x)
{
    if (!(x > 0)) // NaN too
        return 0;
    return std::min(x, progressCap);
}

QString BurnDVDProgressWindow::progressText(double x)
{
    return QString::asprintf("%.0f %%", 100 * clampedProgress(x));
}

void BurnDVDProgressWindow::updateBurnWindowWithProgress(double x)
{
    const double value = clampedProgress(x);
    m_bar->setValue(int(std::lround(value * barSteps)));
    m_text->setText(progressText(x));
}

void BurnDVDProgressWindow::showStep(const QString &words, const QString &timeLeft)
{
    m_step->setText(words);
    m_timeLeft->setText(timeLeft);
}

void BurnDVDProgressWindow::showFinished()
{
    m_bar->setValue(barSteps);
    m_text->setText(QStringLiteral("100 %"));
    showStep(tr("Done"), QString());
}

QString BurnDVDProgressWindow::timeLeftText(double x, double elapsedSeconds)
{
    // The negated comparisons turn NaN away too, and x is at least 0.03 below, so the division is
    // never by zero.
    if (!(x >= estimateAfterProgress) || !(elapsedSeconds >= estimateAfterSeconds))
        return {};
    // A quarter done after 60 s gives 60 x 0.75 / 0.25 = 180 s, shown as 3 min.
    const double left = elapsedSeconds * (1 - std::min(x, 1.0)) / x;
    if (left < 10)
        return tr("A few seconds left");
    if (left < 60)
        return tr("About %1 s left").arg(std::lround(left / 5) * 5);
    // Rounded before the hour is split off, so 59.7 min reads as 1 h 0 min and not as 60 min.
    const long minutes = std::lround(left / 60);
    if (minutes < 60)
        return tr("About %1 min left").arg(minutes);
    return tr("About %1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}

void BurnDVDProgressWindow::finish()
{
    // Calls done directly, since reject is overridden to ask for a cancel and leaves the modal
    // loop running.
    QDialog::done(QDialog::Accepted);
}

void BurnDVDProgressWindow::reject()
{
    cancelAsked();
}
