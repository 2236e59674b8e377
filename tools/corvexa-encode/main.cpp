// corvexa-encode IN OUT [--ntsc|--pal] [--4:3|--16:9] [--bitrate KBITS] [--pieces N|auto]:
// plays IN through LMFFMovie and writes OUT through LMTitleEncoder. A ".dvd" OUT gets the DVD
// settings (MPEG-2 at the bit rate, AC-3 48 kHz stereo 448 kbit/s); any other extension lets
// the container pick its codecs at IN's picture size and frame rate. --pieces encodes a
// DVD title's video as N GOP-aligned pieces at once (auto: as many as the cores and memory
// allow); without it, one pipeline. --segments is the same. Exit code 1, with a message on
// stderr, when IN cannot be read, gives nothing to write, or OUT cannot be written; 2 for a
// bad command line.

#include <convert/LMTitleEncoder.h>
#include <timeline/LMFFMovie.h>

#include <memory>
#include <utility>

#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: corvexa-encode IN OUT [--ntsc|--pal] [--4:3|--16:9] [--bitrate KBITS] "
        "[--pieces N|auto]\n");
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
    int pieces = 1;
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
        } else if ((argument == "--pieces" || argument == "--segments")
            && i + 1 < arguments.size()) {
            const QString count = arguments[++i];
            bool ok = true;
            pieces = count == "auto" ? 0 : count.toInt(&ok);
            if (!ok || pieces < 0 || (pieces == 0 && count != "auto"))
                return usage();
        } else if (argument.startsWith("--"))
            return usage();
        else
            paths << argument;
    }
    if (paths.size() != 2)
        return usage();

    // Every piece and the sound get a movie of their own, each on its own source: a
    // source's demuxer serves one thread.
    const LMTitleEncoder::MovieFactory makeMovie = LMTitleEncoder::moviesOfFile(paths[0]);
    const std::shared_ptr<PlayableMovie> probe = makeMovie();
    if (!probe) {
        std::fprintf(stderr, "corvexa-encode: cannot read %s\n", qPrintable(paths[0]));
        return 1;
    }

    LMFFMovieFileOutputFormat format;
    const bool dvd = QFileInfo(paths[1]).suffix().toLower() == "dvd";
    if (dvd) {
        format = LMTitleEncoder::dvdFormat(pal, aspect, kbits * 1000);
    } else {
        const auto *movie = static_cast<const LMFFMovie *>(probe.get());
        const QSizeF size = movie->videoSize();
        format.width = int(size.width()) & ~1;
        format.height = int(size.height()) & ~1;
        format.video_bitrate = kbits * 1000;
        const float rate = movie->framerate() > 0 ? movie->framerate() : 25.0f;
        format.framerate = int(std::lround(rate * 1000));
        format.frameTime = 1000;
    }

    // The first movie made serves the encoder's first request.
    std::shared_ptr<PlayableMovie> first = probe;
    LMTitleEncoder encoder(
        [&]() {
            if (first)
                return std::exchange(first, nullptr);
            return makeMovie();
        },
        paths[1], format);
    encoder.setPieces(pieces);
    switch (encoder.encode()) {
    case LMTitleEncoder::Result::Written:
        return 0;
    case LMTitleEncoder::Result::NoMovie:
        std::fprintf(stderr, "corvexa-encode: cannot read %s\n", qPrintable(paths[0]));
        return 1;
    case LMTitleEncoder::Result::CannotWrite:
        std::fprintf(stderr, "corvexa-encode: cannot write %s\n", qPrintable(paths[1]));
        return 1;
    case LMTitleEncoder::Result::NothingWritten:
        std::fprintf(stderr, "corvexa-encode: %s gave no pictures or sound; %s not written\n",
            qPrintable(paths[0]), qPrintable(paths[1]));
        return 1;
    case LMTitleEncoder::Result::Cancelled:
    case LMTitleEncoder::Result::Failed:
        break;
    }
    std::fprintf(stderr, "corvexa-encode: cannot finish %s\n", qPrintable(paths[1]));
    return 1;
}
