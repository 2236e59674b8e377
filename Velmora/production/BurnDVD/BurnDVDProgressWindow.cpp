#include "production/BurnDVD/BurnDVDProgressWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double progressCap = 0.99;

} // namespace

BurnDVDProgressWindow::BurnDVDProgressWindow(QWidget *parent)
    : QDialog(parent)
    , m_heading(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_text(new QLabel(this))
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

    auto *row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(m_text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    connect(m_cancel, &QPushButton::clicked, this, &BurnDVDProgressWindow::cancelAsked);
    startRun();
    updateBurnWindowWithProgress(0);
}

void BurnDVDProgressWindow::startRun()
{
    m_heading->setText(tr("Making your DVD. This can take a while."));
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

void BurnDVDProgressWindow::finish()
{
    QDialog::done(QDialog::Accepted);
}

void BurnDVDProgressWindow::reject()
{
    cancelAsked();
}
