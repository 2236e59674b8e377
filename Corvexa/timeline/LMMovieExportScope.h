#pragma once

#include "core/LMFFTypes.h"

#include <cstdint>
#include <memory>
#include <optional>

class PlayableMovie;

// A movie set up for one export (export mode, its pictures on or off, stream copy, sound in a
// format, at a start time) while this object lives, and taken out of export mode when it
// goes, on every way out: pictures on again, export mode off, stream copy off where this
// object set it, and moved to the rewind time when one is set. A null movie is ignored.
class LMMovieExportScope
{
public:
    struct Setup
    {
        bool disableVideo = false;
        // Set on the movie (and cleared again) only when given.
        std::optional<bool> copyAudio;
        std::optional<bool> copyVideo;
        std::optional<LMFFAudioFormat> soundFormat; // configOutputFormat

        // Sound alone: the pictures off, nothing else set.
        static Setup soundOnly()
        {
            Setup setup;
            setup.disableVideo = true;
            return setup;
        }
    };

    // Sets the movie up and moves it to start (setCurrentTime, then flushOperation).
    LMMovieExportScope(std::shared_ptr<PlayableMovie> movie, int64_t start, const Setup &setup);
    LMMovieExportScope(std::shared_ptr<PlayableMovie> movie, int64_t start);
    ~LMMovieExportScope();
    LMMovieExportScope(const LMMovieExportScope &) = delete;
    LMMovieExportScope &operator=(const LMMovieExportScope &) = delete;

    // Where the movie is moved when this object goes; none (the default) leaves it where the
    // export left it.
    void setRewind(std::optional<int64_t> time) { m_rewind = time; }
    // The movie stays in export mode when this object goes, untouched: for a caller that
    // hands the exported movie on.
    void keepExporting() { m_keep = true; }

    const std::shared_ptr<PlayableMovie> &movie() const { return m_movie; }

private:
    std::shared_ptr<PlayableMovie> m_movie;
    bool m_copySet = false;
    std::optional<int64_t> m_rewind;
    bool m_keep = false;
};
