#pragma once

#include <memory>
#include <vector>

class DVDMenuVideo;
class DVDPage;

// A menu page as the players and production take it: as a movie of its own.
namespace DVDPagePlayerPrivate {

// One new menu movie of the page (every call makes a new one), its clock clip a clip over
// a new, empty movie, the silent clock of the preview. Empty for a null page.
std::vector<std::shared_ptr<DVDMenuVideo>> vcmovies(const std::shared_ptr<DVDPage> &page);
// The same for the disc preview: a DVDPreviewMenuVideo, drawn on a thread of its own, whose
// moving buttons never keep a frame waiting on their decoders.
std::vector<std::shared_ptr<DVDMenuVideo>> previewMovies(const std::shared_ptr<DVDPage> &page);

} // namespace DVDPagePlayerPrivate
