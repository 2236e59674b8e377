#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The window-modal sheet over the main window while an import batch runs: which file of how
// many is being imported ("2 of 5"), a bar of the files done, and Cancel, which asks the batch
// to stop after the file being imported. The sheet only reports the request; the batch runs
// elsewhere and closes the sheet when it ends. Escape and the window's close button ask the
// same as Cancel.
//
// Threads: GUI thread only.
class ListImportSheet : public QDialog
{
    Q_OBJECT
public:
    explicit ListImportSheet(QWidget *parent);

    // A new batch of count files; no file yet and Cancel available again.
    void startBatch(int count);
    // The item of that place in the batch (from 1) is being imported; what names it (a
    // quoted file name, a count of pictures).
    void showFile(int index, const QString &what);
    bool isCancelRequested() const { return m_cancelRequested; }

    QLabel *countLabel() const { return m_count; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // Cancel was chosen: stop after the file being imported.
    void cancelRequested();

protected:
    void reject() override;

private:
    QLabel *m_file;
    QLabel *m_count;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    int m_total = 0;
    bool m_cancelRequested = false;
};
