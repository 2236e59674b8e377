#pragma once

#include <archive/Object.h>
#include <threads/Guarded.h>
#include <timeline/PlayableMovie.h>

#include <cstdint>
#include <memory>
#include <vector>

class AudioPlayer;
class AutoTimePlayer;
class ImageItemRenderCtrl;
class OwnDrawingThread;
class RenderItem;
class VCMovie;

// A photo slideshow presented as a movie, so that it sits in a title like any clip: its
// frames come from the shared slideshow renderer (ImageItemRenderCtrl), its clock is a wall
// clock, and its music plays on the shared music player in preview; production encodes the
// music on its own (musicVcMovies) and pairs it with this movie (ImageAudioVideo). The movie
// has no samples and no edit settings: key-value access to an edit key ("saturation")
// reads null and writes nothing, through the default key table. A copy with its own sources
// (copyWithOwnSources) draws through a renderer of its own instead, so that the pieces of a
// title draw their frames side by side.
//
// Threads: the preview and thumbnails call on the main thread, the converter on its own.
// The wall clock locks its own state; a renderer renders one frame at a time.
class ImageRenderVideo : public Platform::Object, public PlayableMovie
{
public:
    using MovieList = std::vector<std::shared_ptr<VCMovie>>;

    // Frame sizes: a 4:3 project (menu design size within 0.1 of 4:3) renders at 960 x 720,
    // any other at 960 x 540.
    static QSizeF videoSizeForDesignSize(const QSizeF &designSize);

    // A new wall clock standing at 0.
    ImageRenderVideo();
    ~ImageRenderVideo() override;

    std::shared_ptr<RenderItem> imageRender() const { return m_imageRender.get(); }
    void setImageRender(std::shared_ptr<RenderItem> item) { m_imageRender.set(std::move(item)); }
    std::shared_ptr<AutoTimePlayer> player() const { return m_player.get(); }
    void setPlayer(std::shared_ptr<AutoTimePlayer> player) { m_player.set(std::move(player)); }

    // The slideshow's music laid out over its length.
    MovieList musicVcMovies() const;
    // The shared music player.
    static std::shared_ptr<AudioPlayer> linePlayer();
    // Has the shared renderer set up again for the next frame.
    static void clearImageRenderCache();

    // --- PlayableMovie ---
    // The slideshow's length, truncated to microseconds; 0 without one.
    int64_t duration() const override;
    int64_t currentTime() const override;
    // The wall clock, then the music player, then the renderer's set-up (a copy's own) is
    // cleared.
    void setCurrentTime(int64_t time) override;
    bool isPlay() const override;
    // The clock plays; the music player is given the music and plays from the clock's time.
    void play() override;
    void pause() override;
    bool hasVideo() const override { return true; }
    bool hasAudio() const override { return false; }
    // The frame at the time (kCurrentTime: at the clock) at videoSize, rendered on the
    // calling thread when waited for, the action running before this returns. Else (the
    // preview's players) it is rendered on a thread of the movie's own, the clock read when
    // its rendering starts, and the action runs there later (never when the movie has gone).
    void decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone) override;
    void decodeCurrentImageWithAction(FrameAction action) override;
    // No samples: false, the buffer untouched.
    bool readSample(float *samples, size_t length, int nb_stream, int frame) override;
    int64_t currentVideoMediaMaxTime() const override { return int64_t(36000) * 1000000; }
    // The frame at the time at videoSize, stretched to the size; null while the renderer
    // has nothing.
    QImage thumbnailAtTime(int64_t time, const QSizeF &size) override;
    // From the open project's menu design size (none counts as 16:9).
    QSizeF videoSize() const override;
    QSizeF outputVideoSize() const override { return videoSize(); }
    // The same slideshow over a frame renderer of its own; its clock stands at 0.
    std::shared_ptr<PlayableMovie> copyWithOwnSources(int videoDecoderThreads = 0) const override;

private:
    // The copy's own renderer, else the shared one.
    ImageItemRenderCtrl &renderer() const;
    // The frame at a time of the slideshow (microseconds).
    Platform::CIImage renderFrame(int64_t time) const;

    Platform::Guarded<std::shared_ptr<RenderItem>> m_imageRender;
    Platform::Guarded<std::shared_ptr<AutoTimePlayer>> m_player;
    // The frame at the time given to the action, on the calling thread.
    void drawFrame(int64_t time, const FrameAction &action) const;

    // A copy's own renderer; null: the shared one. Set before the copy is handed out.
    std::shared_ptr<ImageItemRenderCtrl> m_renderer;
    // Where frames not waited for are rendered; made on the first.
    Platform::Guarded<std::shared_ptr<OwnDrawingThread>> m_ownThread;
};
