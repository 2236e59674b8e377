/*
 * Wraps a document path in a newly made holder; two calls of current() give separate objects, so
 * changing one holder's path leaves the other alone.
 */
#include "production/BurnDVD/DVDDocment.h"

#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"

std::shared_ptr<DVDDocment> DVDDocment::objWithPath(const QString &path)
{
    auto document = std::make_shared<DVDDocment>();
    document->setPath(path);
    return document;
}

std::shared_ptr<DVDDocment> DVDDocment::current()
{
    const QString path = ControllerFunction::appDelegate().document();
    return path.isEmpty() ? nullptr : objWithPath(path);
}
