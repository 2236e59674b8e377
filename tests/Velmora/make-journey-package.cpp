// make-journey-package VIDEO PACKAGE: writes a project package of one list page holding one
// title of the whole video, as the program saves it, then removes the package's copy of the
// video (the video itself stays where it is), for the window journey: opening it uses the
// video from where it was imported and tells the user so. Exits 1 on failure.
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <AppExtention/ProjectFileNames.h>

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Draws no window, whatever display the journey has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-journey-package VIDEO PACKAGE\n");
        return 1;
    }
    const QString video = QFile::decodeName(argv[1]);
    const QString package = QFile::decodeName(argv[2]);
    ProjectRoots roots;
    roots.setRoots(ProjectPackage::newProject());
    const ProjectRoots::Snapshot project = roots.snapshot();
    const auto source = SectionDataResource::resourceWithPath(video);
    const auto clip = SectionDataResource::createMediaDataWithResource(source, project);
    if (!clip) {
        std::fprintf(stderr, "make-journey-package: %s is no video\n", argv[1]);
        return 1;
    }
    auto page = std::make_shared<DVDPageData>();
    auto title = std::make_shared<DVDTitleData>();
    title->addMediaData(clip);
    clip->flushSuperTitleData(title);
    page->addTitleData(title);
    title->setSuperPage(page);
    project.dateResource->addDvdPageToArray(page);
    project.dvd->b_initMenuDrawerInDvd();

    const auto saved = ProjectPackage::saveAndLoadDocumentAtPath(package, roots);
    if (!saved.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(saved.message));
        return 1;
    }
    const QString copy
        = package + QStringLiteral("/dvd-file/") + ProjectFileNames::sourceCopyName(video);
    if (!QFile::remove(copy)) {
        std::fprintf(stderr, "make-journey-package: no copy %s\n", qPrintable(copy));
        return 1;
    }
    return 0;
}
