#include "production/DVDChapterVideo.h"

#include "AppExtention/Convert/Clip/VCMovie.h"

#include <core/LMFFTypes.h>

DVDChapterVideo::DVDChapterVideo() = default;

DVDChapterVideo::~DVDChapterVideo() = default;

int64_t DVDChapterVideo::durationForVcMovies(const MovieList &movies)
{
    int64_t total = 0;
    for (const auto &movie : movies)
        if (movie)
            total += movie->trimDuration();
    return total;
}

double DVDChapterVideo::duration() const
{
    return lm_ff_time_to_double(durationForVcMovies(movies()));
}
