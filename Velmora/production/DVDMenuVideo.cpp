#include "production/DVDMenuVideo.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDPage.h"
#include "AppExtention/Convert/DVDPageItem.h"
#include "AppExtention/Convert/ExcerptDecodedAhead.h"
#include "AppExtention/Convert/ExcerptSpool.h"
#include "AppExtention/Convert/ImageCachedMovieImage.h"
#include "AppExtention/Convert/MusicData.h"
#include "AppExtention/Convert/OwnDrawingThread.h"
#include "AppExtention/Convert/SegmentsMovie.h"
#include "AppExtention/Convert/VCConverterSteps.h"

#include <algorithm>
#include <future>
#include <map>
#include <utility>

struct DVDMenuVideo::Spools
{
    QString beside;
    LMFFMovieFileOutputFormat format; // the frames the pieces draw
    int runs = 1;
    int runThreads = 1; // each run's decoder threads
    int64_t duration = 0; // the menu's

    std::mutex mutex; // the spools made
    std::map<std::shared_ptr<const DVDPageItem>, std::shared_ptr<ExcerptSpool>> made;

    // The item's spool, made the first time; null when its excerpt has no source.
    std::shared_ptr<ExcerptSpool> spoolFor(const std::shared_ptr<DVDPageItem> &item)
    {
        std::lock_guard lock(mutex);
        if (const auto known = made.find(item); known != made.end())
            return known->second;
        std::shared_ptr<ExcerptSpool> &spool = made[item];
        std::shared_ptr<ExcerptFrameSource> first = item->excerptOfItsOwn(runThreads);
        if (!first)
            return nullptr;
        const int64_t length = first->duration();
        const auto *segments = dynamic_cast<const SegmentsMovie *>(first.get());
        const std::vector<int64_t> keys
            = segments ? segments->keyFrameTimes() : std::vector<int64_t>();
        // The times the pieces draw the item at: the converter's frame times.
        std::vector<int64_t> times;
        for (int64_t n = 0, time = 0; (time = format.frameStart(n)) < duration; ++n)
            times.push_back(item->excerptTimeAt(time, length));
        // The first run takes the source made here; the others make their own (the spool
        // makes them one after another).
        auto make
            = [item, first, threads = runThreads]() mutable -> std::shared_ptr<ExcerptFrameSource> {
            return first ? std::exchange(first, nullptr) : item->excerptOfItsOwn(threads);
        };
        const DVDPageItem::MovieList clips
            = DVDPageItem::getVCMovieForMedias(item->getMovieMediasForItem());
        const int itemRuns = spoolRuns(
            runs, VCConverterSteps::largestSourcePixels({ clips.begin(), clips.end() }));
        spool = std::make_shared<ExcerptSpool>(
            std::move(make), length, std::move(times), keys, itemRuns, beside);
        if (!spool->isValid())
            spool.reset();
        return spool;
    }
};

std::shared_ptr<PlayableMovie> DVDMenuVideo::audio() const
{
    const auto clip = audioMovie();
    return clip ? clip->movie() : nullptr;
}

std::shared_ptr<VCMovie> DVDMenuVideo::menuMusicMovie() const
{
    const auto page = menu();
    const auto music = page ? page->music() : nullptr;
    return music ? music->vcmovie() : nullptr;
}

std::shared_ptr<PlayableMovie> DVDMenuVideo::menuMusic() const
{
    const auto clip = menuMusicMovie();
    return clip ? clip->movie() : nullptr;
}

QSizeF DVDMenuVideo::videoOutputSize() const
{
    const auto page = menu();
    return page ? page->menuSize() : QSizeF();
}

PlayableClip::ClipList DVDMenuVideo::vcmovies() const
{
    auto self = std::const_pointer_cast<DVDMenuVideo>(shared_from_this());
    return { std::move(self) };
}

DVDMenuVideo::MovieList DVDMenuVideo::musicVcMovies() const
{
    MovieList pieces;
    const auto music = menuMusicMovie();
    const int64_t menuLength = trimDuration();
    const int64_t musicLength = music ? music->trimDuration() : 0;
    int64_t sum = 0;
    while (menuLength - sum > kShortestMusic && musicLength > kShortestMusic) {
        auto piece = std::make_shared<VCMovie>();
        piece->setMovie(music->movie());
        piece->setFadeIn(music->fadeIn());
        piece->setFadeOut(music->fadeOut());
        piece->setTrimStart(music->trimStart());
        piece->setTrimStop(music->trimStop());
        sum += musicLength;
        if (sum > menuLength)
            piece->setTrimStop(piece->trimStop() - (sum - menuLength));
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::shared_ptr<PlayableSegment> DVDMenuVideo::playableSegment()
{
    return shared_from_this();
}

std::shared_ptr<PlayableMovie> DVDMenuVideo::movie() const
{
    return std::const_pointer_cast<DVDMenuVideo>(shared_from_this());
}

int64_t DVDMenuVideo::duration() const
{
    const auto page = menu();
    return page ? int64_t(page->duration() * 1000000.0) : 0;
}

float DVDMenuVideo::audioVolumeAtTime(int64_t time) const
{
    Q_UNUSED(time)
    return 1.0f;
}

int64_t DVDMenuVideo::currentTime() const
{
    const auto clock = audio();
    return clock ? clock->currentTime() : 0;
}

template <class ClockCall, class ItemCall>
void DVDMenuVideo::toClockAndItems(const ClockCall &clockCall, const ItemCall &itemCall) const
{
    if (const auto clock = audio())
        clockCall(*clock);
    if (m_copy)
        return; // its excerpts are its own
    if (const auto page = menu())
        for (const auto &item : page->itemArray())
            itemCall(*item);
}

void DVDMenuVideo::setCurrentTime(int64_t time)
{
    const auto own = m_ownThread.get();
    if (!own) {
        toClockAndItems([&](PlayableMovie &clock) { clock.setCurrentTime(time); },
            [&](DVDPageItem &item) { item.setCurrentTime(time); });
        return;
    }
    if (const auto clock = audio())
        clock->setCurrentTime(time);
    // An item's excerpt is held while it is drawn: it is let go after that drawing.
    own->async([page = menu(), time] {
        if (page)
            for (const auto &item : page->itemArray())
                item->setCurrentTime(time);
    });
}

void DVDMenuVideo::setExportMovie(bool exportMovie)
{
    m_exporting = exportMovie;
    toClockAndItems([&](PlayableMovie &clock) { clock.setExportMovie(exportMovie); },
        [&](DVDPageItem &item) { item.setExportMovie(exportMovie); });
}

void DVDMenuVideo::setDisableVideo(bool disable)
{
    Q_UNUSED(disable)
    if (const auto clock = audio())
        clock->setDisableVideo(true);
}

void DVDMenuVideo::configOutputFormat(LMFFAudioFormat format)
{
    if (m_copy)
        makeOwnClock();
    if (const auto clock = audio())
        clock->configOutputFormat(format);
}

bool DVDMenuVideo::readSample(float *samples, size_t length, int nb_stream, int frame)
{
    Q_UNUSED(nb_stream)
    if (m_copy)
        makeOwnClock();
    const auto clock = audio();
    return clock && clock->readSample(samples, length, 0, frame);
}

void DVDMenuVideo::setDrawsOnItsOwnThread()
{
    if (!m_ownThread.get())
        m_ownThread.set(std::make_shared<OwnDrawingThread>(QStringLiteral("menu-preview")));
}

void DVDMenuVideo::decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone)
{
    const auto own = m_ownThread.get();
    if (!own) {
        drawFrame(time, action);
        return;
    }
    if (waitUntilDone) {
        own->sync([&] { drawFrame(time, action); });
        return;
    }
    // Held weakly, so that a menu the player has let go is not drawn.
    own->async([self = weak_from_this(), time, action = std::move(action)] {
        if (const auto menu = self.lock())
            menu->drawFrame(time, action);
    });
}

void DVDMenuVideo::drawFrame(int64_t time, const FrameAction &action)
{
    if (time == kCurrentTime)
        time = currentTime();
    const auto page = menu();
    // The page takes its drawing lock, so the editor never draws it at the same time. While
    // exporting, the next frame's items are drawn as this one is laid out.
    Platform::CIImage picture;
    // While exporting, a page whose picture does not move is drawn once: the same picture
    // frame after frame, which the converter then converts once too.
    const bool still = page && m_exporting && !page->picturesMove();
    if (still) {
        std::lock_guard lock(m_stillMutex);
        if (m_still.isNull()) {
            const QImage drawn
                = page->pictureAtTime(time, nullptr, m_copy ? ownSources() : nullptr);
            if (!drawn.isNull())
                m_still = Platform::CIImage::fromQImage(drawn);
        }
        picture = m_still;
    } else if (page) {
        const DVDPage::Sources *own = m_copy ? ownSources() : nullptr;
        const auto ahead = takeAhead(time);
        if (ahead) // the next frame's items side by side with this frame's layout
            drawAhead(page, time, own);
        const QImage drawn = page->pictureAtTime(time, ahead.get(), own);
        if (!ahead) // once this frame's own items are drawn
            drawAhead(page, time, own);
        if (!drawn.isNull())
            picture = Platform::CIImage::fromQImage(drawn);
    }
    auto frame = ImageCachedMovieImage::imageWithContent(picture, videoOutputSize());
    // Rendered here, once, rather than where the frame is shown.
    if (m_ownThread.get())
        frame->currentCIImage();
    if (action)
        action(std::move(frame));
}

struct DVDMenuVideo::Ahead
{
    int64_t time = 0;
    int64_t step = 0; // from the frame before, which foretold this time
    std::future<DVDPage::ItemPictures> pictures;
};

DVDMenuVideo::DVDMenuVideo() = default;

DVDMenuVideo::~DVDMenuVideo()
{
    std::lock_guard lock(m_aheadMutex);
    if (m_ahead && m_ahead->pictures.valid())
        m_ahead->pictures.wait();
}

std::shared_ptr<const DVDPage::ItemPictures> DVDMenuVideo::takeAhead(int64_t time)
{
    std::lock_guard lock(m_aheadMutex);
    if (!m_ahead)
        return nullptr;
    // Waited for even when it is of no use: an item's excerpt is drawn by one thread at a
    // time, in the order asked. A drawing that failed is done again by the frame.
    std::shared_ptr<DVDPage::ItemPictures> drawn;
    try {
        drawn = std::make_shared<DVDPage::ItemPictures>(m_ahead->pictures.get());
    } catch (...) {
    }
    // Frame times rounded to whole microseconds foretell the next within a microsecond or
    // so (33366 or 33367 apart at NTSC's rate): what was drawn for within half a frame of
    // the time is that frame. Drawing it again would ask the excerpts to step back, and a
    // decoder seeks to a key frame for that.
    const bool same = std::abs(m_ahead->time - time) * 2 < m_ahead->step;
    m_ahead.reset();
    if (!same || !drawn)
        return nullptr;
    drawn->time = time;
    return drawn;
}

void DVDMenuVideo::drawAhead(
    const std::shared_ptr<DVDPage> &page, int64_t time, const DVDPage::Sources *own)
{
    std::lock_guard lock(m_aheadMutex);
    const int64_t step = time - m_lastTime;
    const bool known = m_lastTime >= 0;
    m_lastTime = time;
    if (!m_exporting || !known || step <= 0 || time + step >= duration() || m_ahead)
        return;
    auto next = std::make_unique<Ahead>();
    next->time = time + step;
    next->step = step;
    next->pictures = std::async(
        std::launch::async, [page, at = next->time, own] { return page->itemPicturesAt(at, own); });
    m_ahead = std::move(next);
}

std::shared_ptr<PlayableClip> DVDMenuVideo::copyOverMovie(
    const std::shared_ptr<PlayableMovie> &movie) const
{
    auto copy = std::dynamic_pointer_cast<DVDMenuVideo>(movie);
    return copy && copy->m_copy && copy->menu() == menu() ? copy : nullptr;
}

std::shared_ptr<PlayableMovie> DVDMenuVideo::copyWithOwnSources(int videoDecoderThreads) const
{
    const auto page = menu();
    if (!page)
        return nullptr;
    auto copy = std::make_shared<DVDMenuVideo>();
    copy->setMenu(page);
    copy->m_copy = std::make_unique<Copy>();
    copy->m_copy->decoderThreads = videoDecoderThreads;
    copy->m_copy->spools = m_spools;
    copy->m_copy->clock = audioMovie();
    return copy;
}

int DVDMenuVideo::spoolRuns(int runs, int64_t sourcePixels)
{
    runs = std::max(runs, 1);
    if (sourcePixels <= 0 || sourcePixels >= kSpoolRunPixels)
        return runs;
    // Rounded up: a run fewer only where the others still decode no more than a 1080p one.
    const int64_t fewer = (int64_t(runs) * sourcePixels + kSpoolRunPixels - 1) / kSpoolRunPixels;
    return int(std::clamp<int64_t>(fewer, 1, runs));
}

void DVDMenuVideo::spoolExcerptsBeside(
    const QString &path, const LMFFMovieFileOutputFormat &format, int runs, int runThreads)
{
    if (format.framerate <= 0 || format.frameTime <= 0 || path.isEmpty()) {
        m_spools.reset();
        return;
    }
    runs = std::max(runs, 1);
    runThreads = std::max(runThreads, 1);
    if (const Spools *set = m_spools.get(); set && set->beside == path
        && set->format.framerate == format.framerate && set->format.frameTime == format.frameTime
        && set->runs == runs && set->runThreads == runThreads && set->duration == duration())
        return;
    auto spools = std::make_shared<Spools>();
    spools->beside = path;
    spools->format = format;
    spools->runs = runs;
    spools->runThreads = runThreads;
    spools->duration = duration();
    m_spools = std::move(spools);
}

void DVDMenuVideo::startSpools()
{
    const auto page = menu();
    if (!m_spools || !page)
        return;
    // The items a copy's sources take an excerpt of (DVDPage::copySources).
    for (const auto &item : page->itemArray())
        if (item && item->showsExcerpt())
            m_spools->spoolFor(item);
}

void DVDMenuVideo::makeOwnClock()
{
    std::lock_guard lock(m_copyMutex);
    if (!m_copy->clock)
        return; // made, or silent
    auto own = std::dynamic_pointer_cast<VCMovie>(
        PlayableClip::copiesOverOwnMovies({ m_copy->clock }, 1).front());
    m_copy->clock.reset();
    // Set up as the calls before it asked of the clock.
    if (const auto movie = own ? own->movie() : nullptr) {
        movie->setDisableVideo(true);
        movie->setExportMovie(m_exporting);
    }
    setAudioMovie(own);
}

const DVDPage::Sources *DVDMenuVideo::ownSources()
{
    std::lock_guard lock(m_copyMutex);
    if (!m_copy->tried) {
        m_copy->tried = true;
        auto sources = std::make_unique<DVDPage::Sources>();
        const auto page = menu();
        // Each moving button's next frame is decoded while the present frame is drawn.
        const int threads = m_copy->decoderThreads;
        const std::shared_ptr<Spools> spools = m_copy->spools;
        const auto excerptOf = [threads, spools](const std::shared_ptr<DVDPageItem> &item) {
            const auto own = [item, threads]() -> std::shared_ptr<ExcerptFrameSource> {
                auto decoding = item->excerptOfItsOwn(threads);
                if (!decoding)
                    return decoding;
                return std::make_shared<ExcerptDecodedAhead>(std::move(decoding));
            };
            // Decoded once for every piece where it can be, else by the piece itself.
            return ExcerptSpool::pieceSource(spools ? spools->spoolFor(item) : nullptr, own);
        };
        if (page && page->copySources(*sources, excerptOf))
            m_copy->sources = std::move(sources);
    }
    return m_copy->sources.get();
}

void DVDMenuVideo::decodeCurrentImageWithAction(FrameAction action)
{
    decodeImageAtTime(currentTime(), std::move(action), true);
}

void DVDMenuVideo::flushOperation()
{
    toClockAndItems([](PlayableMovie &clock) { clock.flushOperation(); },
        [](DVDPageItem &item) { item.flushOperation(); });
}
