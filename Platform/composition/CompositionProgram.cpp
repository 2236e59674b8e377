/*
 * Looks a drawing program up by name, builds it from its parameters, and provides the readers that
 * programs share for parameters and inputs. The table entry that matches takes over the parameters
 * and the error text, so this code reports just an unknown program or transition name. The readers
 * do not fail on a missing, mistyped or non-finite value but return a fallback, so a program can
 * be built from an empty parameter map if its own maker allows it.
 */
#include "composition/CompositionProgram.h"

#include "composition/PhotoIndexProgram.h"
#include "composition/PhotoSequenceProgram.h"
#include "composition/TransitionProgram.h"

#include <QColor>

#include <cmath>
#include <functional>

namespace Platform {

namespace {

using Maker = std::function<std::shared_ptr<const CompositionProgram>(
    const ValueMap &parameters, QString *error)>;

struct ProgramEntry
{
    const char *name;
    Maker make;
};

// Built on the first call, which C++ makes safe when several threads arrive at once. The order of
// the entries is also the order of programNames.
const std::vector<ProgramEntry> &programTable()
{
    static const std::vector<ProgramEntry> table = {
        { "PhotoSequence", PhotoSequenceProgram::make },
        { "PhotoIndex", PhotoIndexProgram::make },
        { "Transition", TransitionProgram::make },
    };
    return table;
}

} // namespace

CompositionProgram::~CompositionProgram() = default;

QStringList CompositionProgram::outputKeys() const
{
    return {};
}

std::optional<CompositionProgram::FrameKey> CompositionProgram::frameKey(
    double, const QVariantMap &) const
{
    return std::nullopt;
}

const QString &CompositionProgram::timeInput()
{
    static const QString key = QStringLiteral("Time");
    return key;
}

std::shared_ptr<const CompositionProgram> CompositionProgram::make(
    const QString &name, const ValueMap &parameters, QString *error)
{
    // The match is exact and case-sensitive.
    for (const ProgramEntry &entry : programTable())
        if (name == QLatin1String(entry.name))
            return entry.make(parameters, error);
    if (error)
        *error = QStringLiteral("no drawing program named \"%1\"").arg(name);
    return nullptr;
}

QStringList CompositionProgram::programNames()
{
    QStringList names;
    for (const ProgramEntry &entry : programTable())
        names << QLatin1String(entry.name);
    return names;
}

double CompositionProgram::number(const ValueMap &parameters, const QString &key, double fallback)
{
    const auto it = parameters.find(key);
    if (it == parameters.end() || !it->second.isNumber())
        return fallback;
    // NaN must stop here, since std::clamp in a caller would let it through.
    const double value = it->second.toDouble();
    return std::isfinite(value) ? value : fallback;
}

QString CompositionProgram::string(
    const ValueMap &parameters, const QString &key, const QString &fallback)
{
    const auto it = parameters.find(key);
    return it == parameters.end() || it->second.type() != Value::Type::String
        ? fallback
        : it->second.toString();
}

CompositionPixel CompositionProgram::colour(
    const ValueMap &parameters, const QString &key, CompositionPixel fallback)
{
    const QString text = string(parameters, key, {});
    const QColor c = QColor::fromString(text);
    // QColor also accepts names such as "red" and forms such as "#rgb" or "#aarrggbb"; the prefix
    // and the length of 7 rule these out. A missing key reads as empty text and takes the fallback
    // too.
    if (!text.startsWith(QLatin1Char('#')) || text.size() != 7 || !c.isValid())
        return fallback;
    return CompositionCanvas::premultiplied(c.redF(), c.greenF(), c.blueF());
}

PhotoTimeline CompositionProgram::timeline(const ValueMap &parameters)
{
    return PhotoTimeline(number(parameters, QStringLiteral("PhotoDuration"), 5),
        number(parameters, QStringLiteral("FirstRatio"), 1),
        number(parameters, QStringLiteral("LastRatio"), 1),
        number(parameters, QStringLiteral("TransitionDuration"), 0));
}

std::optional<PictureTransition::Kind> CompositionProgram::transitionOf(
    const ValueMap &parameters, QString *error)
{
    // A missing or non-string "Transition" becomes the empty name, and kindNamed decides whether
    // that is a kind.
    const QString name = string(parameters, QStringLiteral("Transition"), {});
    const auto kind = PictureTransition::kindNamed(name);
    if (!kind && error)
        *error = QStringLiteral("no transition named \"%1\"").arg(name);
    return kind;
}

// Looser than number: QVariant also converts numeric text, so the string "0.5" gives 0.5.
double CompositionProgram::numberInput(const QVariantMap &inputs, const QString &key)
{
    const QVariant value = inputs.value(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

} // namespace Platform
