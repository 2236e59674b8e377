#include "core/LMFFLog.h"

#include "core/CorvexaLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>

namespace {

// The longest line passed on; the rest of a longer one is cut. FFmpeg's lines are short.
constexpr int kLineCapacity = 1024;

// What one thread has of a line so far: FFmpeg writes some lines in pieces (the stream
// listing of av_dump_format). Plain data, so each thread's copy is zeroed storage and
// nothing is allocated to keep it.
struct PendingLine
{
    char text[kLineCapacity];
    int length;
    int level;
};

thread_local PendingLine pendingLine;

void passOn(int level, const char *text, int length)
{
    while (length > 0
        && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    if (length <= 0)
        return;
    const QString line = QString::fromUtf8(text, length);
    if (level <= AV_LOG_ERROR)
        qCCritical(lcCorvexa).noquote() << "ffmpeg:" << line;
    else if (level <= AV_LOG_WARNING)
        qCWarning(lcCorvexa).noquote() << "ffmpeg:" << line;
    else if (level <= AV_LOG_INFO)
        qCInfo(lcCorvexa).noquote() << "ffmpeg:" << line;
    else
        qCDebug(lcCorvexa).noquote() << "ffmpeg:" << line;
}

// Installed with av_log_set_callback; FFmpeg calls it from any of its threads.
void logCallback(void *object, int level, const char *format, va_list arguments)
{
    if (level >= 0)
        level &= 0xff; // the byte above may carry a colour
    if (level > av_log_get_level())
        return;
    PendingLine &line = pendingLine;
    if (line.length == 0)
        line.level = level;
    // The "[h264 @ 0x...] " prefix starts a line, not its continuation.
    int printPrefix = line.length == 0 ? 1 : 0;
    char piece[kLineCapacity];
    va_list copy;
    va_copy(copy, arguments);
    const int wanted
        = av_log_format_line2(object, level, format, copy, piece, sizeof piece, &printPrefix);
    va_end(copy);
    if (wanted < 0)
        return;
    const int pieceLength = int(strnlen(piece, sizeof piece));
    const int taken = std::min(pieceLength, kLineCapacity - line.length);
    std::memcpy(line.text + line.length, piece, size_t(taken));
    line.length += taken;
    const bool ended
        = pieceLength > 0 && (piece[pieceLength - 1] == '\n' || piece[pieceLength - 1] == '\r');
    // A cut line is passed on as far as it goes; what FFmpeg sends next starts a new one.
    const bool cut = wanted > pieceLength || taken < pieceLength || line.length >= kLineCapacity;
    if (ended || cut) {
        passOn(line.level, line.text, line.length);
        line.length = 0;
    }
}

struct LevelName
{
    const char *name;
    int level;
};

constexpr LevelName kLevelNames[] = {
    { "quiet", AV_LOG_QUIET },
    { "panic", AV_LOG_PANIC },
    { "fatal", AV_LOG_FATAL },
    { "error", AV_LOG_ERROR },
    { "warning", AV_LOG_WARNING },
    { "info", AV_LOG_INFO },
    { "verbose", AV_LOG_VERBOSE },
    { "debug", AV_LOG_DEBUG },
    { "trace", AV_LOG_TRACE },
};

constexpr int kDefaultLevel = AV_LOG_WARNING; // normal runs stay quiet

// FFmpeg's messages reach the library log from the moment the library is loaded, whichever
// class first calls FFmpeg.
[[maybe_unused]] const bool initializedAtLoad = (LMFFLog::initialize(), true);

} // namespace

void LMFFLog::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // FFmpeg 5.1 registers formats, codecs and filters by itself; libx264 is linked in
        // when FFmpeg was built with it, so there is nothing to look up at run time.
        av_log_set_callback(&logCallback);
        applyEnvironmentLevel();
    });
}

void LMFFLog::applyEnvironmentLevel()
{
    const QByteArray setting = qgetenv(levelVariable).trimmed();
    bool known = true;
    const int level = levelForSetting(setting, &known);
    if (!known)
        qCWarning(lcCorvexa).noquote()
            << levelVariable << "names no FFmpeg level:" << setting << "(using warning)";
    setLevel(level);
}

int LMFFLog::levelForSetting(const QByteArray &setting, bool *known)
{
    if (known)
        *known = true;
    if (setting.isEmpty())
        return kDefaultLevel;
    const QByteArray name = setting.toLower();
    for (const LevelName &entry : kLevelNames)
        if (name == entry.name)
            return entry.level;
    bool number = false;
    const int level = setting.toInt(&number);
    if (number && level >= AV_LOG_QUIET)
        return level;
    if (known)
        *known = false;
    return kDefaultLevel;
}

void LMFFLog::setLevel(int level)
{
    av_log_set_level(level);
}

QString LMFFLog::errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // An unknown code still gets "Error number N occurred".
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

void LMFFLog::failed(const char *operation, const QString &subject, int code)
{
    qCWarning(lcCorvexa).noquote().nospace()
        << operation << " failed for " << subject << ": " << errorText(code);
}

QString LMFFLog::streamSubject(const AVStream *stream, const QString &file)
{
    if (!stream)
        return file;
    const char *codec = stream->codecpar ? avcodec_get_name(stream->codecpar->codec_id) : "none";
    return QStringLiteral("stream %1 (%2) of %3")
        .arg(stream->index)
        .arg(QString::fromUtf8(codec), file);
}

QString LMFFLog::codecSubject(const AVCodecContext *codec, const QString &file)
{
    if (!codec)
        return file;
    const AVCodec *implementation = codec->codec;
    const char *kind = "codec";
    if (implementation && av_codec_is_encoder(implementation))
        kind = "encoder";
    else if (implementation && av_codec_is_decoder(implementation))
        kind = "decoder";
    const char *name = implementation ? implementation->name : avcodec_get_name(codec->codec_id);
    QString subject = QStringLiteral("%1 %2").arg(QLatin1String(kind), QString::fromUtf8(name));
    if (!file.isEmpty())
        subject += QStringLiteral(" for ") + file;
    return subject;
}

QString LMFFLog::pictureSubject(int width, int height, int format)
{
    const char *name = av_get_pix_fmt_name(AVPixelFormat(format));
    return QStringLiteral("%1x%2 %3")
        .arg(width)
        .arg(height)
        .arg(name ? QString::fromUtf8(name) : QString::number(format));
}
