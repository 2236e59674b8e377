/*
 * Points the catalogue at the transition bundle and sets which transitions come first in display
 * order.
 */
#include "Transition/TransitionManager.h"

TransitionManager::TransitionManager()
{
    // Called here and not in the base constructor, because only now does the virtual
    // bundleResourceName reach this class's override.
    loadBundle(quartzRenderResourceBundlePath());
}

TransitionManager::TransitionManager(const QString &bundlePath)
    : QuartzRenderManager(bundlePath)
{
}

TransitionManager &TransitionManager::manager()
{
    static TransitionManager *const shared = new TransitionManager;
    return *shared;
}

QString TransitionManager::bundleResourceName() const
{
    return QStringLiteral("TransQuartzs");
}

QStringList TransitionManager::preferredCompositionNames() const
{
    return { QStringLiteral("Dissolve"), QStringLiteral("Slide"), QStringLiteral("Swipe"),
        QStringLiteral("Swipe2"), QStringLiteral("Zoom Dissolve"), QStringLiteral("Circle Close"),
        QStringLiteral("Circle Open") };
}
