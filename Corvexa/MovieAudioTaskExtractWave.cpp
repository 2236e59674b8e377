/*
 * Runs a helper process that leaves a waveform in a temporary property list, then returns that
 * list's "sample" value. samplePointsFromPath blocks its thread while the helper's output lines
 * feed the progress; cancel, called from another thread, terminates the helper through m_task,
 * which m_mutex guards. A new run first terminates the helper still held there. readDictionary and
 * valueOfNode turn the result file into Platform values.
 */
#include "MovieAudioTaskExtractWave.h"

#include "CorvexaLog.h"
#include "MovieHelperTask.h"

#include <FileManagerExtention.h>

#include <QFile>

#include <plist/plist.h>

namespace {

// Bounds the recursion in valueOfNode, so that a deeply nested file cannot exhaust the stack.
constexpr int maxPlistDepth = 64;

// Converts a node and, for arrays and dictionaries, its children one level deeper. A null node, a
// depth of 65 or a type without a case below gives an empty value.
Platform::Value valueOfNode(plist_t node, int depth)
{
    if (!node || depth > maxPlistDepth)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return int64_t(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return QString::fromUtf8(text, qsizetype(length));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return QByteArray(bytes, qsizetype(length));
    }
    case PLIST_ARRAY: {
        Platform::ValueList list;
        const uint32_t count = plist_array_get_size(node);
        for (uint32_t i = 0; i < count; ++i)
            list.push_back(valueOfNode(plist_array_get_item(node, i), depth + 1));
        return list;
    }
    case PLIST_DICT: {
        Platform::ValueMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            // A null key marks the end of the dictionary.
            if (!key)
                break;
            map[QString::fromUtf8(key)] = valueOfNode(item, depth + 1);
            // libplist allocates the key for the caller, as it does the iterator freed after the
            // loop; the item stays with the dictionary.
            free(key);
        }
        free(it);
        return map;
    }
    default:
        return {};
    }
}

// The dictionary in a property-list file (XML or binary); empty for anything else.
Platform::ValueMap readDictionary(const QString &path)
{
    QFile file(path);
    // The size is checked before readAll, so an oversized file is not loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MovieAudioTaskExtractWave::maxResultBytes)
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return {};
    plist_t root = nullptr;
    // root stays null when the bytes do not parse, and the result is then empty.
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    Platform::ValueMap result;
    if (root && plist_get_node_type(root) == PLIST_DICT)
        result = valueOfNode(root, 0).toMap();
    if (root)
        plist_free(root);
    return result;
}

} // namespace

MovieAudioTaskExtractWave::MovieAudioTaskExtractWave() = default;

MovieAudioTaskExtractWave::~MovieAudioTaskExtractWave() = default;

Platform::Value MovieAudioTaskExtractWave::samplePointsFromPath(const QString &path)
{
    return samplePointsFromPath(path, {});
}

Platform::Value MovieAudioTaskExtractWave::samplePointsFromPath(const QString &path,
                                                                const QList<int> &medias)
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
        // Streams 1 and 2 are passed as "1-2"; with no medias the argument is left out.
        arguments << numbers.join(QLatin1Char('-'));
    }
    const std::shared_ptr<MovieHelperTask> helper = MovieHelperTask::launch(
            MovieHelperTask::helperPath(QStringLiteral("Dunmorrow")), arguments, true);
    if (helper) {
        // Stored before the wait, so that cancel can reach the running helper.
        setTask(helper);
        helper->waitUntilExit([this](const QByteArray &line) {
            bool ok = false;
            const double value = line.trimmed().toDouble(&ok);
            // A line that is not a number leaves the progress as it was.
            if (ok)
                setProgress(value);
        });
        std::lock_guard lock(m_mutex);
        // A newer run may have put its own helper here; clearing that one would put it out of
        // cancel's reach.
        if (m_task == helper)
            m_task.reset();
    } else {
        qCWarning(lcCorvexa) << "exception: the waveform helper did not start";
    }
    // Also reached when the helper did not start or was terminated; a missing or unreadable list
    // gives an empty map, and so an empty value.
    const Platform::ValueMap result = readDictionary(resultPath);
    QFile::remove(resultPath);
    const auto sample = result.find(QStringLiteral("sample"));
    return sample != result.end() ? sample->second : Platform::Value();
}

void MovieAudioTaskExtractWave::cancel()
{
    // task() returns a copy and releases the lock, so terminate runs without m_mutex held.
    if (const std::shared_ptr<MovieHelperTask> running = task())
        running->terminate();
}

bool MovieAudioTaskExtractWave::isFinished() const
{
    // Also true before the first run.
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
