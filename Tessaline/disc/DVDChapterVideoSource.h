#pragma once

#include <archive/Value.h>

#include <QList>

// A chapter of a title as the authoring library reads it; the application's DVDChapterVideo
// implements it. The implementing class also derives from Platform::Object.
class DVDChapterVideoSource
{
public:
    virtual ~DVDChapterVideoSource() = default;

    // The menu elements that lead to this chapter (compared by identity).
    virtual QList<Platform::ObjectPtr> titles() const = 0;
    // Seconds; chapter start times are the running sums of these.
    virtual double duration() const = 0;
};
