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
// later, or a background that cannot be copied, draws as the page's own menu movie does.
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

private:
    void drawFrame(int64_t time, const FrameAction &action);
    // The sources, made on the first frame; null when the page draws from its own.
    const DVDPage::Sources *sourcesOf(const DVDPage &page);

    std::shared_ptr<OwnDrawingThread> m_thread;
    std::mutex m_sourcesMutex; // the two below
    bool m_triedSources = false;
    std::unique_ptr<DVDPage::Sources> m_sources;
};
