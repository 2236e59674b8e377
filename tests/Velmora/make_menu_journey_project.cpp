// Writes the project package of the menu editor's journey: a 16:9 disc with one menu page of
// three title thumbnails (the last one framed) and a static text at known frames (see
// menu_editor_journey.py).
//
//   make-menu-journey-project PACKAGE

#include <AppExtention/Convert/DVDPage.h>
#include <AppExtention/Convert/DVDPageData.h>
#include <AppExtention/Convert/DVDPageItem.h>
#include <AppExtention/Convert/DVDResource.h>
#include <AppExtention/Convert/DataResource.h>
#include <AppExtention/Convert/ProjectPackage.h>
#include <AppExtention/Function/ControllerFunction.h>
#include <AppExtention/Function/ProjectRoots.h>
#include <View/MenuEditView/TextItem/EffectTextImage.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-menu-journey-project PACKAGE\n");
        return 2;
    }
    ProjectRoots &roots = ControllerFunction::appDelegate();
    roots.setRoots(ProjectPackage::newProject());
    const auto dvd = roots.dvd();
    dvd->setAspectType(1);
    auto listPage = roots.dateResource()->dvdPageArray().empty()
        ? std::make_shared<DVDPageData>()
        : roots.dateResource()->dvdPageArray().front();
    if (roots.dateResource()->dvdPageArray().empty())
        roots.dateResource()->addDvdPageToArray(listPage);
    auto page = std::make_shared<DVDPage>();
    page->setMedia(listPage);
    listPage->setMenuPage(page);
    DVDPage::ItemList items;
    const QColor colours[] = { QColor(40, 120, 200), QColor(200, 80, 40), QColor(60, 170, 90) };
    for (int i = 0; i < 3; ++i) {
        auto title = std::make_shared<DVDPageItem>();
        title->setType(DVDPageItem::Title);
        title->setFrame(QRectF(60 + 270 * i, 250, 200, 150));
        title->setLastTimeTitleFrame(title->frame());
        QImage still(200, 150, QImage::Format_RGB32);
        still.fill(colours[i]);
        // Shown from the user's picture: the project has no clips.
        title->setTitleUseImageFrom(DVDPageItem::ImageFromLocalImage);
        title->setTitleLocalImage(still);
        // The first two are unframed (eight handles, free resize); the third is framed.
        title->setUseFrame(i == 2);
        items.push_back(title);
    }
    auto text = std::make_shared<DVDPageItem>();
    text->setType(DVDPageItem::StaticText);
    text->setFrame(QRectF(60, 60, 200, 40));
    auto words = std::make_shared<EffectTextImage>();
    words->setTextString(QStringLiteral("Holiday"));
    text->setTextSource(words);
    items.push_back(text);
    page->setItemArray(items);
    dvd->setPageArray({ page });
    const auto result
        = ProjectPackage::saveAndLoadDocumentAtPath(QString::fromLocal8Bit(argv[1]), roots);
    if (!result.ok) {
        std::fprintf(stderr, "the package could not be written\n");
        return 1;
    }
    return 0;
}
