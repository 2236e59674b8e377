#pragma once

class VEPlayerCropView;

// What the crop and watermark overlay tells or asks the sheet that owns it; each member
// defaults to doing nothing (or no).
class VEPlayerCropViewDelegate
{
public:
    virtual ~VEPlayerCropViewDelegate() = default;

    // The overlay's rectangle was moved or resized by the user.
    virtual void playerCropDidChanged(VEPlayerCropView *view) { (void)view; }
    // The sheet shows its watermark tab (the overlay then neither dashes nor dims).
    virtual bool isEditWaterMark() const { return false; }
};
