#pragma once

#include "authoring/DVDProgramRunner.h"

#include <threads/Guarded.h>

#include <QString>

#include <cstdint>
#include <functional>

// What the three authoring steps (DVDMenuMake, DVDFSMake, DVDImageMake) share: the one
// prepared operation that start() runs, the runner of its program and the cancel of it, the
// output being written, and why the last start() failed.
//
// Prepared once by the step's own call, started once with start() on the production worker
// (it blocks until the program has exited); progress(), output(), failureReason(),
// isRunning() and cancel() may be called from any thread meanwhile.
class DVDAuthoringStep
{
public:
    virtual ~DVDAuthoringStep();
    DVDAuthoringStep(const DVDAuthoringStep &) = delete;
    DVDAuthoringStep &operator=(const DVDAuthoringStep &) = delete;

    // Runs the prepared operation on the calling thread. False when nothing was prepared or
    // the step failed; failureReason() then says why.
    bool start();
    // Terminates the running program; before start() it makes start() run nothing.
    void cancel();
    // How far the output has come; see each step. Not clamped.
    virtual double progress() const = 0;
    // Why the last start() failed; empty after success.
    QString failureReason() const { return m_failureReason.get(); }
    QString output() const { return m_output.get(); }
    // Whether the step's program is running.
    bool isRunning() const { return m_task.isRunning(); }

    static int64_t fileSizeForFile(const QString &path)
    {
        return DVDProgramRunner::fileSizeForFile(path);
    }
    static int64_t fileSizeForItem(const QString &folder)
    {
        return DVDProgramRunner::fileSizeForItem(folder);
    }

protected:
    // failureHeading begins the log line of a failure ("disc image not made:").
    explicit DVDAuthoringStep(const char *failureHeading);

    void prepare(std::function<bool()> action) { m_action = std::move(action); }
    // The start of every operation: clears the last failure; false, failed as cancelled,
    // when cancel() came first.
    bool begin();
    void setOutput(const QString &output) { m_output.set(output); }
    // Logs the reason, keeps it for failureReason() and returns false.
    bool fail(const QString &reason);
    // Runs the program named name (for the reason) to its end. Empty when it exited with 0;
    // else why not: not found, cancelled, not started, the program's own reason (its first
    // "ERR:" line), or its exit code.
    QString runProgram(const QString &name, const DVDProgramRunner::Launch &launch);

private:
    const char *m_failureHeading;
    DVDProgramRunner m_task;
    std::function<bool()> m_action;
    Platform::Guarded<QString> m_output;
    Platform::Guarded<QString> m_failureReason;
};
