#include "View/MenuDialogs/ImageFilePanel.h"

#include <QFileDialog>
#include <QImageReader>
#include <QPointer>

namespace ImageFilePanel {

void open(QWidget *parent, const QString &title, std::function<void(const QString &path)> onChosen)
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    auto *panel = new QFileDialog(parent ? parent->window() : nullptr, title);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(panel, &QFileDialog::fileSelected, panel,
        [onChosen = std::move(onChosen)](const QString &path) { onChosen(path); });
    panel->open();
}

} // namespace ImageFilePanel
