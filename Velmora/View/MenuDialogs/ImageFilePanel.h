#pragma once

#include <QString>

#include <functional>

class QWidget;

// The picture chooser of the title, text and button dialogs: a non-native open panel of one
// existing file among the readable picture types, window-modal on the parent's window; runs
// onChosen with the file's path on OK, nothing on Cancel. GUI thread only.
namespace ImageFilePanel {

void open(QWidget *parent, const QString &title, std::function<void(const QString &path)> onChosen);

} // namespace ImageFilePanel
