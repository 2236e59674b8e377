#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The production run's progress window: a bar, the percentage, the step under way in words
// with the time left, and a cancel button. The
// burn controller runs it modally while the run's worker goes on and refreshes it every
// 0.1 s. Closing it by the window's close button or Escape asks for a cancel like the
// button does; only finish() ends its modal loop. GUI thread only.
class BurnDVDProgressWindow : public QDialog
{
    Q_OBJECT
public:
    explicit BurnDVDProgressWindow(QWidget *parent = nullptr);

    // x for the bar: 0 when it is not greater than 0 (NaN too), at most 0.99.
    static double clampedProgress(double x);
    // "%.0f %%" of 100 x clampedProgress(x): 1.2 gives "99 %", -1 and NaN "0 %".
    static QString progressText(double x);

    void updateBurnWindowWithProgress(double x);
    // The step's words and the time left (timeLeftText) under the bar.
    void showStep(const QString &words, const QString &timeLeft);
    // The result is made: the bar full, "100 %", "Done".
    void showFinished();
    // The time left of a run at progress x after elapsed seconds, at the pace so far: empty
    // until 3 % and 3 s have passed, then "About 40 s left", "About 3 min left", "About 1 h
    // 5 min left", "A few seconds left".
    static QString timeLeftText(double x, double elapsedSeconds);
    // Ready for a new run: the heading says the disc is being made, Cancel is enabled.
    void startRun();
    // Once a cancel is asked for, until the run ends: the heading says so and Cancel is off,
    // since the step under way takes a moment to stop.
    bool isCancelling() const;
    // Ends the modal loop; what the run's worker calls when it is done.
    void finish();
    // Escape and the window's close button: asks for a cancel, keeps the window open.
    void reject() override;

    QProgressBar *progressIndicator() const { return m_bar; }
    QLabel *progressTextField() const { return m_text; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *heading() const { return m_heading; }
    QLabel *stepLabel() const { return m_step; }
    QLabel *timeLeftLabel() const { return m_timeLeft; }

    static constexpr int barSteps = 1000; // the bar's range is 0 to barSteps

signals:
    // The cancel button was pressed, or the window asked to close.
    void cancelRequested();

private:
    void cancelAsked();

    QLabel *m_heading;
    QProgressBar *m_bar;
    QLabel *m_text;
    QLabel *m_step;
    QLabel *m_timeLeft;
    QPushButton *m_cancel;
};
