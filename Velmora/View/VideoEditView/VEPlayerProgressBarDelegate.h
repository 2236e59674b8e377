#pragma once

#include <cstdint>
#include <memory>

class MediaData;

// What the trim timeline asks of the sheet that owns it. Every member but media has a
// default that does nothing, so a delegate implements only what it answers.
class VEPlayerProgressBarDelegate
{
public:
    virtual ~VEPlayerProgressBarDelegate() = default;

    // The clip whose kept ranges the timeline edits; null while none is open.
    virtual std::shared_ptr<MediaData> media() const = 0;
    // Microseconds on the timeline's axis.
    virtual void seek(int64_t time) { (void)time; }
    virtual void pause() { }
    virtual void flushProgressTimeLabel() { }
    virtual void flushPlayerProgress() { }
    // The clip's section in its source, microseconds; stamped on every new range.
    virtual int64_t importMovieStart() const { return 0; }
    virtual int64_t importMovieStop() const { return 0; }
};
