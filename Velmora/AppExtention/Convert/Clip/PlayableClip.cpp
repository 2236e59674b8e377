/*
 * Copies a play list so that clips sharing a movie also share one copy of it.
 */
#include "AppExtention/Convert/Clip/PlayableClip.h"

#include <timeline/PlayableMovie.h>

#include <map>

PlayableClip::ClipList PlayableClip::copiesOverOwnMovies(
    const ClipList &clips, int decoderThreads, bool picturesOnly)
{
    std::map<const PlayableMovie *, std::shared_ptr<PlayableMovie>> copies;
    ClipList own;
    for (const auto &clip : clips) {
        const std::shared_ptr<PlayableMovie> movie = clip ? clip->movie() : nullptr;
        std::shared_ptr<PlayableMovie> copy;
        if (movie) {
            // A reference to the map's slot, so filling it serves later clips of the same movie; a
            // failed copy leaves it null and is tried again.
            std::shared_ptr<PlayableMovie> &known = copies[movie.get()];
            if (!known)
                known = picturesOnly ? movie->copyOfPicturesWithOwnSources(decoderThreads)
                                     : movie->copyWithOwnSources(decoderThreads);
            copy = known;
        }
        // Null entries are kept, so index i still matches clips[i].
        own.push_back(copy ? clip->copyOverMovie(copy) : nullptr);
    }
    return own;
}
