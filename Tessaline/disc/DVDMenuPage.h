#pragma once

#include "disc/DVDTypes.h"

#include <archive/Value.h>
#include <graphics/CIImage.h>

#include <QList>
#include <QSizeF>
#include <QString>

// A menu page as the authoring library reads it. Implemented by the application's pages and the
// library's template menus. The implementing class also derives from Platform::Object: the library
// holds pages as Platform::ObjectPtr and recognises them with dynamic_cast.
class DVDMenuPage
{
public:
    virtual ~DVDMenuPage() = default;

    // The menu element (a DVDMenuElement) that opens this page; null for a top-level page.
    virtual Platform::ObjectPtr parent() const = 0;
    // Seconds the menu's loop lasts.
    virtual double duration() const = 0;
    virtual DVDAspectType aspectType() const = 0;
    // The design canvas: 640 x 480 or 854 x 480.
    virtual QSizeF menuSize() const = 0;
    // The page as a picture at a time (microseconds), y-up in canvas units.
    virtual Platform::CIImage imageAtTime(DVDTime time) const = 0;
    // The page's elements (DVDMenuElement) in drawing and numbering order.
    virtual QList<Platform::ObjectPtr> items() const = 0;

    // Optional; only the library's template menus answer them (the automatic menus).
    // The page's navigation button of a type ("next", "pre", "play"), or null.
    virtual Platform::ObjectPtr buttonForButtonType(const QString &type) const
    {
        Q_UNUSED(type)
        return {};
    }
    // What the page's play button leads to; null when it has none.
    virtual Platform::ObjectPtr menuPlayJump() const { return {}; }
    // A fresh page like this one, with its own elements, for the automatic menu builder;
    // null when the page cannot be copied.
    virtual Platform::ObjectPtr copyMenuPage() const { return {}; }
};
