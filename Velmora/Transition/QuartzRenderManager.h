#pragma once

#include "Transition/QuartzRenderManagerSortDelegate.h"

#include <composition/QCComposition.h>

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// A catalogue of compositions loaded from a resource bundle: every file below it, at any
// depth, named "*.qtz" is one composition, named by its file name without the extension.
// The base class names no bundle and so holds nothing; TransitionManager names
// "TransQuartzs".
//
// Threads: loaded when made and never changed afterwards; any thread may read it.
class QuartzRenderManager : public QuartzRenderManagerSortDelegate
{
public:
    // One loaded composition: "obj" (null when its file could not be loaded) and "path".
    struct RenderDict
    {
        std::shared_ptr<const Platform::QCComposition> obj;
        QString path;
    };

    // Loads the bundle of bundleResourceName() from the application's resources.
    QuartzRenderManager();
    // Loads the bundle at that path.
    explicit QuartzRenderManager(const QString &bundlePath);
    ~QuartzRenderManager() override;

    // The shared catalogue of this class, made on first use and kept for the process.
    static QuartzRenderManager &manager();

    virtual QString bundleResourceName() const;
    QString quartzRenderResourceBundlePath() const;

    std::shared_ptr<const Platform::QCComposition> compositionForName(const QString &name) const;
    // Names in listing order; a name found twice is listed twice (its later file wins).
    QStringList allCompositionNames() const { return m_templateNames; }
    // The names in display order: the preferred names the catalogue holds, in their order,
    // then the others in listing order.
    QStringList allCompositionNamesResort() const override;
    std::vector<std::shared_ptr<const Platform::QCComposition>> allComposition() const;
    QString defaultCompositionName() const;
    std::shared_ptr<const Platform::QCComposition> defaultComposition() const;
    std::optional<RenderDict> renderDictForName(const QString &name) const;
    const std::map<QString, RenderDict> &templates() const { return m_templates; }

    static QString quartzRenderNameForPath(const QString &path);
    static RenderDict getQuartzRenderAttrsForPath(const QString &path);

protected:
    // Display order starts from these; none in the base class.
    virtual QStringList preferredCompositionNames() const;
    // For subclasses that name their bundle: loads it (call from the constructor).
    void loadBundle(const QString &bundlePath);

private:
    std::map<QString, RenderDict> m_templates;
    QStringList m_templateNames;
};
