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
    // with the same lengths (18 NTSC, 15 PAL: the DVD-Video maxima).
    int64_t gopFrames;

    static const DVDVideoVariant &forFormat(DVDVideoFormat format);

    // Index of the GOP start nearest to a time given in hundredths of a second, ties going to
    // the earlier GOP: where dvdauthor puts a chapter mark (the VOBU nearest in time).
    int64_t nearestGop(int64_t hundredths) const;
    // Index of the last GOP that starts before the end of a stream that many seconds long,
    // counted in whole frames rounded down (0 for an empty stream). Rounding down can only
    // take a GOP away, never add one the stream does not have.
    int64_t lastGopBefore(double seconds) const;
};
