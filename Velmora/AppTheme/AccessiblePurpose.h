#pragma once

#include <QString>

class QComboBox;
class QFileDialog;
class QFontDialog;
class QLabel;

// How a control tells a screen reader what it is for, the same in every window: its
// accessible name is its purpose, never its value. A combo box, which Qt on Linux names by
// the entry it shows, has the interface that names it by its purpose (AccessibleComboBox) and
// gives its purpose as its description as well; a label that shows a value
// (a time, a size, a status) gives the text it shows at the moment as its description.
class AccessiblePurpose
{
public:
    static void nameComboBox(QComboBox *box, const QString &purpose);
    static void nameValueLabel(QLabel *label, const QString &purpose);
    // Qt leaves the font panel's family and style fields unnamed, their labels being the
    // lists' buddies: they take the names of the labels of the lists they stand over.
    static void nameFontPanel(QFontDialog *panel);
    // An empty cell of a file panel's list (a folder's size) reads as its column and "none",
    // not as nothing. The list's selection follows the names typed into the panel's field,
    // one change at most a keystroke.
    static void nameFilePanelCells(QFileDialog *panel);
};
