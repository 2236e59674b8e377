#pragma once

#include "disc/DVDTypes.h"

#include <QSize>

#include <cstdint>

// What a DVD video format fixes for the encoded streams and for placing chapters in them: one
// row per format. Every value but PAL reads the NTSC row.
struct DVDVideoVariant
{
    DVDVideoFormat format;
    const char *name; // as dvdauthor's VIDEO_FORMAT reads it
    QSize frameSize; // encoded frame, pixels
    // Frame duration in seconds: frameNumerator / frameDenominator.
    int64_t frameNumerator;
    int64_t frameDenominator;
    // Frames in each closed GOP of the encoded titles; the movie writer encodes DVD streams
    // with the same lengths (18 NTSC, 15 PAL: the DVD-Video maxima). A chapter's frame opens a
    // GOP of its own, the GOP before it ending short, and the count starts again there.
    int64_t gopFrames;
    // Frames of the shortest VOBU: the stream's muxer opens a VOBU at a GOP only 0.4 s after
    // the last one opened (12 NTSC, 10 PAL), so a chapter needs that much after the one before.
    int64_t vobuFrames;

    static const DVDVideoVariant &forFormat(DVDVideoFormat format);

    // The frame nearest to a time in seconds (taken to whole microseconds, ties to the later
    // frame): where a chapter marked there starts; 0 for times at or before 0.
    int64_t frameAt(double seconds) const;
    // Seconds from the title's start to that frame's start.
    double frameSeconds(int64_t frame) const;
    // Whole frames of a stream that many seconds long, rounded down.
    int64_t framesIn(double seconds) const;
};
