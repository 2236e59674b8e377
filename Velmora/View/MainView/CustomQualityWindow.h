#pragma once

#include <QDialog>

#include <cstdint>

class CustomDigitFomatter;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The Custom Size dialog: the disc's size in whole MB as a field (digits only) and a slider over
// the range the main window gives, the rate that size gives ("N Kbps"), and OK. A view only: it
// shows the values it is given and reports each edit; the main window turns sizes into rates.
// Application-modal, shown without a nested event loop. GUI thread only.
class CustomQualityWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CustomQualityWindow(QWidget *parent = nullptr);

    // Shows the range, the size and the rate text without reporting them as edits.
    void showValues(int64_t minimum, int64_t maximum, int64_t value, const QString &bitrate);

    QLineEdit *customQualityField() const { return m_field; }
    QSlider *qualitySlider() const { return m_slider; }
    QLabel *bitrateLabel() const { return m_bitrate; }
    QLabel *rangeLabel() const { return m_range; }
    QPushButton *okButton() const { return m_ok; }

    // Reports the field's text as fieldEdited when it is not the size shown; text that is
    // no number is replaced by the size shown.
    void commitField();
    // Ends the dialog by any means (OK, Escape, the window's close button): commits the
    // field, then reports closed.
    void done(int result) override;

signals:
    // The field's text was committed: its value.
    void fieldEdited(double megabytes);
    void sliderMoved(int64_t megabytes);
    void okPressed();
    void closed();

private:
    QLineEdit *m_field;
    QSlider *m_slider;
    QLabel *m_bitrate;
    QLabel *m_range;
    QPushButton *m_ok;
    CustomDigitFomatter *m_digits;
    int64_t m_shownValue = 0;
};
