#include "View/MenuDialogs/MenuDialogPanels.h"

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
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    if (onlyPictures) {
        QStringList patterns;
        for (const QByteArray &suffix : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
        panel->setNameFilter(QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
    }
    return panel;
}

} // namespace MenuDialogPanels
