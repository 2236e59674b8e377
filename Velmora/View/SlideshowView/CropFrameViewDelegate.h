#pragma once

// What the crop frame tells its owner (the crop sheet) after every move or resize step.
class CropFrameViewDelegate
{
public:
    virtual ~CropFrameViewDelegate() = default;
    virtual void updateCropRatioRectInformation() { }
};
