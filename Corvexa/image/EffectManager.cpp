/*
 * Builds a fixed table of named image effects into ready filters and hands out copies of them. The
 * table describes each preset as one or more steps; makeStep() turns a step into a configured
 * filter, and makePreset() chains several steps through an ArrayFilter. The manager does this
 * once, in its constructor, and keeps the filters by name beside a list of names in table order.
 * Lookups copy the stored filter, so callers can set inputs without changing the preset.
 */
#include "image/EffectManager.h"

#include "core/CorvexaLog.h"
#include "image/ArrayFilter.h"

#include <graphics/CIColor.h>
#include <graphics/CIVector.h>

#include <initializer_list>
#include <utility>
#include <vector>

using Platform::CIColor;
using Platform::CIFilter;
using Platform::CIVector;

namespace {

// Scalar inputs are single-precision numbers, kept as the double of that float; vectors
// and colours are doubles.
QVariant num(float v)
{
    // Widening keeps the float's rounding: num(1.353f) is the float nearest to 1.353, not the
    // double 1.353, so comparing it with a double literal would fail.
    return QVariant(double(v));
}
QVariant vec(double x, double y)
{
    return QVariant::fromValue(CIVector::make(x, y));
}
QVariant vec(double x, double y, double z)
{
    return QVariant::fromValue(CIVector::make(x, y, z));
}
QVariant rgb(double r, double g, double b)
{
    return QVariant::fromValue(CIColor { r, g, b, 1.0 });
}

// One filter to create and the inputs to set on it; inputs not listed are left as the new filter
// has them. The names are string literals, so the bare pointers stay valid.
struct Step
{
    const char *filter;
    std::vector<std::pair<const char *, QVariant>> inputs;
};

// Steps run in list order, each on the output of the one before.
struct Preset
{
    const char *name;
    std::vector<Step> steps; // two or more make an ArrayFilter
};

const std::vector<Preset> &presetTable()
{
    // Built on the first call and kept; initialization of a local static is thread-safe. The order
    // of the entries becomes the order of the effect names.
    static const std::vector<Preset> table = [] {
        const char *sat = "inputSaturation", *bri = "inputBrightness", *con = "inputContrast";
        const char *color = "inputColor", *intensity = "inputIntensity", *radius = "inputRadius";
        // Arguments are saturation, brightness and contrast, in that order; a saturation of 0, as
        // in "1935", removes the colour.
        auto controls = [=](float s, float b, float c) {
            return Step { "CIColorControls",
                { { sat, num(s) }, { bri, num(b) }, { con, num(c) } } };
        };
        // Components run from 0 to 1. Presets given in 0 to 255 steps divide by 255.0, so 153
        // becomes 0.6; dividing by the integer 255 would give 0.
        auto mono = [=](double r, double g, double b) {
            return Step { "CIColorMonochrome",
                { { color, rgb(r, g, b) }, { intensity, num(1.0f) } } };
        };
        // Used by both "Glow" and "Gloom". Only the description is shared, as makeStep() creates a
        // new filter for each preset.
        const Step gloom { "CIGloom", { { radius, num(30.0f) }, { intensity, num(1.0f) } } };
        return std::vector<Preset> {
            { "1935", { controls(0, 0.00949f, 1.353f) } },
            { "1955", { controls(0, 0.3592f, 1.6258f) } },
            { "1960", { controls(0.664f, 0.2781f, 1.407f) } },
            { "1970", { controls(0.8281f, 0.1744f, 1.5788f) } },
            { "Color Invert", { { "CIColorInvert", {} } } },
            { "Exposure", { { "CIExposureAdjust", { { "inputEV", num(3.0f) } } } } },
            { "Blur", { { "CIGaussianBlur", { { radius, num(10.0f) } } } } },
            { "Sharpen", { { "CISharpenLuminance", { { "inputSharpness", num(10.0f) } } } } },
            { "Vibrance", { controls(1.58f, -0.02f, 1.08f) } },
            { "Big Softie", { controls(0.718f, 0, 1.0f) } },
            { "SpotLight",
                { { "CISpotLight",
                    { { "inputLightPosition", vec(400, 400, 1000) },
                        { "inputLightPointsAt", vec(200, 200, 0) }, { bri, num(4.5f) },
                        { "inputConcentration", num(1.5f) },
                        { color, QVariant::fromValue(CIColor { 1, 1, 1, 1 }) } } } } },
            { "Line Screen",
                { { "CILineScreen",
                    { { "inputCenter", vec(0, 0) }, { "inputAngle", num(180.0f) },
                        { "inputWidth", num(5.0f) }, { "inputSharpness", num(0.7f) } } } } },
            { "Black White", { mono(0.6, 0.6, 0.6) } },
            { "Blackout B&W",
                { mono(0.6, 0.6, 0.6), { "CIExposureAdjust", { { "inputEV", num(2.5478f) } } } } },
            { "Color Control", { { "CIHueAdjust", { { "inputAngle", num(3.14f) } } } } },
            { "Monochrome", { mono(132 / 255.0, 97 / 255.0, 153 / 255.0) } },
            { "Glow", { gloom, controls(1.0f, 0.25f, 2.2f) } },
            { "Gloom", { gloom } },
            { "Bloom", { { "CIBloom", { { radius, num(40.0f) }, { intensity, num(1.0f) } } } } },
            { "Pixellate",
                { { "CIHexagonalPixellate",
                    { { "inputCenter", vec(0, 0) }, { "inputScale", num(8.0f) } } } } },
            { "Bright", { controls(1.9f, 0.3f, 1.78f) } },
            { "Copper", { mono(43 / 255.0, 222 / 255.0, 248 / 255.0) } },
            { "Classical", { { "CISepiaTone", { { intensity, num(1.0f) } } } } },
            { "New Effection", { mono(252 / 255.0, 146 / 255.0, 41 / 255.0) } },
        };
    }();
    return table;
}

std::shared_ptr<CIFilter> makeStep(const Step &step)
{
    // Null when no filter can be made under this name; the caller then gives up the whole preset.
    std::shared_ptr<CIFilter> f = CIFilter::filterWithName(QString::fromLatin1(step.filter));
    if (!f)
        return nullptr;
    for (const auto &[key, value] : step.inputs)
        f->setValue(QString::fromLatin1(key), value);
    return f;
}

std::shared_ptr<CIFilter> makePreset(const Preset &preset)
{
    // A single step is returned as the plain filter, without a chain around it.
    if (preset.steps.size() == 1)
        return makeStep(preset.steps.front());
    auto chain = ArrayFilter::filterWithName();
    QList<std::shared_ptr<CIFilter>> members;
    for (const Step &step : preset.steps) {
        auto member = makeStep(step);
        // A chain lacking one step would show a different effect, so the preset is dropped
        // entirely: "Glow" without its colour controls would look just like "Gloom".
        if (!member)
            return nullptr;
        members.append(std::move(member));
    }
    chain->setFilters(members);
    return chain;
}

} // namespace

EffectManager::EffectManager()
    : m_effects(makeEffects())
{
}

EffectManager &EffectManager::manager()
{
    // Created on first use and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static EffectManager *shared = [] {
        ArrayFilter::initialize();
        return new EffectManager;
    }();
    return *shared;
}

EffectManager::Effects EffectManager::makeEffects()
{
    Effects effects;
    for (const Preset &preset : presetTable()) {
        const QString name = QString::fromUtf8(preset.name);
        if (auto filter = makePreset(preset))
            effects.filters.insert(name, std::move(filter));
        else
            qCWarning(lcCorvexa) << "EffectManager: cannot make the preset" << name;
        // The name is listed even when its filter could not be made. effectNames can therefore be
        // longer than filters, and looking up such a name gives null.
        effects.effectNames.append(name);
    }
    return effects;
}

const EffectManager::Effects &EffectManager::effects() const
{
    return m_effects;
}

std::shared_ptr<CIFilter> EffectManager::filterWithName(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    const auto it = m_effects.filters.constFind(name);
    // Copying a chain also copies its members, so two callers asking for "Glow" can render
    // independently.
    return it == m_effects.filters.cend() ? nullptr : (*it)->copy();
}

QStringList EffectManager::allFilterNames() const
{
    return m_effects.effectNames;
}

QList<std::shared_ptr<CIFilter>> EffectManager::allFilters()
{
    const EffectManager &m = manager();
    QList<std::shared_ptr<CIFilter>> filters;
    // Goes by the name list to keep table order. Names without a filter are skipped, so positions
    // match allFilterNames() only when every preset was made.
    for (const QString &name : m.m_effects.effectNames) {
        if (auto f = m.filterWithName(name))
            filters.append(std::move(f));
    }
    return filters;
}
