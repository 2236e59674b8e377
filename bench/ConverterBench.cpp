// The converter against ffmpeg's own DVD target at the same bit rate, side by side, on
// generated input: wall time, CPU time (user + system, all threads) and peak resident
// memory of each as a process of its own, and the ratios (ours over ffmpeg's).
//
//   converter-bench [--seconds S] [--runs N] [--work FOLDER] [--pieces N|auto] [--case NAME]...
//   converter-bench --convert CASE IN OUT S [PIECES]   (one conversion; what the table measures)
//
// --pieces encodes the title as that many GOP-aligned pieces at once ("auto": as production
// picks for a lone title); without it, the one pipeline. --segments is the same.
//
// For the unedited cases the engine's own encoder, corvexa-encode (from the build folder),
// runs too, with the same --pieces, and a second line gives ours over its figures.
//
// Cases: "plain" (a 1280x720 H.264 + AAC clip without edits), "edited" (the same clip with
// crop, colour controls, a preset, a watermark and a subtitle), "1080p60" (1920x1080 at 60
// frames a second, no edits) and "ranges" (a title of ten kept ranges of the 720p clip).
// Inputs are made with the ffmpeg program into the work folder (a temporary one unless
// given) and kept there for later runs. Other work on the machine moves the figures: take
// several runs.

#include <AppExtention/Convert/Clip/MovieTrimItem.h>
#include <AppExtention/Convert/Clip/VCMovie.h>
#include <AppExtention/Convert/VCVideoConverter.h>

#include <convert/LMTitleEncoder.h>
#include <output/LMFFMovieFileOutput.h>
#include <threads/WorkerPool.h>
#include <timeline/LMFFMovie.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

extern char **environ;

namespace {

constexpr int kBitrateKbits = 6000;
constexpr int kRanges = 10;

struct Cost
{
    bool ok = false;
    double wall = 0; // seconds
    double cpu = 0; // seconds, user + system
    double peakMiB = 0;
};

// Runs the program with its arguments and measures it as a child of its own.
Cost measure(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> storage { program.toLocal8Bit() };
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Cost cost;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return cost;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return cost;
    cost.wall = double(timer.nsecsElapsed()) / 1e9;
    cost.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cost.peakMiB = double(usage.ru_maxrss) / 1024.0; // kilobytes
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

bool ffmpeg(const QStringList &arguments)
{
    return measure(QStringLiteral("ffmpeg"),
        QStringList { "-nostdin", "-y", "-loglevel", "error" } + arguments)
        .ok;
}

// The inputs, made once into the work folder.
QString makeInput(const QString &work, const QString &name, const QString &video, int seconds)
{
    const QString path = work + "/" + name + ".mp4";
    if (QFileInfo(path).size() > 0)
        return path;
    const bool made = ffmpeg({ "-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000", "-t", QString::number(seconds), "-c:v", "libx264",
        "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", path });
    return made ? path : QString();
}

QString makeSubtitles(const QString &work, int seconds)
{
    const QString path = work + "/subtitles.srt";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    for (int i = 0; i < seconds / 2; ++i) {
        const auto stamp = [](int s) {
            return QStringLiteral("00:%1:%2,000")
                .arg(s / 60, 2, 10, QLatin1Char('0'))
                .arg(s % 60, 2, 10, QLatin1Char('0'));
        };
        file.write(QStringLiteral("%1\n%2 --> %3\nA subtitle line of ordinary length, %1\n\n")
                       .arg(i + 1)
                       .arg(stamp(2 * i), stamp(2 * i + 2))
                       .toUtf8());
    }
    return path;
}

// Where the ten ranges lie in a clip of that length: equal pieces with gaps between them.
std::vector<std::pair<double, double>> ranges(int seconds)
{
    std::vector<std::pair<double, double>> list;
    const double slot = double(seconds) / kRanges;
    for (int i = 0; i < kRanges; ++i)
        list.emplace_back(i * slot, slot * 0.8);
    return list;
}

LMFFMovieFileOutputFormat dvdFormat()
{
    return LMTitleEncoder::dvdFormat(false, 16.0f / 9.0f, kBitrateKbits * 1000);
}

// One conversion, as production makes it for a 16:9 NTSC disc.
int convert(const QString &name, const QString &input, const QString &output, int seconds,
    const QString &pieces)
{
    const std::shared_ptr<VCMovie> clip = VCMovie::movieWithPath(input);
    if (!clip)
        return 1;
    clip->setVideoOutputSize(QSizeF(854, 480)); // the 16:9 canvas every clip gets
    const auto movie = std::dynamic_pointer_cast<LMFFMovie>(clip->movie());
    if (name == u"edited") {
        const QSizeF size = movie->videoSize();
        movie->setCropRect(QRectF(40, 30, size.width() - 80, size.height() - 60));
        movie->setSaturation(0.6f);
        movie->setBrightness(0.55f);
        movie->setContrast(0.3f);
        movie->setEffectName(QStringLiteral("Vibrance"));
        clip->setWatermarkType(VCMovie::TextWatermark);
        clip->setWatermarkText(QStringLiteral("Velmora"));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(40);
        clip->setWatermarkTextFont(font);
        clip->setWatermarkOpacity(0.6f);
        clip->setRealWatermarkRect(QRectF(600, 20, 220, 50));
        clip->setEnableWatermark(true);
        if (!clip->openSubtitlePath(makeSubtitles(QFileInfo(output).absolutePath(), seconds)))
            return 1;
    }
    if (name == u"ranges") {
        VCMovie::TrimList trims;
        for (const auto &[start, length] : ranges(seconds)) {
            auto trim = std::make_shared<MovieTrimItem>();
            trim->setStart(start);
            trim->setDuration(length);
            trims.push_back(trim);
        }
        clip->setTrimArray(trims);
    }
    const auto converter = VCVideoConverter::create();
    converter->setMovies({ clip });
    converter->setPath(output);
    converter->setMovieOutputFormat(dvdFormat());
    converter->setPieces(pieces == u"auto" ? 0 : std::max(pieces.toInt(), 1));
    converter->updateConverterContent();
    converter->startConvert();
    while (!converter->isDone())
        QThread::msleep(20);
    if (!converter->isFinished())
        std::fprintf(stderr, "%s\n", qPrintable(converter->failureReason()));
    else
        std::printf("%d piece(s)\n", converter->piecesUsed());
    return converter->isFinished() ? 0 : 1;
}

// ffmpeg's part of a case: the same pictures and sound to the same target.
QStringList theirs(const QString &name, const QString &input, const QString &output, int seconds)
{
    QStringList arguments { "-nostdin", "-y", "-loglevel", "error", "-i", input };
    if (name == u"ranges") {
        QStringList picked;
        for (const auto &[start, length] : ranges(seconds))
            picked << QStringLiteral("between(t,%1,%2)").arg(start).arg(start + length);
        const QString select = picked.join('+');
        arguments << "-vf" << QStringLiteral("select='%1',setpts=N/FRAME_RATE/TB").arg(select)
                  << "-af" << QStringLiteral("aselect='%1',asetpts=N/SR/TB").arg(select);
    }
    arguments << "-target"
              << "ntsc-dvd"
              << "-aspect"
              << "16:9"
              << "-b:v" << QStringLiteral("%1k").arg(kBitrateKbits) << output;
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int seconds = 60;
    int runs = 1;
    QString work;
    QStringList cases;
    if ((arguments.size() == 5 || arguments.size() == 6) && arguments[0] == u"--convert")
        return convert(arguments[1], arguments[2], arguments[3], arguments[4].toInt(),
            arguments.value(5, QStringLiteral("1")));
    QString pieces = QStringLiteral("1");
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == u"--seconds")
            seconds = arguments[i + 1].toInt();
        else if (arguments[i] == u"--runs")
            runs = arguments[i + 1].toInt();
        else if (arguments[i] == u"--work")
            work = arguments[i + 1];
        else if (arguments[i] == u"--case")
            cases << arguments[i + 1];
        else if (arguments[i] == u"--pieces" || arguments[i] == u"--segments")
            pieces = arguments[i + 1];
    }
    if (cases.isEmpty())
        cases = QStringList { "plain", "edited", "1080p60", "ranges" };
    QTemporaryDir temporary;
    if (work.isEmpty())
        work = temporary.path();
    QDir().mkpath(work);

    const QString hd = makeInput(work, QStringLiteral("in-720p30"),
        QStringLiteral("testsrc2=size=1280x720:rate=30"), seconds);
    const QString full = cases.contains("1080p60") ? makeInput(work, QStringLiteral("in-1080p60"),
                             QStringLiteral("testsrc2=size=1920x1080:rate=60"), seconds)
                                                   : QString();
    if (hd.isEmpty() || (cases.contains("1080p60") && full.isEmpty())) {
        std::fprintf(stderr, "converter-bench: the inputs could not be made with ffmpeg\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString encoder = QCoreApplication::applicationDirPath()
        + QStringLiteral("/../tools/corvexa-encode/corvexa-encode");
    const bool haveEncoder = QFileInfo(encoder).isExecutable();
    std::printf("%d s inputs, NTSC 16:9 at %d kbit/s, %d run(s), pieces %s, %d usable cores; "
                "ours / ffmpeg\n",
        seconds, kBitrateKbits, runs, qPrintable(pieces), Platform::WorkerPool::usableCores());
    std::printf("%-8s %8s %8s %8s | %8s %8s %8s | %6s %6s %6s\n", "case", "wall s", "cpu s",
        "peak MiB", "wall s", "cpu s", "peak MiB", "wall", "cpu", "peak");
    for (int run = 0; run < runs; ++run) {
        for (const QString &name : cases) {
            const QString input = name == u"1080p60" ? full : hd;
            const QString oursOut = work + "/ours-" + name + ".dvd";
            const QString theirsOut = work + "/theirs-" + name + ".mpg";
            // Each goes first in every other run, so that neither always meets a warm cache.
            Cost ours, them;
            const auto runOurs = [&] {
                ours = measure(
                    self, { "--convert", name, input, oursOut, QString::number(seconds), pieces });
            };
            const auto runTheirs = [&] {
                them = measure(QStringLiteral("ffmpeg"), theirs(name, input, theirsOut, seconds));
            };
            if (run % 2 == 0) {
                runOurs();
                runTheirs();
            } else {
                runTheirs();
                runOurs();
            }
            if (!ours.ok || !them.ok) {
                std::printf("%-8s failed (ours %s, ffmpeg %s)\n", qPrintable(name),
                    ours.ok ? "ok" : "failed", them.ok ? "ok" : "failed");
                continue;
            }
            std::printf("%-8s %8.2f %8.2f %8.1f | %8.2f %8.2f %8.1f | %6.2f %6.2f %6.2f\n",
                qPrintable(name), ours.wall, ours.cpu, ours.peakMiB, them.wall, them.cpu,
                them.peakMiB, ours.wall / them.wall, ours.cpu / them.cpu,
                ours.peakMiB / them.peakMiB);
            if (haveEncoder && (name == u"plain" || name == u"1080p60")) {
                const Cost engine = measure(encoder,
                    { input, work + "/engine-" + name + ".dvd", "--ntsc", "--16:9", "--bitrate",
                        QString::number(kBitrateKbits), "--pieces", pieces });
                if (engine.ok)
                    std::printf("%-8s %8.2f %8.2f %8.1f   corvexa-encode; ours / it: %6.2f %6.2f "
                                "%6.2f\n",
                        "", engine.wall, engine.cpu, engine.peakMiB, ours.wall / engine.wall,
                        ours.cpu / engine.cpu, ours.peakMiB / engine.peakMiB);
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
