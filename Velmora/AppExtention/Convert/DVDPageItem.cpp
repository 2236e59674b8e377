#include "AppExtention/Convert/DVDPageItem.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/MediaData.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <base/RectGeometry.h>
#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryFrameResource.h>
#include <menus/DVDLibraryResource.h>

static const bool registered = Platform::ClassRegistry::add<DVDPageItem>(
    QStringLiteral("DVDPageItem"), QStringLiteral("CodingBase"));

DVDPageItem::DVDPageItem()
{
    if (const auto library = ControllerFunction::appDelegate().dvdLibSource()) {
        m_frameResource.set(DVDPage::findDVDResources(library->frames(), QStringLiteral("01")));
        const auto buttons = library->buttons();
        if (!buttons.isEmpty())
            m_buttonResource.set(buttons.first());
    }
}

DVDPageItem::~DVDPageItem() = default;

bool DVDPageItem::isButtonItem() const
{
    const int64_t t = type();
    return t == PreviousButton || t == NextButton || isPlayButtonItem();
}

void DVDPageItem::updateItemDisplayType()
{
    if (!isStaticItem())
        m_useTextSource = buttonUseType() == 1;
}

void DVDPageItem::updateItemImage()
{
    if (isStaticItem())
        return;
    if (isButtonItem()) {
        const bool local = buttonUseType() == 2;
        m_useStaticImage = local;
        if (local)
            setMenuStaticImage(buttonLocalImage());
        return;
    }
    const int64_t from = titleUseImageFrom();
    setMenuStaticImage(from == 2 ? titleLocalImage() : titleVideoImage());
    m_useStaticImage = from != 0;
}

void DVDPageItem::updateAllEditToItem()
{
    updateItemDisplayType();
    updateItemImage();
}

void DVDPageItem::setButtonUseType(int64_t v)
{
    m_buttonUseType = v;
    updateItemDisplayType();
    updateItemImage();
}

void DVDPageItem::setButtonLocalImage(const QImage &image)
{
    m_buttonLocalImage.set(image);
    updateItemImage();
}

void DVDPageItem::setTitleUseType(int64_t v)
{
    m_titleUseType = v;
    updateItemDisplayType();
    updateItemImage();
}

void DVDPageItem::setTitleUseImageFrom(int64_t v)
{
    m_useImageFrom = v;
    updateItemImage();
}

void DVDPageItem::setTitleVideoImageTime(int64_t v)
{
    m_videoImageTime = v;
    updateItemImage();
}

void DVDPageItem::setTitleVideoImage(const QImage &image)
{
    m_videoImage.set(image);
    updateItemImage();
}

void DVDPageItem::setTitleLocalImage(const QImage &image)
{
    m_localImage.set(image);
    updateItemImage();
}

QString DVDPageItem::itemFrame() const
{
    return RectGeometry::stringFromRect(frame());
}

void DVDPageItem::setItemFrame(const QString &frame)
{
    setFrame(RectGeometry::rectFromString(frame));
}

QString DVDPageItem::lastTitleFrame() const
{
    return RectGeometry::stringFromRect(lastTimeTitleFrame());
}

void DVDPageItem::setLastTitleFrame(const QString &frame)
{
    setLastTimeTitleFrame(RectGeometry::rectFromString(frame));
}

const Platform::KeyValueTable &DVDPageItem::keyValueTable() const
{
    using I = DVDPageItem;
    using MediaLink = ObjectLink<DVDTitleData, MediaData>;
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<I>(QStringLiteral("itemFrame"), &I::itemFrame, &I::setItemFrame)
              .property<I>(
                  QStringLiteral("lastTitleFrame"), &I::lastTitleFrame, &I::setLastTitleFrame)
              .property<I>(QStringLiteral("type"), &I::type, &I::setType)
              .property<I>(QStringLiteral("frameResource"), &I::frameResource, &I::setFrameResource)
              .property<I>(
                  QStringLiteral("buttonResource"), &I::buttonResource, &I::setButtonResource)
              .property<I>(
                  QStringLiteral("media"), [](const I &i) { return MediaLink { i.media() }; },
                  [](I &i, const MediaLink &v) { i.setMedia(v.object.lock()); })
              .property<I>(QStringLiteral("hasSubPage"), &I::hasSubPage, &I::setHasSubPage)
              .property<I>(QStringLiteral("subPage"), &I::subPage, &I::setSubPage)
              .property<I>(QStringLiteral("useFrame"), &I::useFrame, &I::setUseFrame)
              .property<I>(
                  QStringLiteral("useStaticImage"), &I::useStaticImage, &I::setUseStaticImage)
              .property<I>(
                  QStringLiteral("menuStaticImage"), &I::menuStaticImage, &I::setMenuStaticImage)
              .property<I>(QStringLiteral("hasShadow"), &I::hasShadow, &I::setHasShadow)
              .property<I>(
                  QStringLiteral("shadowAngleValue"), &I::shadowAngleValue, &I::setShadowAngleValue)
              .property<I>(QStringLiteral("shadowColor"), &I::shadowColor, &I::setShadowColor)
              .property<I>(QStringLiteral("shadowOffsetValue"), &I::shadowOffsetValue,
                  &I::setShadowOffsetValue)
              .property<I>(QStringLiteral("shadowBlursizeValue"), &I::shadowBlursizeValue,
                  &I::setShadowBlursizeValue)
              .property<I>(QStringLiteral("dvdTitleUseType"), &I::titleUseType,
                  [](I &i, int64_t v) { i.m_titleUseType = v; })
              .property<I>(QStringLiteral("titleUseImageFrom"), &I::titleUseImageFrom,
                  &I::setTitleUseImageFrom)
              .property<I>(QStringLiteral("videoImageTime"), &I::titleVideoImageTime,
                  [](I &i, int64_t v) { i.m_videoImageTime = v; })
              .property<I>(QStringLiteral("videoImage"), &I::titleVideoImage,
                  [](I &i, const QImage &v) { i.m_videoImage.set(v); })
              .property<I>(QStringLiteral("localImage"), &I::titleLocalImage,
                  [](I &i, const QImage &v) { i.m_localImage.set(v); })
              .property<I>(
                  QStringLiteral("itemRoundValue"), &I::titleRoundValue, &I::setTitleRoundValue)
              .property<I>(QStringLiteral("oldFrame"), &I::titleOldFrame, &I::setTitleOldFrame)
              .property<I>(QStringLiteral("dvdbuttonUseType"), &I::buttonUseType,
                  [](I &i, int64_t v) { i.m_buttonUseType = v; })
              .property<I>(QStringLiteral("dvdbuttonLocalImage"), &I::buttonLocalImage,
                  [](I &i, const QImage &v) { i.m_buttonLocalImage.set(v); });
    return table;
}

QStringList DVDPageItem::allCoderKeys() const
{
    return { QStringLiteral("itemFrame"), QStringLiteral("lastTitleFrame"), QStringLiteral("type"),
        QStringLiteral("frameResource"), QStringLiteral("buttonResource"), QStringLiteral("media"),
        QStringLiteral("hasSubPage"), QStringLiteral("subPage"), QStringLiteral("useFrame"),
        QStringLiteral("useStaticImage"), QStringLiteral("menuStaticImage"),
        QStringLiteral("hasShadow"), QStringLiteral("shadowAngleValue"),
        QStringLiteral("shadowColor"), QStringLiteral("shadowOffsetValue"),
        QStringLiteral("shadowBlursizeValue"), QStringLiteral("dvdTitleUseType"),
        QStringLiteral("titleUseImageFrom"), QStringLiteral("videoImageTime"),
        QStringLiteral("videoImage"), QStringLiteral("localImage"),
        QStringLiteral("itemRoundValue"), QStringLiteral("oldFrame"),
        QStringLiteral("dvdbuttonUseType"), QStringLiteral("dvdbuttonLocalImage") };
}

void DVDPageItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    if (!coder.failed())
        ArchivedValues::checkMediaTime(
            coder, QStringLiteral("videoImageTime"), titleVideoImageTime());
}
