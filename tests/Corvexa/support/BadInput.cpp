/*
 * Finds and copies the damaged input files used by tests, and measures what handling them costs in
 * time and peak memory. Work inside this process is measured through Linux's /proc/self files; an
 * external program is run under a small Python script that reports its exit code, run time and
 * peak. Copies go to a fresh folder so the originals stay untouched.
 */
#include "support/BadInput.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace {

// Takes the number from a line such as "VmRSS:   1234 kB", giving 1234. The colon is part of the
// key so that a longer field name with the same beginning does not match. An unreadable file or
// missing field gives 0.
int64_t statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Only files are walked, so empty folders are not recreated. QFile::copy does not overwrite, so
// the target must be new; the first failure returns false and leaves a partial copy behind.
bool copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
        // QFile::copy carries the permissions over, and a read-only original would otherwise give
        // a copy that tests cannot change.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

} // namespace

namespace BadInput {

QString path(const QString &name)
{
    return QStringLiteral(VELMORA_BAD_INPUT) + QLatin1Char('/') + name;
}

// Returns the path of the copy, or an empty string on failure. Folders are copied whole, ".gz"
// files are unpacked, and other files are copied as they are.
QString copy(const QString &name)
{
    const QString source = path(name);
    const QString folder = TestSupport::freshFolder(QStringLiteral("bad-input/") + name);
    if (QFileInfo(source).isDir()) {
        const QString target = folder + QLatin1Char('/') + name;
        return copyFolder(source, target) ? target : QString();
    }
    if (!name.endsWith(QLatin1String(".gz"))) {
        const QString target = folder + QLatin1Char('/') + name;
        return QFile::copy(source, target) ? target : QString();
    }
    const TestSupport::ProgramResult unpacked
        = TestSupport::runProgram(QStringLiteral("gzip"), { QStringLiteral("-dc"), source });
    // Drops the three characters of ".gz", so "clip.mkv.gz" is written as "clip.mkv".
    const QString target = folder + QLatin1Char('/') + name.chopped(3);
    if (unpacked.exitCode != 0 || !TestSupport::writeFile(target, unpacked.output))
        return {};
    return target;
}

Cost costOf(const std::function<void()> &work)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the peak to what is resident now
    clear.close();
    // Taken after the peak reset and just before the work, so the result counts growth alone:
    // 50000 KiB before and a peak of 58000 gives 8000 x 1024 = 8192000 bytes.
    const int64_t residentBefore = statusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    work();
    Cost cost;
    cost.seconds = secondsSince(start);
    cost.peakBytes = std::max<int64_t>(0, statusKiB("VmHWM") - residentBefore) * 1024;
    return cost;
}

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
    const QString errorsPath = TestSupport::scratchDir() + QStringLiteral("/program-errors.txt");
    // The script sees the timeout in seconds, the error file, then the program and its arguments.
    // The outer limit is 10 seconds longer, so the script's own timeout strikes first and can
    // still report.
    const TestSupport::ProgramResult measured = TestSupport::runProgram(QStringLiteral("python3"),
        QStringList { QStringLiteral("-c"), QString::fromLatin1(kMeasure),
            QString::number(timeoutMs / 1000.0), errorsPath, program }
            + arguments,
        {}, timeoutMs + 10000);
    const QList<QByteArray> words = measured.output.trimmed().split(' ');
    // If Python fails, for instance because the program cannot be started, the default cost is
    // returned.
    if (measured.exitCode != 0 || words.size() != 3)
        return cost;
    // Python reports death by a signal as a negative code: -11 becomes signal 11 with exit code
    // -1. A timeout is reported as -9, so it looks like signal 9.
    const int code = words[0].toInt();
    cost.exited = code >= 0;
    cost.exitCode = cost.exited ? code : -1;
    cost.signal = cost.exited ? 0 : -code;
    cost.seconds = words[1].toDouble();
    cost.peakBytes = words[2].toLongLong() * 1024;
    cost.errors = TestSupport::readFile(errorsPath);
    return cost;
}

} // namespace BadInput
