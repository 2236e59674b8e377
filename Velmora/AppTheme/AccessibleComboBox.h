#pragma once

#include <QAccessibleWidget>

class QComboBox;

// A combo box as a screen reader sees it: named by its purpose (its accessible name) once
// one is given, the entry it shows as its value and its text, its list as its child and the
// list's entries as the list's, and a press that opens or closes the list. Qt's own combo box
// interface gives the entry as the name on Linux. A combo box without a purpose is named by
// its label (the one with it as its buddy, or the one before it in its grid), and without one
// still by its entry.
class AccessibleComboBox : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleComboBox(QComboBox *box);

    // Puts the combo boxes' interface factory in place, once; every combo box made or first
    // read after it has this interface.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    // The entry shown, read-only.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    QComboBox *box() const;
    QString entry() const;
};
