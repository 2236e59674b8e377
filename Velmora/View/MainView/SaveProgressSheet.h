#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The sheet that covers the main window while a project is saved or opened: a line saying
// what is under way and a progress bar, busy until the work says how much there is. It is
// window-modal, so the window takes no edits meanwhile; Escape and the window manager's
// close do not end it, only close() by its owner does. GUI thread only.
class SaveProgressSheet : public QDialog
{
    Q_OBJECT
public:
    explicit SaveProgressSheet(QWidget *window);

    // Shows the sheet on its window with that text, the bar busy.
    void begin(const QString &text);
    // done of total steps; a total of 0 keeps the bar busy.
    void setProgress(int done, int total);
    // Ends the sheet.
    void end();

    QLabel *textLabel() const { return m_text; }
    QProgressBar *progressBar() const { return m_progress; }

    void reject() override;

private:
    QLabel *m_text;
    QProgressBar *m_progress;
    bool m_ending = false;
};
