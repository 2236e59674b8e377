/*
 * Keeps the menu pages and disc settings, and answers which pages count and where a new title item
 * goes. The page filters work on a copy of the list and return a new one; the pages themselves are
 * shared, so b_initMenuDrawerInDvd changes the stored pages through such a copy. Slots for both
 * aspects are computed in the constructor, and aspectType picks between them at each lookup. For
 * the archive, keyValueTable ties keys to accessors, allCoderKeys lists the keys, and
 * initWithCoder checks the list lengths after the base class has decoded.
 */
#include "AppExtention/Convert/DVDResource.h"

#include "AppExtention/ArchivedValues.h"
#include "AppExtention/Convert/BackgroundRenderData.h"
#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/CustomButtonImageResource.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageData.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyValueTable.h>
#include <archive/KeyedUnarchiver.h>
#include <disc/DVDLibrary.h>

#include <algorithm>

// Initialising this constant is what performs the registration. The class names are plain strings,
// so renaming the C++ class does not change them.
static const bool registered = Platform::ClassRegistry::add<DVDResource>(
    QStringLiteral("DVDResource"), QStringLiteral("CodingBase"));

namespace {

// A top page whose list page holds no title.
bool isEmptyTopPage(const DVDPage &page)
{
    if (page.isSubPage())
        return false;
    // Missing media, or media of another type, fails the cast and counts as an empty list page.
    const auto list = std::dynamic_pointer_cast<DVDPageData>(page.media());
    return !list || list->titleDataArray().empty();
}

// Brings back the first page of all when a filter has removed everything, so the result is empty
// only if all is.
DVDResource::PageList withFallback(DVDResource::PageList kept, const DVDResource::PageList &all)
{
    if (kept.empty() && !all.empty())
        kept.push_back(all.front());
    return kept;
}

} // namespace

// The slot lists depend on the aspect passed in, not on m_aspectType, so a later setAspectType
// needs no new computation.
DVDResource::DVDResource()
    : m_borderColor(QColor::fromRgbF(0, 0, 1, 1))
    , m_fillColor(QColor::fromRgbF(1, 0, 0, 0.25))
    , m_slots16_9(initialItemFrameArrayWithAspect(1))
    , m_slots4_3(initialItemFrameArrayWithAspect(0))
{
}

DVDResource::~DVDResource() = default;

DVDResource::PageList DVDResource::noSubMenuArray() const
{
    // One copy serves both the filter and the fallback, so a setPageArray on another thread cannot
    // mix two lists in one answer.
    const PageList all = pageArray();
    PageList top;
    for (const auto &page : all)
        if (!page->isSubPage())
            top.push_back(page);
    // A lone top page stays even without titles. If several are all empty, the fallback takes the
    // first page of the whole list, which can be a sub page.
    if (top.size() > 1)
        std::erase_if(top, [](const auto &page) { return isEmptyTopPage(*page); });
    return withFallback(std::move(top), all);
}

DVDResource::PageList DVDResource::subMenuArray() const
{
    PageList subs = pageArray();
    std::erase_if(subs, [](const auto &page) { return !page->isSubPage(); });
    return subs;
}

DVDResource::PageList DVDResource::pageArrayForPreview() const
{
    const PageList all = pageArray();
    PageList pages = all;
    // The count includes sub pages, unlike in noSubMenuArray: with one empty top page and one sub
    // page, the top page is dropped here but kept there.
    if (pages.size() > 1)
        std::erase_if(pages, [](const auto &page) { return isEmptyTopPage(*page); });
    return withFallback(std::move(pages), all);
}

void DVDResource::b_initMenuDrawerInDvd() const
{
    for (const auto &page : pageArray()) {
        // Pages with a drawer keep their use flag as well, so running this again after adding a
        // page does not undo the choice made on the others.
        if (page->menu_drawer())
            continue;
        page->setUse_menu_drawer(false);
        page->setMenu_drawer(BackgroundRenderData::defaultDrawer());
    }
}

int64_t DVDResource::currentAspectType()
{
    const auto disc = ControllerFunction::appDelegate().dvd();
    return disc ? disc->aspectType() : 1;
}

QSizeF DVDResource::dvdVideoSize() const
{
    return DVDLibrary::menuSizeForAspectType(DVDAspectType(aspectType()));
}

QRectF DVDResource::menuCanvasRect() const
{
    return QRectF(QPointF(0, 0), dvdVideoSize());
}

void DVDResource::changeVideoOutputSizeWithVCMovie(const std::shared_ptr<VCMovie> &clip) const
{
    if (clip)
        clip->setVideoOutputSize(dvdVideoSize());
}

DVDResource::FrameList DVDResource::initialItemFrameArrayWithAspect(int64_t aspect)
{
    const QSizeF size = DVDLibrary::menuSizeForAspectType(DVDAspectType(aspect));
    const double w = size.width();
    const double h = size.height();
    std::vector<QPointF> centres = { { 0.25 * w, 0.75 * h }, { 0.75 * w, 0.75 * h },
        { 0.25 * w, 0.25 * h }, { 0.75 * w, 0.25 * h }, { 0.5 * w, 0.5 * h } };
    // From the fifth centre down to the right in steps of 10, in single precision, while
    // the point lies at least a half slot inside the right and bottom edges.
    float x = float(0.5 * w);
    float y = float(0.5 * h);
    // The test looks at the point before the step. On 854 x 480 the walk starts at (427, 240) and
    // the test passes 17 times, for y from 240 down to 80, so the last centre is (597, 70). With
    // the five fixed centres that makes 22 slots.
    while (x <= float(w - 100) && y >= 75.0f) {
        x += 10;
        y -= 10;
        centres.emplace_back(x, y);
    }
    FrameList frames;
    // Half the slot size turns a centre into a corner: (213.5, 360) on 854 x 480 gives a frame at
    // (113.5, 285).
    for (const QPointF &c : centres)
        frames.emplace_back(c.x() - 100, c.y() - 75, 200, 150);
    return frames;
}

QRectF DVDResource::initialPageItemFrameAtIndex(int64_t index) const
{
    const FrameList frames
        = aspectType() != 0 ? itemInitialFrame16_9Array() : itemInitialFrame4_3Array();
    if (frames.empty())
        return QRectF();
    // The cast turns a negative index into a huge unsigned number, so this one comparison sends
    // both -1 and 22 to the last slot.
    if (uint64_t(index) < frames.size())
        return frames[size_t(index)];
    // Items past the end all share this slot; DVDPageItemSlots::guaranteeNoOverlapInPage is what
    // then pushes stacked thumbnails apart.
    return frames.back();
}

void DVDResource::setPageArray(PageList pages)
{
    // The page filters and the passes of DVDPageItemSlots dereference each entry without a test,
    // so nulls must be removed before the list is stored.
    std::erase(pages, nullptr);
    m_pageArray.set(std::move(pages));
}

void DVDResource::setCustomButtonImageResourceArray(ButtonList buttons)
{
    std::erase(buttons, nullptr);
    m_customButtons.set(std::move(buttons));
}

void DVDResource::addCustomButtonImageResource(
    const std::shared_ptr<CustomButtonImageResource> &button)
{
    // Appending inside modify, not by get, push and set, keeps a change made by another thread in
    // between from being lost.
    if (button)
        m_customButtons.modify([&](ButtonList &buttons) { buttons.push_back(button); });
}

const Platform::KeyValueTable &DVDResource::keyValueTable() const
{
    using D = DVDResource;
    // Built once on the first call and shared by all instances, starting from the entries of the
    // base class. allCoderKeys repeats the same 14 keys, so the two must be kept in step.
    static const Platform::KeyValueTable table
        = Platform::KeyValueTable(&CodingBase::keyValueTable())
              .property<D>(QStringLiteral("pageArray"), &D::pageArray, &D::setPageArray)
              .property<D>(QStringLiteral("customButtonImageResourceArray"),
                  &D::customButtonImageResourceArray, &D::setCustomButtonImageResourceArray)
              .property<D>(QStringLiteral("useBackMusicLengthAsPageDuration"),
                  &D::useBackMusicLengthAsPageDuration, &D::setUseBackMusicLengthAsPageDuration)
              .property<D>(QStringLiteral("useNoMenu"), &D::useNoMenu, &D::setUseNoMenu)
              .property<D>(QStringLiteral("aspectType"), &D::aspectType, &D::setAspectType)
              .property<D>(QStringLiteral("autoPlayFirstTitle"), &D::autoPlayFirstTitle,
                  &D::setAutoPlayFirstTitle)
              .property<D>(QStringLiteral("playTitleSequence"), &D::playTitleSequence,
                  &D::setPlayTitleSequence)
              .property<D>(QStringLiteral("loopVideo"), &D::loopVideo, &D::setLoopVideo)
              .property<D>(QStringLiteral("dvdBitrate"), &D::dvdBitrate, &D::setDvdBitrate)
              .property<D>(QStringLiteral("dvdFormat"), &D::dvdFormat, &D::setDvdFormat)
              .property<D>(QStringLiteral("borderColor"), &D::borderColor, &D::setBorderColor)
              .property<D>(QStringLiteral("borderWidth"), &D::borderWidth, &D::setBorderWidth)
              .property<D>(QStringLiteral("fillColor"), &D::fillColor, &D::setFillColor)
              .property<D>(
                  QStringLiteral("showPlayButton"), &D::showPlayButton, &D::setShowPlayButton);
    return table;
}

QStringList DVDResource::allCoderKeys() const
{
    return { QStringLiteral("pageArray"), QStringLiteral("customButtonImageResourceArray"),
        QStringLiteral("useBackMusicLengthAsPageDuration"), QStringLiteral("useNoMenu"),
        QStringLiteral("aspectType"), QStringLiteral("autoPlayFirstTitle"),
        QStringLiteral("playTitleSequence"), QStringLiteral("loopVideo"),
        QStringLiteral("dvdBitrate"), QStringLiteral("dvdFormat"), QStringLiteral("borderColor"),
        QStringLiteral("borderWidth"), QStringLiteral("fillColor"),
        QStringLiteral("showPlayButton") };
}

void DVDResource::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    // The base class has to decode first, or the sizes below would be those of the lists before
    // loading. A coder that has already failed skips both checks, and a false result for the pages
    // skips the one for the buttons.
    CodingBase::initWithCoder(coder);
    if (!coder.failed()
        && ArchivedValues::checkListCount(coder, QStringLiteral("pageArray"), pageArray().size()))
        ArchivedValues::checkListCount(coder, QStringLiteral("customButtonImageResourceArray"),
            customButtonImageResourceArray().size());
}

std::vector<Platform::ObjectPtr> DVDResource::ownedObjects() const
{
    std::vector<Platform::ObjectPtr> owned;
    addOwned(owned, pageArray());
    addOwned(owned, customButtonImageResourceArray());
    return owned;
}

void DVDResource::releaseOwned()
{
    setPageArray({});
}
