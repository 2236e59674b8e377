/*
 * The constructor applies the export settings and then seeks. The destructor undoes them in the
 * same order, but leaves a movie alone that was marked to keep exporting.
 */
#include "timeline/LMMovieExportScope.h"

#include "timeline/PlayableMovie.h"

LMMovieExportScope::LMMovieExportScope(
    std::shared_ptr<PlayableMovie> movie, int64_t start, const Setup &setup)
    : m_movie(std::move(movie))
{
    if (!m_movie)
        return;
    if (setup.soundFormat)
        m_movie->configOutputFormat(*setup.soundFormat);
    m_movie->setDisableVideo(setup.disableVideo);
    m_movie->setExportMovie(true);
    if (setup.copyAudio)
        m_movie->setCopy_audio_stream(*setup.copyAudio);
    if (setup.copyVideo)
        m_movie->setCopy_video_stream(*setup.copyVideo);
    // Tests whether a value was given, not the value itself: copyAudio given as false still makes
    // the destructor switch both copies off.
    m_copySet = setup.copyAudio || setup.copyVideo;
    m_movie->setCurrentTime(start);
    m_movie->flushOperation();
}

LMMovieExportScope::LMMovieExportScope(std::shared_ptr<PlayableMovie> movie, int64_t start)
    : LMMovieExportScope(std::move(movie), start, Setup())
{
}

LMMovieExportScope::~LMMovieExportScope()
{
    if (!m_movie || m_keep)
        return;
    m_movie->setDisableVideo(false);
    m_movie->setExportMovie(false);
    if (m_copySet) {
        m_movie->setCopy_audio_stream(false);
        m_movie->setCopy_video_stream(false);
    }
    // A rewind time of 0 counts as set and seeks to the beginning.
    if (m_rewind) {
        m_movie->setCurrentTime(*m_rewind);
        m_movie->flushOperation();
    }
}
