#pragma once

#include <archive/Object.h>

#include <memory>

#include <QStringList>

class DataResource;
class DVDLibrary;
class DVDPage;
class DVDResource;

// Builds the disc description of a project's menu model for one preview or one production
// run: the disc settings of dvd, its pages as the menus (the project's own pages, not
// copies), a title per playable menu item with a chapter per chapter source of its clip, and
// the targets of the previous, next and play buttons. The menu model is read as the last
// rebuild left it; nothing is rebuilt here.
//
// The build writes non-owning links onto the project's pages and items (a page's dvd, a sub
// page's parent, a button's jumpMenu); they stay until the next build. The caller owns the
// description.
//
// Threads: main thread; the run that receives the description reads it later on its own.
class DVDDiscDescription
{
public:
    // A new description. Every page's menu duration is recomputed first. A title item whose
    // list title holds no clip, and a clip with nothing to play, give no title.
    static std::shared_ptr<DVDLibrary> getDVDObj(const DVDResource &dvd);
    // The clips of the list that give a disc nothing to play (their file is missing or no
    // longer opens, or a slideshow has no photos left), each as “clip” of Title (and for a
    // slideshow ", a slideshow without photos"): the description leaves them out while the
    // list still shows them. Empty when every clip plays.
    static QStringList clipsWithNothingToPlay(const DataResource &content);
    // The play button's target on page: the first chapter led to by one of its items, in
    // item order; else the sub page of the first item that opens one; else null.
    static Platform::ObjectPtr findMenuPlayJumpForMenu(
        const std::shared_ptr<DVDPage> &page, const DVDLibrary &disc);
    // Wires the play button of every menu shown on its page: to a chapter by putting the
    // button first in the chapter's titles, else to the target page or the menu itself.
    static void updateDVDMenuPlayBtn(const DVDLibrary &disc);
};
