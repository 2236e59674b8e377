#pragma once

#include <threads/Guarded.h>

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class DataResource;
class DVDLibraryResource;
class DVDResource;

// The open project as the application holds it: the content root (dateResource), the disc
// and menu root (dvd), and whether it has unsaved changes (the main window's edited mark).
// The application shell owns one and replaces the roots when a project is made or opened;
// the model reaches it through ControllerFunction::appDelegate.
//
// Threads: every member may be called from any thread. The readers return shared
// references taken under a lock, so an import thread that asked for dvd() keeps a whole
// root while an opening project replaces it; snapshot() gives both roots of one project.
// documentEditedChanged is emitted on the thread that changed the mark; windows connect to
// it queued.
class ProjectRoots : public QObject
{
    Q_OBJECT
public:
    struct Snapshot
    {
        std::shared_ptr<DVDResource> dvd;
        std::shared_ptr<DataResource> dateResource;
    };

    ProjectRoots();
    ~ProjectRoots() override;
    ProjectRoots(const ProjectRoots &) = delete;
    ProjectRoots &operator=(const ProjectRoots &) = delete;

    std::shared_ptr<DVDResource> dvd() const;
    void setDvd(std::shared_ptr<DVDResource> dvd);
    std::shared_ptr<DataResource> dateResource() const;
    void setDateResource(std::shared_ptr<DataResource> dateResource);
    Snapshot snapshot() const;
    // Both roots in one step; the old ones are released after the lock is let go.
    void setRoots(Snapshot roots);

    // The shared menu template library; DVDLibraryResource::share() unless one was set.
    std::shared_ptr<DVDLibraryResource> dvdLibSource() const;
    void setDvdLibSource(std::shared_ptr<DVDLibraryResource> library);

    // The open project's package path: empty for a new project until it is saved.
    QString document() const;
    void setDocument(const QString &path);

    bool isDocumentEdited() const;
    // Emits documentEditedChanged when the mark changes. Every call with true counts as an
    // edit, also when the mark is already set.
    void setDocumentEdited(bool edited);
    // How many edits were marked so far; a save takes it before it writes.
    uint64_t editCount() const;
    // Clears the mark unless an edit was marked after editCount() gave count: a save clears
    // only what it wrote.
    void clearDocumentEditedUnlessEditedSince(uint64_t count);

signals:
    void documentEditedChanged(bool edited);

private:
    // The mark and how many edits were marked, changed together.
    struct EditMark
    {
        bool edited = false;
        uint64_t count = 0;
    };

    Platform::Guarded<Snapshot> m_roots; // one lock: both roots change together
    Platform::Guarded<std::shared_ptr<DVDLibraryResource>> m_dvdLibSource;
    Platform::Guarded<QString> m_document;
    Platform::Guarded<EditMark> m_edited;
};
