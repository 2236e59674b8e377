#pragma once

#include <cstdint>

class EditPlayerProgressView;

// What a clip trim bar asks of its owner (a music clip card). Both default to nothing.
class EditPlayerProgressViewDelegate
{
public:
    virtual ~EditPlayerProgressViewDelegate() = default;

    // A click or drag on the bar: move the player to time (microseconds).
    virtual void seek(double, EditPlayerProgressView *) { }
    // A handle moved: read the bar's trims; time is the moved handle's (microseconds).
    virtual void trimSeek(int64_t, EditPlayerProgressView *) { }
};
