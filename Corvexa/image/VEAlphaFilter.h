#pragma once

#include <graphics/CIFilter.h>

#include <QVariantMap>

#include <memory>

// Scales a picture's opacity: every premultiplied component (colour and alpha alike) is
// multiplied by alpha, so the picture fades without changing colour. Registered as
// "VEAlphaFilter"; its inputs are "inputImage" and "alpha" (default 1, no change).
class VEAlphaFilter : public Platform::CIFilter
{
public:
    VEAlphaFilter();

    // Registers "VEAlphaFilter" with the filter registry; later calls do nothing.
    static void initialize();
    // The registry's constructor: a new filter (the name is not used).
    static std::shared_ptr<VEAlphaFilter> filterWithName(const QString &name = {});

    float alpha() const;
    void setAlpha(float alpha);
    Platform::CIImage inputImage() const;
    void setInputImage(const Platform::CIImage &image);

    // Same extent as the input; components are clamped to 0..255, so a factor below 0 gives
    // transparency and one above 1 saturates. Null when the input is not set.
    Platform::CIImage outputImage() const override;
    std::shared_ptr<Platform::CIFilter> copy() const override;

protected:
    VEAlphaFilter(const VEAlphaFilter &) = default;
};
