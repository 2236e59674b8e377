#pragma once

// FFmpeg and the engine's log. The one library-wide FFmpeg set-up: FFmpeg's own messages go
// to the library's category (lcCorvexa) instead of stderr, at the level VELMORA_FFMPEG_LOG
// names (warnings and errors when it is unset). And the one way a failing FFmpeg call is
// reported: the call, what it concerns (a file, a stream, a codec) and FFmpeg's text for its
// error code.
//
// Threads: everything here may be called from any thread, FFmpeg's own included.

#include <QByteArray>
#include <QString>

struct AVCodecContext;
struct AVStream;

class LMFFLog
{
public:
    // The environment variable that sets FFmpeg's level: quiet, panic, fatal, error,
    // warning, info, verbose, debug, trace, or FFmpeg's number for a level.
    static constexpr const char *levelVariable = "VELMORA_FFMPEG_LOG";

    // Runs once per process (also when the library loads): installs the log callback and
    // sets the level from the environment.
    static void initialize();
    // Reads VELMORA_FFMPEG_LOG again and sets FFmpeg's level from it.
    static void applyEnvironmentLevel();
    // FFmpeg's level for a setting of VELMORA_FFMPEG_LOG (case-insensitive); the default,
    // AV_LOG_WARNING, for an empty setting and for one it does not know, when known becomes
    // false.
    static int levelForSetting(const QByteArray &setting, bool *known = nullptr);
    // Sets FFmpeg's level (AV_LOG_*): messages above it are dropped before they are formatted.
    static void setLevel(int level);

    // FFmpeg's text for an AVERROR code ("No such file or directory"); never empty.
    static QString errorText(int code);
    // Logs a failed call as a warning: "<operation> failed for <subject>: <error text>".
    // operation is the FFmpeg function, subject what it was about.
    static void failed(const char *operation, const QString &subject, int code);
    // "stream 1 (h264) of <file>"; the codec from the stream's parameters.
    static QString streamSubject(const AVStream *stream, const QString &file);
    // "encoder mpeg2video for <file>" (or "decoder ..."); the codec from the context.
    static QString codecSubject(const AVCodecContext *codec, const QString &file);
    // "720x480 yuv420p": a picture of that size and AVPixelFormat (its number when FFmpeg
    // has no name for it).
    static QString pictureSubject(int width, int height, int format);

    LMFFLog() = delete;
};
