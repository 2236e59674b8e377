#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace TestSupport {

static QString &scratchPath()
{
    static QString path;
    return path;
}

void isolateUserFolders()
{
    std::string base = std::string(VELMORA_TEST_BUILD_DIR) + "/test-scratch";
    QDir().mkpath(QString::fromStdString(base));
    std::string templ = base + "/run-XXXXXX";
    char *made = mkdtemp(templ.data());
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
    const QString folder = QDir(scratchDir()).filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

ProgramResult runProgram(
    const QString &program, const QStringList &arguments, const QByteArray &input, int timeoutMs)
{
    ProgramResult result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return result;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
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
    return int(st.st_mode & 07777);
}

ScopedUmask::ScopedUmask(mode_t mask)
    : m_before(::umask(mask))
{
}

ScopedUmask::~ScopedUmask()
{
    ::umask(m_before);
}

} // namespace TestSupport

#include <QLoggingCategory>

#include <mutex>

namespace TestSupport {

namespace {

struct CaptureState
{
    std::mutex lock;
    QStringList lines;
    QByteArray category;
    int onlyType = -1;
    QtMessageHandler previous = nullptr;
};

CaptureState &captureState()
{
    static CaptureState state;
    return state;
}

void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    CaptureState &s = captureState();
    std::lock_guard guard(s.lock);
    if (s.onlyType >= 0 && type != QtMsgType(s.onlyType))
        return;
    if (!s.category.isEmpty() && (!context.category || s.category != context.category))
        return;
    s.lines.append(text);
}

} // namespace

LogCapture::LogCapture(const char *category, int onlyType)
{
    CaptureState &s = captureState();
    {
        std::lock_guard guard(s.lock);
        s.lines.clear();
        s.category = category ? QByteArray(category) : QByteArray();
        s.onlyType = onlyType;
    }
    if (category)
        QLoggingCategory::setFilterRules(
            QStringLiteral("%1.debug=true").arg(QLatin1String(category)));
    s.previous = qInstallMessageHandler(&record);
}

LogCapture::~LogCapture()
{
    CaptureState &s = captureState();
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

QString mediaFixture(const QString &name, const QStringList &ffmpegArguments)
{
    const QString dir = buildDir() + QStringLiteral("/fixtures");
    const QString path = dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(dir);
    // Made under a name of this process, then renamed, so concurrent test processes never
    // see a half-written fixture; the extension stays last so ffmpeg picks the container.
    const QFileInfo info(name);
    const QString partial = dir
        + QStringLiteral("/.partial-%1-%2.%3")
              .arg(QCoreApplication::applicationPid())
              .arg(info.completeBaseName(), info.suffix());
    QStringList arguments { QStringLiteral("-y"), QStringLiteral("-nostdin"),
        QStringLiteral("-loglevel"), QStringLiteral("error") };
    arguments << ffmpegArguments << partial;
    const ProgramResult made = runProgram(QStringLiteral("ffmpeg"), arguments, {}, 120000);
    if (made.exitCode != 0 || !QFileInfo::exists(partial)) {
        qWarning("ffmpeg could not make fixture %s: %s", qPrintable(name), made.errors.constData());
        QFile::remove(partial);
        return {};
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial); // another process made it first
        if (!QFileInfo::exists(path))
            return {};
    }
    return path;
}

} // namespace TestSupport

#include <QColor>

namespace TestSupport {

QImage patternImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGBA8888);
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
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace TestSupport
