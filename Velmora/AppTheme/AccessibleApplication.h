#pragma once

#include <QAccessibleObject>

// The application as a screen reader sees it: its windows on the screen. Qt lists every top
// level window it ever made, so a closed dialog that its owner keeps for the next time would
// stay among a reader's windows, hidden; here only the shown ones are the application's.
class AccessibleApplication : public QAccessibleApplication
{
public:
    // Puts the application's interface in place of Qt's, once.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    QList<QAccessibleInterface *> shownWindows() const;
};
