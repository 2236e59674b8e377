#pragma once

#include "disc/DVDTypes.h"

#include <archive/Value.h>
#include <graphics/CIImage.h>

#include <QRectF>

// An element of a menu page as the authoring library reads it. The implementing class also derives
// from Platform::Object (see DVDMenuPage.h).
class DVDMenuElement
{
public:
    virtual ~DVDMenuElement() = default;

    virtual double rotation() const = 0; // degrees
    // Stacking order; -100 or below puts a template element behind the background.
    virtual int level() const = 0;
    virtual bool isValid() const = 0; // the element is shown
    // Its highlight leaves the inside empty (a ring).
    virtual bool highlightModeEmptyInDVD() const = 0;
    virtual bool isStaticItem() const = 0;
    virtual bool isTextItem() const = 0;
    virtual bool isButtonItem() const = 0;
    // Position on the page's canvas, origin bottom left.
    virtual QRectF frame() const = 0;
    // The element as a picture at a time (microseconds).
    virtual Platform::CIImage imageAtTime(DVDTime time) const = 0;
    // The target: a menu page, a title, a chapter or any other object; null leads nowhere.
    virtual Platform::ObjectPtr jump() const = 0;
    virtual DVDShadow shadow() const = 0;
    // Corner radius in canvas units; up to 0.9 means square corners.
    virtual double roundValue() const = 0;

    // Optional: answers whether the element takes targets (and then has taken this one).
    virtual bool setJump(const Platform::ObjectPtr &target)
    {
        Q_UNUSED(target)
        return false;
    }
};
