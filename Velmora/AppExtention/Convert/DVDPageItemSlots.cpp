/*
 * Gives menu title thumbnails usable frames and pictures by changing the items in place, page by
 * page. The passes run in a fixed order: default slots are written first, so the overlap pass sees
 * freshly placed thumbnails beside those placed earlier, and the picture pass comes last and
 * touches no frame. Slot positions and canvas size both come from the DVDResource passed in, so
 * they follow its aspect type. Nothing is kept here between calls.
 */
#include "AppExtention/Convert/DVDPageItemSlots.h"

#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/MediaData.h"

#include <algorithm>

namespace {

bool isTitleThumbnail(const DVDPageItem &item)
{
    return item.type() == DVDPageItem::Title;
}

bool isTitleOrTextTitle(const DVDPageItem &item)
{
    return item.type() == DVDPageItem::Title || item.type() == DVDPageItem::TextTitle;
}

} // namespace

void DVDPageItemSlots::flushDVDPageEditWhenOpen(const DVDResource &dvd)
{
    for (const auto &page : dvd.pageArray()) {
        flushMenuItemsFrameInPage(*page, dvd);
        guaranteeNoOverlapInPage(*page, dvd);
        updateHasSubMenuItemImageInPage(*page);
    }
}

void DVDPageItemSlots::flushMenuItemsFrameInPage(const DVDPage &page, const DVDResource &dvd)
{
    // The index counts every item of the page, not just thumbnails: a thumbnail behind two text
    // items takes the third slot, not the first.
    const auto items = page.itemArray();
    for (size_t i = 0; i < items.size(); ++i) {
        const auto &item = items[i];
        const QRectF frame = item->frame();
        // Exactly zero: a frame of {0, 0, 0, 10} was placed by someone.
        if (!isTitleThumbnail(*item) || frame.x() != 0 || frame.y() != 0 || frame.width() != 0
            || frame.height() != 0)
            continue;
        const QRectF slot = dvd.initialPageItemFrameAtIndex(int64_t(i));
        item->setFrame(slot);
        item->setLastTimeTitleFrame(slot);
    }
}

void DVDPageItemSlots::guaranteeNoOverlapInPage(const DVDPage &page, const DVDResource &dvd)
{
    const QRectF canvas = dvd.menuCanvasRect();
    // Each thumbnail is moved until it is free before the next one is tested. Of two equal 200 x
    // 150 frames in one place the earlier moves: one step puts its shrunk right edge at 211,
    // beyond 200, and the later one then stays put.
    for (const auto &item : page.itemArray()) {
        if (!isTitleThumbnail(*item))
            continue;
        // Moves the clamp cancels still count, so an item pinned in a corner stops.
        for (int moves = 0; moves < maxSeparationMoves && isItemOverlapOtherItem(*item, page);
             ++moves) {
            const QRectF moved = boundInCanvasLimit(item->frame().translated(16, -10), canvas);
            item->setFrame(moved);
            item->setLastTimeTitleFrame(moved);
        }
    }
}

void DVDPageItemSlots::updateHasSubMenuItemImageInPage(const DVDPage &page)
{
    for (const auto &item : page.itemArray()) {
        if (!isTitleOrTextTitle(*item) || !item->hasSubPage())
            continue;
        const auto sub = item->subPage();
        if (!sub)
            continue;
        // Titles without media clear the picture on the way to the first one with media. If none
        // has any, the picture ends up empty; if the sub page holds no title items at all, the old
        // picture stays.
        for (const auto &clipItem : sub->itemArray()) {
            if (!isTitleOrTextTitle(*clipItem))
                continue;
            const auto media = std::dynamic_pointer_cast<MediaData>(clipItem->media());
            if (media) {
                item->setMenuStaticImage(media->previewImage());
                break;
            }
            item->setMenuStaticImage(QImage());
        }
    }
}

bool DVDPageItemSlots::isItemOverlapOtherItem(const DVDPageItem &item, const DVDPage &page)
{
    const QRectF shrunk = item.frame().adjusted(5, 5, -5, -5);
    // A frame of 10 units or less shrinks to nothing, which no other frame holds.
    if (shrunk.width() <= 0 || shrunk.height() <= 0)
        return false;
    for (const auto &other : page.itemArray()) {
        // Without the identity test, a thumbnail would hold its own shrunk frame and count as
        // covered.
        if (other.get() == &item || !isTitleThumbnail(*other))
            continue;
        const QRectF frame = other->frame();
        if (frame.left() <= shrunk.left() && frame.right() >= shrunk.right()
            && frame.top() <= shrunk.top() && frame.bottom() >= shrunk.bottom())
            return true;
    }
    return false;
}

QRectF DVDPageItemSlots::boundInCanvasLimit(const QRectF &rect, const QRectF &canvas)
{
    const double w = std::min(canvas.width(), rect.width());
    const double h = std::min(canvas.height(), rect.height());
    const QPointF c = rect.center();
    // The size was cut to the canvas first, so the lower bound does not pass the upper one. For a
    // 200 wide frame on an 854 wide canvas the centre may lie from 100 to 754.
    const double minX = canvas.left() + w / 2, maxX = canvas.right() - w / 2;
    const double minY = canvas.top() + h / 2, maxY = canvas.bottom() - h / 2;
    const double x = float(std::max(std::min(c.x(), maxX), minX));
    const double y = float(std::max(std::min(c.y(), maxY), minY));
    return QRectF(x - w / 2, y - h / 2, w, h);
}
