/*
 * Builds a map from name to composition out of the "*.qtz" files below a bundle and answers
 * lookups and listings from it. loadBundle fills m_templates, searched by name, and
 * m_templateNames, which keeps the order the files were listed in; the lookups and listings read
 * only these two. Subclasses steer it through two virtual methods, one naming the bundle and one
 * giving the names to show first.
 */
#include "Transition/QuartzRenderManager.h"

#include "AppExtention/VelmoraLog.h"

#include <files/BundleResources.h>

#include <QFileInfo>

// Loads nothing: a virtual call made here would reach the base class's bundleResourceName, so a
// subclass calls loadBundle in its own constructor.
QuartzRenderManager::QuartzRenderManager() = default;

QuartzRenderManager::QuartzRenderManager(const QString &bundlePath)
{
    loadBundle(bundlePath);
}

QuartzRenderManager::~QuartzRenderManager() = default;

QuartzRenderManager &QuartzRenderManager::manager()
{
    // Held by a pointer that is not deleted, so the catalogue stays usable while other static
    // objects are destroyed at exit.
    static QuartzRenderManager *const shared = new QuartzRenderManager;
    return *shared;
}

QString QuartzRenderManager::bundleResourceName() const
{
    return {};
}

QString QuartzRenderManager::quartzRenderResourceBundlePath() const
{
    const QString name = bundleResourceName();
    return name.isEmpty() ? QString()
                          : BundleResources::pathForResource(name, QStringLiteral("bundle"));
}

void QuartzRenderManager::loadBundle(const QString &bundlePath)
{
    m_templates.clear();
    m_templateNames.clear();
    if (bundlePath.isEmpty())
        return;
    for (const QString &path : BundleResources::filesBelow(bundlePath, QStringLiteral("qtz"))) {
        const QString name = quartzRenderNameForPath(path);
        // A file that fails to load still gets an entry, with a null obj, so its name stays in the
        // listings.
        m_templates[name] = getQuartzRenderAttrsForPath(path);
        m_templateNames << name;
    }
}

QString QuartzRenderManager::quartzRenderNameForPath(const QString &path)
{
    // The last extension only: "Zoom Dissolve.qtz" is "Zoom Dissolve".
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // "a.b.qtz" gives "a.b". A name whose only dot comes first, such as ".qtz", is kept whole
    // instead of becoming empty.
    return dot > 0 ? file.left(dot) : file;
}

QuartzRenderManager::RenderDict QuartzRenderManager::getQuartzRenderAttrsForPath(
    const QString &path)
{
    QString error;
    RenderDict dict { Platform::QCComposition::compositionWithFile(path, &error), path };
    if (!dict.obj)
        qCWarning(lcVelmora).noquote() << "composition catalogue: cannot load" << error;
    return dict;
}

std::shared_ptr<const Platform::QCComposition> QuartzRenderManager::compositionForName(
    const QString &name) const
{
    const auto it = m_templates.find(name);
    // Null means an unknown name or a file that failed to load; renderDictForName tells the two
    // apart.
    return it == m_templates.end() ? nullptr : it->second.obj;
}

QStringList QuartzRenderManager::preferredCompositionNames() const
{
    return {};
}

QStringList QuartzRenderManager::allCompositionNamesResort() const
{
    QStringList names;
    // Preferred names the catalogue lacks are skipped, and the contains tests keep each name to
    // one place. With "Dissolve" preferred, a listing of "Bars", "Dissolve", "Wave" becomes
    // "Dissolve", "Bars", "Wave".
    for (const QString &name : preferredCompositionNames())
        if (m_templates.count(name) && !names.contains(name))
            names << name;
    for (const QString &name : m_templateNames)
        if (!names.contains(name))
            names << name;
    return names;
}

std::vector<std::shared_ptr<const Platform::QCComposition>>
QuartzRenderManager::allComposition() const
{
    std::vector<std::shared_ptr<const Platform::QCComposition>> all;
    // Follows the map's name order, not the listing order, and can be shorter than the name lists
    // because failed files are left out.
    for (const auto &[name, dict] : m_templates)
        if (dict.obj)
            all.push_back(dict.obj);
    return all;
}

QString QuartzRenderManager::defaultCompositionName() const
{
    return m_templateNames.isEmpty() ? QString() : m_templateNames.first();
}

std::shared_ptr<const Platform::QCComposition> QuartzRenderManager::defaultComposition() const
{
    return compositionForName(defaultCompositionName());
}

std::optional<QuartzRenderManager::RenderDict> QuartzRenderManager::renderDictForName(
    const QString &name) const
{
    const auto it = m_templates.find(name);
    if (it == m_templates.end())
        return std::nullopt;
    return it->second;
}
