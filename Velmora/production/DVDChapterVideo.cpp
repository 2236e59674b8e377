/*
 * Adds up the playing time of a chapter's clips in whole microseconds and converts to seconds
 * once, at the end, so no rounding builds up per clip.
 */
#include "production/DVDChapterVideo.h"

#include "AppExtention/Convert/Clip/MovieTrimItem.h"
#include "AppExtention/Convert/Clip/VCMovie.h"

#include <core/LMFFTypes.h>

#include <algorithm>

DVDChapterVideo::DVDChapterVideo() = default;

DVDChapterVideo::~DVDChapterVideo() = default;

int64_t DVDChapterVideo::durationForVcMovies(const MovieList &movies)
{
    int64_t total = 0;
    for (const auto &movie : movies) {
        if (!movie)
            continue;
        // Kept ranges of 2,000,000 and 3,000,000 add 5,000,000; a range that stops before it
        // starts adds 0 instead of shortening the sum.
        const VCMovie::TrimList ranges = movie->trimArray();
        if (ranges.empty()) {
            total += movie->trimDuration();
            continue;
        }
        // What the title plays: each kept range as its own piece (validVCMovies), in the
        // same truncated microseconds.
        for (const auto &range : ranges)
            total += std::max<int64_t>(range->stopTime() - range->startTime(), 0);
    }
    return total;
}

double DVDChapterVideo::duration() const
{
    return lm_ff_time_to_double(durationForVcMovies(movies()));
}
