#pragma once

#include <graphics/CIImage.h>

#include <QSizeF>

#include <memory>

class LMBitmapImage;

// What players, display views and the converter ask of a frame. LMMovieImage answers it
// for decoded video; the production's substitute frames answer it for menu pages and
// slideshows. Every member has a default, so a frame overrides only what it can answer.
// Sizes are pixels.
class PlayableFrame
{
public:
    virtual ~PlayableFrame() = default;

    // The source picture's pixel size.
    virtual QSizeF originSize() const { return {}; }
    // The source picture's size as meant to be seen (corrected for non-square pixels);
    // zero when not known.
    virtual QSizeF displaySize() const { return {}; }
    // The size of the edited picture.
    virtual QSizeF outputSize() const { return {}; }
    // The source picture without edits; null when there is none.
    virtual Platform::CIImage currentCIImage() { return {}; }
    // The edited picture, extent (0, 0) to outputSize; null when there is none.
    virtual Platform::CIImage currentEffectImage() { return {}; }
    // A frame that keeps showing this frame (a snapshot). A substitute frame may answer
    // itself; the default answers null, meaning "no snapshot, keep the frame you have".
    virtual std::shared_ptr<PlayableFrame> getReferencedMovieImage() { return {}; }
    // Draws the edited picture into the bitmap. False when the frame does not draw
    // itself: the caller then draws currentEffectImage.
    virtual bool drawToBitmapImage(LMBitmapImage &bitmap)
    {
        (void)bitmap;
        return false;
    }
};
