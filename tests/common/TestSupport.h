#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace TestSupport {

// Points HOME and the XDG folders at a fresh folder of this process; call before
// QCoreApplication is made.
void isolateUserFolders();

// The application object the test main makes: a QGuiApplication, unless the test program
// defines this function itself (one with widgets makes a QApplication).
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv);

// The per-process scratch folder made by isolateUserFolders (created on demand otherwise).
QString scratchDir();

// The build folder, where shared fixtures are made once and reused.
QString buildDir();

// The folder of that relative name in the scratch folder, made empty (emptied when it exists).
QString freshFolder(const QString &name);
// The names of the files in a folder, hidden ones included, sorted.
QStringList filesIn(const QString &folder);

struct ProgramResult
{
    int exitCode = -1; // -1 when the program could not be started or timed out
    QByteArray output; // standard output
    QByteArray errors; // standard error
};

// Runs a program (found on PATH) with an argument list, no shell; waits at most timeoutMs.
ProgramResult runProgram(const QString &program, const QStringList &arguments,
    const QByteArray &input = {}, int timeoutMs = 60000);

// ffprobe's JSON answer ("-v error -of json" and the arguments); a failed run fails the
// test (with ffprobe's messages) and gives an empty object.
QJsonObject probe(const QStringList &arguments);
// The first stream of that codec_type ("video", "audio") in a probe's "streams"; empty
// when there is none.
QJsonObject streamOf(const QJsonObject &probed, const QString &type);
// The loudest sample of a file's sound in a span (seconds from from; all of it for a
// negative length), in dB as ffmpeg's volumedetect reads it: -infinity for digital silence,
// 1000 (louder than anything) when the file has no sound.
double maxVolume(const QString &path, double from = 0, double length = -1);

// Writes bytes to a file, creating missing folders; returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// The permission bits of a file (st_mode & 07777); -1 when it cannot be read.
int fileMode(const QString &path);

// Sets the process's file creation mask while it lives, then restores the one before.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_before;
};

// Stands in for a full disk while it lives: no file this process writes grows beyond bytes
// (a write past it fails with EFBIG instead of raising SIGXFSZ). Child programs started
// meanwhile inherit the limit, so make fixtures before. Restores the limit and the signal
// after.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(off_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace TestSupport

#include <QtGlobal>

namespace TestSupport {

// Collects what is logged while it lives: only lines of one category when a category is
// named (all its levels switched on), and only messages of one type when a type is given.
class LogCapture
{
public:
    explicit LogCapture(const char *category = nullptr, int onlyType = -1);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
};

} // namespace TestSupport

namespace TestSupport {

// A media file made once with the ffmpeg program into <build>/fixtures/<name> and reused
// by later tests and test processes. ffmpegArguments are everything between "ffmpeg -y"
// and the output path (inputs such as "-f lavfi -i testsrc=..." and codec options).
// Answers the path, or an empty string when ffmpeg failed (the test should then fail).
QString mediaFixture(const QString &name, const QStringList &ffmpegArguments);
// Puts a fixture this process wrote under a name of its own (partial) at path in one step,
// replacing one another process put there meanwhile (QFile::rename would fall back to
// rewriting the other's file in place, which a reader can see half written); false, the
// partial file gone, when path holds no file afterwards.
bool publishFixture(const QString &partial, const QString &path);
// A 440 Hz sine, 48 kHz stereo, of that many seconds, made by mediaFixture as "wav"
// (16-bit PCM), "mp3" (libmp3lame: encoder delay and padding) or "m4a" (AAC: priming);
// an empty string for another extension.
QString sineMusic(int seconds, const QString &extension);
// A camera's JPEG of width x height pixels made once by ffmpeg (a test pattern at the
// quality cameras write), with an EXIF orientation tag (1: upright, 6: turned a quarter
// clockwise, as a phone held upright writes it) inserted after its start marker; the path,
// or an empty string when ffmpeg failed.
QString cameraPhoto(int width, int height, int orientation);
// The file's sound as ffmpeg decodes it: 16-bit PCM, 48 kHz stereo; empty on failure.
QByteArray decodedPcm(const QString &path);
// A file the tests write themselves into <build>/fixtures/<name> (subtitles, chapter lists,
// scripts), replaced in one step when its bytes differ, since another test process may be
// reading it through ffmpeg; returns the path.
QString inputFixture(const QString &name, const QByteArray &bytes);

} // namespace TestSupport

namespace TestSupport {

// Runs work on a thread of its own and answers its result, or nothing when it did not end
// in time; the thread is then left behind so that the test reports instead of hanging.
template <class Work>
auto finishedWithin(std::chrono::seconds limit, Work work) -> std::optional<decltype(work())>
{
    using Result = decltype(work());
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    std::thread([promise, work = std::move(work)]() mutable {
        promise->set_value(work());
    }).detach();
    if (future.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

} // namespace TestSupport

namespace TestSupport {

// What eventually does between two looks at its condition.
enum class Between {
    Sleep, // the condition changes on other threads
    ProcessEvents, // it needs this thread's Qt events: timers, queued main-thread calls
};

// Looks at condition until it holds or limit passes, and returns whether it held. The
// limit is generous so that a loaded machine does not fail a test that is only slow; a
// test that checks that something does not happen sleeps for its window instead.
bool eventually(const std::function<bool()> &condition, Between between = Between::Sleep,
    std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace TestSupport

namespace TestSupport {

// A deterministic opaque picture whose neighbouring pixels all differ (top row first).
QImage patternImage(int width, int height);
// The same colours with alpha (x * alphaAcross + y * alphaDown) % 256 at pixel (x, y), so
// that premultiplying and undoing it are exercised.
QImage translucentPatternImage(int width, int height, int alphaAcross, int alphaDown);

} // namespace TestSupport

#include <cstdint>
#include <functional>

namespace TestSupport {

// A file of the hostile inputs kept in tests/fixtures/bad-input, unpacked into the scratch
// folder when it is gzip-compressed (its name ends in ".gz"); returns the plain file's
// path, or an empty string when it cannot be had (the test should then fail).
QString badInput(const QString &name);
// The fixture's path in the source tree (a file or a folder of a damaged disc).
QString badInputSource(const QString &name);
// A copy of the fixture in a fresh folder of the scratch area, a ".gz" file unpacked (its
// name without ".gz"), a folder copied whole; empty when that fails.
QString badInputCopy(const QString &name);

// What running work once cost: time (the lesser of wall and process CPU time), and how far the
// memory of this process rose above where it stood: its resident size (the kernel's peak is reset
// first, so earlier work does not hide the rise), or under a sanitizer, whose quarantine or shadow
// memory inflates the resident size, its live heap bytes as the sanitizer's allocator counts them.
struct Cost
{
    double seconds = 0;
    int64_t peakBytes = 0;
};
Cost costOf(const std::function<void()> &work);

struct ProgramCost : Cost
{
    bool exited = false; // rather than killed by a signal
    int exitCode = -1;
    int signal = 0;
    QByteArray errors; // standard error
};
// Runs a program (absolute path) with an argument list, standard output to /dev/null, and
// measures its own peak resident size; killed after timeoutMs.
ProgramCost costOfProgram(
    const QString &program, const QStringList &arguments, int timeoutMs = 60000);

// Every reader of outside files stays within these on a hostile one. The thread sanitizer
// makes code five to fifteen times slower; a runaway reader still goes far beyond its bound.
#if defined(__SANITIZE_THREAD__)
constexpr double kHostileInputSeconds = 20;
#else
constexpr double kHostileInputSeconds = 2;
#endif
constexpr int64_t kHostileInputBytes = int64_t(256) * 1024 * 1024;

// The files below a folder (relative paths, sorted, with their sizes): a listing compared
// before and after shows that nothing was written.
QStringList treeOf(const QString &folder);

} // namespace TestSupport
