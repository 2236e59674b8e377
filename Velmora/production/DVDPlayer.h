#pragma once

#include "AppExtention/Convert/MultiMoviePlayer.h"

#include <archive/Value.h>
#include <disc/DVDButtonLinks.h>
#include <graphics/CIImage.h>
#include <threads/SerialQueue.h>

#include <QList>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <memory>

class DVDLibrary;

// Plays a disc description the way a DVD player would, for the preview before production:
// the first menu (or the first title), menu pages as moving pictures with their music and
// the button under the mouse lit, a click followed to its target, titles played as one
// timeline of their chapters, and at the end of every menu or title whatever the disc's
// navigation says comes next. Where to go is always asked of the navigation graph
// (DVDLibrary::jumpForActionItem), so the preview follows the rules the authored disc
// follows. Where the graph has no answer for an item (a button without target), the player
// stays where it is, as the authored disc does (it has no button there).
//
// Points are fractions (0 to 1) of the picture's width and height, y-up. Times are
// microseconds of the timeline played (the whole title for a chapter).
//
// Threads: the player, its pictures and the highlight belong to the main thread, where the
// base's timer fires. The entry points that the window and the buttons use (clicks, mouse
// moves, jumps, the highlight) are carried onto the main thread when called elsewhere. The
// main thread never waits on a picture: frames are decoded (a menu page's drawn, on a thread
// of its own, its moving buttons from what they have at hand: DVDPreviewMenuVideo) without
// the tick waiting for them and arrive through the delegate; the player
// keeps pixels of its own for the frame it shows (copy_movie_image_data), never the decoder's
// buffer. A page's highlight picture is painted on a thread of the player's and arrives after
// the jump, on the main thread, with a redraw through the delegate; until then no button
// shows lit (the lit button is known at once).
class DVDPlayer : public MultiMoviePlayer
{
public:
    DVDPlayer();
    ~DVDPlayer() override;

    // Plays the button at the point, when there is one.
    void clickPoint(const QPointF &fraction);
    // The first element of the playing page, in list order, that is valid, not static and
    // whose frame holds the point scaled by the page's menu size; null when none is, or no
    // menu plays.
    Platform::ObjectPtr findItemAtPoint(const QPointF &fraction) const;
    // Lights the button at the point; off every button the highlight stays where it was.
    void moveAtPoint(const QPointF &fraction);
    // The playing page's buttons in list order: its valid, not static elements. Empty when
    // no menu plays.
    QList<Platform::ObjectPtr> menuButtons() const;
    // The lit button: the first of menuButtons whose frame is the highlight; null when none.
    Platform::ObjectPtr highlightedItem() const;
    // What a remote's arrow does: lights the button the authored disc's link that way leads
    // to (DVDButtonLinks), from the lit button, or from the button the disc keeps lit when
    // the lit one is none of the disc's buttons. Nothing on a page without buttons.
    void moveHighlight(DVDButtonLinks::Direction direction);
    // What a remote's Enter does: plays the lit button; nothing when none is lit.
    void playHighlightedItem();
    // The disc's button number kept lit, 1 for the first (a player's button register): a
    // page starts with it lit, or with its first button when it has fewer, as the authored
    // disc's menus do; it follows the lit button.
    qsizetype discButton() const { return m_discButton; }
    // The page's highlight picture cut to the lit button, on a transparent picture of the
    // page's whole extent (menu size), so that it lies over its place; null when nothing is lit.
    Platform::CIImage getDVDHighlightImage() const;

    // Forgets the disc and the warning title, then the base's clips and frame.
    void clearPlayer() override;
    // current_play and lastMenu null.
    void resetDVDPlayer();
    // The first title that is a warning title, or null.
    Platform::ObjectPtr getWarnDVDTitle() const;
    // Jumps: null starts the disc; an element plays its target; a chapter plays from its
    // start; a page or a title (a place the graph gave) plays that place.
    void playDVDItem(const Platform::ObjectPtr &item);
    // Null on a disc without menus; else the first top-level page of menus.
    Platform::ObjectPtr firstMenu() const;
    // Position in the disc's menus; -1 on a disc without menus or for a page not there.
    qsizetype indexOfMenu(const Platform::ObjectPtr &page) const;
    void playMenu();
    // The chapter before or after the one playing, when there is one.
    void playPrevious();
    void playNext();
    // The chapter at time of a title whose chapters are laid end to end, each lasting its
    // duration truncated to microseconds; a time at a chapter's end belongs to the next one.
    // Null past the last.
    static Platform::ObjectPtr findChapterIn(
        const QList<Platform::ObjectPtr> &chapters, int64_t time);
    // The chapter offset places from the one playing (the last when the time is past them
    // all); null outside the title's chapters or when no title plays.
    Platform::ObjectPtr currentPlayItemRelative(int offset) const;
    bool canPlayMenu() const { return firstMenu() != nullptr; }
    bool canPlayPrevious() const { return currentPlayItemRelative(-1) != nullptr; }
    bool canPlayNext() const { return currentPlayItemRelative(1) != nullptr; }
    // current_play when it is a page; else null.
    Platform::ObjectPtr currentPlayMenu() const;
    // The title of the chapter playing (or current_play when it is a title); else null.
    Platform::ObjectPtr currentPlayTitle() const;

    // The base's tick step, then the menu movie's own (it keeps the music looping).
    void updatePlayerPlaySegment() override;
    // The timeline played is over: on to what the navigation says follows.
    void timeIsAfterAllMovieTime() override;

    std::shared_ptr<DVDLibrary> dvd() const { return m_dvd; }
    void setDvd(std::shared_ptr<DVDLibrary> dvd) { m_dvd = std::move(dvd); }
    // What plays: a page or a chapter (the one jumped to, also while later chapters play).
    Platform::ObjectPtr current_play() const { return m_current_play; }
    void setCurrent_play(Platform::ObjectPtr item) { m_current_play = std::move(item); }
    // The page that played when the current item started; where a title's end returns.
    Platform::ObjectPtr lastMenu() const { return m_lastMenu; }
    void setLastMenu(Platform::ObjectPtr page) { m_lastMenu = std::move(page); }
    // The warning title has been played, or found absent.
    bool play_warn_video() const { return m_play_warn_video; }
    void setPlay_warn_video(bool done) { m_play_warn_video = done; }
    // The playing page's highlight picture at the page's menu size; null without a page and
    // until it is painted.
    Platform::CIImage dvd_highlight_image() const { return m_dvd_highlight_image; }
    void setDvd_highlight_image(const Platform::CIImage &image) { m_dvd_highlight_image = image; }
    // The lit button's frame in page coordinates; empty when none is lit.
    QRectF dvd_highlight_rect() const { return m_dvd_highlight_rect; }
    void setDvd_highlight_rect(const QRectF &rect) { m_dvd_highlight_rect = rect; }

private:
    // The playing page's buttons as the authored disc has them (DVDButtonLinks::buttonItems).
    QList<Platform::ObjectPtr> discButtons() const;
    // Lights the page's disc button at position (0 for button 1) and keeps its number.
    void lightDiscButton(qsizetype position);
    // The highlight subpicture of the page, scaled to its menu size. Any thread.
    static Platform::CIImage highlightImageForPage(
        const std::shared_ptr<DVDLibrary> &dvd, const Platform::ObjectPtr &page);
    // Paints the page's highlight picture on the painter's thread; it becomes
    // dvd_highlight_image on the main thread when the page still plays then.
    void paintHighlightImage(const Platform::ObjectPtr &page);
    // Clips and start time of a target: a chapter's title from the chapter's start, a page's
    // menu movie; one second of an empty movie when there is nothing to play.
    PlayableClip::ClipList clipsForTarget(const Platform::ObjectPtr &target, int64_t &start) const;

    std::shared_ptr<DVDLibrary> m_dvd;
    Platform::ObjectPtr m_current_play;
    Platform::ObjectPtr m_lastMenu;
    qsizetype m_discButton = 1;
    bool m_play_warn_video = false;
    Platform::CIImage m_dvd_highlight_image;
    QRectF m_dvd_highlight_rect;
    uint64_t m_highlightGeneration = 0; // of the last painting asked; main thread
    std::unique_ptr<Platform::SerialQueue> m_highlightPainter;
    // Paintings done hold this weakly; it goes with the player, on the main thread.
    std::shared_ptr<DVDPlayer *> m_self;
};
