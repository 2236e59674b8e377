/*
 * Answers questions about the loaded slideshow templates and makes renderers from them. A request
 * carries a template's information map: its "QuartzName" picks the item from the library, and the
 * item supplies the thumbnail or the composition. The rendering size comes from the caller's map
 * instead, since the stored information belongs to the template and is shared. The three renderer
 * methods go through one template helper and differ only in renderer class and composition.
 */
#include "slideshow/RenderController.h"

#include "slideshow/SlideshowRenderer.h"
#include "slideshow/TolvaneRenderer.h"

#include <files/BundleResources.h>

namespace {

QString stringIn(const Platform::ValueMap &map, const char *key)
{
    const auto it = map.find(QLatin1String(key));
    return it == map.end() ? QString() : it->second.toString();
}

// A missing side counts as 0, so a map without the rendering keys ends as a size with a zero side,
// for which no renderer is made.
QSizeF renderingSize(const Platform::ValueMap &information)
{
    auto number = [&](const char *key) {
        const auto it = information.find(QLatin1String(key));
        return it == information.end() ? 0.0 : it->second.toDouble();
    };
    return QSizeF(number("RenderingWidth"), number("RenderingHeight"));
}

} // namespace

RenderController::RenderController(const QString &pluginFolder)
    : m_templates(pluginFolder)
{
}

RenderController &RenderController::sharedRenderController()
{
    // The static is initialised once even when several threads make the first call. The object is
    // never deleted, so references to it stay valid while other statics are destroyed at exit.
    static RenderController *const shared = new RenderController(pluginPath());
    return *shared;
}

QString RenderController::pluginPath()
{
    return BundleResources::pathForResource(QStringLiteral("Slideshows"), QStringLiteral("plugin"));
}

QString RenderController::defaultTemplateName()
{
    return QStringLiteral("Cube New.qtz");
}

std::optional<Platform::ValueMap> RenderController::defaultInformation()
{
    return sharedRenderController().informationOfName(defaultTemplateName());
}

size_t RenderController::quartzsCount() const
{
    return m_templates.mtAryQuartzItems().size();
}

Platform::ValueMap RenderController::informationAtIndex(size_t index) const
{
    const auto &items = m_templates.mtAryQuartzItems();
    // An index past the end gives an empty map, which SlideshowItem::mergeFromDic ignores.
    return index < items.size() ? items[index]->dicInformation() : Platform::ValueMap();
}

std::optional<Platform::ValueMap> RenderController::informationOfName(const QString &name) const
{
    const auto item = m_templates.getQuartzItemByName(name);
    if (!item)
        return std::nullopt;
    return item->dicInformation();
}

std::shared_ptr<const QuartzItem> RenderController::quartzItemWithInformation(
    const Platform::ValueMap &information) const
{
    // Only the name is looked up, so a map whose numbers were changed by the caller still finds
    // its template.
    return m_templates.getQuartzItemByName(stringIn(information, "QuartzName"));
}

QImage RenderController::thumbnailWithInformation(const Platform::ValueMap &information) const
{
    const auto item = quartzItemWithInformation(information);
    return item ? item->imgThumbnail() : QImage();
}

// The member pointer chooses which composition of the item is drawn. An unknown template gives
// null here, while a null composition is passed on to initOffScreenWithSize. The definition can
// stay in this source file because the methods below are the ones that instantiate it.
template <class Renderer>
std::shared_ptr<Renderer> RenderController::rendererOf(const Platform::ValueMap &information,
    std::shared_ptr<const Platform::QCComposition> (QuartzItem::*composition)() const) const
{
    const auto item = quartzItemWithInformation(information);
    return item
        ? Renderer::initOffScreenWithSize(renderingSize(information), (*item.*composition)())
        : nullptr;
}

std::shared_ptr<TolvaneRenderer> RenderController::renderWithInformation(
    const Platform::ValueMap &information) const
{
    return rendererOf<TolvaneRenderer>(information, &QuartzItem::oComposition);
}

std::shared_ptr<SlideshowRenderer> RenderController::slideshowRendererWithInformation(
    const Platform::ValueMap &information) const
{
    return rendererOf<SlideshowRenderer>(information, &QuartzItem::oComposition);
}

std::shared_ptr<TolvaneRenderer> RenderController::indexsRenderWithInformation(
    const Platform::ValueMap &information) const
{
    return rendererOf<TolvaneRenderer>(information, &QuartzItem::oCompositionIndexs);
}
