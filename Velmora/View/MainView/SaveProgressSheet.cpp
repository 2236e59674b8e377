#include "View/MainView/SaveProgressSheet.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

SaveProgressSheet::SaveProgressSheet(QWidget *window)
    : QDialog(window)
    , m_text(new QLabel)
    , m_progress(new QProgressBar)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Velmora"));
    setAccessibleName(QStringLiteral("Save progress"));
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->setTextVisible(false);
    m_progress->setMinimumWidth(320);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_progress);
}

void SaveProgressSheet::begin(const QString &text)
{
    m_text->setText(text);
    m_text->setAccessibleName(text);
    setProgress(0, 0);
    m_ending = false;
    open();
}

void SaveProgressSheet::setProgress(int done, int total)
{
    m_progress->setRange(0, std::max(total, 0));
    m_progress->setValue(total > 0 ? std::clamp(done, 0, total) : 0);
}

void SaveProgressSheet::end()
{
    m_ending = true;
    done(QDialog::Accepted);
}

void SaveProgressSheet::reject()
{
    // The work it covers cannot be left half done by a key press.
    if (m_ending)
        QDialog::reject();
}
