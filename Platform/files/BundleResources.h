#pragma once

#include <QString>
#include <QStringList>

// The resources the application ships (templates, transitions, pictures), found the way the
// program is installed: $VELMORA_RESOURCES when set, else <executable folder>/../share/velmora/
// Resources when it exists, else <executable folder>/Resources. Nothing is created.
namespace BundleResources {

QString resourcePath();
// resourcePath()/name.type ("Slideshows", "plugin" gives .../Slideshows.plugin); the path
// whether or not anything is there.
QString pathForResource(const QString &name, const QString &type);

// The full paths of the files below folder, at any depth, whose names end in "." extension,
// in name order: each folder's entries sorted by name, a sub-folder's files where the
// sub-folder sorts. Resource catalogues list their entries in this order, the same on every
// machine (a directory's own order is not). Symbolic links are not followed; empty when
// folder does not exist.
QStringList filesBelow(const QString &folder, const QString &extension);

} // namespace BundleResources
