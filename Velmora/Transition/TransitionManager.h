#pragma once

#include "Transition/QuartzRenderManager.h"

// The catalogue of transitions between menu background pictures: the compositions of the
// "TransQuartzs.bundle" resource, listed for the user from "Dissolve", "Slide", "Swipe",
// "Swipe2", "Zoom Dissolve", "Circle Close" and "Circle Open" on.
class TransitionManager : public QuartzRenderManager
{
public:
    // The bundle of the application's resources.
    TransitionManager();
    explicit TransitionManager(const QString &bundlePath);

    // The shared catalogue, made on first use and kept for the process.
    static TransitionManager &manager();

    QString bundleResourceName() const override;

protected:
    QStringList preferredCompositionNames() const override;
};
