/*
 * Builds a disc menu page, draws it at a time of the menu video and checks one read from an
 * archive. pictureAtTime paints the animated background when one is in use, then hands over to
 * drawPage, which otherwise paints the still background and then lays the items over it with their
 * shadows. The items' pictures come from itemPictures, either on the spot or ahead of the frame
 * through itemPicturesAt. Drawings from the page's own material take turns under m_drawing. A
 * drawing meant to run beside them needs copySources first, and passes the filled Sources to
 * pictureAtTime, which then takes no lock.
 */
#include "AppExtention/Convert/DVDPage.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/ButtonType.h"
#include "AppExtention/Convert/DVDFuncLib.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/DVDTitleData.h"
#include "AppExtention/Convert/ExcerptFrameSource.h"
#include "AppExtention/Convert/MusicData.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <base/RectGeometry.h>
#include <base/SharedGroups.h>
#include <disc/DLBitmapImage.h>
#include <disc/DLCustomDrawer.h>
#include <graphics/GraphicsContext.h>
#include <graphics/ImageKernels.h>
#include <menus/DVDLibraryButtonResource.h>
#include <menus/DVDLibraryResource.h>
#include <menus/DVDMenu.h>
#include <menus/DVDMenuBackgroundResource.h>

#include <algorithm>

// The constant is not read here; initialising it is what registers the class.
static const bool registered = Platform::ClassRegistry::add<DVDPage>(
    QStringLiteral("DVDPage"), QStringLiteral("CodingBase"));

namespace {

// Makes a navigation button with the first library button of its kind. When the library has none
// of that kind, the item keeps the button its own constructor chose, the library's first.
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
    // Without a library the three buttons are still made, but the background stays null and both
    // image rectangles stay empty.
    const auto library = ControllerFunction::appDelegate().dvdLibSource();
    const DVDLibraryResource::Buttons buttons
        = library ? library->buttons() : DVDLibraryResource::Buttons();
    // From left to right the buttons stand at x 300 (previous), 450 (play) and 600 (next), each 80
    // wide, which leaves gaps of 70.
    m_playButtonItem.set(buttonItem(DVDPageItem::PlayButton, QRectF(450, 10, 80, 70), buttons));
    m_preButtonItem.set(buttonItem(DVDPageItem::PreviousButton, QRectF(300, 10, 80, 70), buttons));
    m_nextButtonItem.set(buttonItem(DVDPageItem::NextButton, QRectF(600, 10, 80, 70), buttons));
    if (library) {
        // When no background has this name the library's first is taken, so the result is null
        // only if the list is empty or its first entry is null.
        const auto background
            = findDVDResources(library->backgrounds(), QStringLiteral("AColor_01"));
        m_background.set(background);
        // Its size alone: a page is mostly given another background, and this one's picture,
        // once decoded, stays shared with the template.
        const QRectF canvas = ControllerFunction::imageCanvasWithMax16_9RectWithImage(
            QSizeF(background ? background->backgroundSize() : QSize(0, 0)));
        m_imageCanvasRect.set(canvas);
        m_imageCropRect.set(canvas);
    }
}

DVDPage::~DVDPage() = default;

void DVDPage::setItemArray(ItemList items)
{
    // Drawing sorts and dereferences the entries without a null check, so nulls must be gone
    // before the list is set.
    std::erase(items, nullptr);
    m_itemArray.set(std::move(items));
}

DVDAspectType DVDPage::aspectType() const
{
    return DVDAspectType(DVDResource::currentAspectType());
}

QSizeF DVDPage::menuSize() const
{
    return DVDFuncLib::menuSizeForAspectType(aspectType());
}

QRectF DVDPage::menuRect() const
{
    return QRectF(QPointF(0, 0), menuSize());
}

QList<Platform::ObjectPtr> DVDPage::items() const
{
    QList<Platform::ObjectPtr> out;
    for (const auto &item : itemArray())
        out.append(item);
    return out;
}

Platform::CIImage DVDPage::imageAtTime(DVDTime time) const
{
    // A failed drawing stays a null image and is not wrapped.
    const QImage picture = pictureAtTime(time);
    return picture.isNull() ? Platform::CIImage() : Platform::CIImage::fromQImage(picture);
}

QImage DVDPage::pictureAtTime(DVDTime time) const
{
    return pictureAtTime(time, nullptr);
}

QImage DVDPage::pictureAtTime(DVDTime time, const ItemPictures *ahead, const Sources *own) const
{
    const QSizeF size = menuSize();
    return DLBitmapImage::imageDrawnWith(size, [&](Platform::GraphicsContext &, QPainter &) {
        // The lock covers the background and the items together, so another drawing of the page
        // cannot come between them. drawPage locks again on the same thread, which is why the
        // mutex is recursive.
        std::unique_lock lock(m_drawing, std::defer_lock);
        if (!own)
            lock.lock();
        // Held for the whole drawing: the raw pointer below stays valid even if another thread
        // sets a new drawer meanwhile.
        const Platform::ObjectPtr drawer = menu_drawer();
        DLCustomDrawer *background
            = own ? own->background.get() : dynamic_cast<DLCustomDrawer *>(drawer.get());
        if (background && use_menu_drawer())
            background->drawInRect(QRectF(QPointF(0, 0), size), time);
        drawPage(time, ahead, own);
    });
}

int DVDPage::movingItemCount() const
{
    // An item set to show an excerpt counts only if its media yield at least one movie piece; one
    // without clips has nothing that moves.
    int moving = 0;
    for (const auto &item : itemArray())
        if (item && item->showsExcerpt()
            && !DVDPageItem::getVCMovieForMedias(item->getMovieMediasForItem()).empty())
            ++moving;
    return moving;
}

bool DVDPage::picturesMove() const
{
    // An animated background in use counts as moving without being asked whether its picture
    // changes.
    return (use_menu_drawer() && menu_drawer()) || movingItemCount() > 0;
}

bool DVDPage::copySources(Sources &sources, int decoderThreads) const
{
    return copySources(sources, [decoderThreads](const std::shared_ptr<DVDPageItem> &item) {
        return item->excerptOfItsOwn(decoderThreads);
    });
}

bool DVDPage::copySources(Sources &sources, const ExcerptOf &excerptOf) const
{
    // Starts from empty, so nothing of an earlier copy remains. After a false return, sources may
    // still hold what was copied before the failure.
    sources = {};
    const Platform::ObjectPtr drawer = menu_drawer();
    // Only a background in use is copied. Otherwise the pointer stays null, and a drawing from
    // these sources paints none.
    if (const auto *background = dynamic_cast<const DLCustomDrawer *>(drawer.get());
        background && use_menu_drawer()) {
        sources.background = background->copyForDrawing();
        if (!sources.background)
            return false;
    }
    for (const auto &item : itemArray()) {
        if (!item->showsExcerpt())
            continue;
        // Keyed by the item itself, which is how itemPictures finds the excerpt again. One null
        // excerpt fails the whole copy.
        auto excerpt = excerptOf(item);
        if (!excerpt)
            return false;
        sources.excerpts.emplace(item, std::move(excerpt));
    }
    return true;
}

QImage DVDPage::backgroundPicture() const
{
    const auto resource = backgourndPictureResource();
    if (!resource)
        return {};
    // Resource and picture are fetched as one value, so a picture is never paired with another
    // resource.
    const BackgroundPicture known = m_backgroundPicture.get();
    // A resource that is gone locks to null and cannot match, because the current one is not null
    // here. Comparing bare addresses could mistake a new resource for an old one at the same
    // place.
    if (known.resource.lock() == resource)
        return known.picture;
    const QImage read = resource->backgroundImage();
    // Reading happens outside the guard, so two drawings without the page's lock may both read the
    // picture; each returns its own reading and the later one is kept. A null picture is kept as
    // well and not read again.
    m_backgroundPicture.set({ resource, read });
    return read;
}

std::vector<QImage> DVDPage::itemPictures(const ItemList &items, DVDTime time, const Sources *own)
{
    // An item the sources lack (one added since they were copied) draws from its own excerpt,
    // under its lock.
    const auto excerptOf = [own](const std::shared_ptr<DVDPageItem> &item) {
        // A null source tells the item to draw from its own excerpt.
        if (!own)
            return static_cast<ExcerptFrameSource *>(nullptr);
        const auto found = own->excerpts.find(item);
        return found == own->excerpts.end() ? nullptr : found->second.get();
    };
    // Items joined by a clip they both show are one group.
    std::vector<std::vector<const void *>> clips(items.size());
    // Clips are told apart by address alone. With items showing {a}, {a, b} and {c}, the first two
    // share a and form one group, while the third can be drawn beside them.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i])
            for (const auto &media : items[i]->getMovieMediasForItem())
                clips[i].push_back(media.get());
    const std::vector<std::vector<int>> groups = SharedGroups::groupsOf(clips);
    // Sized beforehand, so that each thread writes only the slots of its own items and needs no
    // lock. A null item leaves a null picture in its slot, and the order matches that of items.
    std::vector<QImage> pictures(items.size());
    Platform::ImageKernels::parallelFor(int(groups.size()), 1, [&](int begin, int end) {
        // Each group on its thread alone: splitting an item's drawing over the pool again,
        // while the other items hold it, costs more in waking threads than it gains.
        const Platform::ImageKernels::SerialScope serial;
        for (int g = begin; g < end; ++g)
            for (const int i : groups[size_t(g)])
                if (items[size_t(i)])
                    pictures[size_t(i)]
                        = items[size_t(i)]->pictureAtTime(time, excerptOf(items[size_t(i)]));
    });
    return pictures;
}

DVDPage::ItemPictures DVDPage::itemPicturesAt(DVDTime time, const Sources *own) const
{
    // Time and item list are stored with the pictures because drawPage compares both before it
    // uses them. The sort here must stay the same as the one in drawPage: with another order the
    // lists would differ and the pictures would be drawn a second time.
    ItemPictures drawn;
    drawn.time = time;
    drawn.items = itemArray();
    // Static texts (level 0) last, on top; equal levels keep their order.
    std::stable_sort(drawn.items.begin(), drawn.items.end(),
        [](const auto &a, const auto &b) { return a->level() > b->level(); });
    drawn.pictures = itemPictures(drawn.items, time, own);
    return drawn;
}

void DVDPage::drawDVDPageInDVDRectWithImage(DVDTime time) const
{
    drawDVDPageInDVDRectWithImage(time, nullptr);
}

void DVDPage::drawDVDPageInDVDRectWithImage(DVDTime time, const ItemPictures *ahead) const
{
    drawPage(time, ahead, nullptr);
}

void DVDPage::drawPage(DVDTime time, const ItemPictures *ahead, const Sources *own) const
{
    // Without a current context and painter there is nowhere to draw, and the call does nothing.
    Platform::GraphicsContext *context = Platform::GraphicsContext::current();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter)
        return;
    // Called from pictureAtTime, the thread already holds this lock; called through
    // drawDVDPageInDVDRectWithImage, this is where it is taken.
    std::unique_lock lock(m_drawing, std::defer_lock);
    if (!own)
        lock.lock();
    painter->save();
    // The crop is the part taken from the picture, and it is stretched over the whole menu. An
    // animated background is not painted here: pictureAtTime has done so before this call.
    if (!use_menu_drawer())
        context->drawImage(backgroundPicture(), menuRect(), imageCropRect());
    ItemList ordered = itemArray();
    // Static texts (level 0) last, on top; equal levels keep their order.
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const auto &a, const auto &b) { return a->level() > b->level(); });
    // Pictures drawn ahead count only for exactly this time and this list. An item added, removed
    // or moved to another level since then makes the lists differ, and all items are drawn anew.
    const bool drawnAhead = ahead && ahead->time == time && ahead->items == ordered
        && ahead->pictures.size() == ordered.size();
    const std::vector<QImage> pictures
        = drawnAhead ? ahead->pictures : itemPictures(ordered, time, own);
    for (size_t i = 0; i < ordered.size(); ++i) {
        const auto &item = ordered[i];
        const QImage &picture = pictures[i];
        // An item without a picture, such as a text item with no text source, gets no shadow
        // either.
        if (picture.isNull())
            continue;
        QRectF target = item->frame();
        // A button keeps its picture's proportions and is centred in its frame: a 40 x 40 picture
        // in the frame (450, 10, 80, 70) goes to (455, 10, 70, 70). Other items fill their frame.
        if (item->isButtonItem())
            target = RectGeometry::scaleRectIn(QRectF(QPointF(0, 0), picture.size()), target);
        // Painter settings changed for one item must not reach the next. The shadow comes first,
        // so that the picture lies over it.
        painter->save();
        DVDMenu::drawShadow(
            *context, item->shadow(), Platform::CIImage::fromQImage(picture), target);
        context->drawImage(picture, target);
        painter->restore();
    }
    painter->restore();
}

void DVDPage::changedBackgroundImageCropRectIfAspectChanged()
{
    // Call this once per change of aspect. The 16:9 branch takes the crop to be 4:3 and widens it
    // by a third each time, keeping the height; the 4:3 branch derives the width from the height
    // alone.
    const QRectF crop = imageCropRect();
    const QPointF centre = RectGeometry::centerForRect(crop);
    const double h = crop.height();
    if (aspectType() == DVDAspectType16x9) {
        // A crop of (0, 0, 640, 480) becomes about 853.3 wide around x 320, so its origin falls at
        // about -106.7 and is raised to 0, which shifts the centre to the right.
        QRectF wide = RectGeometry::rectForCenter(centre, QSizeF(crop.width() / 12 * 16, h));
        // Only the origin is raised; the size stays.
        wide.moveTo(std::max(float(wide.x()), 0.0f), std::max(float(wide.y()), 0.0f));
        setImageCropRect(wide);
    } else {
        // A crop of (0, 0, 854, 480) becomes 640 x 480 around x 427, so it starts at x 107.
        setImageCropRect(RectGeometry::rectForCenter(centre, QSizeF(h / 3 * 4, h)));
    }
}

void DVDPage::setMenuDuration(double seconds)
{
    // The comparison is false for NaN too, so NaN and negative lengths both become 0.
    m_menuDuration = seconds > 0 ? std::min(seconds, ArchivedValues::maxMediaSeconds) : 0.0;
}

const Platform::KeyValueTable &DVDPage::keyValueTable() const
{
    using P = DVDPage;
    using MediaLink = ObjectLink<DVDPageData, DVDTitleData>;
    // Built once, at the first call, and shared by all pages. superPage and media pass through as
    // weak links, so the table does not turn them into owners.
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
              // Read as it stands, so that a length outside the range is refused below.
              .property<P>(QStringLiteral("menuDuration"), &P::menuDuration,
                  [](P &p, double seconds) { p.m_menuDuration = seconds; })
              .property<P>(QStringLiteral("menu_drawer"), &P::menu_drawer, &P::setMenu_drawer)
              .property<P>(
                  QStringLiteral("use_menu_drawer"), &P::use_menu_drawer, &P::setUse_menu_drawer);
    return table;
}

QStringList DVDPage::allCoderKeys() const
{
    // Every property of the page is archived, in the table's order.
    return keyValueTable().keys();
}

void DVDPage::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    // The values are read first and judged afterwards. Each check is skipped once the coder has
    // failed, so the first problem is the one reported.
    CodingBase::initWithCoder(coder);
    // A page holds what a DVD menu can: more elements are a damaged or hostile file, and
    // each would be drawn for every frame of the page.
    if (const QString why = DVDMenu::itemCountProblem(qsizetype(itemArray().size()));
        !coder.failed() && !why.isEmpty())
        coder.fail(QStringLiteral("\"itemArray\" holds %1").arg(why));
    if (!coder.failed())
        ArchivedValues::checkMediaSeconds(coder, QStringLiteral("menuDuration"), menuDuration());
    // The field accepts any object, so the drawing interface has to be tested here. Null is
    // allowed and means no animated background.
    const Platform::ObjectPtr drawer = menu_drawer();
    if (!coder.failed() && drawer && !dynamic_cast<DLCustomDrawer *>(drawer.get()))
        coder.fail(QStringLiteral("\"menu_drawer\" has a value of the wrong type"));
}

std::vector<Platform::ObjectPtr> DVDPage::ownedObjects() const
{
    // superPage, media, parent and dvd are weak links and so are not listed.
    std::vector<Platform::ObjectPtr> owned;
    addOwned(owned, itemArray());
    addOwned(owned, playButtonItem());
    addOwned(owned, preButtonItem());
    addOwned(owned, nextButtonItem());
    addOwned(owned, music());
    addOwned(owned, menu_drawer());
    return owned;
}

void DVDPage::releaseOwned()
{
    // Each item counts its sub page among its owned objects, so dropping the items also drops this
    // page's hold on the sub pages.
    setItemArray({});
    setPlayButtonItem(nullptr);
    setPreButtonItem(nullptr);
    setNextButtonItem(nullptr);
}
