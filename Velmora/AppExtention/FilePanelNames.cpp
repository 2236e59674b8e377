/*
 * Works out which files the text in a dialog's name field means and prefers them to the list the
 * caller passes. It is all or nothing: one name that is no existing file empties the result, and
 * the caller's list is used instead.
 */
#include "AppExtention/FilePanelNames.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace FilePanelNames {

QStringList typedPaths(const QFileDialog &panel)
{
    const auto *field = panel.findChild<QLineEdit *>();
    const QString text = field ? field->text().trimmed() : QString();
    QStringList names;
    if (text.contains(QLatin1Char('"'))) {
        const QStringList tokens = text.split(QLatin1Char('"'));
        // Splitting "a" "b" at the quotes puts the names at odd indexes, with the text between
        // them at even ones.
        for (qsizetype i = 1; i < tokens.size(); i += 2) {
            if (!tokens[i].isEmpty())
                names << tokens[i];
        }
    } else if (!text.isEmpty()) {
        names << text;
    }
    QStringList paths;
    const QDir folder = panel.directory();
    for (const QString &name : names) {
        const QFileInfo file(folder.absoluteFilePath(name));
        if (!file.isFile())
            return {};
        paths << file.absoluteFilePath();
    }
    return paths;
}

QStringList chosenPaths(const QFileDialog &panel, const QStringList &chosen)
{
    const QStringList typed = typedPaths(panel);
    return typed.isEmpty() ? chosen : typed;
}

} // namespace FilePanelNames
