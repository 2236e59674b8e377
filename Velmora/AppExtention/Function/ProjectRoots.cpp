#include "AppExtention/Function/ProjectRoots.h"

#include <menus/DVDLibraryResource.h>

#include <utility>

ProjectRoots::ProjectRoots() = default;

ProjectRoots::~ProjectRoots() = default;

std::shared_ptr<DVDResource> ProjectRoots::dvd() const
{
    std::lock_guard lock(m_mutex);
    return m_roots.dvd;
}

void ProjectRoots::setDvd(std::shared_ptr<DVDResource> dvd)
{
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_roots.dvd, dvd);
    }
}

std::shared_ptr<DataResource> ProjectRoots::dateResource() const
{
    std::lock_guard lock(m_mutex);
    return m_roots.dateResource;
}

void ProjectRoots::setDateResource(std::shared_ptr<DataResource> dateResource)
{
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_roots.dateResource, dateResource);
    }
}

ProjectRoots::Snapshot ProjectRoots::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_roots;
}

void ProjectRoots::setRoots(Snapshot roots)
{
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_roots, roots);
    }
}

std::shared_ptr<DVDLibraryResource> ProjectRoots::dvdLibSource() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_dvdLibSource)
            return m_dvdLibSource;
    }
    return DVDLibraryResource::share();
}

void ProjectRoots::setDvdLibSource(std::shared_ptr<DVDLibraryResource> library)
{
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_dvdLibSource, library);
    }
}

bool ProjectRoots::isDocumentEdited() const
{
    std::lock_guard lock(m_mutex);
    return m_edited;
}

void ProjectRoots::setDocumentEdited(bool edited)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_edited == edited)
            return;
        m_edited = edited;
    }
    emit documentEditedChanged(edited);
}
