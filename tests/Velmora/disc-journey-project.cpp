// Writes the project package the disc journey opens in the real program:
//
//   disc-journey-project PACKAGE CLIP1 CLIP2 CLIP3 CLIP4
//
// One list page with "Title_1", the first three clips (its sub page has a button a clip),
// and "Title_2", the fourth clip. The clips are imported as the list editor imports files,
// the menu pages are rebuilt from the list as the main window rebuilds them, each page
// lasts 1 s (short encodes), and the package is written by the package core. "Title_2"
// joins the list after that rebuild: the program that opens the package must rebuild the
// menu pages for its button to exist. Exits 1 with
// a message on stderr when a clip cannot be imported or the save fails.

#include <AppExtention/Convert/DVDMenuStructure.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItemSlots.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Function/ControllerFunction.h>

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "disc-journey-project: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Text layout of the menu items needs a GUI application; no screen is used.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 6)
        return fail(QStringLiteral("usage: disc-journey-project PACKAGE CLIP1 CLIP2 CLIP3 CLIP4"));

    ProjectRoots &open = ControllerFunction::appDelegate();
    const ProjectRoots::Snapshot roots = ProjectPackage::newProject();
    open.setRoots(roots);
    roots.dvd->setUseBackMusicLengthAsPageDuration(false);

    auto listPage = std::make_shared<DVDPageData>();
    listPage->setName(QStringLiteral("Menu Page_1"));
    roots.dateResource->addDvdPageToArray(listPage);
    const auto addTitle = [&](const QString &name, const QStringList &clips) {
        auto title = std::make_shared<DVDTitleData>();
        title->setName(name);
        title->setSuperPage(listPage);
        for (const QString &path : clips) {
            const auto clip = SectionDataResource::createMediaDataWithResource(
                SectionDataResource::resourceWithPath(path), roots);
            if (!clip)
                return false;
            title->addMediaData(clip);
            clip->flushSuperTitleData(title);
        }
        listPage->addTitleData(title);
        return true;
    };

    if (!addTitle(QStringLiteral("Title_1"), arguments.mid(2, 3)))
        return fail(QStringLiteral("a clip of Title_1 was not imported"));
    DVDMenuStructure::flushDVDResourceBeforeEdit(*roots.dateResource, *roots.dvd);
    DVDPageItemSlots::flushDVDPageEditWhenOpen(*roots.dvd);
    roots.dvd->b_initMenuDrawerInDvd();
    for (const auto &page : roots.dvd->pageArray())
        page->setMenuDuration(1);
    // Added after the rebuild: its menu button exists only when opening the package rebuilds
    // the menu pages from the list.
    if (!addTitle(QStringLiteral("Title_2"), arguments.mid(5, 1)))
        return fail(QStringLiteral("the clip of Title_2 was not imported"));

    const ProjectPackage::SaveResult saved
        = ProjectPackage::saveDocumentAtPath(arguments.at(1), roots);
    if (!saved.ok)
        return fail(saved.message);
    return 0;
}
