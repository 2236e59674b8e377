/*
 * Creates warning boxes and file-open panels without blocking: showAlert shows its box at once,
 * while openPanel returns a panel that the caller still has to connect and show.
 */
#include "View/MenuDialogs/MenuDialogPanels.h"
#include "AppTheme/AccessiblePurpose.h"

#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>

namespace MenuDialogPanels {

void showAlert(QWidget *parent, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QFileDialog *openPanel(QWidget *parent, const QString &title, bool onlyPictures)
{
    auto *panel = new QFileDialog(parent, title);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    AccessiblePurpose::nameFilePanelCells(panel);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    if (onlyPictures)
        panel->setNameFilter(pictureNameFilter());
    // Unlike the alert, the panel is not set to delete itself on close; it lives until its parent
    // or the caller deletes it.
    return panel;
}

QString pictureNameFilter()
{
    QStringList patterns;
    // With png and jpg readable the result is "Pictures (*.png *.jpg)"; the list follows the image
    // plugins Qt finds.
    for (const QByteArray &suffix : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
    return QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace MenuDialogPanels
