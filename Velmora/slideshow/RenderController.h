#pragma once

#include "slideshow/QuartzController.h"

#include <archive/Value.h>

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class SlideshowRenderer;
class TolvaneRenderer;

// The slideshow template library, shared by everything that draws or lists templates: the
// slideshow model takes its default template from it, the frame engines and the theme
// chooser make their renderers from it.
//
// A template's property list has "QuartzName" (file name of its main composition and the
// template's name), "QuartzIndex" (file name of its index composition; absent or "" for
// none), "ThumbnailName", "NormalDuration", "MaxDuration", "BestDuration" (seconds),
// "FirstRatio", "LastRatio" and "BestCount"; the library hands the numbers out completed
// (QuartzController::completedInformation). Asking for a renderer, callers add
// "RenderingWidth" and "RenderingHeight" in pixels to a copy.
//
// Threads: loaded once and never changed afterwards; any thread may read it and make
// renderers from it. The renderers share the loaded compositions.
class RenderController
{
public:
    explicit RenderController(const QString &pluginFolder);

    // The library of the "Slideshows.plugin" resource folder, loaded on the first call and
    // kept for the life of the process.
    static RenderController &sharedRenderController();
    static QString pluginPath();
    // informationOfName("Cube New.qtz") of the shared library.
    static std::optional<Platform::ValueMap> defaultInformation();
    static QString defaultTemplateName();

    const QuartzController &oSlideshowQuartzController() const { return m_templates; }
    size_t quartzsCount() const;
    // A copy of that template's property list; empty past the end.
    Platform::ValueMap informationAtIndex(size_t index) const;
    // The first template of that "QuartzName"; nothing when none has it.
    std::optional<Platform::ValueMap> informationOfName(const QString &name) const;
    std::shared_ptr<const QuartzItem> quartzItemWithInformation(
        const Platform::ValueMap &information) const;
    QImage thumbnailWithInformation(const Platform::ValueMap &information) const;

    // New renderers at "RenderingWidth" x "RenderingHeight" of the information's template:
    // of its main composition for previews, of its main composition with the slideshow's
    // ports and snapshot for the frame engine, and of its index composition. Null when the
    // template or that composition is missing or the size has a zero side.
    std::shared_ptr<TolvaneRenderer> renderWithInformation(
        const Platform::ValueMap &information) const;
    std::shared_ptr<SlideshowRenderer> slideshowRendererWithInformation(
        const Platform::ValueMap &information) const;
    std::shared_ptr<TolvaneRenderer> indexsRenderWithInformation(
        const Platform::ValueMap &information) const;

private:
    template <class Renderer>
    std::shared_ptr<Renderer> rendererOf(const Platform::ValueMap &information,
        std::shared_ptr<const Platform::QCComposition> (QuartzItem::*composition)() const) const;

    QuartzController m_templates;
};
