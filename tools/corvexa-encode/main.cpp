// corvexa-encode IN OUT [--ntsc|--pal] [--4:3|--16:9] [--bitrate KBITS]: plays IN through
// LMFFMovie and writes OUT through LMFFMovieFileOutput. A ".dvd" OUT gets the DVD settings
// (MPEG-2 at the bit rate, AC-3 48 kHz stereo 448 kbit/s); any other extension lets the
// container pick its codecs at IN's picture size and frame rate. Exit code 1, with a message
// on stderr, when IN cannot be read, gives nothing to write, or OUT cannot be written; 2 for
// a bad command line.

#include <core/LMFFHolders.h>
#include <image/LMFFImage.h>
#include <image/LMFFImageColorspaceConverter.h>
#include <image/LMMovieImage.h>
#include <image/PlayableFrame.h>
#include <output/LMFFMovieFileOutput.h>
#include <source/LMFFMedia.h>
#include <source/LMMediaSource.h>
#include <threads/SerialQueue.h>
#include <timeline/LMFFMovie.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <functional>
#include <memory>
#include <semaphore>

#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

int usage()
{
    std::fprintf(
        stderr, "usage: corvexa-encode IN OUT [--ntsc|--pal] [--4:3|--16:9] [--bitrate KBITS]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // The frame pipeline draws with QPainter, which wants a GUI application; no window opens.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    bool pal = false;
    float aspect = 4.0f / 3.0f;
    int kbits = 6000;
    QStringList paths;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == "--ntsc")
            pal = false;
        else if (argument == "--pal")
            pal = true;
        else if (argument == "--4:3")
            aspect = 4.0f / 3.0f;
        else if (argument == "--16:9")
            aspect = 16.0f / 9.0f;
        else if (argument == "--bitrate" && i + 1 < arguments.size()) {
            bool ok = false;
            kbits = arguments[++i].toInt(&ok);
            if (!ok || kbits <= 0)
                return usage();
        } else if (argument.startsWith("--"))
            return usage();
        else
            paths << argument;
    }
    if (paths.size() != 2)
        return usage();

    const std::shared_ptr<LMMediaSource> source = LMMediaSource::mediaWithPath(paths[0]);
    const LMFFMovie::MediaList medias = source ? source->createMedias() : LMFFMovie::MediaList();
    if (medias.empty()) {
        std::fprintf(stderr, "corvexa-encode: cannot read %s\n", qPrintable(paths[0]));
        return 1;
    }
    const std::shared_ptr<LMFFMovie> movie = LMFFMovie::create();
    movie->openMedias(medias);
    movie->setExportMovie(true);

    LMFFMovieFileOutputFormat format;
    const bool dvd = QFileInfo(paths[1]).suffix().toLower() == "dvd";
    if (dvd) {
        format.width = 720;
        format.height = pal ? 576 : 480;
        format.video_codec = AV_CODEC_ID_MPEG2VIDEO;
        format.video_bitrate = kbits * 1000;
        format.framerate = pal ? 25 : 30000;
        format.frameTime = pal ? 1 : 1001;
        format.aspect = aspect;
        format.sample_rate = 48000;
        format.audio_codec = AV_CODEC_ID_AC3;
        format.audio_bitrate = 448000;
    } else {
        const QSizeF size = movie->videoSize();
        format.width = int(size.width()) & ~1;
        format.height = int(size.height()) & ~1;
        format.video_bitrate = kbits * 1000;
        const float rate = movie->framerate() > 0 ? movie->framerate() : 25.0f;
        format.framerate = int(std::lround(rate * 1000));
        format.frameTime = 1000;
    }

    LMFFMovieFileOutput writer;
    writer.setPath(paths[1]);
    writer.setMovieFormat(format);
    writer.setAudioInputFormat(LMFFMovie::defaultOutputFormat());
    const bool video = movie->hasVideo() && writer.openVideo();
    const bool audio = (movie->hasAudio() || dvd) && writer.openAudio();
    if ((!video && !audio) || !writer.startOutput()) {
        std::fprintf(stderr, "corvexa-encode: cannot write %s\n", qPrintable(paths[1]));
        return 1;
    }

    const LMFFAudioFormat input = LMFFMovie::defaultOutputFormat();
    const int channels = lm_get_channel_layout_nb_channels(input.channel_layout);
    const double frameSeconds = double(format.frameTime) / format.framerate;
    const int64_t duration = movie->duration(); // microseconds
    const int64_t frames = std::llround(double(duration) / 1e6 / frameSeconds);
    // Three stages, one thread each, a few pictures in flight at most: this thread decodes
    // (on the movie's queue) and reads the sound; a convert queue scales the pictures into
    // the encoder's format; the writer's queue only encodes and muxes. Sound passes the
    // convert queue untouched, so that the writer gets everything in the order read.
    using WriteJob = std::function<void()>;
    Platform::SerialQueue converting(QStringLiteral("encode-convert"));
    Platform::SerialQueue writing(QStringLiteral("encode-writer"));
    LMFFImageColorspaceConverter converter; // used on the convert queue only
    converter.setOutputFormat(writer.outputVideoFormat());
    std::counting_semaphore<4> inFlight(4);
    auto submit = [&](std::function<WriteJob()> prepare) {
        inFlight.acquire();
        converting.async([&writing, &inFlight, prepare = std::move(prepare)] {
            writing.async([&inFlight, job = prepare()] {
                job();
                inFlight.release();
            });
        });
    };
    // The converted picture for the writer (a reference of its own: the next conversion
    // goes to another buffer while it is held), or a black frame when there is none.
    auto encoderJob = [&writer, &converter](bool converted) -> WriteJob {
        std::shared_ptr<AVFrame> copy;
        if (converted)
            copy.reset(av_frame_clone(converter.outputFrame()), LMFFFrameFree());
        if (!copy)
            return [&writer] { writer.writeImage(nullptr); };
        return
            [&writer, copy] { writer.writeRawVideoFrame(copy.get(), writer.movieFrameDuration()); };
    };
    int64_t samplesRead = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t time = std::llround(double(i) * frameSeconds * 1e6);
        if (video) {
            std::shared_ptr<PlayableFrame> frame;
            movie->decodeImageAtTime(
                time, [&](std::shared_ptr<PlayableFrame> decoded) { frame = std::move(decoded); },
                true);
            // A picture without edits is scaled straight from the decoder in one pass; the
            // others go through the edit pipeline here, before the next decode rewrites the
            // picture they share with the movie.
            const auto movieImage = std::dynamic_pointer_cast<LMMovieImage>(frame);
            if (std::shared_ptr<LMFFImage> plain
                = movieImage ? movieImage->uneditedFrame() : nullptr) {
                submit([&converter, encoderJob, plain] {
                    return encoderJob(converter.convertFrame(plain->frame()));
                });
            } else {
                const Platform::CIImage picture
                    = frame ? frame->currentEffectImage() : Platform::CIImage();
                submit([&converter, encoderJob, picture] {
                    return encoderJob(!picture.isNull()
                        && converter.convertImage(LMBitmapImage::Picture(picture)));
                });
            }
        }
        if (audio) {
            const int64_t target = std::llround(double(i + 1) * frameSeconds * input.sample_rate);
            const int count = int(target - samplesRead);
            auto samples = std::make_shared<std::vector<float>>(size_t(count) * channels, 0.0f);
            if (movie->hasAudio())
                movie->readSample(samples->data(), samples->size(), count);
            submit([&writer, samples, count]() -> WriteJob {
                return [&writer, samples, count] { writer.writeSample(samples->data(), count); };
            });
            samplesRead = target;
        }
    }
    converting.flush();
    writing.flush();
    if (!writer.stopOutput()) {
        if (writer.videoPacketsWritten() == 0 && writer.audioPacketsWritten() == 0)
            std::fprintf(stderr, "corvexa-encode: %s gave no pictures or sound; %s not written\n",
                qPrintable(paths[0]), qPrintable(paths[1]));
        else
            std::fprintf(stderr, "corvexa-encode: cannot finish %s\n", qPrintable(paths[1]));
        return 1;
    }
    return 0;
}
