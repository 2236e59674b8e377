#pragma once

#include <QFileDialog>

// The open and save panels of project packages. A package is a folder whose name ends in
// the project extension; the panels treat it as one document: it shows a document's icon,
// Open (or a double-click) on it chooses it instead of entering it, and the save panel
// chooses it (after asking to replace it) instead of entering it. Other folders are entered
// as usual. Non-native dialogs, so that they behave the same on every desktop; shown as
// window-modal sheets with open(). GUI thread only.
class ProjectFilePanel : public QFileDialog
{
    Q_OBJECT
public:
    enum class Kind { Open, Save };

    // extension without the dot; folder: where the panel starts.
    ProjectFilePanel(QWidget *window, Kind kind, const QString &extension, const QString &folder);

    // The package chosen; empty until one is.
    QString chosenPath() const { return m_chosen; }
    // Whether path names a package: its last component ends in the extension.
    bool isPackageName(const QString &path) const;

    void accept() override;

signals:
    // Sent once, as the panel ends with a package chosen.
    void packageChosen(const QString &path);

private:
    void choose(const QString &path);
    void enteredFolder(const QString &folder);

    Kind m_kind;
    QString m_extension;
    QString m_chosen;
};
