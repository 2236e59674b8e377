/*
 * Reports the progress of a long task and turns attempts to close the sheet into a cancel request.
 * The owner calls begin, then setProgress as often as needed, then end; begin also undoes what an
 * earlier cancel left behind, so one sheet can serve several tasks.
 */
#include "View/MainView/SaveProgressSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

SaveProgressSheet::SaveProgressSheet(QWidget *window)
    : QDialog(window)
    , m_text(new QLabel)
    , m_progress(new QProgressBar)
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Velmora"));
    setAccessibleName(QStringLiteral("Save progress"));
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->setTextVisible(false);
    m_progress->setMinimumWidth(320);
    m_cancel->setAccessibleName(m_cancel->text());
    // Keeps Return from pressing Cancel by accident.
    m_cancel->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &SaveProgressSheet::reject);
}

void SaveProgressSheet::begin(const QString &text)
{
    m_text->setText(text);
    m_text->setAccessibleName(text);
    setProgress(0, 0);
    m_cancel->setEnabled(true);
    open();
}

void SaveProgressSheet::setProgress(int done, int total)
{
    // A range of 0 to 0 is Qt's busy display. With a total of 10, a done of 12 shows as 10.
    m_progress->setRange(0, std::max(total, 0));
    m_progress->setValue(total > 0 ? std::clamp(done, 0, total) : 0);
}

void SaveProgressSheet::end()
{
    // Goes past reject, so it closes the sheet after a cancel request too.
    done(QDialog::Accepted);
}

void SaveProgressSheet::reject()
{
    // The work it covers stops at its next safe point; its owner then ends the sheet.
    if (!m_cancel->isEnabled())
        return;
    // The disabled button is also the mark that the request was sent.
    m_cancel->setEnabled(false);
    m_text->setText(QStringLiteral("Cancelling…"));
    emit cancelRequested();
}
