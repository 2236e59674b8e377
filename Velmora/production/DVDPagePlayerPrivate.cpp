/*
 * Wraps a menu page in one new menu movie, plain or preview by the template argument, and gives it
 * the page and a clock clip over an empty movie.
 */
#include "production/DVDPagePlayerPrivate.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "production/DVDMenuVideo.h"
#include "production/DVDPreviewMenuVideo.h"

#include <timeline/LMFFMovie.h>

namespace {

// Movie must be default constructible and derive from DVDMenuVideo, since the list returned holds
// pointers to the base.
template <class Movie>
std::vector<std::shared_ptr<DVDMenuVideo>> menuMoviesOf(const std::shared_ptr<DVDPage> &page)
{
    if (!page)
        return {};
    auto clock = LMFFMovie::create();
    clock->openMedias({});
    auto menuVideo = std::make_shared<Movie>();
    menuVideo->setMenu(page);
    menuVideo->setAudioMovie(VCMovie::movieWithFFmovie<VCMovie>(clock));
    return { std::move(menuVideo) };
}

} // namespace

std::vector<std::shared_ptr<DVDMenuVideo>> DVDPagePlayerPrivate::vcmovies(
    const std::shared_ptr<DVDPage> &page)
{
    return menuMoviesOf<DVDMenuVideo>(page);
}

std::vector<std::shared_ptr<DVDMenuVideo>> DVDPagePlayerPrivate::previewMovies(
    const std::shared_ptr<DVDPage> &page)
{
    return menuMoviesOf<DVDPreviewMenuVideo>(page);
}
