#pragma once

#include <archive/Value.h>

#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class MovieHelperTask;

// Waveform points made by the helper program Dunmorrow beside the executable, run as
//     Dunmorrow <media path> <result file> [<audio stream numbers joined by "-">]
// The helper writes a property-list dictionary to the result file, a new empty file in a
// private folder of the temporary area; the value under "sample" is the answer, in a form
// the helper chooses, read within the caps of Platform::PropertyListCheck::waveformResult.
// While it works, the helper may print its progress (0 to 1) as a number alone on a line
// of its standard output.
//
// Threads: samplePointsFromPath blocks its caller until the helper exits; cancel,
// progress, setProgress and isFinished may be called from any thread.
class MovieAudioTaskExtractWave
{
public:
    MovieAudioTaskExtractWave();
    virtual ~MovieAudioTaskExtractWave();

    Platform::Value samplePointsFromPath(const QString &path);
    // Null when the helper is missing, fails or is cancelled before writing its result.
    Platform::Value samplePointsFromPath(const QString &path, const QList<int> &medias);
    // Terminates the running helper; the waiting call then returns. A cancel that comes
    // while a run is starting its helper terminates the helper as soon as it is started.
    void cancel();
    double progress() const { return m_progress.load(); }
    void setProgress(double progress) { m_progress.store(progress); }
    bool isFinished() const;

    std::shared_ptr<MovieHelperTask> task() const;

protected:
    // Starts Dunmorrow with the arguments; null when it does not start.
    virtual std::shared_ptr<MovieHelperTask> launchHelper(const QStringList &arguments);

private:
    mutable std::mutex m_mutex; // the two below change together: a cancel meets the start
    std::shared_ptr<MovieHelperTask> m_task;
    bool m_cancelled = false; // cancel was called during the current run
    std::atomic<double> m_progress { 0.0 };
};
