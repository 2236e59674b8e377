#pragma once

#include <archive/Value.h>

#include <QList>

// A title as the authoring library reads it; the application's DVDTitleVideo implements it.
// The implementing class also derives from Platform::Object (see DVDMenuPage.h).
class DVDTitleVideoSource
{
public:
    virtual ~DVDTitleVideoSource() = default;

    // The warning title plays once before anything else.
    virtual bool isWarningVideo() const = 0;
    // DVDChapterVideoSource objects in play order.
    virtual QList<Platform::ObjectPtr> chapters() const = 0;
    virtual double duration() const = 0; // seconds
};
