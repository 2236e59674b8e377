// Porter-Duff composites of premultiplied images, and the constant-colour generator.
#include "graphics/ImageKernels.h"

namespace Platform::ImageKernels {

std::vector<FilterDefinition> compositeFilterDefinitions()
{
    std::vector<FilterDefinition> defs;
    const struct
    {
        const char *name;
        CompositeOp op;
    } composites[] = {
        { "CISourceOverCompositing", CompositeOp::SourceOver },
        { "CISourceInCompositing", CompositeOp::SourceIn },
        { "CISourceOutCompositing", CompositeOp::SourceOut },
    };
    for (const auto &c : composites) {
        const CompositeOp op = c.op;
        defs.push_back({ QString::fromLatin1(c.name),
            { { QStringLiteral("inputImage"), QVariant() },
                { QStringLiteral("inputBackgroundImage"), QVariant() } },
            [op](const QVariantMap &in) {
                const CIImage bg = image(in, QStringLiteral("inputBackgroundImage"));
                if (bg.isNull())
                    return CIImage();
                return composite(image(in, QStringLiteral("inputImage")), bg, op);
            } });
    }
    defs.push_back({ QStringLiteral("CIConstantColorGenerator"),
        { { QStringLiteral("inputColor"), QVariant::fromValue(CIColor { 1, 1, 1, 1 }) } },
        [](const QVariantMap &in) {
            return CIImage::constantColor(color(in, QStringLiteral("inputColor"), { 1, 1, 1, 1 }));
        } });
    return defs;
}

} // namespace Platform::ImageKernels
