/*
 * Builds a self-deleting file dialog and returns at once; the choice arrives later through the
 * dialog's fileSelected signal.
 */
#include "View/MenuDialogs/ImageFilePanel.h"

#include "AppTheme/AccessiblePurpose.h"
#include "View/MenuDialogs/MenuDialogPanels.h"

#include <QFileDialog>
#include <QPointer>

namespace ImageFilePanel {

void open(QWidget *parent, const QString &title, std::function<void(const QString &path)> onChosen)
{
    auto *panel = new QFileDialog(parent ? parent->window() : nullptr, title);
    // Set before the other properties, as it decides which kind of dialog they apply to.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    AccessiblePurpose::nameFilePanelCells(panel);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilter(MenuDialogPanels::pictureNameFilter());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The callback lives as long as the panel, so what it captures must too; it is called
    // unchecked and must not be empty.
    QObject::connect(panel, &QFileDialog::fileSelected, panel,
        [onChosen = std::move(onChosen)](const QString &path) { onChosen(path); });
    panel->open();
}

} // namespace ImageFilePanel
