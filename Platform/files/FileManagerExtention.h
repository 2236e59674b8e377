#pragma once

#include <QString>

// The application's folders: its private temporary area, the default output folder and
// the support folder. Callable from any thread; nothing is kept between calls (the
// environment is read each time), and two threads asking for a temporary file of the same
// name get different files. Failures are not reported beyond an empty path where noted.
namespace FileManagerExtention {

// $XDG_CACHE_HOME/Velmora/tmp; not created. Emptied at every launch.
QString tempUsedFileDirectory();

// The temporary area joined with name (a leading "/" is absorbed, as path joining does);
// creates nothing. Empty when the cleaned path would leave the temporary area.
QString tempFileDirectory(const QString &name);

// Creates a new empty file "<8 letters or digits>.<extension>", mode 0600, in the
// sub-folder name of the temporary area, and returns its path; the caller owns the file.
// The area is first made private (mode 0700, owned by this user, no symbolic link); when it
// cannot be, or the file cannot be made, the result is empty and a warning is logged.
QString tempFilePath(const QString &name, const QString &extension);
// The same file, left open: returns its descriptor (open for writing, close-on-exec; the
// caller closes it) and sets *path, so that the caller writes the very file it made rather
// than whatever a path may name later; -1 and an empty *path when no file was made.
int tempFileDescriptor(const QString &name, const QString &extension, QString *path);

// Creates the temporary area when missing and makes sure it is private (mode 0700, owned
// by this user, no symbolic link); false, with a warning logged, when it cannot be.
bool makeTempAreaPrivate();

// Removes the sub-folder or file name of the temporary area, or the whole area, with
// everything in it. Symbolic links are removed, never followed; errors are ignored.
void removeTempFile(const QString &name);
void removeTempFiles();

// Removes the file, link or folder tree at path. Symbolic links are removed, never followed.
// The reason of a failure, or empty (also when nothing was there). The one recursive removal
// of the application's files.
QString removeItemAtPath(const QString &path);

// When nothing at all exists at path, creates a folder there with its missing parents.
// Errors are ignored.
void createDirectoryAtPathIfCan(const QString &path);

// The user's videos folder followed by "Velmora", created when missing, with symbolic links
// resolved. The two return the same folder.
QString defaultOutputPath();
QString defaultOutputVideoPath();

// The user's data folder followed by "Velmora"; not created.
QString applicationSupportPath();

} // namespace FileManagerExtention
