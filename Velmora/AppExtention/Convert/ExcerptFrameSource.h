#pragma once

#include <graphics/CIImage.h>

#include <cstdint>

// The moving excerpt of a title thumbnail: the item's clips laid end to end on one
// timeline, with the edited frame at any time of it. A menu item keeps one between pictures
// (its item_segment_movie) and makes it through the maker registered with DVDPageItem, by
// default a SegmentsMovie over its clips.
//
// Threads: the item calls it under its own lock, one call at a time, on whichever thread
// draws the item (the main thread or production's); ciImageAtTime may block until the
// frame is decoded.
class ExcerptFrameSource
{
public:
    virtual ~ExcerptFrameSource() = default;

    // The clips together; microseconds.
    virtual int64_t duration() const = 0;
    // The edited frame at a time of the timeline (microseconds); null when there is none.
    virtual Platform::CIImage ciImageAtTime(int64_t time) = 0;

    // A frame with the times of the timeline [start, end) that show that same picture; the
    // span is empty (end <= start) where the source cannot tell, as by default.
    struct Frame
    {
        Platform::CIImage picture;
        int64_t start = 0;
        int64_t end = 0;

        bool hasSpan() const { return end > start; }
    };
    // ciImageAtTime with the span of the frame given.
    virtual Frame frameAtTime(int64_t time) { return { ciImageAtTime(time) }; }
};
