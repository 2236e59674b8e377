#include "production/MakeDVDVideo.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/VCVideoConverter.h"
#include "production/DVDMenuVideo.h"
#include "production/DVDPagePlayerPrivate.h"
#include "production/DVDTitleVideo.h"
#include "production/DVDWorkCost.h"
#include "production/ImageAudioVideo.h"
#include "production/ImageRenderVideo.h"
#include "slideshow/PhotoItem.h"

#include <authoring/DVDMenuMake.h>
#include <base/SharedGroups.h>
#include <convert/LMTitleEncoder.h>
#include <disc/DVDLibrary.h>
#include <graphics/ImageKernels.h>
#include <threads/RunBudget.h>
#include <threads/ThreadName.h>
#include <timeline/LMFFMovie.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

namespace {

QString workFile(const QString &work, const QString &name)
{
    return work + QLatin1Char('/') + name;
}

} // namespace

MakeDVDVideo::MakeDVDVideo() = default;

MakeDVDVideo::~MakeDVDVideo() = default;

DVDVideoEncoding::Factory MakeDVDVideo::factory()
{
    return [] { return std::make_unique<MakeDVDVideo>(); };
}

QString MakeDVDVideo::failureReason() const
{
    return m_failureReason.get();
}

double MakeDVDVideo::progress() const
{
    double running = 0;
    {
        std::lock_guard guard(m_mutex);
        for (const Running &r : m_running)
            running += r.weight * r.converter->progress();
    }
    return (m_convertedLength + running) / std::max(m_totalLength.load(), 1.0);
}

QString MakeDVDVideo::activity() const
{
    std::lock_guard guard(m_mutex);
    int title = -1;
    bool page = false;
    for (const Running &r : m_running) {
        if (r.title < 0)
            page = true;
        else if (title < 0 || r.title < title)
            title = r.title;
    }
    if (title >= 0)
        m_activity = QStringLiteral("Encoding title %1 of %2").arg(title + 1).arg(m_titleCount);
    else if (page || m_menuMake.get())
        m_activity = QStringLiteral("Making the menus");
    return m_activity;
}

void MakeDVDVideo::cancel()
{
    m_isCancelled = true;
    std::lock_guard guard(m_mutex);
    for (const Running &r : m_running)
        r.converter->cancel();
    cancelMenuMake();
    if (m_budget)
        m_budget->stop();
}

void MakeDVDVideo::cancelMenuMake()
{
    m_menuMake.read([](DVDMenuMake *multiplexer) {
        if (multiplexer)
            multiplexer->cancel();
    });
}

void MakeDVDVideo::fail(const QString &reason)
{
    {
        std::lock_guard guard(m_mutex);
        if (m_isFailed)
            return; // the first reason stays
        m_failureReason.set(reason);
        m_isFailed = true;
        // The disc cannot be made any more: the other conversions would be wasted.
        for (const Running &r : m_running)
            r.converter->cancel();
        cancelMenuMake();
        if (m_budget)
            m_budget->stop();
    }
}

LMFFMovieFileOutputFormat MakeDVDVideo::movieOutputFormat(const DVDLibrary &disc)
{
    return LMTitleEncoder::dvdFormat(disc.format() == DVDVideoFormatPAL,
        disc.aspectType() == DVDAspectType16x9 ? 16.0f / 9.0f : 4.0f / 3.0f,
        int(videoKbits(disc) * 1000));
}

PlayableClip::ClipList MakeDVDVideo::getMoviesFromTitle(
    const std::shared_ptr<Platform::Object> &title)
{
    PlayableClip::ClipList clips;
    if (const auto video = std::dynamic_pointer_cast<DVDTitleVideo>(title)) {
        for (const auto &clip : video->vcmovies())
            clips.push_back(clip);
    } else {
        return clips;
    }
    if (clips.empty()) {
        auto placeholder = std::make_shared<VCMovie>();
        placeholder->setMovie(std::make_shared<LMFFMovie>());
        placeholder->setTrimStop(lm_default_time_base());
        clips.push_back(placeholder);
    }
    return clips;
}

double MakeDVDVideo::lengthFromMovies(const PlayableClip::ClipList &clips)
{
    int64_t total = 0;
    for (const auto &clip : clips)
        if (clip)
            total += clip->trimDuration();
    return double(total) / lm_default_time_base();
}

std::shared_ptr<VCVideoConverter> MakeDVDVideo::convertMovies(const PlayableClip::ClipList &clips,
    const QString &path, const LMFFMovieFileOutputFormat &format, bool audioOnly)
{
    auto converter = VCVideoConverter::create();
    converter->setMovies(clips);
    converter->setPath(path);
    QFile::remove(path);
    converter->setMovieOutputFormat(format);
    converter->setAudioOnly(audioOnly);
    converter->updateConverterContent();
    return converter;
}

PlayableClip::ClipList MakeDVDVideo::excerptClipsOfPage(
    const std::shared_ptr<Platform::Object> &page)
{
    PlayableClip::ClipList clips;
    if (const auto p = std::dynamic_pointer_cast<DVDPage>(page)) {
        for (const auto &item : p->itemArray()) {
            if (!item)
                continue;
            for (const auto &clip : DVDPageItem::getVCMovieForMedias(item->getMovieMediasForItem()))
                clips.push_back(clip);
        }
    }
    return clips;
}

int MakeDVDVideo::menuPieces(double seconds, int places, int excerpts)
{
    const double pieces = std::isfinite(seconds) ? std::floor(seconds / kMenuPieceSeconds) : 1;
    const int most = std::max(places, 1) * kExcerptsPerPlace / std::max(excerpts, 1);
    return int(std::clamp(pieces, 1.0, double(std::clamp(most, 1, std::max(places, 1)))));
}

int MakeDVDVideo::pagePieces(const DVDPage &page, int places)
{
    return menuPieces(page.duration(), places, page.movingItemCount());
}

void MakeDVDVideo::spoolMenuExcerpts(const std::shared_ptr<DVDMenuVideo> &menu, const QString &path,
    const LMFFMovieFileOutputFormat &format, int pieces)
{
    // The pieces' moving buttons decode once for all of them, in a run for every two pieces
    // (a clip smaller than 1080p in fewer), each on two decoder threads: a run more holds a
    // whole decoder's pictures, a thread more only the one it decodes. A run a piece, on one
    // thread each, held some 20 MiB more at the run's peak in the same time; two runs a
    // piece 20 MiB more again.
    menu->spoolExcerptsBeside(
        path, format, (pieces + kSpoolRunThreads - 1) / kSpoolRunThreads, kSpoolRunThreads);
    menu->startSpools();
}

std::shared_ptr<VCVideoConverter> MakeDVDVideo::convertMenu(
    const std::shared_ptr<DVDMenuVideo> &menu, const DVDPage &page, const QString &path,
    const LMFFMovieFileOutputFormat &format, int places)
{
    const int pieces = pagePieces(page, places);
    spoolMenuExcerpts(menu, path, format, pieces);
    const std::shared_ptr<VCVideoConverter> converter
        = convertMovies(menu->vcmovies(), path, format);
    converter->setPieces(pieces);
    return converter;
}

PlayableClip::ClipList MakeDVDVideo::clipsOverOwnMovies(const PlayableClip::ClipList &clips)
{
    PlayableClip::ClipList own = PlayableClip::copiesOverOwnMovies(clips);
    for (size_t i = 0; i < own.size(); ++i)
        if (!own[i])
            own[i] = clips[i];
    return own;
}

std::vector<std::vector<int>> MakeDVDVideo::sharedMovieGroups(
    const std::vector<PlayableClip::ClipList> &titleClips)
{
    std::vector<std::vector<const void *>> movies(titleClips.size());
    for (size_t i = 0; i < titleClips.size(); ++i)
        for (const auto &clip : titleClips[i])
            movies[i].push_back(clip ? clip->movie().get() : nullptr);
    return SharedGroups::groupsOf(movies);
}

bool MakeDVDVideo::waitForConverter(
    const std::shared_ptr<VCVideoConverter> &converter, double weight, int title)
{
    {
        std::lock_guard guard(m_mutex);
        // Checked under the lock: a cancel after this sees the converter in the list.
        if (isStopped())
            return false;
        m_running.push_back({ converter, weight, title });
        converter->setBudget(m_budget);
        // Its pieces, of some seconds each whatever it is, hold their places the longer the
        // more a second of it costs: the dearest get places first and do not end last.
        converter->setPlacePriority(weight / std::max(1e-6 * double(converter->duration()), 1.0));
        converter->startConvert();
    }
    converter->waitUntilDone();
    {
        std::lock_guard guard(m_mutex);
        m_running.erase(std::find_if(m_running.begin(), m_running.end(),
            [&](const Running &r) { return r.converter == converter; }));
        // Booked in the same step that drops it from the running ones: progress never
        // counts it twice or not at all.
        m_convertedLength = m_convertedLength + weight;
    }
    if (converter->isFailed())
        fail(converter->failureReason());
    return converter->isFinished();
}

void MakeDVDVideo::encodeTitle(const PlayableClip::ClipList &clips, int n)
{
    if (isStopped())
        return;
    const QString path = workFile(m_work, QStringLiteral("title%1.dvd").arg(n));
    const double weight = DVDWorkCost::titleCost(clips);
    int k = 0;
    for (const auto &entry : clips) {
        const auto clip = std::dynamic_pointer_cast<VCMovie>(entry);
        const auto slideshow
            = clip ? std::dynamic_pointer_cast<ImageRenderVideo>(clip->movie()) : nullptr;
        if (!slideshow)
            continue;
        auto paired = std::make_shared<ImageAudioVideo>();
        paired->setVideoMovie(slideshow);
        const QString musicPath
            = workFile(m_work, QStringLiteral("title_music_temp-%1-%2.dvd").arg(n).arg(k));
        ++k;
        const auto music = slideshow->musicVcMovies();
        if (music.empty())
            continue; // a silent slideshow
        const PlayableClip::ClipList musicClips(music.begin(), music.end());
        if (!waitForConverter(convertMovies(musicClips, musicPath, m_format, true), 0, n))
            return;
        if (const auto opened = VCMovie::movieWithPath(musicPath))
            paired->setAudioMovie(opened->movie());
        clip->setMovie(paired);
    }
    // A long title encodes in pieces, one for each of the run's places: they wait for
    // places with the other titles' pieces, so the places other titles free go to it.
    const std::shared_ptr<VCVideoConverter> converter = convertMovies(clips, path, m_format);
    converter->setPieces(0);
    if (size_t(n) < m_titleChapterFrames.size())
        converter->setChapterFrames(m_titleChapterFrames[size_t(n)]);
    waitForConverter(converter, weight, n);
}

void MakeDVDVideo::encodeMenu(const std::shared_ptr<Platform::Object> &object, int n)
{
    if (isStopped())
        return;
    const auto page = std::dynamic_pointer_cast<DVDPage>(object);
    const auto movies = DVDPagePlayerPrivate::vcmovies(page);
    if (movies.empty())
        return;
    const auto menu = movies.back();
    const QString musicPath = workFile(m_work, QStringLiteral("menu-music-temp-%1.dvd").arg(n));
    const QString picturePath = workFile(m_work, QStringLiteral("menu-temp-%1.dvd").arg(n));
    const QString path = workFile(m_work, QStringLiteral("menu%1.dvd").arg(n));
    QFile::remove(musicPath);
    // A page's moving buttons are the longest chain of many discs: their decoding begins
    // while the music converts and the pieces wait for places.
    spoolMenuExcerpts(menu, picturePath, m_format, pagePieces(*page, m_budget->places()));

    const auto music = menu->musicVcMovies();
    bool made = true;
    if (!music.empty()) {
        const PlayableClip::ClipList musicClips(music.begin(), music.end());
        made = waitForConverter(convertMovies(musicClips, musicPath, m_format, true), 0, -1);
    }
    // No music file: the menu is silent (the clock clip is null).
    menu->setAudioMovie(
        made && QFile::exists(musicPath) ? VCMovie::movieWithPath(musicPath) : nullptr);
    const std::shared_ptr<VCVideoConverter> converter
        = made ? convertMenu(menu, *page, picturePath, m_format, m_budget->places()) : nullptr;
    made = made && waitForConverter(converter, DVDWorkCost::pageCost(object), -1);

    if (!made || isStopped()) {
        QFile::remove(picturePath);
        QFile::remove(musicPath);
        return;
    }
    m_jobs.post({ [this, object, n] { multiplexMenu(object, n); }, true });
}

void MakeDVDVideo::multiplexMenu(const std::shared_ptr<Platform::Object> &object, int n)
{
    const QString musicPath = workFile(m_work, QStringLiteral("menu-music-temp-%1.dvd").arg(n));
    const QString picturePath = workFile(m_work, QStringLiteral("menu-temp-%1.dvd").arg(n));
    const QString path = workFile(m_work, QStringLiteral("menu%1.dvd").arg(n));
    if (!isStopped()) {
        DVDMenuMake multiplexer;
        m_menuMake.set(&multiplexer);
        if (!isStopped()) {
            multiplexer.makeMenu(object, m_disc, path, picturePath, m_work);
            if (!multiplexer.start() && !isStopped())
                fail(QStringLiteral("The buttons of menu %1 could not be added: %2")
                         .arg(n + 1)
                         .arg(multiplexer.failureReason()));
        }
        m_menuMake.set(nullptr);
    }
    QFile::remove(picturePath);
    QFile::remove(musicPath);
    std::lock_guard guard(m_mutex);
    m_convertedLength = m_convertedLength + DVDWorkCost::multiplexCost(object);
}

void MakeDVDVideo::makeDVDVideo(const std::shared_ptr<DVDLibrary> &disc, const QString &workFolder)
{
    if (!disc) {
        fail(QStringLiteral("There is no disc to encode."));
        return;
    }
    QString refused;
    if (!disc->validateForAuthoring(&refused)) {
        fail(refused);
        return;
    }
    m_disc = disc;
    m_work = workFolder;
    m_format = movieOutputFormat(*disc);

    const QList<Platform::ObjectPtr> menus
        = disc->noMenu() ? QList<Platform::ObjectPtr>() : disc->menus();
    const QList<Platform::ObjectPtr> titles = disc->titles();
    double total = 0;
    for (const auto &page : menus)
        total += DVDWorkCost::pageCost(page) + DVDWorkCost::multiplexCost(page);
    std::vector<PlayableClip::ClipList> clipsOfJobs;
    for (const auto &title : titles) {
        clipsOfJobs.push_back(getMoviesFromTitle(title));
        // Such a clip would encode as black silence and pass for a made title.
        const PlayableClip::ClipList &clips = clipsOfJobs.back();
        if (std::any_of(
                clips.begin(), clips.end(), [](const auto &c) { return c && !c->movie(); })) {
            fail(QStringLiteral("Title %1 holds a clip with nothing to play; it cannot be "
                                "encoded.")
                     .arg(clipsOfJobs.size()));
            return;
        }
        // Over movies of its own, the title shares none with the pages' moving buttons or
        // another title, so they all encode side by side.
        clipsOfJobs.back() = clipsOverOwnMovies(clips);
        // Weighed as encodeTitle weighs it, over the same clips.
        total += DVDWorkCost::titleCost(clipsOfJobs.back());
    }
    m_totalLength = total;
    m_titleCount = int(titles.size());
    m_titleClips.assign(clipsOfJobs.begin(), clipsOfJobs.end());
    // Each chapter opens a GOP on its own frame, where the authoring puts its mark.
    m_titleChapterFrames.clear();
    for (const auto &title : titles) {
        std::vector<int64_t> frames;
        for (const DVDLibrary::AuthoredChapter &chapter : disc->authoredChapters(title))
            if (chapter.frame > 0)
                frames.push_back(chapter.frame);
        m_titleChapterFrames.push_back(std::move(frames));
    }
    for (const auto &page : menus)
        clipsOfJobs.push_back(excerptClipsOfPage(page));

    letGoOfKeptPictures();
    {
        std::lock_guard guard(m_mutex);
        Platform::RunBudget::setUpAllocator();
        m_budget = std::make_shared<Platform::RunBudget>();
        if (isStopped())
            m_budget->stop(); // a cancel that came before the budget did
    }

    // Titles first, then the pages, each in list order: the order they would have one after
    // another, so that with one job thread the run is exactly that.
    const int titleCount = int(titles.size());
    int jobs = 0;
    for (const std::vector<int> &group : sharedMovieGroups(clipsOfJobs)) {
        MakeDVDJobQueue::Job job;
        job.run = [this, &menus, titleCount, group] {
            for (const int i : group) {
                if (i < titleCount)
                    encodeTitle(m_titleClips[size_t(i)], i);
                else
                    encodeMenu(menus[i - titleCount], i - titleCount);
            }
        };
        m_jobs.post(std::move(job));
        ++jobs;
    }

    // Every page may queue its multiplexer run besides. No more job threads than places: a
    // title holds its writer and sources from its start, whether it has a place or not.
    const int wanted = m_parallelJobs > 0 ? m_parallelJobs.load() : m_budget->places();
    const int threads = std::max(1, std::min(wanted, jobs + int(menus.size())));
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back([this] {
            Platform::nameThisThread(QStringLiteral("dvd-job"));
            m_jobs.work();
        });
    m_jobs.work();
    for (auto &helper : helpers)
        helper.join();
    letGoOfKeptPictures();
}

void MakeDVDVideo::letGoOfKeptPictures()
{
    // Kept for pictures of the sizes the last run (or the preview) drew: beside this run's
    // own they only raise its peak, and after it what the program holds while it waits.
    PhotoItem::forgetPreparedPictures();
    Platform::ImageKernels::releaseKeptBuffers();
    Platform::RunBudget::returnFreedMemory();
}
