/*
 * Shows the progress of an import batch and passes on a wish to stop it. The owner calls
 * startBatch first, which sets the total and clears an earlier cancel, and then showFile before
 * each item. A cancel flows through reject, which sets one flag, changes the text and emits the
 * signal but leaves the dialog open. That flag also keeps showFile from writing over the stopping
 * message.
 */
#include "View/ListEditView/ListImportSheet.h"

#include "AppTheme/AccessiblePurpose.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ListImportSheet::ListImportSheet(QWidget *parent)
    : QDialog(parent)
    , m_file(new QLabel(QStringLiteral("Importing media…"), this))
    , m_count(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setAccessibleName(QStringLiteral("Importing"));
    setWindowTitle(QStringLiteral("Importing"));
    setWindowModality(Qt::WindowModal);
    AccessiblePurpose::nameValueLabel(m_file, QStringLiteral("File being imported"));
    // A file name that contains markup is shown letter for letter.
    m_file->setTextFormat(Qt::PlainText);
    AccessiblePurpose::nameValueLabel(m_count, QStringLiteral("Import count"));
    m_progress->setAccessibleName(QStringLiteral("Import progress"));
    m_progress->setTextVisible(false);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    // Keeps Enter from pressing Cancel by accident, since buttons in a dialog are auto-default
    // otherwise.
    m_cancel->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_file);
    layout->addWidget(m_progress);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addStretch();
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);
    // Wide enough that a window manager's title bar shows the whole title beside its
    // buttons, and that a long file name does not make the sheet jump.
    setMinimumWidth(std::max(420, QFontMetrics(font()).horizontalAdvance(windowTitle()) * 4));
    connect(m_cancel, &QPushButton::clicked, this, &ListImportSheet::reject);
}

void ListImportSheet::startBatch(int count)
{
    m_total = std::max(count, 0);
    m_cancelRequested = false;
    m_cancel->setEnabled(true);
    m_file->setText(QStringLiteral("Importing media…"));
    m_count->clear();
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty batch gets a maximum
    // of 1.
    m_progress->setRange(0, std::max(m_total, 1));
    m_progress->setValue(0);
}

void ListImportSheet::showFile(int index, const QString &what)
{
    if (!m_cancelRequested) {
        // Shortened in the middle, so that the start of the name and its extension stay readable.
        // The floor of 200 covers a label that has not yet been laid out.
        const QFontMetrics metrics(m_file->font());
        m_file->setText(metrics.elidedText(QStringLiteral("Importing %1").arg(what),
            Qt::ElideMiddle, std::max(200, m_file->width())));
    }
    m_count->setText(QStringLiteral("%1 of %2").arg(index).arg(m_total));
    // Counts finished files: while file 2 of 5 is being imported the bar stands at 1.
    m_progress->setValue(std::clamp(index - 1, 0, m_progress->maximum()));
}

// Does not call the base method, which would hide the dialog. A second request returns early, so
// the signal goes out once per batch.
void ListImportSheet::reject()
{
    // The sheet stays up until the batch ends; the file being imported is finished first.
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    m_file->setText(QStringLiteral("Stopping after the current file…"));
    emit cancelRequested();
}
