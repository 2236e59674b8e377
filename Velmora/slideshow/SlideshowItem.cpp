/*
 * Keeps a slideshow's template names and timing, fills them from a template's information map, and
 * archives them. Merging copies the two names, the time for one photo, the maximum and the two
 * ratios, but leaves dDuration, the time in use, alone. Archiving covers all seven values, so the
 * chosen duration comes back with the project. Numbers are stored as found; RenderItem replaces
 * unusable ones when it computes with them.
 */
#include "slideshow/SlideshowItem.h"

#include "AppExtention/ArchivedValues.h"

#include <archive/ClassRegistry.h>
#include <archive/KeyedArchiver.h>

// Registers the class during static initialisation, so it is known before an archive is read.
static const bool registered = Platform::ClassRegistry::add<SlideshowItem>(
    QStringLiteral("SlideshowItem"), QStringLiteral("NSObject"));

namespace {

const QString kName = QStringLiteral("SI_SlideshowName");
const QString kIndexName = QStringLiteral("SI_ValidIndexsName");
const QString kBest = QStringLiteral("SI_BestDuration");
const QString kMax = QStringLiteral("SI_MaxDuration");
const QString kFirst = QStringLiteral("SI_FirstRatio");
const QString kLast = QStringLiteral("SI_LastRatio");
const QString kDuration = QStringLiteral("SI_Duration");

// A missing number reads as 0, which RenderItem's ratio and duration methods replace or treat as
// no duration.
double numberIn(const Platform::ValueMap &map, const char *key)
{
    const auto it = map.find(QLatin1String(key));
    return it == map.end() ? 0.0 : it->second.toDouble();
}

} // namespace

SlideshowItem::SlideshowItem() = default;

SlideshowItem::~SlideshowItem() = default;

void SlideshowItem::mergeFromDic(const Platform::ValueMap &information)
{
    // An empty map, as informationAtIndex gives past the end, must not wipe the current values.
    // Any other map overwrites all six fields: one with only "FirstRatio" would clear both names
    // and set the other numbers to 0.
    if (information.empty())
        return;
    const auto string = [&](const char *key) {
        const auto it = information.find(QLatin1String(key));
        return it == information.end() ? QString() : it->second.toString();
    };
    setStrSlideshowName(string("QuartzName"));
    setStrValidIndexsName(string("QuartzIndex"));
    // Takes "NormalDuration", the time for one photo, and not "BestDuration", which is the time of
    // the whole template, for example 40 seconds for 8 photos of 5.
    setDBestDuration(numberIn(information, "NormalDuration"));
    setDMaxDuration(numberIn(information, "MaxDuration"));
    setDFirstRatio(numberIn(information, "FirstRatio"));
    setDLastRatio(numberIn(information, "LastRatio"));
}

void SlideshowItem::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeObject(kName, Platform::ValueTraits<QString>::toValue(strSlideshowName()));
    coder.encodeObject(kIndexName, Platform::ValueTraits<QString>::toValue(strValidIndexsName()));
    coder.encodeDouble(kBest, dBestDuration());
    coder.encodeDouble(kMax, dMaxDuration());
    coder.encodeDouble(kFirst, dFirstRatio());
    coder.encodeDouble(kLast, dLastRatio());
    coder.encodeDouble(kDuration, dDuration());
}

void SlideshowItem::initWithCoder(Platform::KeyedUnarchiver &coder)
{
    // Uses the same keys as encodeWithCoder; a field added to one must be added to the other, or
    // it is lost on reopening.
    setStrSlideshowName(ArchivedValues::decodeString(coder, kName));
    setStrValidIndexsName(ArchivedValues::decodeString(coder, kIndexName));
    setDBestDuration(ArchivedValues::decodeDouble(coder, kBest));
    setDMaxDuration(ArchivedValues::decodeDouble(coder, kMax));
    setDFirstRatio(ArchivedValues::decodeDouble(coder, kFirst));
    setDLastRatio(ArchivedValues::decodeDouble(coder, kLast));
    setDDuration(ArchivedValues::decodeDouble(coder, kDuration));
}
