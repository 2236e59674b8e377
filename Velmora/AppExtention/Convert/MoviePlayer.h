#pragma once

#include <graphics/CIImage.h>
#include <timeline/LMMoviePlayer.h>

#include <cstdint>
#include <memory>

class VCMovie;

// The preview player of one clip: the engine's timer-driven player under the names the
// application uses. Preview mode (isPreview) plays only between the segment's start and
// stop, with its fades. The chapter-marker editor, the page-music dialog and the slideshow
// music editor use it as it is; the other preview players derive from it.
//
// Threads: main thread only, like its base.
class MoviePlayer : public LMMoviePlayer
{
public:
    MoviePlayer();
    ~MoviePlayer() override;

    // Seeks the movie (microseconds on the player's time axis); the frame is refreshed on
    // the next tick.
    virtual void seek(int64_t time);
    bool isPreview() const { return isApplyEffect(); }
    void setIsPreview(bool preview) { setIsApplyEffect(preview); }
    // The segment played, when it is a clip; null otherwise.
    std::shared_ptr<VCMovie> vcMovie() const;
    void setVcMovie(std::shared_ptr<VCMovie> clip);

    // The picture to show: the stored frame as the clip edits it at the movie's clock,
    // blur regions included (PlayableClip::editedImageOfFrame, as the converter writes it);
    // the frame's own edited picture for a segment that is no clip. Null without a frame.
    Platform::CIImage currentEffectImage();

    // When not playing, makes the next tick redraw the current frame.
    void flushPlayImage();
    // Pauses; the position stays.
    void stop();
};
