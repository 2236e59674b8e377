#pragma once

class QuartzPreviewView;

// What a template tile of the theme chooser reports to its owner. Each defaults to doing
// nothing.
class QuartzPreviewViewDelegate
{
public:
    virtual ~QuartzPreviewViewDelegate() = default;
    virtual void didEnterQuartzPreview(QuartzPreviewView *) { }
    virtual void didExitQuartzPreview(QuartzPreviewView *) { }
    virtual void didChooseQuartzPreview(QuartzPreviewView *) { }
    // On every preview tick, with the tile's preview time in seconds.
    virtual void makeQuartzRendererImageOf(QuartzPreviewView *, double) { }
};
