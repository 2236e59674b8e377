#pragma once

#include "slideshow/QuartzItem.h"

#include <archive/Value.h>

#include <QString>

#include <memory>
#include <vector>

// The slideshow templates of one plug-in folder, loaded once. Every file below the folder,
// at any depth, named "*.plist" describes a template (see RenderController for its keys);
// the files it names lie beside it. Items keep the order the folder listing gives (name
// order, BundleResources::filesBelow), which is the order of the theme chooser's grid.
//
// Never changes after construction, so any thread may read it.
class QuartzController
{
public:
    QuartzController() = default; // no templates
    // initWithQuartzDicrotyPath: loads the folder.
    explicit QuartzController(const QString &folder);

    const std::vector<std::shared_ptr<const QuartzItem>> &mtAryQuartzItems() const
    {
        return m_items;
    }
    // The first item of that "QuartzName" (compared whole, extension included), or null.
    std::shared_ptr<const QuartzItem> getQuartzItemByName(const QString &name) const;
    int getQuartzIndexByName(const QString &name) const;

    // A template's property list with every number the library hands out made usable:
    // "NormalDuration", "MaxDuration", "FirstRatio" and "LastRatio" that are missing, not
    // numbers, not finite or not above 0 take their defaults (5, 20, 1, 1, the defaults of a
    // new slideshow); "BestCount" is a whole number from 1 to 8 (8 when missing), as there
    // are 8 sample pictures; a missing or unusable "BestDuration" becomes the template time
    // of "BestCount" photos.
    static Platform::ValueMap completedInformation(const Platform::ValueMap &information);

    static constexpr int maxBestCount = 8;

private:
    void setupQuartzWithquartzDictoryPath(const QString &folder);

    std::vector<std::shared_ptr<const QuartzItem>> m_items;
};
