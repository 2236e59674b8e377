// make-menu-journey-project VIDEO PACKAGE: writes the project package of the menu editor's
// journey: one list page of three titles of the video, whose 16:9 menu page shows them at
// known frames (60, 330 and 600 across, 250 up, 200 x 150; the last one framed) in plain
// colours, and a static text.
// make-menu-journey-project --buttons PACKAGE: prints the frame size of the package's disc
// ("size W H") and then the spumux description of its first menu, as production hands it to
// spumux. Exits 1 on failure. See menu_editor_journey.py.
#include <AppExtention/Convert/DVDMenuStructure.h>
#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDPageItemSlots.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DVDTitleData.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/MediaData.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Convert/SectionDataResource.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>
#include <production/DVDDiscDescription.h>

#include <authoring/DVDMenuMake.h>
#include <disc/DVDLibrary.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

int printButtons(const QString &package)
{
    // The open project's roots: a menu page reads its aspect from them.
    ProjectRoots &roots = ControllerFunction::appDelegate();
    if (!ProjectPackage::loadDocumentAtPath(package, roots).ok || !roots.dvd()) {
        std::fprintf(stderr, "make-menu-journey-project: cannot open %s\n", qPrintable(package));
        return 1;
    }
    const auto disc = DVDDiscDescription::getDVDObj(*roots.dvd());
    if (!disc || disc->menus().isEmpty()) {
        std::fprintf(stderr, "make-menu-journey-project: the disc has no menu\n");
        return 1;
    }
    const QSizeF size = DVDMenuMake::getDVDVideoFormatSize(*disc);
    std::printf("size %.0f %.0f\n%s", size.width(), size.height(),
        qPrintable(DVDMenuMake::xmlConfigForMenu(disc->menus().front(), *disc)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Draws no window, whatever display the journey has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--buttons")
        return printButtons(QFile::decodeName(argv[2]));
    if (argc != 3) {
        std::fprintf(
            stderr, "usage: make-menu-journey-project VIDEO PACKAGE | --buttons PACKAGE\n");
        return 1;
    }
    const QString video = QFile::decodeName(argv[1]);
    ProjectRoots roots;
    roots.setRoots(ProjectPackage::newProject());
    const ProjectRoots::Snapshot project = roots.snapshot();
    project.dvd->setAspectType(1);
    const auto source = SectionDataResource::resourceWithPath(video);
    auto page = std::make_shared<DVDPageData>();
    for (int i = 0; i < 3; ++i) {
        const auto clip = SectionDataResource::createMediaDataWithResource(source, project);
        if (!clip) {
            std::fprintf(stderr, "make-menu-journey-project: %s is no video\n", argv[1]);
            return 1;
        }
        auto title = std::make_shared<DVDTitleData>();
        title->addMediaData(clip);
        clip->flushSuperTitleData(title);
        page->addTitleData(title);
        title->setSuperPage(page);
    }
    project.dateResource->addDvdPageToArray(page);
    DVDMenuStructure::flushDVDResourceBeforeEdit(*project.dateResource, *project.dvd);
    DVDPageItemSlots::flushDVDPageEditWhenOpen(*project.dvd);
    project.dvd->b_initMenuDrawerInDvd();

    const auto menu = page->menuPage();
    if (!menu) {
        std::fprintf(stderr, "make-menu-journey-project: no menu page was made\n");
        return 1;
    }
    const QColor colours[] = { QColor(40, 120, 200), QColor(200, 80, 40), QColor(60, 170, 90) };
    DVDPage::ItemList items = menu->itemArray();
    int placed = 0;
    for (const auto &item : items) {
        if (item->type() != DVDPageItem::Title || placed == 3)
            continue;
        item->setFrame(QRectF(60 + 270 * placed, 250, 200, 150));
        item->setLastTimeTitleFrame(item->frame());
        // The first two are unframed (eight handles, free resize); the third is framed.
        item->setUseFrame(placed == 2);
        QImage still(200, 150, QImage::Format_RGB32);
        still.fill(colours[placed]);
        item->setTitleUseImageFrom(DVDPageItem::ImageFromLocalImage);
        item->setTitleLocalImage(still);
        ++placed;
    }
    if (placed != 3) {
        std::fprintf(stderr, "make-menu-journey-project: the page has %d titles\n", placed);
        return 1;
    }
    auto text = std::make_shared<DVDPageItem>();
    text->setType(DVDPageItem::StaticText);
    text->setFrame(QRectF(60, 60, 200, 40));
    auto words = std::make_shared<EffectTextImage>();
    words->setTextString(QStringLiteral("Holiday"));
    text->setTextSource(words);
    items.push_back(text);
    menu->setItemArray(items);

    const auto saved = ProjectPackage::saveAndLoadDocumentAtPath(QFile::decodeName(argv[2]), roots);
    if (!saved.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(saved.message));
        return 1;
    }
    return 0;
}
