#pragma once

#include <threads/Guarded.h>

#include <QString>

#include <memory>

// A path holder: the path of a project document. Every member may be called from any thread.
class DVDDocment
{
public:
    // A new holder of path.
    static std::shared_ptr<DVDDocment> objWithPath(const QString &path);
    // The application's document: a holder of the open project's package path
    // (ProjectRoots::document); null while the open project has no package yet (a new,
    // unsaved one).
    static std::shared_ptr<DVDDocment> current();

    QString path() const { return m_path.get(); }
    void setPath(const QString &path) { m_path.set(path); }

private:
    Platform::Guarded<QString> m_path;
};
