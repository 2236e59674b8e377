#include "production/DVDPagePlayerPrivate.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "production/DVDMenuVideo.h"

#include <timeline/LMFFMovie.h>

std::vector<std::shared_ptr<DVDMenuVideo>> DVDPagePlayerPrivate::vcmovies(
    const std::shared_ptr<DVDPage> &page)
{
    if (!page)
        return {};
    auto clock = LMFFMovie::create();
    clock->openMedias({});
    auto menuVideo = std::make_shared<DVDMenuVideo>();
    menuVideo->setMenu(page);
    menuVideo->setAudioMovie(VCMovie::movieWithFFmovie<VCMovie>(clock));
    return { menuVideo };
}
