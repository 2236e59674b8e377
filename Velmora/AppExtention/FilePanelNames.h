#pragma once

#include <QStringList>

class QFileDialog;

// What a file panel was asked for when names are typed into its field.
namespace FilePanelNames {

// The files named in the panel's field ("a" "b" or one bare name), absolute or relative to
// its folder; empty when the field is empty or names a file that does not exist. Qt prefers
// the files its list view has selected, which its completion selects while the names are
// typed and the folder is still loading, so that a typed name can be lost.
QStringList typedPaths(const QFileDialog &panel);

// The typed files when there are any, else chosen (what the panel's signal gave).
QStringList chosenPaths(const QFileDialog &panel, const QStringList &chosen);

} // namespace FilePanelNames
