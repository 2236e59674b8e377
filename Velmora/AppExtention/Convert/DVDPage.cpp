#include "AppExtention/Convert/DVDPage.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/ButtonType.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MusicData.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenuBackgroundResource.h>

#include <algorithm>

static const bool registered = Platform::ClassRegistry::add<DVDPage>(
    QStringLiteral("DVDPage"), QStringLiteral("CodingBase"));

namespace {

std::shared_ptr<DVDPageItem> buttonItem(
    DVDPageItem::Type kind, const QRectF &frame, const DVDLibraryResource::Buttons &buttons)
{
    auto item = std::make_shared<DVDPageItem>();
    item->setType(kind);
    item->setFrame(frame);
    for (const auto &button : buttons) {
        if (button && ButtonType::type(*button) == kind) {
            item->setButtonResource(button);
            break;
        }
    }
    return item;
}

} // namespace

DVDPage::DVDPage()
{
    const auto library = ControllerFunction::appDelegate().dvdLibSource();
    const DVDLibraryResource::Buttons buttons
        = library ? library->buttons() : DVDLibraryResource::Buttons();
    m_playButtonItem.set(buttonItem(DVDPageItem::PlayButton, QRectF(450, 10, 80, 70), buttons));
    m_preButtonItem.set(buttonItem(DVDPageItem::PreviousButton, QRectF(300, 10, 80, 70), buttons));
    m_nextButtonItem.set(buttonItem(DVDPageItem::NextButton, QRectF(600, 10, 80, 70), buttons));
    if (library) {
        const auto background
            = findDVDResources(library->backgrounds(), QStringLiteral("AColor_01"));
        m_background.set(background);
        const QRectF canvas = ControllerFunction::imageCanvasWithMax16_9RectWithImage(
            background ? background->backgroundImage() : QImage());
        m_imageCanvasRect.set(canvas);
        m_imageCropRect.set(canvas);
    }
}

DVDPage::~DVDPage() = default;

void DVDPage::setItemArray(ItemList items)
{
    std::erase(items, nullptr);
    m_itemArray.set(std::move(items));
}

const Platform::KeyValueTable &DVDPage::keyValueTable() const
{
    using P = DVDPage;
    using MediaLink = ObjectLink<DVDPageData, DVDTitleData>;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<P>(QStringLiteral("isSubPage"), &P::isSubPage, &P::setIsSubPage)
              .property<P>(
                  QStringLiteral("superPage"),
                  [](const P &p) { return std::weak_ptr<DVDPage>(p.superPage()); },
                  [](P &p, const std::weak_ptr<DVDPage> &v) { p.setSuperPage(v.lock()); })
              .property<P>(
                  QStringLiteral("media"), [](const P &p) { return MediaLink { p.media() }; },
                  [](P &p, const MediaLink &v) { p.setMedia(v.object.lock()); })
              .property<P>(QStringLiteral("itemArray"), &P::itemArray, &P::setItemArray)
              .property<P>(
                  QStringLiteral("playButtonItem"), &P::playButtonItem, &P::setPlayButtonItem)
              .property<P>(QStringLiteral("preButtonItem"), &P::preButtonItem, &P::setPreButtonItem)
              .property<P>(
                  QStringLiteral("nextButtonItem"), &P::nextButtonItem, &P::setNextButtonItem)
              .property<P>(QStringLiteral("music"), &P::music, &P::setMusic)
              .property<P>(QStringLiteral("backgourndPictureResource"),
                  &P::backgourndPictureResource, &P::setBackgourndPictureResource)
              .property<P>(
                  QStringLiteral("imageCanvasRect"), &P::imageCanvasRect, &P::setImageCanvasRect)
              .property<P>(QStringLiteral("imageCropRect"), &P::imageCropRect, &P::setImageCropRect)
              .property<P>(QStringLiteral("menuDuration"), &P::menuDuration, &P::setMenuDuration)
              .property<P>(
                  QStringLiteral("use_menu_drawer"), &P::use_menu_drawer, &P::setUse_menu_drawer);
    return table;
}

QStringList DVDPage::allCoderKeys() const
{
    return { QStringLiteral("isSubPage"), QStringLiteral("superPage"), QStringLiteral("media"),
        QStringLiteral("itemArray"), QStringLiteral("playButtonItem"),
        QStringLiteral("preButtonItem"), QStringLiteral("nextButtonItem"), QStringLiteral("music"),
        QStringLiteral("backgourndPictureResource"), QStringLiteral("imageCanvasRect"),
        QStringLiteral("imageCropRect"), QStringLiteral("menuDuration"),
        QStringLiteral("use_menu_drawer") };
}

void DVDPage::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    if (!coder.failed()
        && ArchivedValues::checkListCount(coder, QStringLiteral("itemArray"), itemArray().size()))
        ArchivedValues::checkMediaSeconds(coder, QStringLiteral("menuDuration"), menuDuration());
}
