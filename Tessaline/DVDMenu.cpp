/*
 * Holds the properties of one menu and renders the menu to a picture for a given time. imageAtTime
 * is the centre of the drawing: it opens a bitmap canvas, makes it the current graphics context,
 * and the item and background methods draw into whatever context is current. The properties share
 * one mutex, which each accessor holds for its own field only, so two reads in a row are not one
 * consistent snapshot. The key table and key list at the end drive archiving and copying, and copy
 * then gives the new menu items of its own.
 */
#include "DVDMenu.h"

#include "DLBitmapImage.h"
#include "DLCustomDrawer.h"
#include "DVDLibrary.h"
#include "DVDLibraryButtonResource.h"
#include "DVDMenuBackgroundResource.h"
#include "DVDMenuItem.h"
#include "TessalineLog.h"

#include <CIFilter.h>
#include <ClassRegistry.h>
#include <GraphicsContext.h>
#include <KeyValueTable.h>
#include <RectGeometry.h>

#include <algorithm>
#include <cmath>

// The second name is the parent class under which the registry files this one.
static const bool registered =
        Platform::ClassRegistry::add<DVDMenu>(QStringLiteral("DVDMenu"), QStringLiteral("NSObject"));

DVDMenu::DVDMenu() = default;

DVDMenu::~DVDMenu() = default;

QSizeF DVDMenu::menuSizeForAspectType(DVDAspectType aspect)
{
    return DVDLibrary::menuSizeForAspectType(aspect);
}

// --- properties ---

QImage DVDMenu::backgroundCache() const
{
    std::lock_guard lock(m_mutex);
    return m_backgroundCache;
}

void DVDMenu::setBackgroundCache(const QImage &value)
{
    std::lock_guard lock(m_mutex);
    m_backgroundCache = value;
}

int64_t DVDMenu::menuID() const
{
    std::lock_guard lock(m_mutex);
    return m_menuID;
}

void DVDMenu::setMenuID(int64_t value)
{
    std::lock_guard lock(m_mutex);
    m_menuID = value;
}

double DVDMenu::duration() const
{
    std::lock_guard lock(m_mutex);
    return m_duration;
}

void DVDMenu::setDuration(double value)
{
    std::lock_guard lock(m_mutex);
    m_duration = value;
}

QSizeF DVDMenu::menuSize() const
{
    std::lock_guard lock(m_mutex);
    return m_menuSize;
}

void DVDMenu::setMenuSize(const QSizeF &value)
{
    std::lock_guard lock(m_mutex);
    m_menuSize = value;
}

Platform::ObjectPtr DVDMenu::menu_drawer() const
{
    std::lock_guard lock(m_mutex);
    return m_menu_drawer;
}

void DVDMenu::setMenu_drawer(const Platform::ObjectPtr &value)
{
    std::lock_guard lock(m_mutex);
    m_menu_drawer = value;
}

bool DVDMenu::use_menu_drawer() const
{
    std::lock_guard lock(m_mutex);
    return m_use_menu_drawer;
}

void DVDMenu::setUse_menu_drawer(bool value)
{
    std::lock_guard lock(m_mutex);
    m_use_menu_drawer = value;
}

std::shared_ptr<DVDMenuBackgroundResource> DVDMenu::backgroundResource() const
{
    std::lock_guard lock(m_mutex);
    return m_backgroundResource;
}

void DVDMenu::setBackgroundResource(const std::shared_ptr<DVDMenuBackgroundResource> &value)
{
    std::lock_guard lock(m_mutex);
    m_backgroundResource = value;
}

int64_t DVDMenu::backgroundImageDrawMode() const
{
    std::lock_guard lock(m_mutex);
    return m_backgroundImageDrawMode;
}

void DVDMenu::setBackgroundImageDrawMode(int64_t value)
{
    std::lock_guard lock(m_mutex);
    m_backgroundImageDrawMode = value;
}

QRectF DVDMenu::backgroundImageRect() const
{
    std::lock_guard lock(m_mutex);
    return m_backgroundImageRect;
}

void DVDMenu::setBackgroundImageRect(const QRectF &value)
{
    std::lock_guard lock(m_mutex);
    m_backgroundImageRect = value;
}

QString DVDMenu::thumbnailPath() const
{
    std::lock_guard lock(m_mutex);
    return m_thumbnailPath;
}

void DVDMenu::setThumbnailPath(const QString &value)
{
    std::lock_guard lock(m_mutex);
    m_thumbnailPath = value;
}

Platform::Value DVDMenu::music() const
{
    std::lock_guard lock(m_mutex);
    return m_music;
}

void DVDMenu::setMusic(const Platform::Value &value)
{
    std::lock_guard lock(m_mutex);
    m_music = value;
}

QString DVDMenu::category() const
{
    std::lock_guard lock(m_mutex);
    return m_category;
}

void DVDMenu::setCategory(const QString &value)
{
    std::lock_guard lock(m_mutex);
    m_category = value;
}

QString DVDMenu::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void DVDMenu::setName(const QString &value)
{
    std::lock_guard lock(m_mutex);
    m_name = value;
}

QList<Platform::ObjectPtr> DVDMenu::items() const
{
    // Returned by value, so callers can walk the list without holding the mutex while another
    // thread replaces it.
    std::lock_guard lock(m_mutex);
    return m_menu_items;
}

void DVDMenu::setItems(const QList<Platform::ObjectPtr> &items)
{
    std::lock_guard lock(m_mutex);
    m_menu_items = items;
}

Platform::ObjectPtr DVDMenu::parent() const
{
    std::lock_guard lock(m_mutex);
    // The parent is held weakly: the menu does not keep it alive, and the result is null once it
    // has been destroyed.
    return m_parent.lock();
}

void DVDMenu::setParent(const Platform::ObjectPtr &element)
{
    std::lock_guard lock(m_mutex);
    m_parent = element;
}

QString DVDMenu::menuSizeObject() const
{
    // The string forms of the size and the rectangle exist for the key table. They take no lock
    // themselves, since the accessors they call do.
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
    // The height is raised to at least 1 so that an empty size does not divide by zero; such a
    // size has a ratio of 0 and counts as 16x9.
    const double ratio = size.width() / std::max(size.height(), 1.0);
    // The tolerance lets sizes with non-square pixels through: 720x576 is 1.25, within 0.1 of
    // 1.333, and counts as 4x3. 720x480 is 1.5, which is 0.167 away, and counts as 16x9.
    return std::abs(ratio - 4.0 / 3.0) < 0.1 ? DVDAspectType4x3 : DVDAspectType16x9;
}

// Joins category, name and aspect with hyphens, leaving out an empty category together with its
// hyphen. The aspect is written as the number of its enum value, so renumbering DVDAspectType
// would change the identifiers.
QString DVDMenu::identifier() const
{
    const QString cat = category();
    if (cat.isEmpty())
        return QStringLiteral("%1-%2").arg(name()).arg(int64_t(aspectType()));
    return QStringLiteral("%1-%2-%3").arg(cat, name()).arg(int64_t(aspectType()));
}

// Returns the first jump target, in item order, that is not a menu page. Items without a jump and
// items leading to another page are passed over; null means that no item leads out of the menus.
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

// The loop does not stop at a match, so the last item whose button name ends in the suffix wins.
// Items that are not a DVDMenuItem or have no button resource are skipped. The comparison is
// case-sensitive, and an empty suffix matches each button.
Platform::ObjectPtr DVDMenu::buttonForButtonType(const QString &suffix) const
{
    Platform::ObjectPtr found;
    for (const auto &item : items()) {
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
    {
        std::lock_guard lock(m_mutex);
        if (!m_backgroundCache.isNull())
            return m_backgroundCache;
    }
    // The resource is asked for its picture with the mutex free, as loading may take long.
    const auto resource = backgroundResource();
    const QImage picture = resource ? resource->backgroundImage() : QImage();
    std::lock_guard lock(m_mutex);
    // Another thread may have stored a picture in the meantime; that one is kept, so both callers
    // get the same. A null picture does not count as cached, and the resource is asked again on
    // the next call.
    if (m_backgroundCache.isNull())
        m_backgroundCache = picture;
    return m_backgroundCache;
}

// Empties the cache so that the next backgroundImage() goes back to the resource.
// setBackgroundResource does not touch the cache, so call this after it to have the new picture
// drawn.
void DVDMenu::updateBackgroundImage()
{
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
    // The target is worked out from the size of the whole picture, not from the part that
    // backgroundImageRect selects.
    const QRectF all(QPointF(0, 0), QSizeF(picture.size()));
    QRectF target = rect;
    // Mode 1 takes the scaleRectFull result and mode 0 the scaleRectIn result. Any other value
    // draws into rect as it stands, whatever the picture's proportions.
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

// The picture's silhouette in the shadow colour, blurred, under the picture.
static void drawShadow(Platform::GraphicsContext &context, const DVDShadow &shadow,
                       const Platform::CIImage &picture, const QRectF &target)
{
    if (!shadow.enabled || !shadow.color.isValid())
        return;
    const QColor c = shadow.color.toRgb();
    // Source-in keeps the colour only where the picture is opaque, scaled by the picture's alpha:
    // a shadow colour of alpha 0.5 gives 0.5 under solid pixels, 0.25 under half-transparent ones
    // and nothing outside the shape.
    auto tint = Platform::CIFilter::filterWithName(QStringLiteral("CISourceInCompositing"));
    if (!tint)
        return;
    tint->setValue(QStringLiteral("inputImage"),
                   QVariant::fromValue(Platform::CIImage::constantColor(
                           { c.redF(), c.greenF(), c.blueF(), c.alphaF() })));
    tint->setValue(QStringLiteral("inputBackgroundImage"), QVariant::fromValue(picture));
    // A constant colour has no bounds, so the result is cropped to the picture's.
    Platform::CIImage silhouette = tint->outputImage().cropped(picture.extent());
    // With a radius of 0, or when there is no blur filter, the sharp silhouette is drawn instead.
    if (shadow.blurRadius > 0) {
        if (auto blur = Platform::CIFilter::filterWithName(QStringLiteral("CIGaussianBlur"))) {
            blur->setValue(QStringLiteral("inputImage"), QVariant::fromValue(silhouette));
            blur->setValue(QStringLiteral("inputRadius"), shadow.blurRadius);
            silhouette = blur->outputImage();
        }
    }
    // Blurring enlarges the image's extent. Taking the picture's own extent as the source keeps
    // the shadow at the picture's scale, moved only by the offset.
    context.drawImage(silhouette, target.translated(shadow.offset), picture.extent());
}

void DVDMenu::drawItem(const Platform::ObjectPtr &element, const Platform::CIImage &picture) const
{
    Platform::GraphicsContext *context = Platform::GraphicsContext::current();
    auto *e = DVDLibrary::asMenuElement(element);
    QPainter *painter = context ? context->painter() : nullptr;
    // An infinite picture has no usable extent to scale from, so it is refused along with a null
    // one.
    if (!e || !painter || picture.isNull() || picture.isInfinite())
        return;
    const QRectF frame = e->frame();
    const QRectF extent = picture.extent();
    // The picture is fitted inside the frame less a margin of 2 on each side: a frame at (10, 10)
    // of 100x60 leaves (12, 12) of 96x56.
    const QRectF target = scaleRectIn(QRectF(QPointF(0, 0), extent.size()),
                                      frame.adjusted(2, 2, -2, -2));
    painter->save();
    // Moving the origin to the frame's centre, rotating and moving back turns the item about its
    // centre rather than about the canvas corner. The order of the three calls matters.
    const QPointF centre = RectGeometry::centerForRect(frame);
    painter->translate(centre);
    painter->rotate(e->rotation());  // y-up: positive turns counter-clockwise
    painter->translate(-centre);
    // Drawn first so that it lies under the picture. The rotation is already in force, so the
    // shadow's offset turns with the item.
    drawShadow(*context, e->shadow(), picture, target);
    if (extent.width() > 1 && extent.height() > 1)
        context->drawImage(picture, target);
    // Undoes the rotation; without it the next item would be drawn turned as well.
    painter->restore();
}

// Paints from back to front: black, the items behind the background, the background or the custom
// drawer, then the remaining items. Returns a null image when no canvas can be made for the menu
// size.
Platform::CIImage DVDMenu::imageAtTime(DVDTime time) const
{
    const QSizeF size = menuSize();
    auto canvas = DLBitmapImage::imageWithSize(size);
    if (!canvas)
        return {};
    // From here to unlockFocus the canvas is the current context, which drawItem and
    // drawBackgroundImage look up for themselves. Their calls must stay between the two.
    canvas->lockFocus();
    Platform::GraphicsContext *context = canvas->context();
    const QRectF all(QPointF(0, 0), canvas->size());
    if (QPainter *painter = context ? context->painter() : nullptr)
        painter->fillRect(all, Qt::black);

    // Taken once, so that both passes work on the same items even if another thread calls setItems
    // meanwhile. Otherwise an item could be drawn twice or not at all.
    const QList<Platform::ObjectPtr> elements = items();
    const auto drawElements = [&](bool behind) {
        for (const auto &item : elements) {
            auto *e = DVDLibrary::asMenuElement(item);
            // Level only picks the pass: -100 goes behind the background, -99 in front of it.
            // Within a pass the list order decides, and later items cover earlier ones.
            if (e && (e->level() < -99) == behind)
                drawItem(item, e->imageAtTime(time));
        }
    };
    drawElements(true);
    auto *drawer = dynamic_cast<DLCustomDrawer *>(menu_drawer().get());
    // The custom drawer takes the place of the background picture only when it is both set and
    // switched on. It is given the time, while the picture is the same at any time.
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
    // A full-size rendering at a fixed time; scaling it down is left to the caller.
    return imageAtTime(DVDMenuItem::thumbnailTime);
}

Platform::CIImage DVDMenu::menuThumbnailImage() const
{
    return imageAtTime(DVDMenuItem::menuThumbnailTime);
}

// --- copying and archiving ---

std::shared_ptr<DVDMenu> DVDMenu::copy() const
{
    // copyByKeys makes the new object through its registered class, so an unregistered class ends
    // in the warning and a null result.
    auto made = std::dynamic_pointer_cast<DVDMenu>(copyByKeys());
    if (!made) {
        qCWarning(lcTessaline) << "cannot copy" << description() << ": class not registered";
        return {};
    }
    QList<Platform::ObjectPtr> copies;
    for (const auto &item : items()) {
        auto *element = dynamic_cast<DVDMenuItem *>(item.get());
        auto copied = element ? element->copy() : nullptr;
        // Copying each item lets the two menus be edited independently. An item that is not a
        // DVDMenuItem, or whose copy fails, is shared by both menus instead of being dropped, so
        // the count and order stay the same.
        copies.append(copied ? Platform::ObjectPtr(copied) : item);
    }
    made->setItems(copies);
    return made;
}

const Platform::KeyValueTable &DVDMenu::keyValueTable() const
{
    using M = DVDMenu;
    // Built once, on the first call, on top of the base class's table. The size and the rectangle
    // are entered through their string accessors.
    static const Platform::KeyValueTable table =
            Platform::KeyValueTable(&Platform::KeyListCoding::keyValueTable())
                    .property<M>(QStringLiteral("menuSizeObject"), &M::menuSizeObject,
                                 &M::setMenuSizeObject)
                    .property<M>(QStringLiteral("duration"), &M::duration, &M::setDuration)
                    .property<M>(QStringLiteral("items"), &M::items, &M::setItems)
                    .property<M>(QStringLiteral("music"), &M::music, &M::setMusic)
                    .property<M>(QStringLiteral("parent"), &M::parent, &M::setParent)
                    .property<M>(QStringLiteral("backgroundResource"), &M::backgroundResource,
                                 &M::setBackgroundResource)
                    .property<M>(QStringLiteral("thumbnailPath"), &M::thumbnailPath,
                                 &M::setThumbnailPath)
                    .property<M>(QStringLiteral("backgroundImageRectObject"),
                                 &M::backgroundImageRectObject, &M::setBackgroundImageRectObject)
                    .property<M>(QStringLiteral("menu_drawer"), &M::menu_drawer,
                                 &M::setMenu_drawer)
                    .property<M>(QStringLiteral("use_menu_drawer"), &M::use_menu_drawer,
                                 &M::setUse_menu_drawer)
                    .property<M>(QStringLiteral("category"), &M::category, &M::setCategory)
                    .property<M>(QStringLiteral("name"), &M::name, &M::setName)
                    .property<M>(QStringLiteral("backgroundImageDrawMode"),
                                 &M::backgroundImageDrawMode, &M::setBackgroundImageDrawMode)
                    .property<M>(QStringLiteral("menuID"), &M::menuID, &M::setMenuID);
    return table;
}

// A new property needs an entry both here and in keyValueTable() to be archived and copied. menuID
// is in the table only: it can be reached by key but is not part of that state. The cached
// background is in neither.
QStringList DVDMenu::allCoderKeys() const
{
    return { QStringLiteral("menuSizeObject"),
             QStringLiteral("duration"),
             QStringLiteral("items"),
             QStringLiteral("music"),
             QStringLiteral("parent"),
             QStringLiteral("backgroundResource"),
             QStringLiteral("thumbnailPath"),
             QStringLiteral("backgroundImageRectObject"),
             QStringLiteral("menu_drawer"),
             QStringLiteral("use_menu_drawer"),
             QStringLiteral("category"),
             QStringLiteral("name"),
             QStringLiteral("backgroundImageDrawMode") };
}
