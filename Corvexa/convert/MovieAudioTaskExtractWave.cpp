/*
 * Runs a helper process to its end and hands back one entry of the dictionary it leaves in a
 * temporary file. A call picks the result path, starts the helper, blocks while the helper's
 * output lines move the progress, then reads and deletes the file. The current helper sits in
 * m_task under m_mutex, where cancel and isFinished find it from other threads. Waiting and
 * terminating happen outside that lock, so a cancel can get in during the wait.
 */
#include "convert/MovieAudioTaskExtractWave.h"

#include "core/CorvexaLog.h"
#include "helpers/MovieHelperTask.h"

#include <archive/KeyedUnarchiver.h>
#include <archive/PropertyListCheck.h>
#include <files/FileManagerExtention.h>

#include <QFile>

namespace {

// The dictionary in a property-list file (XML or binary); empty (logged) for anything else.
Platform::ValueMap readDictionary(const QString &path)
{
    QString error;
    const Platform::Value result = Platform::KeyedUnarchiver::propertyListValueOfFile(
        path, Platform::PropertyListCheck::waveformResult, &error);
    // An empty error here means the file parsed but its top level is something else, such as an
    // array.
    if (result.type() != Platform::Value::Type::Map)
        qCWarning(lcCorvexa) << "no waveform read from" << path << ":"
                             << (error.isEmpty() ? QStringLiteral("not a dictionary") : error);
    return result.toMap();
}

} // namespace

MovieAudioTaskExtractWave::MovieAudioTaskExtractWave() = default;

MovieAudioTaskExtractWave::~MovieAudioTaskExtractWave() = default;

Platform::Value MovieAudioTaskExtractWave::samplePointsFromPath(const QString &path)
{
    return samplePointsFromPath(path, {});
}

Platform::Value MovieAudioTaskExtractWave::samplePointsFromPath(
    const QString &path, const QList<int> &medias)
{
    setProgress(0);
    std::shared_ptr<MovieHelperTask> previous;
    {
        // One lock covers both steps: a cancel from here on counts for this run, while an earlier
        // one is forgotten.
        std::lock_guard lock(m_mutex);
        previous = m_task;
        m_cancelled = false;
    }
    if (previous)
        previous->terminate();

    const QString resultPath = FileManagerExtention::tempFilePath(
        QStringLiteral("MovieAudioExtract-Dunmorrow"), QStringLiteral("plist"));
    if (resultPath.isEmpty()) {
        qCWarning(lcCorvexa) << "exception: no result file for the waveform helper";
        return {};
    }
    QStringList arguments { path, resultPath };
    // Streams 1 and 3 give the third argument "1-3"; an empty list leaves that argument out.
    if (!medias.isEmpty()) {
        QStringList numbers;
        for (int stream : medias)
            numbers << QString::number(stream);
        arguments << numbers.join(QLatin1Char('-'));
    }
    const std::shared_ptr<MovieHelperTask> helper = launchHelper(arguments);
    if (helper) {
        bool cancelled = false;
        {
            // Storing the helper and reading the flag under one lock leaves no gap: a cancel
            // either set the flag before this or finds the helper in m_task.
            std::lock_guard lock(m_mutex);
            m_task = helper;
            cancelled = m_cancelled;
        }
        // A cancel that came while the helper was being started found no helper to end.
        if (cancelled)
            helper->terminate();
        helper->waitUntilExit([this](const QByteArray &line) {
            bool ok = false;
            const double value = line.trimmed().toDouble(&ok);
            if (ok)
                setProgress(value);
        });
        std::lock_guard lock(m_mutex);
        // Another call may have stored its own helper during the wait; clearing that one would
        // make isFinished answer true while it still runs.
        if (m_task == helper)
            m_task.reset();
    } else {
        qCWarning(lcCorvexa) << "exception: the waveform helper did not start";
    }
    const Platform::ValueMap result = readDictionary(resultPath);
    QFile::remove(resultPath);
    const auto sample = result.find(QStringLiteral("sample"));
    return sample != result.end() ? sample->second : Platform::Value();
}

std::shared_ptr<MovieHelperTask> MovieAudioTaskExtractWave::launchHelper(
    const QStringList &arguments)
{
    return MovieHelperTask::launch(
        MovieHelperTask::helperPath(QStringLiteral("Dunmorrow")), arguments, true);
}

void MovieAudioTaskExtractWave::cancel()
{
    std::shared_ptr<MovieHelperTask> running;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        // The copied pointer keeps the helper alive if the waiting thread resets m_task before
        // terminate is called.
        running = m_task;
    }
    if (running)
        running->terminate();
}

bool MovieAudioTaskExtractWave::isFinished() const
{
    return !task();
}

std::shared_ptr<MovieHelperTask> MovieAudioTaskExtractWave::task() const
{
    std::lock_guard lock(m_mutex);
    return m_task;
}
