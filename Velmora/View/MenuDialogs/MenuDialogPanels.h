#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The alerts and file panels the menu dialogs share. Main thread only.
namespace MenuDialogPanels {

// A warning with an OK button, window-modal on parent, without a nested event loop; it
// deletes itself when closed.
void showAlert(QWidget *parent, const QString &text);
// A non-native open panel for one existing file, owned by parent; with onlyPictures it lists
// the picture types Qt can read.
QFileDialog *openPanel(QWidget *parent, const QString &title, bool onlyPictures);
// "Pictures (...)" over the picture types Qt reads, which BoundedPicture decodes: the filter
// of every panel that chooses a menu picture.
QString pictureNameFilter();

} // namespace MenuDialogPanels
