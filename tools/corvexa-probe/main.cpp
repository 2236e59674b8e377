// corvexa-probe FILE: opens FILE through LMMediaSource and LMFFMedia and prints what the
// engine sees as JSON on stdout. Exit code 1, with a message on stderr, when the file
// cannot be opened. The engine's log (FFmpeg's messages at the level VELMORA_FFMPEG_LOG
// names among them) goes to stderr.

#include <source/LMFFMedia.h>
#include <source/LMFFMediaStream.h>
#include <source/LMMediaSource.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// A stream that answers no to all three tests still gets a kind, "other", so it stays in the list
// and the indexes in the output match the engine's.
QString kindName(const LMFFMediaStream &stream)
{
    if (stream.isVideo())
        return QStringLiteral("video");
    if (stream.isAudio())
        return QStringLiteral("audio");
    if (stream.isSubtitle())
        return QStringLiteral("subtitle");
    return QStringLiteral("other");
}

// Builds the JSON entry of one stream. The first keys are given for each kind; the size and rate
// keys are added for video or for audio, so a reader of the output must treat them as optional.
QJsonObject streamObject(unsigned index, const LMFFMediaStream &stream)
{
    QJsonObject object;
    object[QStringLiteral("index")] = int(index);
    object[QStringLiteral("kind")] = kindName(stream);
    // The codec's own name, as ffprobe gives it; the decoder's name may differ ("mp3float").
    const AVStream *av = stream.stream();
    object[QStringLiteral("codec")] = QString::fromUtf8(avcodec_get_name(av->codecpar->codec_id));
    object[QStringLiteral("decoder")] = stream.codecName();
    object[QStringLiteral("enabled")] = stream.enable();
    object[QStringLiteral("language")] = stream.language();
    object[QStringLiteral("language_tag")]
        = stream.getMetadataValueForKey(QStringLiteral("language"));
    // Durations count in the stream's own time base and are rescaled to microseconds: 450000 ticks
    // of 1/90000 s become 5000000.
    object[QStringLiteral("duration_us")] = qint64(
        av_rescale_q(stream.duration(), stream.timebase(), AVRational { 1, AV_TIME_BASE }));
    if (stream.isVideo()) {
        const LMFFVideoFormat format = stream.videoFormat();
        object[QStringLiteral("frame_rate")] = double(stream.framerate());
        object[QStringLiteral("width")] = format.width;
        object[QStringLiteral("height")] = format.height;
        // FFmpeg presents cover art as a video stream. This flag tells such a still picture from a
        // real video track.
        object[QStringLiteral("attached_picture")]
            = (av->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    } else if (stream.isAudio()) {
        const LMFFAudioFormat format = stream.audioFormat();
        object[QStringLiteral("sample_rate")] = format.sample_rate;
        object[QStringLiteral("channels")] = stream.channels();
    }
    return object;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The first argument is the program's own name, so two mean exactly one FILE.
    if (arguments.size() != 2) {
        fprintf(stderr, "usage: corvexa-probe FILE\n");
        return 2;
    }
    const QString path = arguments.at(1);
    auto source = LMMediaSource::mediaWithPath(path);
    auto media = LMFFMedia::create();
    media->setSource(source);
    media->open();
    // Success is read from the source, which open() works on through setSource(); the calls have
    // to keep this order.
    if (!source->isOpen()) {
        fprintf(stderr, "corvexa-probe: cannot open %s\n", qPrintable(path));
        return 1;
    }

    QJsonObject result;
    result[QStringLiteral("path")] = path;
    result[QStringLiteral("format")] = source->formatName();
    // The qint64 casts pick QJsonValue's integer constructor. A plain long, which int64_t is on
    // 64-bit Linux, would be ambiguous between its overloads.
    result[QStringLiteral("start_time_us")] = qint64(media->start_time());
    result[QStringLiteral("container_duration_us")] = qint64(source->duration());
    result[QStringLiteral("duration_us")] = qint64(media->duration());
    result[QStringLiteral("drm")] = source->isDRM();

    QJsonArray streams;
    const auto &list = media->streams();
    for (unsigned i = 0; i < list.size(); ++i)
        streams.append(streamObject(i, *list[i]));
    result[QStringLiteral("streams")] = streams;

    QJsonArray chapters;
    // Start and stop are read with at() because each chapter must have them. The title is looked
    // up with find(), and its key is left out when the chapter has none.
    for (const auto &value : source->find_chapters()) {
        const auto &chapter = value.toMap();
        QJsonObject object;
        object[QStringLiteral("start_us")] = qint64(chapter.at(QStringLiteral("start")).toInt64());
        object[QStringLiteral("stop_us")] = qint64(chapter.at(QStringLiteral("stop")).toInt64());
        const auto title = chapter.find(QStringLiteral("title"));
        if (title != chapter.end())
            object[QStringLiteral("title")] = title->second.toString();
        chapters.append(object);
    }
    result[QStringLiteral("chapters")] = chapters;

    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Indented);
    // Written by length as UTF-8 bytes, so a percent sign in a path or title is never read as a
    // printf format.
    fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
