#pragma once

class QKeyEvent;
class RenderThumbnailView;

// What a strip thumbnail reports to its owner (the slideshow editor). Both default to doing
// nothing, so an owner implements only what it handles.
class RenderThumbnailViewDelegate
{
public:
    virtual ~RenderThumbnailViewDelegate() = default;
    // A press inside the thumbnail's picture.
    virtual void didClickOnRenderThumbnailView(RenderThumbnailView *) { }
    // Backspace or Delete on the focused thumbnail.
    virtual void didDeleteOnRenderThumbnailView(RenderThumbnailView *) { }
    // Any other key on the focused thumbnail; whether the owner took it.
    virtual bool didPressKeyOnRenderThumbnailView(RenderThumbnailView *, QKeyEvent *)
    {
        return false;
    }
};
