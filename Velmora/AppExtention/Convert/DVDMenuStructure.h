#pragma once

#include <memory>

class DataResource;
class DVDPage;
class DVDPageData;
class DVDResource;
class DVDTitleData;
class MediaData;

// Derives a project's menu model (menu pages and their items, in DVDResource pageArray) from
// its content list (list pages, titles, clips) and keeps the two in step. A page or item made
// for a list object is linked from that object and reused by every later rebuild, so what the
// menu editor changed on it stays. A title of two or more clips opens a sub page holding an
// item per clip. The button pass decides which of a page's play, previous and next buttons it
// shows.
//
// Threads: main thread; neither model is locked (their fields are guarded one by one).
class DVDMenuStructure
{
public:
    // The full rebuild over every list page of data, ending with the button pass.
    static void flushDVDResourceBeforeEdit(const DataResource &data, DVDResource &dvd);
    // Makes, keeps or drops the item of a clip of title: a clip has one only while title
    // holds two or more clips. A new item's thumbnail time is its section's start + 5.5 s,
    // held inside the section.
    static void flushMenuItemWithMediaData(
        const std::shared_ptr<MediaData> &clip, const DVDTitleData &title);
    // Makes or keeps the title's item; makes, keeps or drops its sub page.
    static void flushMenuItemWithDVDTitleData(
        const std::shared_ptr<DVDTitleData> &title, const DVDResource &dvd);
    // Makes the list page's top page when it has none.
    static void flushMenuPageWithDvdPageData(
        const std::shared_ptr<DVDPageData> &listPage, const DVDResource &dvd);
    // A new page lasting 15 s when the menus last as long as their music, else as long as
    // the first page's menu (15 s when that is 1 s or less).
    static std::shared_ptr<DVDPage> getANewDVDPage(const DVDResource &dvd);
    // Sub pages get the previous button and lose the next one; each top page of
    // noSubMenuArray shows previous and next as it has a neighbour there; every one of those
    // pages shows the play button while showPlayButton is on. Buttons are appended after the
    // other items.
    static void updatePreNextButtonForDVDPageArray(const DVDResource &dvd);
};
