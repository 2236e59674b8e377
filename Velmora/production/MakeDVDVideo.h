#pragma once

#include "AppExtention/Convert/Clip/PlayableClip.h"
#include "production/DVDVideoEncoding.h"

#include <core/LMFFTypes.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DVDLibrary;
class DVDMenuMake;
class VCVideoConverter;

namespace Platform {
class Object;
}

// The first phase of a production run: turns a disc description into the stream files the
// authoring program assembles, in the work folder the workflow hands in. Every title gives
// "title<n>.dvd" (its slideshows' music first, each in "title_music_temp-<n>-<k>.dvd");
// every menu page (none on a disc without menus) gives "menu<n>.dvd": its music repeated
// over the page in "menu-music-temp-<n>.dvd", its pictures and sound in "menu-temp-<n>.dvd",
// then the button subpictures added by the menu multiplexer; the two menu work files are
// removed afterwards.
//
// The titles and pages are independent of one another, so they are encoded side by side,
// as many at once as the process has cores for (a conversion keeps about two busy; titles
// with slideshows take turns, as they share one renderer, and titles and pages whose clips
// share a movie run one after another); the
// files, their names and the progress weights are those of encoding them one after
// another: a title weighs its clips' length, a page twice its duration, music nothing.
//
// The description must pass validateForAuthoring before anything is encoded: a disc the
// authoring program would refuse fails at once with its message, and so does a title holding
// a clip without a movie, named by its number. A conversion that fails
// or a multiplexer run that fails stops the run with that reason. cancel stops every running
// conversion (the converter removes what it had written) and skips everything not begun.
//
// Threads: makeDVDVideo blocks the production thread; conversions run on threads of their
// own and on this encoder's job threads. progress, cancel and the state may be read or
// called from any thread.
//
// It is the production workflow's encoding. Its size estimate is the interface's: the
// converters encode at the interface's videoKbits and the AC-3 rate it reckons with.
class MakeDVDVideo : public DVDVideoEncoding
{
public:
    MakeDVDVideo();
    ~MakeDVDVideo() override;
    MakeDVDVideo(const MakeDVDVideo &) = delete;
    MakeDVDVideo &operator=(const MakeDVDVideo &) = delete;

    // Makes a MakeDVDVideo for each run: the workflow's default.
    static DVDVideoEncoding::Factory factory();

    // Encodes the whole disc into workFolder; returns when every stream is made, or the run
    // failed or was cancelled. Used once.
    void makeDVDVideo(const std::shared_ptr<DVDLibrary> &disc, const QString &workFolder) override;
    // (finished weight + each running conversion's weight x its progress) / max(total, 1).
    double progress() const override;
    // Stops the running conversions and skips the rest; never undone.
    void cancel() override;

    bool isCancelled() const { return m_isCancelled; }
    // The run stopped on a refused description, a conversion or a multiplexer run that
    // failed; failureReason says why.
    bool isFailed() const override { return m_isFailed; }
    QString failureReason() const override;

    double totalLength() const { return m_totalLength; }
    double convertedLength() const { return m_convertedLength; }
    // Titles and pages encoded at once; 0 (the default) for as many as the cores allow.
    int parallelJobs() const { return m_parallelJobs; }
    void setParallelJobs(int jobs) { m_parallelJobs = jobs; }
    // What 0 stands for: one job for every two cores the process may use, at least one.
    static int defaultParallelJobs();

    // The one output format of every file of the disc.
    static LMFFMovieFileOutputFormat movieOutputFormat(const DVDLibrary &disc);
    // The clips to encode for a title (its vcmovies); one silent placeholder clip of one
    // second when it has none. Empty for an object that is no title.
    static PlayableClip::ClipList getMoviesFromTitle(
        const std::shared_ptr<Platform::Object> &title);
    // The sum of the clips' kept lengths, seconds.
    static double lengthFromMovies(const PlayableClip::ClipList &clips);
    // The jobs (positions in the list of every title's clips, then every page's excerpt
    // clips) that run one after another in one job, in list order: those whose clips share a
    // movie object, since a movie is decoded by one converter or page at a time. Every
    // other one is a group of its own.
    static std::vector<std::vector<int>> sharedMovieGroups(
        const std::vector<PlayableClip::ClipList> &clipsOfJobs);
    // The clips the page's items show moving excerpts of (their movies are the titles').
    static PlayableClip::ClipList excerptClipsOfPage(const std::shared_ptr<Platform::Object> &page);
    // A converter for the clips to path, not started; any file at path is removed first.
    static std::shared_ptr<VCVideoConverter> convertMovies(const PlayableClip::ClipList &clips,
        const QString &path, const LMFFMovieFileOutputFormat &format, bool audioOnly = false);

private:
    void encodeTitle(const std::shared_ptr<Platform::Object> &title, int n);
    void encodeMenu(const std::shared_ptr<Platform::Object> &page, int n);
    // Runs the converter to its end with that weight; false, not starting it, once the run
    // is stopped, and false when it did not finish.
    bool waitForConverter(const std::shared_ptr<VCVideoConverter> &converter, double weight);
    void fail(const QString &reason);
    bool isStopped() const { return m_isCancelled || m_isFailed; }

    std::atomic<bool> m_isCancelled { false };
    std::atomic<bool> m_isFailed { false };
    std::atomic<double> m_totalLength { 0 };
    std::atomic<double> m_convertedLength { 0 };
    std::atomic<int> m_parallelJobs { 0 };
    std::atomic<int> m_titlesSideBySide { 1 }; // title conversions that run at once

    std::shared_ptr<DVDLibrary> m_disc;
    QString m_work;
    LMFFMovieFileOutputFormat m_format;

    mutable std::mutex m_mutex; // the fields below
    struct Running
    {
        std::shared_ptr<VCVideoConverter> converter;
        double weight;
    };
    std::vector<Running> m_running;
    QString m_failureReason;
    DVDMenuMake *m_menuMake = nullptr; // non-owning: the multiplexer run going on

    // The multiplexer's pictures share names in the work folder: one run at a time.
    std::mutex m_menuMakeMutex;
    // Every slideshow draws through the one shared renderer, which sets itself up again for
    // each other slideshow: two titles with slideshows at once would do so on every frame.
    std::mutex m_slideshowMutex;
};
