/*
 * Presents two movies as one: length, sizes and frames come from the picture movie, samples and
 * the clock from the music, while setters and flushes reach both through toBoth. Either half may
 * be absent, so methods fetch the pointer once into a local, test it and use that same object,
 * which also keeps it alive if a setter replaces it meanwhile. The two copy methods build a new
 * pair and give up as a whole when a half they need cannot be copied.
 */
#include "production/ImageAudioVideo.h"

int64_t ImageAudioVideo::duration() const
{
    const auto video = videoMovie();
    return video ? video->duration() : 0;
}

int64_t ImageAudioVideo::currentTime() const
{
    // Time is read from the sound alone, so a silent pair stays at 0 even after setCurrentTime has
    // moved the pictures.
    const auto audio = audioMovie();
    return audio ? audio->currentTime() : 0;
}

namespace {

// Calls call on the audio movie, then on the video movie, skipping the missing ones.
template <class Call> void toBoth(const ImageAudioVideo &pair, const Call &call)
{
    if (const auto audio = pair.audioMovie())
        call(*audio);
    if (const auto video = pair.videoMovie())
        call(*video);
}

} // namespace

void ImageAudioVideo::setCurrentTime(int64_t time)
{
    toBoth(*this, [&](PlayableMovie &movie) { movie.setCurrentTime(time); });
}

void ImageAudioVideo::setDisableVideo(bool disable)
{
    toBoth(*this, [&](PlayableMovie &movie) { movie.setDisableVideo(disable); });
}

void ImageAudioVideo::setExportMovie(bool exportMovie)
{
    toBoth(*this, [&](PlayableMovie &movie) { movie.setExportMovie(exportMovie); });
}

void ImageAudioVideo::setCopy_audio_stream(bool copy)
{
    toBoth(*this, [&](PlayableMovie &movie) { movie.setCopy_audio_stream(copy); });
}

void ImageAudioVideo::setCopy_video_stream(bool copy)
{
    toBoth(*this, [&](PlayableMovie &movie) { movie.setCopy_video_stream(copy); });
}

void ImageAudioVideo::flushOperation()
{
    toBoth(*this, [](PlayableMovie &movie) { movie.flushOperation(); });
}

bool ImageAudioVideo::readSample(float *samples, size_t length, int nb_stream, int frame)
{
    // The requested stream number is dropped: the music is asked for its stream 0 whatever the
    // caller passes.
    Q_UNUSED(nb_stream)
    const auto audio = audioMovie();
    return audio && audio->readSample(samples, length, 0, frame);
}

QSizeF ImageAudioVideo::outputVideoSize() const
{
    const auto video = videoMovie();
    return video ? video->outputVideoSize() : QSizeF();
}

QSizeF ImageAudioVideo::videoSize() const
{
    const auto video = videoMovie();
    return video ? video->videoSize() : QSizeF();
}

QImage ImageAudioVideo::thumbnailAtTime(int64_t time, const QSizeF &size)
{
    const auto video = videoMovie();
    return video ? video->thumbnailAtTime(time, size) : QImage();
}

void ImageAudioVideo::decodeCurrentImageWithAction(FrameAction action)
{
    // Without a picture movie the action is not run at all, whereas decodeImageAtTime hands such a
    // request to the base class.
    if (const auto video = videoMovie())
        video->decodeCurrentImageWithAction(std::move(action));
}

void ImageAudioVideo::decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone)
{
    if (const auto video = videoMovie())
        video->decodeImageAtTime(time, std::move(action), waitUntilDone);
    else
        PlayableMovie::decodeImageAtTime(time, std::move(action), waitUntilDone);
}

std::shared_ptr<PlayableMovie> ImageAudioVideo::copyOfPicturesWithOwnSources(
    int videoDecoderThreads) const
{
    // With no picture movie to copy, the result is an empty pair; null means that copying one
    // failed.
    auto copy = std::make_shared<ImageAudioVideo>();
    if (const auto video = videoMovie()) {
        auto own = video->copyOfPicturesWithOwnSources(videoDecoderThreads);
        if (!own)
            return nullptr;
        copy->setVideoMovie(std::move(own));
    }
    return copy;
}

std::shared_ptr<PlayableMovie> ImageAudioVideo::copyWithOwnSources(int videoDecoderThreads) const
{
    const auto video = videoMovie();
    const auto audio = audioMovie();
    auto copy = std::make_shared<ImageAudioVideo>();
    if (video) {
        auto own = video->copyWithOwnSources(videoDecoderThreads);
        if (!own)
            return nullptr;
        copy->setVideoMovie(std::move(own));
    }
    if (audio) {
        // The caller's thread count goes to the pictures; the music is always copied with 1. A
        // failure here discards the finished picture copy too, so the caller never receives a pair
        // that lost its sound.
        auto own = audio->copyWithOwnSources(1);
        if (!own)
            return nullptr;
        copy->setAudioMovie(std::move(own));
    }
    return copy;
}
