/*
 * Keeps the project's roots, template library, path and edited mark under four separate locks, so
 * one call is consistent in itself but two calls in a row may see different projects. A save is
 * meant to take editCount() first, write, then pass that number to
 * clearDocumentEditedUnlessEditedSince(). Changes of the mark are decided under its lock and
 * signalled after modify() returns.
 */
#include "AppExtention/Function/ProjectRoots.h"

#include <menus/DVDLibraryResource.h>

#include <utility>

ProjectRoots::ProjectRoots() = default;

ProjectRoots::~ProjectRoots() = default;

std::shared_ptr<DVDResource> ProjectRoots::dvd() const
{
    return m_roots.read([](const Snapshot &roots) { return roots.dvd; });
}

void ProjectRoots::setDvd(std::shared_ptr<DVDResource> dvd)
{
    // The old root is released here, after the lock is let go.
    m_roots.modify([&](Snapshot &roots) { std::swap(roots.dvd, dvd); });
}

std::shared_ptr<DataResource> ProjectRoots::dateResource() const
{
    return m_roots.read([](const Snapshot &roots) { return roots.dateResource; });
}

void ProjectRoots::setDateResource(std::shared_ptr<DataResource> dateResource)
{
    m_roots.modify([&](Snapshot &roots) { std::swap(roots.dateResource, dateResource); });
}

ProjectRoots::Snapshot ProjectRoots::snapshot() const
{
    return m_roots.get();
}

void ProjectRoots::setRoots(Snapshot roots)
{
    m_roots.set(std::move(roots));
}

std::shared_ptr<DVDLibraryResource> ProjectRoots::dvdLibSource() const
{
    // The fallback is not stored, so setting a null library goes back to the shared one.
    if (std::shared_ptr<DVDLibraryResource> library = m_dvdLibSource.get())
        return library;
    return DVDLibraryResource::share();
}

void ProjectRoots::setDvdLibSource(std::shared_ptr<DVDLibraryResource> library)
{
    m_dvdLibSource.set(std::move(library));
}

QString ProjectRoots::document() const
{
    return m_document.get();
}

void ProjectRoots::setDocument(const QString &path)
{
    m_document.set(path);
}

bool ProjectRoots::isDocumentEdited() const
{
    return m_edited.read([](const EditMark &mark) { return mark.edited; });
}

void ProjectRoots::setDocumentEdited(bool edited)
{
    const bool changed = m_edited.modify([&](EditMark &mark) {
        // Counted even when already marked: a save that took 4 must find 5 after an edit made
        // while it was writing.
        if (edited)
            ++mark.count;
        // The exchange yields the old mark, so marking twice signals once.
        return std::exchange(mark.edited, edited) != edited;
    });
    if (changed)
        emit documentEditedChanged(edited);
}

uint64_t ProjectRoots::editCount() const
{
    return m_edited.read([](const EditMark &mark) { return mark.count; });
}

void ProjectRoots::clearDocumentEditedUnlessEditedSince(uint64_t count)
{
    const bool cleared = m_edited.modify([&](EditMark &mark) {
        // Another count means an edit the save may have missed; an unset mark needs no second
        // signal.
        if (mark.count != count || !mark.edited)
            return false;
        mark.edited = false;
        return true;
    });
    if (cleared)
        emit documentEditedChanged(false);
}
