/*
 * Renders the sound of segments block by block into one output file. startConverterMusic() wraps a
 * single movie in a trimmed and faded segment and passes it to convertAudios(), which holds the
 * loop: read a block from the movie, let the segment process it, write it out, advance the
 * progress. beginConversion() has to come first, because it clears an earlier cancel and sets the
 * total that progress is measured against.
 */
#include "convert/LMMusicConverter.h"

#include "output/LMMusicFileOutput.h"
#include "timeline/LMMovieExportScope.h"
#include "timeline/LMSegmentMovie.h"
#include "timeline/PlayableMovie.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

namespace {

constexpr int kBlockFrames = 1024;

} // namespace

LMMusicConverter::LMMusicConverter()
    : m_movieFormat(defaultFormat())
{
}

LMFFMovieFileOutputFormat LMMusicConverter::defaultFormat()
{
    LMFFMovieFileOutputFormat format = lm_get_default_movie_file_ouput_format();
    format.audio_bitrate = 192000;
    format.sample_rate = 44100;
    format.channel_layout = lm_get_channel_layout_by_name("stereo");
    format.audio_codec = 0;
    return format;
}

LMFFMovieFileOutputFormat LMMusicConverter::movieFormat() const
{
    return m_movieFormat;
}

void LMMusicConverter::setMovieFormat(const LMFFMovieFileOutputFormat &format)
{
    m_movieFormat = format;
}

bool LMMusicConverter::startConverterMusic(std::shared_ptr<PlayableMovie> movie, float leftTrimTime,
    float rightTrimTime, float fadeInTime, float fadeOutTime, const QString &exportPath)
{
    auto segment = LMSegmentMovie::movieWithFFmovie(std::move(movie));
    if (!segment)
        return false;
    // Seconds become whole microseconds: 1.5 gives 1,500,000.
    segment->setStart(int64_t(leftTrimTime * 1000000.0f));
    segment->setStop(int64_t(rightTrimTime * 1000000.0f));
    segment->setFadeIn(int64_t(fadeInTime * 1000000.0f));
    segment->setFadeOut(int64_t(fadeOutTime * 1000000.0f));
    return convertAudios({ segment }, exportPath);
}

bool LMMusicConverter::convertAudios(const SegmentList &segments, const QString &path)
{
    beginConversion(segments);
    const std::shared_ptr<LMMusicFileOutput> out = LMMusicFileOutput::output(path, movieFormat());
    if (!out)
        return false;
    const LMFFAudioFormat input = out->audioInputFormat();
    // The lower bounds keep the rate usable as a divisor and the buffer from having no channels.
    const int rate = std::max(1, input.sample_rate);
    const int channels = std::max(1, lm_get_channel_layout_nb_channels(input.channel_layout));
    std::vector<float> buffer(size_t(kBlockFrames) * size_t(channels), 0.0f);
    int64_t framesWritten = 0;

    for (const auto &segment : segments) {
        if (is_cancelled())
            break;
        const std::shared_ptr<PlayableMovie> movie = segment ? segment->ffmovie() : nullptr;
        if (!movie)
            continue;
        // Cut down to whole frames: 2.5 seconds at 44,100 Hz are 110,250 frames, which makes 107
        // full blocks and a last one of 682.
        const int64_t frames = int64_t(lm_ff_time_to_double(segment->duration()) * double(rate));
        LMMovieExportScope exporting(
            movie, segment->start(), LMMovieExportScope::Setup::soundOnly());
        exporting.setRewind(0);
        for (int64_t off = 0; off < frames && !is_cancelled(); off += kBlockFrames) {
            // The last block holds only what is left of the segment, so a join does not
            // drift by the padding of every segment.
            const int count = int(std::min<int64_t>(kBlockFrames, frames - off));
            const size_t floats = size_t(count) * size_t(channels);
            const int bytes = int(floats * sizeof(float));
            // Cleared before every read: a read that fails must give silence, not the
            // previous block again.
            std::fill(buffer.begin(), buffer.end(), 0.0f);
            if (movie->readSample(buffer.data(), floats, 0, count)) {
                // The block's place in the movie, in microseconds, which the segment needs for its
                // fades. With a start of 2,000,000 and off at 44,100 frames of a 44,100 Hz output,
                // it is 3,000,000.
                const int64_t time = segment->start()
                    + int64_t(double(off) * lm_default_time_base() / double(rate));
                segment->processAudio(buffer.data(), bytes, time);
            } else {
                // The failed read may have filled part of the buffer. The silent block is still
                // written, so the segment keeps its length and later ones stay in place.
                std::fill(buffer.begin(), buffer.end(), 0.0f);
            }
            // fromRawData does not copy: the array points into buffer, which the next pass
            // overwrites, so the output must be done with the bytes when the call returns.
            out->writeAudioData(
                QByteArray::fromRawData(reinterpret_cast<const char *>(buffer.data()), bytes));
            framesWritten += count;
            // Worked out afresh from the frames of all segments so far, so rounding errors do not
            // add up from block to block.
            setConverting_time(
                int64_t(double(framesWritten) * lm_default_time_base() / double(rate)));
        }
    }

    // Asked once more after the loops, so a cancel during the last block also discards the file.
    if (is_cancelled()) {
        out->discard();
        return false;
    }
    return out->close();
}
