#pragma once

#include "AppExtention/Convert/Clip/PlayableClip.h"
#include "production/DVDVideoEncoding.h"
#include "production/MakeDVDJobQueue.h"

#include <core/LMFFTypes.h>
#include <threads/Guarded.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DVDLibrary;
class DVDMenuVideo;
class DVDPage;
class DVDMenuMake;
class VCVideoConverter;

namespace Platform {
class Object;
class RunBudget;
}

// The first phase of a production run: turns a disc description into the stream files the
// authoring program assembles, in the work folder the workflow hands in. Every title gives
// "title<n>.dvd" (its slideshows' music first, each in "title_music_temp-<n>-<k>.dvd");
// every menu page (none on a disc without menus) gives "menu<n>.dvd": its music repeated
// over the page in "menu-music-temp-<n>.dvd", its pictures and sound in "menu-temp-<n>.dvd",
// then the button subpictures added by the menu multiplexer; the two menu work files are
// removed afterwards.
//
// The titles and pages are independent of one another, so they are encoded side by side;
// the files, their names and the progress weights are those of encoding them one after
// another: a title and a page weigh what encoding them costs (DVDWorkCost), music nothing.
//
// The description must pass validateForAuthoring before anything is encoded: a disc the
// authoring program would refuse fails at once with its message, and so does a title holding
// a clip without a movie, named by its number. A conversion that fails
// or a multiplexer run that fails stops the run with that reason. cancel stops every running
// conversion (the converter removes what it had written) and skips everything not begun.
//
// Threads of a run, as a whole:
// - the production thread: makeDVDVideo works the run's budget out once (Platform::RunBudget:
//   the usable cores from the affinity mask and the available memory, and from them the
//   run's places), queues the jobs, takes part in them as a job thread and returns when every
//   job thread is joined;
// - job threads ("dvd-job", started and joined by makeDVDVideo): one for every job, as far as
//   the budget's places go (setParallelJobs: that many at most). A job is the titles and
//   pages of one shared-movie group, one after another (titles encode over copies of their
//   movies, so only what cannot be copied groups them); a page's multiplexer run is a job of
//   its own, queued when its pictures are made. The queue (MakeDVDJobQueue) hands out the
//   first queued job that may start: no multiplexer run while another runs (their pictures
//   share names in the work folder). A
//   job thread waits for each of its conversions on its done condition
//   (VCVideoConverter::waitUntilDone); no lock is held while a job runs;
// - each conversion's own thread ("vc-convert", started by startConvert, joined by the
//   converter) with its picture and writer threads ("vc-picture", "vc-writer"); a title in
//   pieces has one thread per piece ("lm-piece", started and joined on the conversion's
//   thread by LMTitleEncoder), each with its own decoding and picture threads;
// - a page's moving buttons' decoding ("menu-excerpt", ExcerptSpool: its runs for all the
//   page's pieces), begun when the page's job starts and ended with the page's encoding.
// What bounds them all is the budget's places: the one pipeline of a page or a music file,
// and each piece of every title, hold a place while they encode (a piece from before its
// sources are opened, a title's first piece from before its writer is opened), in the order
// asked for. So the pieces of all titles share one pool, a title that runs on gets the places
// the others free when they end, and what is open at once follows the places, not the
// number of titles: a title waiting for its first place holds nothing but its clips. The
// one exception is a page's buttons' decoding, which holds no place: the page's longest
// chain, it runs while the page waits for its music and its places.
// progress, cancel and the state may be read or called from any thread.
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
    // "Encoding title <n> of <count>" for the first title under way, else "Making the
    // menus" while a page is; the last words between conversions.
    QString activity() const override;

    double totalLength() const { return m_totalLength; }
    double convertedLength() const { return m_convertedLength; }
    // Job threads at most; 0 (the default) for one for every job up to the run's budget's
    // places, the places bounding what they encode at once.
    int parallelJobs() const { return m_parallelJobs; }
    void setParallelJobs(int jobs) { m_parallelJobs = jobs; }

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
    // The pieces a page of that many seconds, with that many moving buttons (excerpts), is
    // encoded in: one for every kMenuPieceSeconds, at least one, at most one a place, and no
    // more than keep kExcerptsPerPlace excerpts a place. A page is drawn frame by frame
    // (moving buttons over an animated background: 10 ms a frame and more, the longest job
    // of many discs), and a piece's start (copies of its excerpts' decoders and renderers)
    // is small beside that; measured on such a page of 10.6 s, 4 to 10 pieces took the same
    // time. Each piece decodes every excerpt of its own, and a place's memory holds about
    // two decoders of HD video (a 1080p decoder keeps some 50 MiB of pictures): with four a
    // place, a page of three moving buttons held 870 MiB for the same time and CPU.
    static int menuPieces(double seconds, int places, int excerpts);
    // menuPieces for the page: its length and its buttons over clips (a title button
    // without any draws only its shape).
    static int pagePieces(const DVDPage &page, int places);
    static constexpr double kMenuPieceSeconds = 2.0;
    static constexpr int kExcerptsPerPlace = 2;
    // The decoder threads of each run of a page's moving button spool (ExcerptSpool).
    static constexpr int kSpoolRunThreads = 2;
    // The clips over copies of their movies with sources and renderers of their own (one copy
    // for the clips of one movie), with the same ranges and edits; a clip whose movie or
    // settings cannot be copied stays as it is.
    static PlayableClip::ClipList clipsOverOwnMovies(const PlayableClip::ClipList &clips);
    // The clips the page's items show moving excerpts of (their movies are the titles').
    static PlayableClip::ClipList excerptClipsOfPage(const std::shared_ptr<Platform::Object> &page);
    // Sets up the decoding of the page's moving buttons once for all of that many pieces
    // (pagePieces) of its pictures to path, and starts it at once.
    static void spoolMenuExcerpts(const std::shared_ptr<DVDMenuVideo> &menu, const QString &path,
        const LMFFMovieFileOutputFormat &format, int pieces);
    // A converter for the page's pictures (its menu video, over no clock or its music's) to
    // path, in pagePieces for places, its moving buttons decoded once for all pieces
    // (spoolMenuExcerpts, unless begun already); not started.
    static std::shared_ptr<VCVideoConverter> convertMenu(const std::shared_ptr<DVDMenuVideo> &menu,
        const DVDPage &page, const QString &path, const LMFFMovieFileOutputFormat &format,
        int places);
    // A converter for the clips to path, not started; any file at path is removed first.
    static std::shared_ptr<VCVideoConverter> convertMovies(const PlayableClip::ClipList &clips,
        const QString &path, const LMFFMovieFileOutputFormat &format, bool audioOnly = false);

private:
    // Title n of its clips (clipsOverOwnMovies of getMoviesFromTitle).
    void encodeTitle(const PlayableClip::ClipList &clips, int n);
    void encodeMenu(const std::shared_ptr<Platform::Object> &page, int n);
    // Runs the converter to its end with that weight, on the run's budget; false, not
    // starting it, once the run is stopped, and false when it did not finish.
    // title is the title's position, -1 for a page.
    bool waitForConverter(
        const std::shared_ptr<VCVideoConverter> &converter, double weight, int title);
    // The page's buttons added to its pictures by the multiplexer, then its work files gone.
    void multiplexMenu(const std::shared_ptr<Platform::Object> &page, int n);

    // The pictures and pixel buffers kept for the next request let go, the freed memory
    // returned: at the run's start and end.
    static void letGoOfKeptPictures();
    void fail(const QString &reason);
    void cancelMenuMake();
    bool isStopped() const { return m_isCancelled || m_isFailed; }

    std::atomic<bool> m_isCancelled { false };
    std::atomic<bool> m_isFailed { false };
    std::atomic<double> m_totalLength { 0 };
    std::atomic<double> m_convertedLength { 0 };
    std::atomic<int> m_parallelJobs { 0 };

    std::shared_ptr<DVDLibrary> m_disc;
    std::vector<PlayableClip::ClipList> m_titleClips; // the run's, by title
    // Frames each title's chapters after the first start on (DVDLibrary::authoredChapters).
    std::vector<std::vector<int64_t>> m_titleChapterFrames;
    QString m_work;
    LMFFMovieFileOutputFormat m_format;

    // The fields below change together with the stopped flags: a conversion is added to the
    // running ones, and the budget made, only after a look at isStopped under this lock, so a
    // cancel or a failure that comes later finds them and stops them.
    mutable std::mutex m_mutex;
    struct Running
    {
        std::shared_ptr<VCVideoConverter> converter;
        double weight;
        int title; // -1 for a page
    };
    std::vector<Running> m_running;
    std::shared_ptr<Platform::RunBudget> m_budget; // the run's, made when it starts
    mutable QString m_activity; // the last words activity gave
    int m_titleCount = 0;

    // Set before m_isFailed, so that a failed run always has its reason.
    Platform::Guarded<QString> m_failureReason;
    // Non-owning: the multiplexer run going on. It is stored before the run looks at
    // isStopped, and cancelled under its own lock (cancelMenuMake), so that clearing it
    // returns only once no cancel of it is running.
    Platform::Guarded<DVDMenuMake *> m_menuMake { nullptr };

    MakeDVDJobQueue m_jobs;
};
