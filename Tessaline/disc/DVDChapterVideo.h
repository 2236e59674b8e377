#pragma once

#include <archive/Value.h>

#include <QList>

// A chapter of a title. The adopting class also derives from Platform::Object.
class DVDChapterVideo
{
public:
    virtual ~DVDChapterVideo() = default;

    // The menu elements that lead to this chapter (compared by identity).
    virtual QList<Platform::ObjectPtr> titles() const = 0;
    // Seconds; chapter start times are the running sums of these.
    virtual double duration() const = 0;
};
