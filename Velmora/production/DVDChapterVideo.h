#pragma once

#include <archive/Object.h>
#include <disc/DVDChapterVideoSource.h>
#include <threads/Guarded.h>

#include <QList>

#include <cstdint>
#include <memory>
#include <vector>

class VCMovie;

// A chapter of a disc title: the clip segments that play in it, in play order, and the menu
// items whose buttons lead to it. The disc plan builds one per chapter; the authoring library
// reads it as a DVDChapterVideoSource (its length places the chapter mark).
//
// Threads: built on the main thread and read by production's and the preview's threads; both
// lists are read and replaced whole under locks of their own.
class DVDChapterVideo : public Platform::Object, public DVDChapterVideoSource
{
public:
    using MovieList = std::vector<std::shared_ptr<VCMovie>>;

    DVDChapterVideo();
    ~DVDChapterVideo() override;

    // The length the clips play, microseconds: the sum of each clip's kept ranges (its
    // trimDuration when it keeps the whole clip); null entries count nothing.
    static int64_t durationForVcMovies(const MovieList &movies);
    // durationForVcMovies of movies, in seconds.
    double duration() const override;

    MovieList movies() const { return m_movies.get(); }
    void setMovies(MovieList movies) { m_movies.set(std::move(movies)); }
    // The menu items (DVDPageItem) that lead to this chapter.
    QList<Platform::ObjectPtr> titles() const override { return m_titles.get(); }
    void setTitles(QList<Platform::ObjectPtr> titles) { m_titles.set(std::move(titles)); }

private:
    Platform::Guarded<MovieList> m_movies;
    Platform::Guarded<QList<Platform::ObjectPtr>> m_titles;
};
