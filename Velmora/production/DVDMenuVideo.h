#pragma once

#include "AppExtention/Convert/Clip/PlayableClip.h"
#include "AppExtention/Convert/DVDPage.h"

#include <core/LMFFTypes.h>
#include <graphics/CIImage.h>
#include <threads/Guarded.h>
#include <timeline/PlayableMovie.h>
#include <timeline/PlayableSegment.h>

#include <QSizeF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DVDPage;
class OwnDrawingThread;
class VCMovie;

// One menu page presented as a clip, a segment and a movie at once, so that the disc
// preview plays it and the converter encodes it like any clip: its pictures are the page's
// pictures at the movie time, its length is the page's menu duration, its clock and sound
// are a clock clip (audioMovie), and the page's music loops over the whole menu, played in
// step with the clock in preview (updatePlayerPlaySegment), cut into pieces for encoding
// (musicVcMovies). Made by DVDPagePlayerPrivate::vcmovies, always in a shared_ptr.
//
// Without a clock clip (production sets none for a page without music) the menu is silent:
// its clock reads 0, readSample refuses and writes nothing, and the calls meant for the
// clock do nothing. Without usable music (none, or 0.5 s or less) the music calls do
// nothing. Times are microseconds of the menu.
//
// Threads: the preview calls on the main thread, the converter on its own (and each piece
// of the menu on its own, through a copy: copyWithOwnSources). The fields are guarded or
// atomic; the page draws itself under its own lock, one drawing at a time, unless a copy
// draws it from sources of its own. The preview's menu draws on a thread of its own
// (setDrawsOnItsOwnThread), so that the main thread never waits on a drawing.
class DVDMenuVideo : public PlayableClip,
                     public PlayableSegment,
                     public PlayableMovie,
                     public std::enable_shared_from_this<DVDMenuVideo>
{
public:
    using MovieList = std::vector<std::shared_ptr<VCMovie>>;

    // The longest music (and rest of a menu) that is ignored: 0.5 s.
    static constexpr int64_t kShortestMusic = 500000;
    // The music is moved to the clock when it is further off than this: 0.2 s.
    static constexpr int64_t kLargestDrift = 200000;

    DVDMenuVideo();
    // Waits for the items drawn ahead; never for a drawing of its own thread.
    ~DVDMenuVideo() override;

    std::shared_ptr<DVDPage> menu() const { return m_menu.get(); }
    void setMenu(std::shared_ptr<DVDPage> page) { m_menu.set(std::move(page)); }
    // The clock clip; null for a silent menu.
    std::shared_ptr<VCMovie> audioMovie() const { return m_audioMovie.get(); }
    void setAudioMovie(std::shared_ptr<VCMovie> clip) { m_audioMovie.set(std::move(clip)); }

    // The clock movie, or null.
    std::shared_ptr<PlayableMovie> audio() const;
    // The page's music clip, or null.
    std::shared_ptr<VCMovie> menuMusicMovie() const;
    // Its movie, or null.
    std::shared_ptr<PlayableMovie> menuMusic() const;
    // The page's menu size; empty without a page.
    QSizeF videoOutputSize() const;

    // The menu as its only piece.
    ClipList vcmovies() const;
    // The page music cut to the menu's length for encoding: whole repeats of the music clip,
    // the last one cut to end with the menu; a rest of 0.5 s or less stays silent. Empty
    // without usable music.
    MovieList musicVcMovies() const;

    // --- PlayableClip ---
    // movie when it is a copy of this menu (copyWithOwnSources): the copy is its own entry.
    std::shared_ptr<PlayableClip> copyOverMovie(
        const std::shared_ptr<PlayableMovie> &movie) const override;
    std::shared_ptr<PlayableSegment> playableSegment() override;
    std::shared_ptr<PlayableMovie> movie() const override;
    int64_t trimStart() const override { return 0; }
    int64_t trimStop() const override { return trimStart() + duration(); }
    bool hasAudio() const override { return true; }
    bool hasVideo() const override { return true; }
    ClipList validClips() const override { return vcmovies(); }

    // --- PlayableSegment ---
    std::shared_ptr<PlayableMovie> ffmovie() const override { return movie(); }
    int64_t start() const override { return trimStart(); }
    int64_t stop() const override { return trimStop(); }
    // The page's duration, truncated to microseconds; 0 without a page. (Also the movie's.)
    int64_t duration() const override;
    int64_t fadeIn() const override { return 0; }
    int64_t fadeOut() const override { return 0; }
    int player_id() const override { return m_player_id; }
    void setPlayer_id(int playerId) override { m_player_id = playerId; }
    float audioVolumeAtTime(int64_t time) const override;

    // --- PlayableMovie: export ---
    // The clock's time; 0 without a clock.
    int64_t currentTime() const override;
    // The clock, then every item of the page (an item drops its moving excerpt's source;
    // on its own thread, after the drawings asked before).
    void setCurrentTime(int64_t time) override;
    int64_t currentVideoMediaMaxTime() const override { return int64_t(3600) * 1000000; }
    // To the clock and every item of the page.
    void setExportMovie(bool exportMovie) override;
    // The clock never decodes video, whatever is asked.
    void setDisableVideo(bool disable) override;
    void configOutputFormat(LMFFAudioFormat format) override;
    // The clock's samples (its mix, nb_stream 0); false, the buffer untouched, without one.
    bool readSample(float *samples, size_t length, int nb_stream, int frame) override;
    // A frame of videoOutputSize showing the page at the time (kCurrentTime: at the clock),
    // drawn on the calling thread; the action runs before this returns, whatever wait says.
    // On its own thread (setDrawsOnItsOwnThread) the frame is drawn there, the clock read
    // when its drawing starts, and the action runs there: before this returns when waited
    // for, else later (never, when the menu has gone by then).
    void decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone) override;
    void decodeCurrentImageWithAction(FrameAction action) override;
    // The clock and every item of the page.
    void flushOperation() override;
    // The same page, drawing from copies of the page's animated background and moving
    // excerpts (DVDPage::copySources, made when it draws its first frame), over a copy of the
    // clock clip (made when its sound is first set up or read: the pieces that only draw
    // pictures never open the music), so that pieces of the menu are encoded side by side.
    // Its calls reach its clock only, never the page's items. A copy whose sources cannot be
    // copied draws from the page's own, one drawing of the page at a time. Null without a
    // page.
    std::shared_ptr<PlayableMovie> copyWithOwnSources(int videoDecoderThreads = 0) const override;
    // Production: the moving excerpts of the copies made after this are decoded once for
    // all of them (an ExcerptSpool for each, of at most spoolRuns(runs, its clip's pixels)
    // runs that each decode on runThreads threads, its file beside path), for copies that
    // are asked for the menu's pictures at the format's frame starts (other times decode as
    // without). Set on the page's own menu video; set again alike, the spools made stay.
    void spoolExcerptsBeside(
        const QString &path, const LMFFMovieFileOutputFormat &format, int runs, int runThreads);
    // Makes the spool of each of the page's moving buttons now rather than when the first
    // copy draws: their decoding holds none of the run's places, and starts before the
    // pieces have any. After spoolExcerptsBeside; nothing without it.
    void startSpools();
    // The runs of an excerpt's spool over a clip of sourcePixels (0: not known) when a 1080p
    // clip's has runs: fewer in proportion, at least one, never more. A run keeps ahead of
    // the pieces by decoding at their pace or quicker, and each holds a decoder's pictures:
    // a 720p clip decodes in one run more than twice as quickly as a 1080p one in each.
    static int spoolRuns(int runs, int64_t sourcePixels);
    static constexpr int64_t kSpoolRunPixels = int64_t(1920) * 1080;

    // The preview's: its frames are drawn, and its items reset by setCurrentTime, in order on
    // a thread of the menu's own, so that the player's thread never waits on a drawing or on
    // an item held by one. Set before the menu is played; off for production, which draws on
    // its own thread.
    void setDrawsOnItsOwnThread();
    bool drawsOnItsOwnThread() const { return m_ownThread.get() != nullptr; }

    // --- PlayableMovie: playback (DVDMenuVideoPlayer.cpp) ---
    bool isPlay() const override;
    // The clock plays; the music starts when the page has usable music.
    void play() override;
    void pause() override;
    // Keeps the music looping, faded and in step with the clock: the preview player's timer
    // calls it on every tick.
    void updatePlayerPlaySegment();
    // With force the music is always moved to its place for the clock; without, only when
    // further off than 0.2 s. Sets the music's fade gain. False, doing nothing, without
    // usable music.
    bool updatePlayerPlaySegment(bool force);
    // The music gain p into a repeat of the music with r left of it (microseconds): the
    // fade-out ramp within fadeOut of the end, else the fade-in ramp; limited to 0..1.
    static float musicGain(int64_t p, int64_t r, int64_t fadeIn, int64_t fadeOut);

private:
    // The frame at time (kCurrentTime: at the clock) drawn on the calling thread, given to
    // action.
    void drawFrame(int64_t time, const FrameAction &action);
    // The next frame's items, drawn on a thread of their own while this one is laid out.
    struct Ahead;
    // The items drawn ahead for time, waited for; null when what was drawn ahead is of
    // another time (a seek) or nothing was.
    std::shared_ptr<const DVDPage::ItemPictures> takeAhead(int64_t time);
    // While exporting, starts drawing the items of the frame after time (as far as this and
    // the request before tell) on a thread of their own.
    // own: the sources it draws from (DVDPage::itemPicturesAt), which outlive it.
    void drawAhead(const std::shared_ptr<DVDPage> &page, int64_t time, const DVDPage::Sources *own);

    // Calls the clock (when there is one), then every item of the page (unless a copy).
    template <class ClockCall, class ItemCall>
    void toClockAndItems(const ClockCall &clockCall, const ItemCall &itemCall) const;

    // The sources a copy draws from: made on its first frame, null when they could not be.
    const DVDPage::Sources *ownSources();
    // A copy's clock clip, made from the page's the first time (none when it cannot be:
    // the copy is silent then).
    void makeOwnClock();

    // The excerpts' spools the copies of one production share, made by startSpools or else
    // by the first copy that draws.
    struct Spools;
    std::shared_ptr<Spools> m_spools; // set before any copy is made

    // A copy's: the decoder threads its sources decode on, the spools, the sources once
    // made, and the clock clip its own is copied from.
    struct Copy
    {
        int decoderThreads = 0;
        std::shared_ptr<Spools> spools;
        bool tried = false;
        std::unique_ptr<DVDPage::Sources> sources;
        std::shared_ptr<VCMovie> clock;
    };
    std::unique_ptr<Copy> m_copy; // null for the page's own menu video; set before it is shared
    std::mutex m_copyMutex; // the making of the copy's sources and of its clock

    std::atomic<int> m_player_id { 0 };
    std::atomic<bool> m_exporting { false };
    std::mutex m_stillMutex; // the one below
    Platform::CIImage m_still; // a still page's picture while exporting, drawn on its first frame
    std::mutex m_aheadMutex; // the two below
    std::unique_ptr<Ahead> m_ahead;
    int64_t m_lastTime = -1;
    Platform::Guarded<std::shared_ptr<DVDPage>> m_menu;
    Platform::Guarded<std::shared_ptr<OwnDrawingThread>> m_ownThread; // null: the caller's
    Platform::Guarded<std::shared_ptr<VCMovie>> m_audioMovie;
};
