// make-many-pages-package COUNT PACKAGE: writes a project package of COUNT empty list pages,
// each with its menu page, as the program saves it, for the journey that opens a big project.
// Exits 1 on failure.
#include <AppExtention/Convert/DVDMenuStructure.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Function/ProjectRoots.h>

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Draws no window, whatever display the journey has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc == 3 ? QByteArray(argv[1]).toInt() : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: make-many-pages-package COUNT PACKAGE\n");
        return 1;
    }
    ProjectRoots roots;
    roots.setRoots(ProjectPackage::newProject());
    const ProjectRoots::Snapshot project = roots.snapshot();
    for (int i = 0; i < count; ++i)
        project.dateResource->addDvdPageToArray(std::make_shared<DVDPageData>());
    DVDMenuStructure::flushDVDResourceBeforeEdit(*project.dateResource, *project.dvd);
    project.dvd->b_initMenuDrawerInDvd();
    const auto saved = ProjectPackage::saveAndLoadDocumentAtPath(QFile::decodeName(argv[2]), roots);
    if (!saved.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(saved.message));
        return 1;
    }
    return 0;
}
