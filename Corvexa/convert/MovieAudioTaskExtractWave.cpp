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
    if (const std::shared_ptr<MovieHelperTask> previous = task())
        previous->terminate();

    const QString resultPath = FileManagerExtention::tempFilePath(
        QStringLiteral("MovieAudioExtract-Dunmorrow"), QStringLiteral("plist"));
    if (resultPath.isEmpty()) {
        qCWarning(lcCorvexa) << "exception: no result file for the waveform helper";
        return {};
    }
    QStringList arguments { path, resultPath };
    if (!medias.isEmpty()) {
        QStringList numbers;
        for (int stream : medias)
            numbers << QString::number(stream);
        arguments << numbers.join(QLatin1Char('-'));
    }
    const std::shared_ptr<MovieHelperTask> helper = MovieHelperTask::launch(
        MovieHelperTask::helperPath(QStringLiteral("Dunmorrow")), arguments, true);
    if (helper) {
        setTask(helper);
        helper->waitUntilExit([this](const QByteArray &line) {
            bool ok = false;
            const double value = line.trimmed().toDouble(&ok);
            if (ok)
                setProgress(value);
        });
        std::lock_guard lock(m_mutex);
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

void MovieAudioTaskExtractWave::cancel()
{
    if (const std::shared_ptr<MovieHelperTask> running = task())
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

void MovieAudioTaskExtractWave::setTask(std::shared_ptr<MovieHelperTask> task)
{
    std::lock_guard lock(m_mutex);
    m_task = std::move(task);
}
