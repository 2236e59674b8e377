#pragma once

#include <threads/Guarded.h>
#include <timeline/PlayableMovie.h>

#include <cstdint>
#include <memory>

// A slideshow movie paired with its separately encoded music, so that production converts
// both as one movie: the pictures, sizes and length come from videoMovie, the sound and the
// clock from audioMovie. Without audioMovie the pair is silent and its clock reads 0.
//
// Threads: made and set up by production, then read by the converter's thread; both
// movies are guarded.
class ImageAudioVideo : public PlayableMovie
{
public:
    ImageAudioVideo() = default;

    std::shared_ptr<PlayableMovie> videoMovie() const { return m_videoMovie.get(); }
    void setVideoMovie(std::shared_ptr<PlayableMovie> movie) { m_videoMovie.set(std::move(movie)); }
    std::shared_ptr<PlayableMovie> audioMovie() const { return m_audioMovie.get(); }
    void setAudioMovie(std::shared_ptr<PlayableMovie> movie) { m_audioMovie.set(std::move(movie)); }

    int64_t duration() const override; // videoMovie's; 0 without one
    bool hasVideo() const override { return bool(videoMovie()); }
    bool hasAudio() const override { return bool(audioMovie()); }
    int64_t currentTime() const override; // audioMovie's; 0 without one

    // Each to audioMovie, then to videoMovie.
    void setCurrentTime(int64_t time) override;
    void setDisableVideo(bool disable) override;
    void setExportMovie(bool exportMovie) override;
    void setCopy_audio_stream(bool copy) override;
    void setCopy_video_stream(bool copy) override;
    void flushOperation() override;

    // audioMovie's mix (nb_stream 0); false, the buffer untouched, without one.
    bool readSample(float *samples, size_t length, int nb_stream, int frame) override;

    // videoMovie's; empty, or no frame, without one.
    QSizeF outputVideoSize() const override;
    QSizeF videoSize() const override;
    QImage thumbnailAtTime(int64_t time, const QSizeF &size) override;
    void decodeCurrentImageWithAction(FrameAction action) override;
    void decodeImageAtTime(int64_t time, FrameAction action, bool waitUntilDone) override;
    int64_t currentVideoMediaMaxTime() const override { return int64_t(36000) * 1000000; }
    // Both movies copied over sources of their own (the music without video decoding
    // threads); null when a movie there is cannot be copied.
    std::shared_ptr<PlayableMovie> copyWithOwnSources(int videoDecoderThreads = 0) const override;
    // videoMovie's pictures alone, silent: a piece of the title that encodes only pictures
    // neither opens the music nor seeks in it.
    std::shared_ptr<PlayableMovie> copyOfPicturesWithOwnSources(
        int videoDecoderThreads = 0) const override;

private:
    Platform::Guarded<std::shared_ptr<PlayableMovie>> m_videoMovie;
    Platform::Guarded<std::shared_ptr<PlayableMovie>> m_audioMovie;
};
