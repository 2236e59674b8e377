#include "AppExtention/Convert/ExcerptSpool.h"

#include <output/LMPendingOutputFile.h>
#include <threads/RunBudget.h>
#include <threads/ThreadName.h>

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcExcerptSpool, "velmora.excerpt-spool")

namespace {

// All of a buffer written at an offset, or read from it, across short transfers; false on
// an error.
template <class Transfer> bool wholly(Transfer transfer, uchar *data, int64_t size, int64_t offset)
{
    while (size > 0) {
        const ssize_t n = transfer(data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool writeAll(int fd, uchar *data, int64_t size, int64_t offset)
{
    return wholly(
        [fd](uchar *d, size_t n, off_t at) { return ::pwrite(fd, d, n, at); }, data, size, offset);
}

bool readAll(int fd, uchar *data, int64_t size, int64_t offset)
{
    return wholly(
        [fd](uchar *d, size_t n, off_t at) { return ::pread(fd, d, n, at); }, data, size, offset);
}

// A piece's source: the spool's pictures, its own decoding where the spool has none.
class SpooledExcerpt final : public ExcerptFrameSource
{
public:
    SpooledExcerpt(
        std::shared_ptr<ExcerptSpool> spool, int64_t duration, ExcerptSpool::SourceMaker fallback)
        : m_spool(std::move(spool))
        , m_duration(duration)
        , m_fallback(std::move(fallback))
    {
    }

    int64_t duration() const override { return m_duration; }

    Platform::CIImage ciImageAtTime(int64_t time) override
    {
        if (std::optional<Platform::CIImage> spooled = m_spool->pictureAt(time))
            return *spooled;
        if (!m_own && m_fallback) {
            m_own = m_fallback();
            m_fallback = nullptr;
        }
        return m_own ? m_own->ciImageAtTime(time) : Platform::CIImage();
    }

private:
    const std::shared_ptr<ExcerptSpool> m_spool;
    const int64_t m_duration;
    ExcerptSpool::SourceMaker m_fallback;
    std::shared_ptr<ExcerptFrameSource> m_own;
};

} // namespace

ExcerptSpool::ExcerptSpool(SourceMaker make, int64_t duration, std::vector<int64_t> times,
    const std::vector<int64_t> &keyTimes, int runs, const QString &beside)
    : m_duration(duration)
    , m_file(std::make_unique<LMPendingOutputFile>(beside + QStringLiteral(".excerpt")))
{
    if (m_file->isValid())
        m_fd = ::open(QFile::encodeName(m_file->path()).constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        qCWarning(
            lcExcerptSpool, "cannot keep the excerpt's pictures beside %s", qPrintable(beside));
        return;
    }
    // The runs' sources are made here, one after another, before any run starts.
    for (std::vector<int64_t> &part : runsOf(std::move(times), keyTimes, runs))
        m_runs.push_back({ std::move(part), make ? make() : nullptr });
    for (Run &run : m_runs)
        m_threads.emplace_back([this, &run] {
            Platform::nameThisThread(QStringLiteral("menu-excerpt"));
            decode(run);
            // Its decoder is gone, its memory with it: each run ends while the pieces and
            // the other runs go on, and holds no place to give back.
            Platform::RunBudget::returnFreedMemory();
        });
}

ExcerptSpool::~ExcerptSpool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

std::vector<std::vector<int64_t>> ExcerptSpool::runsOf(
    std::vector<int64_t> times, const std::vector<int64_t> &keyTimes, int runs)
{
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    const size_t n = times.size();
    if (n == 0)
        return {};
    const size_t most = std::clamp<size_t>(size_t(std::max(runs, 1)), 1, n);
    // A run started on a key frame decodes nothing before its first time. The key times
    // are where decoding starts (the frame's decoding time), which a reordering decoder
    // shows a few frames later: a run starting before that would read the GOP before.
    std::vector<size_t> onKeys;
    for (const int64_t key : keyTimes) {
        if (key <= times.front())
            continue; // the first run starts there anyway
        const size_t at
            = size_t(std::lower_bound(times.begin(), times.end(), key + kPastKey) - times.begin());
        if (at > 0 && at < n && (onKeys.empty() || onKeys.back() < at))
            onKeys.push_back(at);
    }
    std::vector<size_t> cuts;
    if (onKeys.empty()) {
        for (size_t j = 1; j < most; ++j)
            cuts.push_back(n * j / most);
    } else if (onKeys.size() < most) {
        cuts = onKeys;
    } else {
        for (size_t j = 1; j < most; ++j) {
            const size_t even = n * j / most;
            size_t best = 0;
            for (const size_t at : onKeys) {
                if (!cuts.empty() && at <= cuts.back())
                    continue;
                const auto distance = [even](size_t a) { return a > even ? a - even : even - a; };
                if (best == 0 || distance(at) < distance(best))
                    best = at;
            }
            if (best > 0)
                cuts.push_back(best);
        }
    }
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<std::vector<int64_t>> parts;
    size_t from = 0;
    cuts.push_back(n);
    for (const size_t to : cuts) {
        if (to > from)
            parts.emplace_back(
                times.begin() + std::ptrdiff_t(from), times.begin() + std::ptrdiff_t(to));
        from = to;
    }
    return parts;
}

void ExcerptSpool::decode(Run &run)
{
    const std::shared_ptr<ExcerptFrameSource> source = std::move(run.source);
    int64_t shownUntil = INT64_MIN; // the span of the last picture kept
    for (const int64_t time : run.times) {
        bool kept = true;
        if (time >= shownUntil) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stop || !source)
                    break;
            }
            const ExcerptFrameSource::Frame frame = source->frameAtTime(time);
            // Without a span, the picture answers its own time only (give or take the slack).
            shownUntil = frame.hasSpan() && frame.start <= time && time < frame.end
                ? frame.end
                : time + kSlack + 1;
            kept = keep(time, shownUntil, frame.picture);
        }
        std::lock_guard lock(m_mutex);
        if (!kept)
            break;
        ++run.done;
        m_changed.notify_all();
    }
    std::lock_guard lock(m_mutex);
    run.ended = true;
    m_changed.notify_all();
}

bool ExcerptSpool::keep(int64_t from, int64_t to, const Platform::CIImage &picture)
{
    Record record;
    record.end = to;
    record.picture = picture;
    const QRect rect = picture.isNull() ? QRect() : picture.pixelRect();
    if (!rect.isEmpty()) {
        // Kept as the image holds it: its buffer's rows, lowest first, its outside and extent.
        const int64_t rowBytes = int64_t(rect.width()) * 4;
        std::vector<uchar> bytes(size_t(rowBytes * rect.height()));
        for (int y = 0; y < rect.height(); ++y)
            std::memcpy(bytes.data() + rowBytes * y, picture.row(rect.top() + y), size_t(rowBytes));
        {
            std::lock_guard lock(m_mutex);
            record.offset = m_size;
            m_size += int64_t(bytes.size());
        }
        if (!writeAll(m_fd, bytes.data(), int64_t(bytes.size()), record.offset)) {
            qCWarning(lcExcerptSpool, "cannot write %s: %s", qPrintable(m_file->path()),
                std::strerror(errno));
            return false;
        }
        record.pixelRect = rect;
        record.outside = picture.outsideColor();
        record.extent = picture.extent();
        record.picture = {};
    }
    std::lock_guard lock(m_mutex);
    m_records[from] = std::move(record);
    ++m_decoded;
    return true;
}

std::optional<Platform::CIImage> ExcerptSpool::pictureAt(int64_t time)
{
    std::unique_lock lock(m_mutex);
    // The run whose times reach over time: its answer is there once it has passed it.
    // A request a few microseconds beside a time answers as that time: frame times rounded
    // on another path land there, before it or after it (also after a run's last time, which
    // its run must have passed before the request is judged).
    const int64_t latest = time + kSlack;
    const int64_t earliest = time - kSlack;
    const auto run = std::find_if(m_runs.begin(), m_runs.end(),
        [&](const Run &r) { return r.times.front() <= latest && earliest <= r.times.back(); });
    if (run != m_runs.end()) {
        const size_t needed = size_t(
            std::upper_bound(run->times.begin(), run->times.end(), latest) - run->times.begin());
        m_changed.wait(lock, [&] { return m_stop || run->ended || run->done >= needed; });
    }
    auto at = m_records.upper_bound(latest);
    if (at == m_records.begin())
        return std::nullopt;
    --at;
    if (at->second.end <= time)
        return std::nullopt;
    const Record record = at->second;
    lock.unlock();
    return read(record);
}

std::optional<Platform::CIImage> ExcerptSpool::read(const Record &record) const
{
    if (record.offset < 0)
        return record.picture;
    const QRect &rect = record.pixelRect;
    const qsizetype rowBytes = qsizetype(rect.width()) * 4;
    const int64_t size = int64_t(rowBytes) * rect.height();
    std::shared_ptr<uchar[]> pixels(new (std::nothrow) uchar[size_t(size)]);
    if (!pixels || !readAll(m_fd, pixels.get(), size, record.offset))
        return std::nullopt;
    return Platform::CIImage::fromPixels(rect, std::shared_ptr<const uchar[]>(std::move(pixels)),
        rowBytes, record.outside, record.extent);
}

std::shared_ptr<ExcerptFrameSource> ExcerptSpool::pieceSource(
    std::shared_ptr<ExcerptSpool> spool, SourceMaker fallback)
{
    if (!spool)
        return fallback ? fallback() : nullptr;
    const int64_t length = spool->m_duration;
    return std::make_shared<SpooledExcerpt>(std::move(spool), length, std::move(fallback));
}

int64_t ExcerptSpool::picturesDecoded() const
{
    std::lock_guard lock(m_mutex);
    return m_decoded;
}
