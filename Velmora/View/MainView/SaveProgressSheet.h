#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The sheet that covers the main window while a project is saved or opened: a line saying
// what is under way, a progress bar (busy until the work says how much there is) and
// "Cancel". It is window-modal, so the window takes no edits meanwhile. "Cancel", Escape and
// the window manager's close ask for a cancel (cancelRequested) and disable the button; only
// end() by its owner closes the sheet. GUI thread only.
class SaveProgressSheet : public QDialog
{
    Q_OBJECT
public:
    explicit SaveProgressSheet(QWidget *window);

    // Shows the sheet on its window with that text, the bar busy, "Cancel" enabled.
    void begin(const QString &text);
    // done of total steps; a total of 0 keeps the bar busy.
    void setProgress(int done, int total);
    // Ends the sheet.
    void end();

    QLabel *textLabel() const { return m_text; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *cancelButton() const { return m_cancel; }

    void reject() override;

signals:
    // Once a showing, at the first ask.
    void cancelRequested();

private:
    QLabel *m_text;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
};
