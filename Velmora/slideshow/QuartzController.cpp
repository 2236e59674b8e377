/*
 * Loads the slideshow templates found below a folder into a list of items in listing order, and
 * finds them again by name. For each property list the dictionary is read and checked, its numbers
 * are completed, and the compositions and thumbnail it names are loaded from the directory it lies
 * in. A property list that cannot be read drops its template, while a composition or thumbnail
 * that fails to load only leaves a null in the item. The constructor does all the loading; the
 * lookups then just read the list.
 */
#include "slideshow/QuartzController.h"

#include "AppExtention/VelmoraLog.h"

#include <archive/KeyedUnarchiver.h>
#include <archive/PropertyListCheck.h>
#include <files/BundleResources.h>
#include <graphics/BoundedPicture.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Template thumbnails are shown at 160 x 120.
constexpr QSize maxThumbnailSize(640, 480);

struct NumberDefault
{
    const char *key;
    double value;
};

// The defaults of a new slideshow's timing.
constexpr NumberDefault numberDefaults[] = {
    { "NormalDuration", 5.0 },
    { "MaxDuration", 20.0 },
    { "FirstRatio", 1.0 },
    { "LastRatio", 1.0 },
};

// A missing key gives a null string, so callers treat it like an empty name with one isEmpty test.
QString stringIn(const Platform::ValueMap &map, const char *key)
{
    const auto it = map.find(QLatin1String(key));
    return it == map.end() ? QString() : it->second.toString();
}

// The number under key when it is a finite number above 0.
std::optional<double> positiveIn(const Platform::ValueMap &map, const char *key)
{
    const auto it = map.find(QLatin1String(key));
    if (it == map.end() || !it->second.isNumber())
        return std::nullopt;
    const double value = it->second.toDouble();
    if (!std::isfinite(value) || !(value > 0))
        return std::nullopt;
    return value;
}

// The template's dictionary; none, with the reason in *error, when it cannot be read.
std::optional<Platform::ValueMap> readList(const QString &path, QString *error)
{
    const Platform::Value list = Platform::KeyedUnarchiver::propertyListValueOfFile(
        path, Platform::PropertyListCheck::slideshowTemplate, error);
    // Failure is told by the text in *error and not by the value, so the string must be empty on
    // entry; text left from an earlier file would make a good one look unreadable.
    if (!error->isEmpty())
        return std::nullopt;
    if (list.type() != Platform::Value::Type::Map) {
        *error = QStringLiteral("the slideshow template is no dictionary");
        return std::nullopt;
    }
    return list.toMap();
}

// Returns null on failure after logging the reason, so the caller can store the result as it is
// and keep the template.
std::shared_ptr<const Platform::QCComposition> loadComposition(const QString &path)
{
    QString error;
    auto composition = Platform::QCComposition::compositionWithFile(path, &error);
    if (!composition)
        qCWarning(lcVelmora).noquote() << "slideshow template: cannot load" << error;
    return composition;
}

} // namespace

QuartzController::QuartzController(const QString &folder)
{
    setupQuartzWithquartzDictoryPath(folder);
}

void QuartzController::setupQuartzWithquartzDictoryPath(const QString &folder)
{
    m_items.clear();
    for (const QString &listPath : BundleResources::filesBelow(folder, QStringLiteral("plist"))) {
        // Declared inside the loop because readList needs an empty string for each file.
        QString why;
        const std::optional<Platform::ValueMap> list = readList(listPath, &why);
        if (!list) {
            qCWarning(lcVelmora).noquote() << "slideshow template skipped:" << listPath << why;
            continue;
        }
        const Platform::ValueMap information = completedInformation(*list);
        const QDir beside = QFileInfo(listPath).dir();
        const QString name = stringIn(information, "QuartzName");
        const QString indexName = stringIn(information, "QuartzIndex");
        const QString thumbnailName = stringIn(information, "ThumbnailName");
        // The empty name is tested first because filePath of an empty name gives the directory
        // itself, which is no picture.
        QImage thumbnail = thumbnailName.isEmpty()
            ? QImage()
            : Platform::BoundedPicture::decodeFile(
                beside.filePath(thumbnailName), maxThumbnailSize, &why);
        if (thumbnail.isNull()) {
            thumbnail = QImage();
            qCInfo(lcVelmora).noquote() << QStringLiteral("%1\n").arg(thumbnailName);
        }
        // The item is added even when a composition is null, so it keeps its place in the list and
        // its information stays available.
        m_items.push_back(std::make_shared<const QuartzItem>(
            name.isEmpty() ? nullptr : loadComposition(beside.filePath(name)),
            indexName.isEmpty() ? nullptr : loadComposition(beside.filePath(indexName)), name,
            thumbnail, information));
    }
}

std::shared_ptr<const QuartzItem> QuartzController::getQuartzItemByName(const QString &name) const
{
    const int index = getQuartzIndexByName(name);
    return index < 0 ? nullptr : m_items[size_t(index)];
}

int QuartzController::getQuartzIndexByName(const QString &name) const
{
    // Items are compared from the front, so of two templates with the same name the earlier in the
    // listing is found and the later can be reached by index only.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->strQuartzName() == name)
            return int(i);
    return -1;
}

Platform::ValueMap QuartzController::completedInformation(const Platform::ValueMap &information)
{
    // Starts from a copy, so names and other keys that are not completed here pass through
    // unchanged.
    Platform::ValueMap completed = information;
    for (const NumberDefault &number : numberDefaults)
        completed[QLatin1String(number.key)]
            = positiveIn(information, number.key).value_or(number.value);

    int bestCount = maxBestCount;
    // The value is clamped while still a double, because converting a number too large for int is
    // undefined. 3.7 gives 3, 0.5 floors to 0 and is raised to 1, and 12 becomes 8.
    if (const auto count = positiveIn(information, "BestCount"))
        bestCount = int(std::clamp(std::floor(*count), 1.0, double(maxBestCount)));
    completed[QStringLiteral("BestCount")] = bestCount;

    // Must follow the steps above, as it reads the completed numbers. With the defaults and 8
    // photos it gives (1 + 1 + 6) * 5 = 40 seconds. A single photo is only a first one: with
    // ratios 2 and 3 it lasts 2 * 5 = 10 seconds, where the general sum would give (2 + 3 - 1) * 5
    // = 20.
    if (!positiveIn(information, "BestDuration")) {
        const double normal = completed[QStringLiteral("NormalDuration")].toDouble();
        const double first = completed[QStringLiteral("FirstRatio")].toDouble();
        const double last = completed[QStringLiteral("LastRatio")].toDouble();
        completed[QStringLiteral("BestDuration")]
            = bestCount == 1 ? first * normal : (first + last + double(bestCount - 2)) * normal;
    }
    return completed;
}
