#pragma once

#include <graphics/CIFilter.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// The 24 named effect presets a clip can carry. The presets are built once; callers get a
// fresh copy each time, because a filter keeps its input image and every frame configures
// its own. Once made, a manager never changes, so the shared one may be used from any
// thread without a lock.
class EffectManager
{
public:
    // The presets by name, and their names in the order they are offered.
    struct Effects
    {
        QStringList effectNames;
        QMap<QString, std::shared_ptr<const Platform::CIFilter>> filters;
    };

    // Builds the presets (makeEffects).
    EffectManager();

    // The shared manager, made by the first thread that asks and kept for the process.
    static EffectManager &manager();

    // The presets of the table, configured; a row whose filter cannot be made keeps its
    // name but has no filter (logged).
    static Effects makeEffects();

    const Effects &effects() const;
    // A new copy of the named preset; null for an unknown or empty name.
    std::shared_ptr<Platform::CIFilter> filterWithName(const QString &name) const;
    QStringList allFilterNames() const;

    // A fresh copy of every preset of the shared manager, in name order.
    static QList<std::shared_ptr<Platform::CIFilter>> allFilters();

private:
    const Effects m_effects;
};
