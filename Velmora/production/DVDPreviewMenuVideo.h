#pragma once

#include "AppExtention/Convert/DVDPage.h"
#include "production/DVDMenuVideo.h"

#include <memory>
#include <mutex>

class OwnDrawingThread;

// The preview's menu page: a menu movie whose frames are drawn on a thread of its own, from
// sources of its own that never keep a frame waiting on a decoder: a copy of the page's
// animated background, and for each moving button an ExcerptAtHand, which shows the
// button's still picture from the project until its first frame has been decoded and its
// latest frame after that. So the first picture comes as soon as the background and the
// page's static layers are drawn, whatever the buttons' clips cost to decode, and each
// button turns into its moving frames as they arrive. The page is drawn in its own order
// (background, buttons, texts); the highlight is the player's.
//
// The sources are made for the page's items as they are at the first frame; an item added
// later, or a background that cannot be copied, draws as the page's own menu movie does. The
// moving buttons can be handed on to the page's next menu movie (continueFrom), the
// background is copied anew: each is drawn by one thread at a time.
// Made by DVDPagePlayerPrivate::previewMovies, always in a shared_ptr.
//
// Threads: as DVDMenuVideo's own-thread drawing: the player's thread never waits on a
// drawing; going, the movie waits for nothing.
class DVDPreviewMenuVideo : public DVDMenuVideo
{
public:
    DVDPreviewMenuVideo();
    ~DVDPreviewMenuVideo() override;

    // The frame at the time (kCurrentTime: at the clock), drawn on the movie's thread, the
    // action run there: before this returns when waited for, else later (never, when the
    // movie has gone by then).
    void decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone) override;
    // Takes over the moving buttons of the menu movie played before it, when that showed the
    // same page (the menu starting again): they go on showing their latest frames while they
    // seek, instead of their still pictures. Before the first frame.
    void continueFrom(const DVDPreviewMenuVideo &previous);

private:
    void drawFrame(int64_t time, const FrameAction &action);
    // The sources, made on the first frame; null when the page draws from its own.
    const DVDPage::Sources *sourcesOf(const DVDPage &page);

    std::shared_ptr<OwnDrawingThread> m_thread;
    mutable std::mutex m_sourcesMutex; // the three below
    bool m_triedSources = false;
    std::unique_ptr<DVDPage::Sources> m_sources;
    decltype(DVDPage::Sources::excerpts) m_handedOver; // the previous movie's, until used
};
