#pragma once

// The hostile inputs kept in tests/fixtures/bad-input as regression fixtures of their
// readers, and the bounds every reader must keep on them: a clear failure (or a clean
// partial result) within two seconds and 256 MiB, with nothing written.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace BadInput {

inline constexpr double kSecondsLimit = 2.0;
inline constexpr int64_t kMemoryLimit = int64_t(256) << 20; // bytes

// The fixture's path in the source tree (a file or a folder).
QString path(const QString &name);
// A copy of the fixture in a fresh folder of the scratch area, a ".gz" file unpacked (its
// name without ".gz"), a folder copied whole; empty when that fails.
QString copy(const QString &name);

// What running something cost.
struct Cost
{
    double seconds = 0;
    int64_t peakBytes = 0; // how far the peak resident memory rose over what was resident
};

// Runs work in this process. The process's peak is reset first (/proc/self/clear_refs), so
// an earlier test's peak does not count.
Cost costOf(const std::function<void()> &work);

struct ProgramCost : Cost
{
    bool exited = false; // rather than killed by a signal
    int exitCode = -1;
    int signal = 0;
    QByteArray errors; // standard error
};
// Runs a program (absolute path) with an argument list, standard output to /dev/null, and
// measures its own peak; killed after timeoutMs.
ProgramCost costOfProgram(
    const QString &program, const QStringList &arguments, int timeoutMs = 60000);

} // namespace BadInput
