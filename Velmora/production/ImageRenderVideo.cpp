/*
 * Adapts a slideshow to the movie interface by working out each frame on demand from a time, a
 * size and the slideshow item. Times cross the interface in microseconds, while the clock and the
 * slideshow count in seconds, so the methods convert at that border. Waited, queued and thumbnail
 * requests all meet in renderFrame, which picks the renderer and passes it the item and the
 * current videoSize. Playing, pausing and seeking act on the movie's clock first and then on the
 * shared music player.
 */
#include "production/ImageRenderVideo.h"

#include "AppExtention/Convert/Clip/VCMovie.h"
#include "AppExtention/Convert/DVDResource.h"
#include "AppExtention/Convert/ImageCachedMovieImage.h"
#include "AppExtention/Convert/OwnDrawingThread.h"
#include "AppExtention/Convert/SectionDataResource.h"
#include "AppExtention/Function/ControllerFunction.h"
#include "AppExtention/Function/ProjectRoots.h"
#include "production/AudioPlayer.h"
#include "production/ImageItemRenderCtrl.h"
#include "slideshow/AutoTimePlayer.h"
#include "slideshow/RenderItem.h"

#include <image/PlayableFrame.h>

#include <algorithm>
#include <cmath>

namespace {

// Loading the application library makes this movie the one photo-set clips play, for every
// import and every opened project of the program (the library's globals are made before
// ours), as the menu pictures' painter is installed.
const bool installed = [] {
    SectionDataResource::setSlideshowMovieMaker(
        [](const std::shared_ptr<RenderItem> &slideshow) -> std::shared_ptr<PlayableMovie> {
            if (!slideshow)
                return nullptr;
            auto movie = std::make_shared<ImageRenderVideo>();
            movie->setImageRender(slideshow);
            return movie;
        });
    return true;
}();

} // namespace

QSizeF ImageRenderVideo::videoSizeForDesignSize(const QSizeF &designSize)
{
    // The height is kept at 1 or more so that a zero height cannot divide. 640 x 480 gives 1.333
    // and so 960 x 720; 720 x 480 gives 1.5, which is 0.167 away, and so 960 x 540.
    const double ratio = designSize.width() / std::max(designSize.height(), 1.0);
    return std::abs(ratio - 4.0 / 3.0) < 0.1 ? QSizeF(960, 720) : QSizeF(960, 540);
}

ImageRenderVideo::ImageRenderVideo()
    : m_player(std::make_shared<AutoTimePlayer>())
{
}

ImageRenderVideo::~ImageRenderVideo() = default;

ImageRenderVideo::MovieList ImageRenderVideo::musicVcMovies() const
{
    const auto item = imageRender();
    return item ? item->audioVcMovies() : MovieList();
}

std::shared_ptr<AudioPlayer> ImageRenderVideo::linePlayer()
{
    return AudioPlayer::share();
}

void ImageRenderVideo::clearImageRenderCache()
{
    ImageItemRenderCtrl::share().clearRenderCache();
}

int64_t ImageRenderVideo::duration() const
{
    const auto item = imageRender();
    return item ? int64_t(item->slideshowDuration() * 1000000.0) : 0;
}

int64_t ImageRenderVideo::currentTime() const
{
    const auto clock = player();
    return clock ? int64_t(clock->currentTime() * 1000000.0) : 0;
}

void ImageRenderVideo::setCurrentTime(int64_t time)
{
    if (const auto clock = player())
        clock->setCurrentTime(double(time) / 1000000.0);
    linePlayer()->seek(time);
    // A forward seek at the same size would otherwise pass the renderer's check and reuse the
    // set-up made for the earlier time.
    renderer().clearRenderCache();
}

bool ImageRenderVideo::isPlay() const
{
    const auto clock = player();
    return clock && clock->isPlay();
}

void ImageRenderVideo::play()
{
    const auto clock = player();
    if (clock)
        clock->play();
    const auto music = linePlayer();
    music->pause();
    music->updatePlayMovies(musicVcMovies());
    // This call takes the clock's seconds, unlike seek in setCurrentTime, which takes
    // microseconds. The list is replaced first, so that the position applies to this slideshow's
    // music.
    music->seekPlayTime(clock ? clock->currentTime() : 0);
    music->play();
}

void ImageRenderVideo::pause()
{
    if (const auto clock = player())
        clock->pause();
    linePlayer()->pause();
}

ImageItemRenderCtrl &ImageRenderVideo::renderer() const
{
    return m_renderer ? *m_renderer : ImageItemRenderCtrl::share();
}

Platform::CIImage ImageRenderVideo::renderFrame(int64_t time) const
{
    return renderer().render(imageRender(), videoSize(), time);
}

std::shared_ptr<PlayableMovie> ImageRenderVideo::copyWithOwnSources(int videoDecoderThreads) const
{
    Q_UNUSED(videoDecoderThreads) // nothing is decoded: the frames are drawn
    const auto item = imageRender();
    if (!item)
        return nullptr;
    auto copy = std::make_shared<ImageRenderVideo>();
    // The slideshow item itself is shared with the copy; only the clock and the renderer are
    // separate.
    copy->setImageRender(item);
    copy->m_renderer = std::make_shared<ImageItemRenderCtrl>();
    return copy;
}

void ImageRenderVideo::decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone)
{
    if (waitUntilDone) {
        drawFrame(time, action);
        return;
    }
    std::shared_ptr<OwnDrawingThread> own;
    // Looking and creating happen in one guarded step, so two first requests at once get the same
    // thread. The local pointer then lets the job be queued outside the guard.
    m_ownThread.modify([&own](std::shared_ptr<OwnDrawingThread> &thread) {
        if (!thread)
            thread = std::make_shared<OwnDrawingThread>(QStringLiteral("slideshow-frame"));
        own = thread;
    });
    // Held weakly, so that a movie let go is not rendered.
    own->async([self = weak_from_this(), time, action = std::move(action)] {
        // The locked pointer keeps the movie alive until its frame is drawn and the action has
        // run.
        const auto movie = std::dynamic_pointer_cast<ImageRenderVideo>(self.lock());
        if (!movie)
            return;
        // Rendered here, once, rather than where the frame is shown.
        movie->drawFrame(time, [&action](std::shared_ptr<PlayableFrame> frame) {
            if (frame)
                frame->currentCIImage();
            if (action)
                action(std::move(frame));
        });
    });
}

void ImageRenderVideo::drawFrame(int64_t time, const FrameAction &action) const
{
    // The marker is replaced only here, so a queued request shows where the clock stands when it
    // is drawn, not when it was asked for.
    if (time == kCurrentTime)
        time = currentTime();
    auto frame = ImageCachedMovieImage::imageWithContent(renderFrame(time), videoSize());
    if (action)
        action(std::move(frame));
}

void ImageRenderVideo::decodeCurrentImageWithAction(FrameAction action)
{
    decodeImageAtTime(currentTime(), std::move(action), true);
}

bool ImageRenderVideo::readSample(float *samples, size_t length, int nb_stream, int frame)
{
    Q_UNUSED(samples)
    Q_UNUSED(length)
    Q_UNUSED(nb_stream)
    Q_UNUSED(frame)
    return false;
}

QImage ImageRenderVideo::thumbnailAtTime(int64_t time, const QSizeF &size)
{
    const Platform::CIImage frame = renderFrame(time);
    // The size is rounded before the check: 0.4 x 0.4 becomes 0 x 0 and gives a null image.
    if (frame.isNull() || size.toSize().isEmpty())
        return {};
    return frame.render(frame.extent(), size.toSize());
}

QSizeF ImageRenderVideo::videoSize() const
{
    const auto dvd = ControllerFunction::appDelegate().dvd();
    // Without a project the default QSizeF is -1 x -1, whose ratio comes out as -1, far from 4:3,
    // so 960 x 540 is chosen.
    return videoSizeForDesignSize(dvd ? dvd->dvdVideoSize() : QSizeF());
}
