#pragma once

#include <QString>

// The one policy for the names a production run writes under: the disc name the user typed
// names the output folder, package or image, and becomes the image's volume id. A name is
// kept inside the folder it is joined to: "/" and NUL become "_", and a name that would
// point at the folder itself or its parent ("", ".", "..") becomes defaultDiscName.
class BurnDVDOutputName
{
public:
    // What the burn settings sheet offers; the numbers are the sheet's tags.
    enum OutputType { OutputDisc = 0, OutputFolder = 1, OutputPackage = 2, OutputImage = 3 };

    static QString defaultDiscName(); // "My DVD"

    // The disc name as one path component (see above).
    static QString discName(const QString &name);
    // The volume id mkisofs gets as one argument: discName of the name, cut to at most 32
    // bytes of UTF-8 without splitting a character.
    static QString volumeName(const QString &name);
    // The extension of a type's output: "" for a folder, ".dvdmedia", ".iso"; empty for the
    // disc too.
    static QString extensionFor(OutputType type);
    // folder + "/" + discName(name) + extension, or with "_1", "_2", ... before the
    // extension when something (a file, a folder, a dangling link) is there already.
    static QString availablePath(
        const QString &folder, const QString &name, const QString &extension);
    // availablePath for a folder, package or image run.
    static QString outputPathFor(OutputType type, const QString &folder, const QString &name);
};
