/*
 * Holds a menu page's elements and settings and renders them: elements are painted on a black
 * canvas in two passes, one before and one after the background. The background picture is fetched
 * from its resource on first use and kept until updateBackgroundImage drops it, so a change of
 * resource must be followed by that call. Sizes and rectangles are archived as strings and stored
 * as parsed, without a range check. A caller asks boundsProblem whether a page is usable, while
 * imageAtTime limits its own canvas.
 */
#include "menus/DVDMenu.h"

#include "disc/DLBitmapImage.h"
#include "disc/DLCustomDrawer.h"
#include "disc/DVDLibrary.h"
#include "disc/TessalineLog.h"
#include "menus/DVDLibraryButtonResource.h"
#include "menus/DVDMenuBackgroundResource.h"
#include "menus/DVDMenuItem.h"
#include "menus/DVDShadowCache.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <base/RectGeometry.h>
#include <graphics/GraphicsContext.h>

#include <algorithm>
#include <cmath>

// Runs during static initialisation, so the class can be found by name before a page is decoded or
// copied; copy() gives null when it is not registered.
static const bool registered
    = Platform::ClassRegistry::add<DVDMenu>(QStringLiteral("DVDMenu"), QStringLiteral("NSObject"));

DVDMenu::DVDMenu() = default;

DVDMenu::~DVDMenu() = default;

QSizeF DVDMenu::menuSizeForAspectType(DVDAspectType aspect)
{
    return DVDLibrary::menuSizeForAspectType(aspect);
}

// --- bounds ---

bool DVDMenu::isUsableSize(const QSizeF &size)
{
    // Written so that a side that is not a number fails.
    const auto usable = [](double side) { return side >= 0 && side <= maxCanvasSide; };
    return usable(size.width()) && usable(size.height());
}

// The origin may be negative: x = -100 passes and x = 3000 fails, as does an origin that is not a
// number. Origin and size are limited separately, so a far edge can lie at 4096.
bool DVDMenu::isUsableRect(const QRectF &rect)
{
    const auto near = [](double v) { return std::abs(v) <= maxCanvasSide; };
    return isUsableSize(rect.size()) && near(rect.x()) && near(rect.y());
}

// Unlike isUsableSize, this repairs instead of refusing: a side of -5 becomes 0, and 5000 or
// infinity becomes 2048.
QSizeF DVDMenu::clampedCanvasSize(const QSizeF &size)
{
    const auto clamped = [](double side) {
        return side > 0 ? std::min(side, maxCanvasSide) : 0.0; // NaN compares false
    };
    return QSizeF(clamped(size.width()), clamped(size.height()));
}

QString DVDMenu::itemCountProblem(qsizetype count)
{
    // The limit itself is allowed: 36 items give an empty string, 37 give the message.
    if (count <= maxItems)
        return {};
    return QStringLiteral("%1 items, more than the %2 a page holds").arg(count).arg(maxItems);
}

QString DVDMenu::boundsProblem() const
{
    const auto sizeText = [](const QSizeF &s) { return RectGeometry::stringFromSize(s); };
    const auto rectText = [](const QRectF &r) { return RectGeometry::stringFromRect(r); };
    if (!isUsableSize(menuSize()))
        return QStringLiteral("menu size %1 is out of range").arg(sizeText(menuSize()));
    if (!isUsableRect(backgroundImageRect()))
        return QStringLiteral("background rectangle %1 is out of range")
            .arg(rectText(backgroundImageRect()));
    const QList<Platform::ObjectPtr> elements = items();
    if (const QString why = itemCountProblem(elements.size()); !why.isEmpty())
        return why;
    for (const auto &item : elements) {
        // Objects that are not menu elements have no frame to test and are passed over, though
        // they counted towards the item limit above.
        const auto *e = DVDLibrary::asMenuElement(item);
        if (!e)
            continue;
        if (!isUsableRect(e->frame()))
            return QStringLiteral("item frame %1 is out of range").arg(rectText(e->frame()));
        // Negated so that an angle that is not a number is reported too; -360 and 360 both pass.
        if (!(std::abs(e->rotation()) <= 360))
            return QStringLiteral("item rotation %1 is out of range").arg(e->rotation());
    }
    return {};
}

// --- properties ---

QString DVDMenu::menuSizeObject() const
{
    return RectGeometry::stringFromSize(menuSize());
}

void DVDMenu::setMenuSizeObject(const QString &size)
{
    setMenuSize(RectGeometry::sizeFromString(size));
}

QString DVDMenu::backgroundImageRectObject() const
{
    return RectGeometry::stringFromRect(backgroundImageRect());
}

void DVDMenu::setBackgroundImageRectObject(const QString &rect)
{
    setBackgroundImageRect(RectGeometry::rectFromString(rect));
}

// --- derived ---

DVDAspectType DVDMenu::aspectType() const
{
    const QSizeF size = menuSize();
    // The height is taken as at least 1, so an unset 0 x 0 size does not divide by zero; its ratio
    // is 0, which counts as 16:9. The tolerance decides the rest: 720 x 576 is 1.25, within 0.1 of
    // 1.333, and gives 4:3, while 720 x 480 is 1.5 and gives 16:9.
    const double ratio = size.width() / std::max(size.height(), 1.0);
    return std::abs(ratio - 4.0 / 3.0) < 0.1 ? DVDAspectType4x3 : DVDAspectType16x9;
}

// The aspect is written as its enum number and worked out from menuSize, so resizing a page to the
// other aspect changes its identifier.
QString DVDMenu::identifier() const
{
    const QString cat = category();
    if (cat.isEmpty())
        return QStringLiteral("%1-%2").arg(name()).arg(int64_t(aspectType()));
    return QStringLiteral("%1-%2-%3").arg(cat, name()).arg(int64_t(aspectType()));
}

// Takes the first element in list order whose jump leads to something other than a menu page.
// Jumps to other pages are passed over; null when no element qualifies.
Platform::ObjectPtr DVDMenu::menuPlayJump() const
{
    for (const auto &item : items()) {
        auto *element = DVDLibrary::asMenuElement(item);
        if (!element)
            continue;
        const Platform::ObjectPtr target = element->jump();
        if (target && !DVDLibrary::asMenuPage(target))
            return target;
    }
    return {};
}

Platform::ObjectPtr DVDMenu::buttonForButtonType(const QString &suffix) const
{
    Platform::ObjectPtr found;
    for (const auto &item : items()) {
        // Narrower than the cast in menuPlayJump: only a DVDMenuItem has a button resource to
        // compare.
        auto *element = dynamic_cast<DVDMenuItem *>(item.get());
        const auto button = element ? element->buttonResource() : nullptr;
        if (button && button->name().endsWith(suffix))
            found = item;
    }
    return found;
}

// --- drawing ---

QImage DVDMenu::backgroundImage() const
{
    const QImage cached = backgroundCache();
    if (!cached.isNull())
        return cached;
    // Fetched before modify is entered, so reading the picture does not happen inside it; two
    // threads may both fetch. A null result is not remembered, and the next call tries again.
    const auto resource = backgroundResource();
    const QImage picture = resource ? resource->backgroundImage() : QImage();
    // Another thread may have filled the cache meanwhile: its picture wins.
    return m_backgroundCache.modify([&](QImage &cache) {
        if (cache.isNull())
            cache = picture;
        return cache;
    });
}

void DVDMenu::updateBackgroundImage()
{
    // A null picture is the mark for "not fetched", so the next backgroundImage() goes back to the
    // resource.
    setBackgroundCache(QImage());
}

void DVDMenu::drawBackgroundImage(const QImage &picture, const QRectF &rect) const
{
    drawBackgroundImage(picture, rect, backgroundImageDrawMode());
}

void DVDMenu::drawBackgroundImage(const QImage &picture, const QRectF &rect, int64_t mode) const
{
    Platform::GraphicsContext *context = Platform::GraphicsContext::current();
    if (!context || picture.isNull())
        return;
    const QRectF all(QPointF(0, 0), QSizeF(picture.size()));
    QRectF target = rect;
    // For a 1000 x 1000 picture on an 854 x 480 page, fill gives 854 x 854 and runs over the page,
    // fit gives 480 x 480 and leaves bars. With other modes the target stays rect and the picture
    // is stretched.
    if (mode == 1)
        target = scaleRectFull(all, rect);
    else if (mode == 0)
        target = scaleRectIn(all, rect);
    context->drawImage(picture, target, backgroundImageRect());
}

QRectF DVDMenu::scaleRectIn(const QRectF &a, const QRectF &b)
{
    return RectGeometry::scaleRectIn(a, b);
}

QRectF DVDMenu::scaleRectFull(const QRectF &a, const QRectF &b)
{
    return RectGeometry::scaleRectFull(a, b);
}

void DVDMenu::drawShadow(Platform::GraphicsContext &context, const DVDShadow &shadow,
    const Platform::CIImage &picture, const QRectF &target)
{
    DVDShadowCache::shared().drawShadow(context, shadow, picture, target);
}

void DVDMenu::drawItem(const Platform::ObjectPtr &element, const Platform::CIImage &picture) const
{
    Platform::GraphicsContext *context = Platform::GraphicsContext::current();
    auto *e = DVDLibrary::asMenuElement(element);
    QPainter *painter = context ? context->painter() : nullptr;
    // An infinite picture has no extent that could be fitted into the frame.
    if (!e || !painter || picture.isNull() || picture.isInfinite())
        return;
    const QRectF frame = e->frame();
    const QRectF extent = picture.extent();
    // Only the size of the extent counts, not its origin. The frame gives up 2 units on each side:
    // a 200 x 100 picture in a 100 x 50 frame is fitted into 96 x 46 and drawn 92 x 46.
    const QRectF target
        = scaleRectIn(QRectF(QPointF(0, 0), extent.size()), frame.adjusted(2, 2, -2, -2));
    // Moving to the centre, turning and moving back rotates the element about the middle of its
    // frame instead of the canvas origin. The save and restore pair keeps the turn from reaching
    // the next element.
    painter->save();
    const QPointF centre = RectGeometry::centerForRect(frame);
    painter->translate(centre);
    painter->rotate(e->rotation()); // y-up: positive turns counter-clockwise
    painter->translate(-centre);
    // Drawn before the picture so that it lies underneath.
    drawShadow(*context, e->shadow(), picture, target);
    if (extent.width() > 1 && extent.height() > 1)
        context->drawImage(picture, target);
    painter->restore();
}

Platform::CIImage DVDMenu::imageAtTime(DVDTime time) const
{
    // The size may come unchecked from an archive; 100000 x 480 is drawn on a 2048 x 480 canvas.
    const QSizeF size = clampedCanvasSize(menuSize());
    auto canvas = DLBitmapImage::imageWithSize(size);
    if (!canvas)
        return {};
    // drawItem and drawBackgroundImage find their target through GraphicsContext::current(), so
    // they must run between lockFocus and unlockFocus.
    canvas->lockFocus();
    Platform::GraphicsContext *context = canvas->context();
    const QRectF all(QPointF(0, 0), canvas->size());
    if (QPainter *painter = context ? context->painter() : nullptr)
        painter->fillRect(all, Qt::black);

    // Both passes use this one copy of the list; if another thread replaced the items between
    // them, an element could be drawn twice or not at all.
    const QList<Platform::ObjectPtr> elements = items();
    const auto drawElements = [&](bool behind) {
        for (const auto &item : elements) {
            auto *e = DVDLibrary::asMenuElement(item);
            // Level only picks the pass: -100 goes behind the background, -99 and above in front.
            // Within a pass the list order decides what covers what.
            if (e && (e->level() < -99) == behind)
                drawItem(item, e->imageAtTime(time));
        }
    };
    drawElements(true);
    auto *drawer = dynamic_cast<DLCustomDrawer *>(menu_drawer().get());
    // The drawer takes the place of the background picture only when it implements DLCustomDrawer
    // and its use is switched on; otherwise the picture is drawn.
    if (drawer && use_menu_drawer())
        drawer->drawInRect(all, time);
    else
        drawBackgroundImage(backgroundImage(), all);
    drawElements(false);

    canvas->unlockFocus();
    return Platform::CIImage::fromQImage(canvas->bitmap_image());
}

Platform::CIImage DVDMenu::thumbnailImage() const
{
    return imageAtTime(DVDMenuItem::thumbnailTime);
}

Platform::CIImage DVDMenu::menuThumbnailImage() const
{
    return imageAtTime(DVDMenuItem::menuThumbnailTime);
}

// --- copying and archiving ---

std::shared_ptr<DVDMenu> DVDMenu::copy() const
{
    auto made = std::dynamic_pointer_cast<DVDMenu>(copyByKeys());
    if (!made) {
        qCWarning(lcTessaline) << "cannot copy" << description() << ": class not registered";
        return {};
    }
    // Elements get their own copies so that editing the new page leaves this one alone. An object
    // that is not a DVDMenuItem, or whose copy fails, is shared instead, which keeps the count and
    // order of the list.
    QList<Platform::ObjectPtr> copies;
    for (const auto &item : items()) {
        auto *element = dynamic_cast<DVDMenuItem *>(item.get());
        auto copied = element ? element->copy() : nullptr;
        copies.append(copied ? Platform::ObjectPtr(copied) : item);
    }
    made->setItems(copies);
    return made;
}

const Platform::KeyValueTable &DVDMenu::keyValueTable() const
{
    using M = DVDMenu;
    // Built once for all pages on top of the inherited table. The size and the background
    // rectangle appear here in their string form.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&Platform::KeyListCoding::keyValueTable())
              .property<M>(
                  QStringLiteral("menuSizeObject"), &M::menuSizeObject, &M::setMenuSizeObject)
              .property<M>(QStringLiteral("duration"), &M::duration, &M::setDuration)
              .property<M>(QStringLiteral("items"), &M::items, &M::setItems)
              .property<M>(QStringLiteral("music"), &M::music, &M::setMusic)
              .property<M>(QStringLiteral("parent"), &M::parent, &M::setParent)
              .property<M>(QStringLiteral("backgroundResource"), &M::backgroundResource,
                  &M::setBackgroundResource)
              .property<M>(QStringLiteral("thumbnailPath"), &M::thumbnailPath, &M::setThumbnailPath)
              .property<M>(QStringLiteral("backgroundImageRectObject"),
                  &M::backgroundImageRectObject, &M::setBackgroundImageRectObject)
              .property<M>(QStringLiteral("menu_drawer"), &M::menu_drawer, &M::setMenu_drawer)
              .property<M>(
                  QStringLiteral("use_menu_drawer"), &M::use_menu_drawer, &M::setUse_menu_drawer)
              .property<M>(QStringLiteral("category"), &M::category, &M::setCategory)
              .property<M>(QStringLiteral("name"), &M::name, &M::setName)
              .property<M>(QStringLiteral("backgroundImageDrawMode"), &M::backgroundImageDrawMode,
                  &M::setBackgroundImageDrawMode)
              .property<M>(QStringLiteral("menuID"), &M::menuID, &M::setMenuID);
    return table;
}

// These names must match the key table letter for letter, and a new archived property needs an
// entry in both. menuID is in the table but not in this list.
QStringList DVDMenu::allCoderKeys() const
{
    return { QStringLiteral("menuSizeObject"), QStringLiteral("duration"), QStringLiteral("items"),
        QStringLiteral("music"), QStringLiteral("parent"), QStringLiteral("backgroundResource"),
        QStringLiteral("thumbnailPath"), QStringLiteral("backgroundImageRectObject"),
        QStringLiteral("menu_drawer"), QStringLiteral("use_menu_drawer"),
        QStringLiteral("category"), QStringLiteral("name"),
        QStringLiteral("backgroundImageDrawMode") };
}
