/*
 * Gives a new movie its own frame object and builds, once for all movies, a key-value table that
 * puts the edit keys over the base class's.
 */
#include "LMFFMovie.h"

#include <KeyValueTable.h>

LMFFMovie::LMFFMovie() : m_cached_movie_image(std::make_shared<LMMovieImage>()) { }

LMFFMovie::~LMFFMovie() = default;

const Platform::KeyValueTable &LMFFMovie::keyValueTable() const
{
    static const Platform::KeyValueTable table = [this] {
        Platform::KeyValueTable t(&Platform::Object::keyValueTable());
        addEffectKeys(t);
        return t;
    }();
    return table;
}
