/*
 * Adapts Qt's file dialog so that a folder with the project extension is picked like a single
 * file. A choice arrives either through accept, by button or Return, or through enteredFolder, by
 * a double-click in the open panel. Both end in choose, which stores the path, closes the dialog
 * and emits packageChosen once.
 */
#include "View/MainView/ProjectFilePanel.h"

#include "AppTheme/AccessiblePurpose.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QStyle>

namespace {

// Packages look like the documents they are.
class PackageIcons : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo &info) const override
    {
        // With an empty extension the test would match a folder whose name merely ends in a dot.
        if (info.isDir() && !extension.isEmpty()
            && info.fileName().endsWith(QLatin1Char('.') + extension))
            return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        return QFileIconProvider::icon(info);
    }
    using QFileIconProvider::icon;

    QString extension;
};

// The provider is shared, so the extension given last applies to each panel that uses it.
PackageIcons &packageIcons(const QString &extension)
{
    // Outlives every panel: a file dialog keeps a plain pointer to its icon provider.
    static PackageIcons icons;
    icons.extension = extension;
    return icons;
}

} // namespace

ProjectFilePanel::ProjectFilePanel(
    QWidget *window, Kind kind, const QString &extension, const QString &folder)
    : QFileDialog(window)
    , m_kind(kind)
    , m_extension(extension)
{
    // Set before the other properties, because the custom icons need Qt's own dialog widgets.
    setOption(QFileDialog::DontUseNativeDialog);
    AccessiblePurpose::nameFilePanelCells(this);
    setWindowModality(Qt::WindowModal);
    setIconProvider(&packageIcons(extension));
    // The mode first: a folder mode puts its own title, label and filter in place, which
    // ours then replace.
    const bool open = kind == Kind::Open;
    // A package is a folder.
    setFileMode(open ? QFileDialog::Directory : QFileDialog::AnyFile);
    setNameFilter(QStringLiteral("Velmora projects (*.%1)").arg(extension));
    setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
    if (open) {
        setWindowTitle(QStringLiteral("Open"));
        setAcceptMode(QFileDialog::AcceptOpen);
        setLabelText(QFileDialog::FileName, QStringLiteral("Project:"));
        setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    } else {
        setWindowTitle(QStringLiteral("Save"));
        setAcceptMode(QFileDialog::AcceptSave);
        setDefaultSuffix(extension);
        setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
        selectFile(QStringLiteral("Untitled"));
    }
    setAccessibleName(windowTitle());
    connect(this, &QFileDialog::directoryEntered, this, &ProjectFilePanel::enteredFolder);
}

bool ProjectFilePanel::isPackageName(const QString &path) const
{
    // cleanPath drops a trailing slash, after which fileName would be empty: "/work/Demo.ext/"
    // yields "Demo.ext".
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    const QString suffix = QLatin1Char('.') + m_extension;
    // A name that is nothing but the suffix, such as ".ext", is no package.
    return name.size() > suffix.size() && name.endsWith(suffix);
}

void ProjectFilePanel::accept()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    const QString path = QDir::cleanPath(files.first());
    // Open chooses an existing package, enters a plain folder and ignores anything else, leaving
    // the panel up.
    if (m_kind == Kind::Open) {
        if (isPackageName(path) && QFileInfo(path).isDir())
            choose(path);
        else if (QFileInfo(path).isDir())
            setDirectory(path);
        return;
    }
    if (QFileInfo(path).isDir() && !isPackageName(path)) {
        setDirectory(path);
        return;
    }
    // Qt adds the default suffix only to names without one, so "Demo.v1" still needs the extension
    // here and becomes "Demo.v1.ext".
    const QString package = isPackageName(path) ? path : path + QLatin1Char('.') + m_extension;
    const QFileInfo info(package);
    // exists follows links and is false for a dangling one, which still occupies the name.
    if (info.exists() || info.isSymLink()) {
        const auto answer = QMessageBox::question(this, QStringLiteral("Velmora"),
            QStringLiteral("“%1” already exists. Do you want to replace it?").arg(info.fileName()),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Yes)
            return;
    }
    choose(package);
}

void ProjectFilePanel::choose(const QString &path)
{
    // The first choice wins, so a second route into this method sends no second signal.
    if (!m_chosen.isEmpty())
        return;
    m_chosen = path;
    // The path is stored first, so that handlers of accepted can read chosenPath. The call names
    // QDialog because this class's own accept would start the choice again.
    QDialog::accept();
    emit packageChosen(path);
}

void ProjectFilePanel::enteredFolder(const QString &folder)
{
    // A double-click on a package enters it: that is the choice of the package.
    if (m_kind == Kind::Open && isVisible() && isPackageName(folder))
        choose(QDir::cleanPath(folder));
}
