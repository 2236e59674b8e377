/*
 * Gives tests a private home folder, child programs with timeouts, reusable media fixtures, log
 * capture, and time and memory measurements. Throwaway files go to a scratch folder made for the
 * process on first use, while generated media goes to a fixtures folder that later runs and
 * concurrent test processes reuse. Fixture writers therefore write under a name holding the
 * process id and rename the result into place. The environment, umask, file size limit, message
 * handler and peak counters belong to the whole process, so overlapping uses disturb each other.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace TestSupport {

// Holds the scratch path for isolateUserFolders and scratchDir. An empty string means the folder
// has not been made yet, which is what scratchDir tests for.
static QString &scratchPath()
{
    static QString path;
    return path;
}

void isolateUserFolders()
{
    std::string base = std::string(VELMORA_TEST_BUILD_DIR) + "/test-scratch";
    // mkdtemp creates the last path component and nothing above it, so the parent has to exist
    // first.
    QDir().mkpath(QString::fromStdString(base));
    std::string templ = base + "/run-XXXXXX";
    // mkdtemp overwrites the six X characters in templ's own buffer and returns a pointer to that
    // buffer, so templ must be writable and must outlive made.
    char *made = mkdtemp(templ.data());
    // Stopping here keeps the tests from carrying on against the user's real folders.
    if (!made)
        std::abort();
    scratchPath() = QString::fromLocal8Bit(made);
    const QByteArray root = scratchPath().toLocal8Bit();
    const struct
    {
        const char *name;
        const char *sub;
    } vars[] = { { "HOME", "/home" }, { "XDG_CACHE_HOME", "/home/.cache" },
        { "XDG_DATA_HOME", "/home/.local/share" }, { "XDG_CONFIG_HOME", "/home/.config" } };
    // The folders are made before the variables name them. The last argument of setenv replaces a
    // value already present, and child programs started later inherit the result. Changing the
    // environment while other threads read it is a data race, so this belongs before any threads
    // start.
    for (const auto &v : vars) {
        QByteArray dir = root + v.sub;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        setenv(v.name, dir.constData(), 1);
    }
    // Standard paths must not keep values cached from before.
    QStandardPaths::setTestModeEnabled(false);
}

QString scratchDir()
{
    // Creating the folder on demand also redirects HOME and the XDG variables, so a first call
    // here changes the environment and not just the disk.
    if (scratchPath().isEmpty())
        isolateUserFolders();
    return scratchPath();
}

QString buildDir()
{
    return QStringLiteral(VELMORA_TEST_BUILD_DIR);
}

QString freshFolder(const QString &name)
{
    // The name has to be relative and not empty: filePath returns an absolute name unchanged and
    // gives the scratch folder itself for an empty one, and the next step deletes recursively.
    const QString folder = QDir(scratchDir()).filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

namespace {

// Runs the program to its end on the calling thread. A failed start or a timeout returns the
// default result, with exit code -1 and no output.
ProgramResult runProgramHere(
    const QString &program, const QStringList &arguments, const QByteArray &input, int timeoutMs)
{
    ProgramResult result;
    QProcess process;
    process.start(program, arguments);
    // Starting has its own limit of ten seconds, which is not taken from timeoutMs.
    if (!process.waitForStarted(10000))
        return result;
    if (!input.isEmpty())
        process.write(input);
    // Closing standard input gives the child an end of file once the pending input is written. A
    // program that reads to the end would otherwise sit there until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed child to be reaped, so that the QProcess is not destroyed while its
        // program still runs.
        process.waitForFinished();
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    // A crash also gives -1, but unlike a timeout it keeps the output and error text collected so
    // far.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace

ProgramResult runProgram(
    const QString &program, const QStringList &arguments, const QByteArray &input, int timeoutMs)
{
#if defined(__SANITIZE_THREAD__)
    // QProcess starts its child with clone(CLONE_VM | CLONE_VFORK), which the thread
    // sanitizer does not intercept: the child's calls before exec run on the starting
    // thread's sanitizer state, and from then on the sanitizer no longer sees that thread's
    // locks, so every later hand-over to a worker reads as a race. A thread of its own
    // takes the damage with it. It works on copies: what it read from this thread's stack
    // before the child ran would read as racing with this thread's later use of the stack.
    ProgramResult result;
    // The result is captured by reference, which holds because join returns before it is read or
    // goes out of scope.
    std::thread([&result, program, arguments, input, timeoutMs] {
        result = runProgramHere(program, arguments, input, timeoutMs);
    }).join();
    return result;
#else
    return runProgramHere(program, arguments, input, timeoutMs);
#endif
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The answer of mkpath needs no check of its own: without the folder, open fails and the
    // function returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int fileMode(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
    // file with st_mode 0100644 gives 0644.
    return int(st.st_mode & 07777);
}

// umask sets the new mask and returns the old one in one call. Nested objects must end in reverse
// order, or an outer value is restored too early.
ScopedUmask::ScopedUmask(mode_t mask)
    : m_before(::umask(mask))
{
}

ScopedUmask::~ScopedUmask()
{
    ::umask(m_before);
}

// Defined here so that the header needs no signal or resource headers. The unique_ptr must see the
// complete type where the destructor is compiled, so this stays above it.
struct ScopedFileSizeLimit::Saved
{
    rlimit limit {};
    struct sigaction action
    {
    };
};

// The signal is ignored before the limit drops, so no write can meet the limit while SIGXFSZ still
// has its default action of ending the process. The destructor undoes the two in the opposite
// order for the same reason.
ScopedFileSizeLimit::ScopedFileSizeLimit(off_t bytes)
    : m_saved(std::make_unique<Saved>())
{
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &m_saved->action);
    ::getrlimit(RLIMIT_FSIZE, &m_saved->limit);
    rlimit limited = m_saved->limit;
    // Lowers the soft limit and leaves the hard one alone, since an unprivileged process may raise
    // its soft limit again up to the hard one.
    limited.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_saved->limit);
    ::sigaction(SIGXFSZ, &m_saved->action, nullptr);
}

} // namespace TestSupport

#include <QLoggingCategory>

#include <mutex>

namespace TestSupport {

namespace {

// One state serves the whole process because a Qt message handler is a plain function without a
// user pointer. A second LogCapture inside the first would clear its lines and overwrite previous,
// so captures must not overlap.
struct CaptureState
{
    std::mutex lock;
    QStringList lines;
    QByteArray category;
    // -1 accepts every type; it cannot clash with a QtMsgType, whose values start at 0.
    int onlyType = -1;
    QtMessageHandler previous = nullptr;
};

CaptureState &captureState()
{
    static CaptureState state;
    return state;
}

// Qt calls this on whichever thread logs, hence the lock. Messages are stored or dropped but not
// passed to the previous handler, so they do not reach the console during a capture.
void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    CaptureState &s = captureState();
    std::lock_guard guard(s.lock);
    if (s.onlyType >= 0 && type != QtMsgType(s.onlyType))
        return;
    // The category may be null in the context. Comparing it with a QByteArray compares the text,
    // not the pointers.
    if (!s.category.isEmpty() && (!context.category || s.category != context.category))
        return;
    s.lines.append(text);
}

} // namespace

// The state is reset and the filter set before record is installed, so the first message it sees
// meets the new settings.
LogCapture::LogCapture(const char *category, int onlyType)
{
    CaptureState &s = captureState();
    {
        std::lock_guard guard(s.lock);
        s.lines.clear();
        s.category = category ? QByteArray(category) : QByteArray();
        s.onlyType = onlyType;
    }
    // For a category "app.io" the rule reads "app.io.debug=true". setFilterRules replaces the
    // rules given to it earlier instead of adding to them.
    if (category)
        QLoggingCategory::setFilterRules(
            QStringLiteral("%1.debug=true").arg(QLatin1String(category)));
    s.previous = qInstallMessageHandler(&record);
}

LogCapture::~LogCapture()
{
    CaptureState &s = captureState();
    // The old handler returns first, so that new messages go there before the collected lines are
    // cleared. Tests must call lines() while the capture still lives.
    qInstallMessageHandler(s.previous);
    std::lock_guard guard(s.lock);
    s.lines.clear();
}

QStringList LogCapture::lines() const
{
    CaptureState &s = captureState();
    std::lock_guard guard(s.lock);
    return s.lines;
}

} // namespace TestSupport

#include <QSaveFile>

namespace TestSupport {

QString inputFixture(const QString &name, const QByteArray &bytes)
{
    const QString dir = buildDir() + QStringLiteral("/fixtures");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    // Equal bytes leave the file untouched, so processes that already read it are not disturbed.
    if (readFile(path) == bytes)
        return path;
    const QString partial
        = path + QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
    if (writeFile(partial, bytes))
        publishFixture(partial, path);
    else
        QFile::remove(partial);
    return path;
}

// The plain picture is made once for each size, and the orientation variants are spliced from its
// bytes without running ffmpeg again.
QString cameraPhoto(int width, int height, int orientation)
{
    const QString plain = mediaFixture(QStringLiteral("camera-%1x%2.jpg").arg(width).arg(height),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=%1x%2:rate=1").arg(width).arg(height),
            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"),
            QStringLiteral("3") });
    const QByteArray jpeg = readFile(plain);
    // Also catches a failed mediaFixture: its empty path reads as an empty array. Two bytes are
    // the least needed to split after the start marker.
    if (jpeg.size() < 2)
        return {};
    // APP1 "Exif": a big-endian TIFF header and one IFD holding the orientation (0x0112).
    QByteArray exif = QByteArray::fromHex("ffe10022457869660000"
                                          "4d4d002a00000008"
                                          "0001"
                                          "011200030000000100000000"
                                          "00000000");
    // Index 29 is the low byte of the orientation value: 10 bytes of marker, length and "Exif"
    // identifier, 8 of TIFF header, 2 of entry count, then 9 into the entry, past tag (2), type
    // (2), count (4) and the value's high byte. Changing the hex above moves this index.
    exif[10 + 8 + 2 + 9] = char(orientation);
    return inputFixture(
        QStringLiteral("camera-%1x%2-orientation%3.jpg").arg(width).arg(height).arg(orientation),
        jpeg.left(2) + exif + jpeg.mid(2));
}

// Both names must lie on one file system, since rename cannot cross between two. If it fails but
// another process has already published a file at path, the answer is still true.
bool publishFixture(const QString &partial, const QString &path)
{
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData())
        != 0)
        QFile::remove(partial);
    return QFileInfo::exists(path);
}

QString mediaFixture(const QString &name, const QStringList &ffmpegArguments)
{
    const QString dir = buildDir() + QStringLiteral("/fixtures");
    const QString path = dir + QLatin1Char('/') + name;
    // Existence is the whole test; the arguments are not compared. Whatever changes the content
    // must therefore show in the name, as cameraPhoto does with the size, or a file made with
    // other arguments is reused.
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(dir);
    // Made under a name of this process, then renamed, so concurrent test processes never
    // see a half-written fixture; the extension stays last so ffmpeg picks the container.
    const QFileInfo info(name);
    // For process 4711, "camera-640x480.jpg" becomes ".partial-4711-camera-640x480.jpg".
    const QString partial = dir
        + QStringLiteral("/.partial-%1-%2.%3")
              .arg(QCoreApplication::applicationPid())
              .arg(info.completeBaseName(), info.suffix());
    // -y overwrites a partial file left under the same process id, and -nostdin keeps ffmpeg from
    // waiting for keys.
    QStringList arguments { QStringLiteral("-y"), QStringLiteral("-nostdin"),
        QStringLiteral("-loglevel"), QStringLiteral("error") };
    arguments << ffmpegArguments << partial;
    const ProgramResult made = runProgram(QStringLiteral("ffmpeg"), arguments, {}, 120000);
    if (made.exitCode != 0 || !QFileInfo::exists(partial)) {
        qWarning("ffmpeg could not make fixture %s: %s", qPrintable(name), made.errors.constData());
        QFile::remove(partial);
        return {};
    }
    return publishFixture(partial, path) ? path : QString();
}

QString sineMusic(int seconds, const QString &extension)
{
    const char *codec = extension == QLatin1String("wav") ? "pcm_s16le"
        : extension == QLatin1String("mp3")               ? "libmp3lame"
        : extension == QLatin1String("m4a")               ? "aac"
                                                          : nullptr;
    // An unknown extension ends here, before a fixture name is formed or ffmpeg runs.
    if (!codec)
        return {};
    return mediaFixture(QStringLiteral("velmora-music-%1s.%2").arg(seconds).arg(extension),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
            QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
            QString::fromLatin1(codec) });
}

// The final "-" sends headerless samples to standard output, so the size gives the duration: 48000
// samples x 2 channels x 2 bytes is 192000 bytes a second.
QByteArray decodedPcm(const QString &path)
{
    const auto decoded = runProgram(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
            QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-ac"),
            QStringLiteral("2"), QStringLiteral("-f"), QStringLiteral("s16le"),
            QStringLiteral("-") });
    return decoded.exitCode == 0 ? decoded.output : QByteArray();
}

} // namespace TestSupport

#include <QColor>

namespace TestSupport {

QImage patternImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGBA8888);
    // Pixel (2, 3) gets red 74 + 33 = 107, green 10 + 69 = 79 and blue 6 + 7 = 13. A step right
    // adds 37 to red and a step down adds 11, modulo 256, so adjoining pixels cannot match.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(
                x, y, QColor((x * 37 + y * 11) % 256, (x * 5 + y * 23) % 256, (x * y + 7) % 256));
    return img;
}

QImage translucentPatternImage(int w, int h, int alphaAcross, int alphaDown)
{
    QImage img = patternImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QColor c = img.pixelColor(x, y);
            // With alphaAcross 3 and alphaDown 5, pixel (10, 50) gets 30 + 250 = 280, which wraps
            // to 24. The factors must not be negative, because % keeps the sign and alpha has to
            // stay within 0 to 255.
            c.setAlpha((x * alphaAcross + y * alphaDown) % 256);
            img.setPixelColor(x, y, c);
        }
    return img;
}

} // namespace TestSupport

#include <QEventLoop>
#include <QTimer>

#include <thread>

namespace TestSupport {

// The condition runs on the calling thread and comes before the deadline check, so it is looked at
// at least once, even with a limit of zero, and a change during the last wait still counts. A
// condition that blocks is not interrupted.
bool eventually(
    const std::function<bool()> &condition, Between between, std::chrono::milliseconds limit)
{
    constexpr std::chrono::milliseconds kPoll(5);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    if (between == Between::Sleep) {
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(kPoll);
        }
        return true;
    }
    // The loop object gives a thread not started by Qt its event dispatcher; the timer wakes
    // the wait when the condition changes without an event.
    QEventLoop loop;
    QTimer wake;
    wake.start(kPoll);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Blocks until something arrives; the 5 ms timer bounds that wait, which is also what lets
        // the deadline be checked when no other event comes.
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace TestSupport

#include <QDirIterator>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <ctime>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void *, size_t), void (*freeHook)(const volatile void *));
size_t __sanitizer_get_allocated_size(const volatile void *p);
}
#endif

namespace TestSupport {

QString badInputSource(const QString &name)
{
    return QDir(QStringLiteral(VELMORA_BAD_INPUT_DIR)).filePath(name);
}

namespace {

// Files drive the copy, so empty folders are not reproduced. QFile::copy refuses to overwrite,
// which is why badInputCopy starts from a fresh folder.
bool copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
        // The copy takes over the source's permissions; a read-only fixture would otherwise give a
        // file the test cannot change.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

} // namespace

QString badInputCopy(const QString &name)
{
    const QString source = badInputSource(name);
    // Emptied on each call, so a path from an earlier call with the same name loses its contents.
    // For "a.iso.gz" the result is bad-input/a.iso.gz/a.iso, apart from the bad-input/a.iso that
    // badInput uses.
    const QString folder = freshFolder(QStringLiteral("bad-input/") + name);
    if (QFileInfo(source).isDir()) {
        const QString target = folder + QLatin1Char('/') + name;
        return copyFolder(source, target) ? target : QString();
    }
    if (!name.endsWith(QLatin1String(".gz"))) {
        const QString target = folder + QLatin1Char('/') + name;
        return QFile::copy(source, target) ? target : QString();
    }
    const ProgramResult unpacked
        = runProgram(QStringLiteral("gzip"), { QStringLiteral("-dc"), source });
    const QString target = folder + QLatin1Char('/') + name.chopped(3);
    if (unpacked.exitCode != 0 || !writeFile(target, unpacked.output))
        return {};
    return target;
}

// Uncompressed fixtures are answered with their path in the source tree, and unpacked ones are
// shared by later calls in this process. Tests that modify the file need badInputCopy instead.
QString badInput(const QString &name)
{
    const QString source = QDir(QStringLiteral(VELMORA_BAD_INPUT_DIR)).filePath(name);
    if (!name.endsWith(QLatin1String(".gz")))
        return QFileInfo::exists(source) ? source : QString();
    const QString plain
        = QDir(scratchDir()).filePath(QStringLiteral("bad-input/") + name.chopped(3));
    if (QFileInfo::exists(plain))
        return plain;
    const ProgramResult unpacked = runProgram(QStringLiteral("gzip"), { "-dc", source });
    if (unpacked.exitCode != 0 || !writeFile(plain, unpacked.output))
        return {};
    return plain;
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// Counts from the moment the hooks are installed. Freeing a block allocated earlier can push it
// below zero, so only differences between two readings mean anything.
std::atomic<int64_t> heapLive { 0 };
std::atomic<int64_t> heapPeak { 0 };

void onMalloc(const volatile void *, size_t size)
{
    const int64_t now = heapLive.fetch_add(int64_t(size)) + int64_t(size);
    int64_t peak = heapPeak.load();
    // A failed exchange loads the current peak into peak. With now at 150 and another thread
    // storing 180 meanwhile, the loop sees 180 and ends without lowering it.
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) { }
}

void onFree(const volatile void *p)
{
    heapLive.fetch_sub(int64_t(__sanitizer_get_allocated_size(p)));
}

// Live heap bytes from here on; the start is what the peak is measured against.
int64_t startMeasuring()
{
    // The static registers the hooks once; registering them again would count each block twice.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) > 0;
    (void)installed;
    const int64_t now = heapLive.load();
    heapPeak.store(now);
    return now;
}

int64_t peakSince(int64_t start)
{
    return heapPeak.load() - start;
}

#else

// A "Vm..." line of /proc/self/status in bytes; 0 when absent.
int64_t statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line "VmRSS: 12345 kB" is cut to "12345 kB", then to 12345, and times 1024 gives
        // 12641280 bytes.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

int64_t startMeasuring()
{
    // Freed memory the allocator still holds would be reused without raising the resident
    // size: hand it back first.
    malloc_trim(0);
    // Writing 5 resets the peak resident size to the current one.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    // QFile buffers the write, so closing is what hands the "5" to the kernel before the starting
    // size is read.
    clear.close();
    return statusBytes("VmRSS");
}

int64_t peakSince(int64_t start)
{
    return statusBytes("VmHWM") - start;
}

#endif

} // namespace

// Measurements must not nest or overlap, as each start resets the peak of the whole process. The
// memory baseline is taken before the clocks start, so its own work is not timed.
Cost costOf(const std::function<void()> &work)
{
    const int64_t start = startMeasuring();
    // This clock adds up the CPU time of all threads in the process: four threads busy for one
    // second give about 4.
    const auto cpuNow = [] {
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    const double cpu0 = cpuNow();
    QElapsedTimer timer;
    timer.start();
    work();
    Cost cost;
    // The lesser of wall and CPU time: a loaded machine stretches the wall time, work spread
    // over threads the CPU time, and a runaway reader both.
    cost.seconds = std::min(double(timer.nsecsElapsed()) / 1e9, cpuNow() - cpu0);
    // The peak can read slightly below the start, which counts as no rise.
    cost.peakBytes = std::max<int64_t>(0, peakSince(start));
    return cost;
}

QStringList treeOf(const QString &folder)
{
    QStringList files;
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files << QStringLiteral("%1 %2")
                     .arg(QDir(folder).relativeFilePath(it.filePath()))
                     .arg(it.fileInfo().size());
    }
    // QDirIterator promises no order, so sorting is what makes two listings comparable. Entries
    // look like "sub/a.txt 120", and empty folders do not appear.
    files.sort();
    return files;
}

// The Python script receives the timeout in seconds, the error file, then the program and its
// arguments, and prints exit code, seconds and peak size on one line.
ProgramCost costOfProgram(const QString &program, const QStringList &arguments, int timeoutMs)
{
    // A child of this process starts with this process's memory as its peak, whatever it
    // uses itself; a small Python process in between measures the program from its own start.
    static const char kMeasure[] = R"(import resource, subprocess, sys, time
start = time.monotonic()
with open(sys.argv[2], 'wb') as errors:
    try:
        code = subprocess.run(sys.argv[3:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=errors, timeout=float(sys.argv[1])).returncode
    except subprocess.TimeoutExpired:
        code = -9
print(code, time.monotonic() - start, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
)";
    ProgramCost cost;
    // One file name serves the whole process and is rewritten by each run, so runs must not
    // overlap.
    const QString errorsPath = scratchDir() + QStringLiteral("/program-errors.txt");
    // The outer limit is ten seconds longer, so the script can stop the program and still report:
    // 60000 gives the script 60 seconds and runProgram 70000 ms.
    const ProgramResult measured = runProgram(QStringLiteral("python3"),
        QStringList { QStringLiteral("-c"), QString::fromLatin1(kMeasure),
            QString::number(timeoutMs / 1000.0), errorsPath, program }
            + arguments,
        {}, timeoutMs + 10000);
    const QList<QByteArray> words = measured.output.trimmed().split(' ');
    // A program that cannot be started makes the script end with an exception and a non-zero code,
    // so the default cost comes back.
    if (measured.exitCode != 0 || words.size() != 3)
        return cost;
    // subprocess reports death by a signal as a negative code: -11 gives exited false, exitCode -1
    // and signal 11. A timeout is reported as -9 and so looks like signal 9.
    const int code = words[0].toInt();
    cost.exited = code >= 0;
    cost.exitCode = cost.exited ? code : -1;
    cost.signal = cost.exited ? 0 : -code;
    cost.seconds = words[1].toDouble();
    // Linux gives ru_maxrss in units of 1024 bytes.
    cost.peakBytes = words[2].toLongLong() * 1024;
    cost.errors = readFile(errorsPath);
    return cost;
}

} // namespace TestSupport

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace TestSupport {

QJsonObject probe(const QStringList &arguments)
{
    const ProgramResult result
        = runProgram("ffprobe", QStringList { "-v", "error", "-of", "json" } + arguments);
    // EXPECT_EQ records the failure and carries on; output that is not valid JSON then parses to
    // an empty object.
    EXPECT_EQ(result.exitCode, 0) << result.errors.constData();
    return QJsonDocument::fromJson(result.output).object();
}

QJsonObject streamOf(const QJsonObject &probed, const QString &type)
{
    // Missing keys read as an empty array or string, so a probe without streams falls through to
    // the empty result.
    for (const QJsonValue &stream : probed["streams"].toArray())
        if (stream["codec_type"].toString() == type)
            return stream.toObject();
    return {};
}

double maxVolume(const QString &path, double from, double length)
{
    // volumedetect reports at info level on standard error, so a quieter level would hide the
    // value. Before -i, -ss seeks in the input; -t after it limits what is measured.
    QStringList arguments { "-nostdin", "-v", "info", "-ss", QString::number(from), "-i", path };
    if (length > 0)
        arguments << "-t" << QString::number(length);
    arguments << "-map"
              << "0:a"
              << "-af"
              << "volumedetect"
              << "-f"
              << "null"
              << "-";
    const ProgramResult result = runProgram("ffmpeg", arguments);
    const QRegularExpressionMatch found
        = QRegularExpression("max_volume: (\\S+) dB").match(QString::fromUtf8(result.errors));
    // No match covers a file without sound as well as an ffmpeg that failed to run.
    if (!found.hasMatch())
        return 1000;
    return found.captured(1) == "-inf" ? -INFINITY : found.captured(1).toDouble();
}

} // namespace TestSupport
