#pragma once

#include "AppExtention/Function/ProjectRoots.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class DVDFileSource;
class RenderItem;

// The project package on disk, headless: a folder holding "project.data" (a keyed archive
// of the dictionary {"DataResourceData": content root, "DVDData": disc root}), "dvd-file"
// (links to or copies of the imported files, page music and button pictures),
// "slideshow-photo" and "slideshow-audio". The application shell calls these functions
// from its commands and its save and open threads; they show nothing.
//
// A save never loses the project: the package is written into a new folder beside it,
// every expected entry is checked there, and only then is the new folder exchanged with
// the old package in one rename (the old one is removed last). A failed save leaves the
// old package as it was and reports the step and the file it concerns.
//
// Opening checks everything it reads: a missing, damaged or crafted "project.data" (a
// copy name leading out of the package, a value of the wrong type, a list longer than a
// project holds, a loop of owners) is refused with a message before any file is opened
// for it, and the caller gets a usable empty project.
class ProjectPackage
{
public:
    struct Source
    {
        std::shared_ptr<DVDFileSource> file;
        std::shared_ptr<RenderItem> slideshow;
    };

    struct SaveResult
    {
        bool ok = false;
        QString step; // "copy", "archive", "move", "folder"; "cancel" when cancelled
        QString file; // the file the failure concerns
        QString message; // for the user: the step, the file and the reason
    };

    struct MissingFile
    {
        QString entry; // package-relative: "dvd-file/<name>", "slideshow-photo/<name>", ...
        QString name; // what the user knows it by (the imported file's name)
    };

    struct OutsideFile
    {
        QString name; // what the user knows it by
        QString path; // the file outside the package now in use
    };

    struct LoadResult
    {
        bool ok = false;
        QString message; // why the project could not be opened
        // Copies missing from the package. A file source whose imported file is still there,
        // of the size and modification time recorded for the copy, is pointed at that file
        // instead and listed in outsideFiles, for the window to show.
        std::vector<MissingFile> missingFiles;
        std::vector<OutsideFile> outsideFiles;
    };

    // Called after each copy of a save has been put in place, with its entry.
    using CopyObserver = std::function<void(const QString &entry)>;
    // Set from any thread to stop a save before its next copy; a save stopped so fails with
    // the step "cancel" and leaves the old package as it was.
    using CancelFlag = std::atomic<bool>;

    // A new empty project: a fresh DVDResource and DataResource.
    static ProjectRoots::Snapshot newProject();

    // Every file source and photo set of the project, in this order: each source section's
    // file source, then its photo set; the subtitle file of every clip that has one (as its
    // saved edits name it); the music of every page of pageArray that has one; the file
    // source of every custom button.
    static std::vector<Source> sourceList(const ProjectRoots::Snapshot &roots);
    // The package-relative entries the sources take.
    static QStringList packageEntries(const ProjectRoots::Snapshot &roots);

    // Reads the saved edits of every clip and page music afresh, then writes the sources and
    // "project.data" into the folder (made when missing), checks that every expected entry
    // is there, and removes entries no source refers to (only then, so a folder written in
    // place keeps what it had until the new archive is in place). A file that is gone gets
    // no copy and no error (the open lists it as missing).
    static SaveResult saveDocumentAtPath(const QString &folder, const ProjectRoots::Snapshot &roots,
        const CopyObserver &observer = {}, const CancelFlag *cancel = nullptr);
    // The whole save: removes what killed saves of the package left beside it, writes into
    // a new folder beside the package (or into the package itself when none can be made
    // there; "project.data" must then be a plain file), exchanges it with the package
    // (keeping its permission bits without set-id bits or writing by everyone), points every
    // source and the clips' subtitle files at the saved package, and only then clears the
    // edited mark, unless an edit was marked while it wrote. On failure the old package
    // stays and the edited mark is left as it was.
    static SaveResult saveAndLoadDocumentAtPath(const QString &path, ProjectRoots &roots,
        const CopyObserver &observer = {}, const CancelFlag *cancel = nullptr);

    // Reads the package into the roots: unarchives and checks "project.data", installs the
    // roots (disc root first), points the sources at the package, rebuilds the clips and
    // the pages' music, re-derives every menu item, gives pages without a background drawer
    // the default one. On failure the roots hold a new empty project and the result says
    // why.
    static LoadResult loadDocumentAtPath(const QString &path, ProjectRoots &roots);
    // Points every source at its copy in the package; returns the copies that are missing.
    // A missing copy of a file source is replaced by the clip's imported file only when
    // that file is the one recorded (its path's digest names the copy, and its size and
    // modification time are those recorded); those go into *outside.
    static std::vector<MissingFile> loadFileSourceWithProject(const QString &path,
        const ProjectRoots::Snapshot &roots, std::vector<OutsideFile> *outside = nullptr);

    // The archive of the roots, as "project.data" holds it; empty (and *error) on failure.
    static QByteArray archivedProject(
        const ProjectRoots::Snapshot &roots, QString *error = nullptr);
    // The roots of an archive, checked; both null (and *error) on failure.
    static ProjectRoots::Snapshot unarchivedProject(
        const QByteArray &data, QString *error = nullptr);

private:
    // An exclusive lock on a save's folder beside the package, held while the save runs, so
    // that a later save tells the folders of saves under way from those of killed ones.
    class SaveLock
    {
    public:
        SaveLock() = default;
        // Locks the folder without waiting; not held when another holds it or it is gone.
        explicit SaveLock(const QString &folder);
        ~SaveLock();
        SaveLock(const SaveLock &) = delete;
        SaveLock &operator=(SaveLock &&other) noexcept;
        bool held() const { return m_fd >= 0; }
        // Held with a lock (false on a file system without locks).
        bool locked() const { return m_locked; }

    private:
        int m_fd = -1;
        bool m_locked = false;
    };

    static SaveResult moveIntoPlace(const QString &saved, const QString &path);
    // Removes the folders killed saves of the package at path left beside it: those of this
    // user whose lock no save holds (a live save keeps its folder locked with flock).
    static void removeStaleSaves(const QString &path);
};
