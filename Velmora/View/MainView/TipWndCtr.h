#pragma once

#include <QDialog>
#include <QVariant>

class QCheckBox;
class QPushButton;

// The rate prompt shown after a production run: rate, decline, or never ask again (the
// user default "DonotShowRateApp3"). One window, made on first use and kept for the life
// of the application; later calls show the same window with its controls as the user left
// them. A dialog, not modal: Escape closes it as No, Thanks does. GUI thread only.
class TipWndCtr : public QDialog
{
public:
    // Shows the prompt unless the user asked not to be asked again.
    static void showRateApplicationWindow();
    // The window shown so far, or null before the first showing.
    static TipWndCtr *shared();

    // The value of "DonotShowRateApp3", 0 when absent.
    static int nonotShowRate();
    static QVariant preferenceValueForKey(const QString &key, const QVariant &defaultValue);
    static void setPreferenceValue(const QVariant &value, const QString &key);
    // The store page the rate button opens: the setting "RateAppURL".
    static QString rateAddress();

    void donotShowRateWindow(bool checked);
    void yesRateIt();
    void noThanks();

    QCheckBox *donotShowBox() const { return m_donotShow; }
    QPushButton *rateButton() const { return m_rate; }
    QPushButton *noThanksButton() const { return m_noThanks; }

private:
    TipWndCtr();
    void windowDidLoad();

    QCheckBox *m_donotShow;
    QPushButton *m_rate;
    QPushButton *m_noThanks;
};
