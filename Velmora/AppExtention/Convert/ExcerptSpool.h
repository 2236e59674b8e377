#pragma once

#include "AppExtention/Convert/ExcerptFrameSource.h"

#include <graphics/CIImage.h>

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class LMPendingOutputFile;

// A moving button's excerpt decoded once for every piece of a menu encoded at once. Each
// piece would decode its part of the excerpt from the key frame before it, and a short clip
// that loops over the menu again on every loop; here the times the menu shows the excerpt
// at, sorted and cut into runs at the excerpt's key frames, decode side by side, each run
// over a source of its own, every source frame once, and the pictures wait in a file beside
// the menu's until a piece asks for them.
//
// Threads: pictureAt and the pieces' sources from any thread, concurrently; a request waits
// for the run that holds its time. The runs' threads end with the spool (the destructor
// stops and joins them), and its file with it.
class ExcerptSpool
{
public:
    using SourceMaker = std::function<std::shared_ptr<ExcerptFrameSource>()>;

    // How long after a key time a run starts: past the frames a decoder that reorders shows
    // before the key frame (B-frames in decoding order before it). Microseconds.
    static constexpr int64_t kPastKey = 250000;
    // How far beside one of its times a request still answers as that time: menu times
    // rounded to microseconds on another path land a step off. Microseconds.
    static constexpr int64_t kSlack = 4;

    // make: a source of the excerpt of its own, one for each run; duration: the excerpt's
    // (microseconds); times: the excerpt times the pieces will ask for (any order, repeats);
    // keyTimes: the excerpt times a source sought to starts decoding on (ascending); runs: at most
    // that many decode at once; beside: the spool's file is reserved beside that path.
    ExcerptSpool(SourceMaker make, int64_t duration, std::vector<int64_t> times,
        const std::vector<int64_t> &keyTimes, int runs, const QString &beside);
    ~ExcerptSpool();
    ExcerptSpool(const ExcerptSpool &) = delete;
    ExcerptSpool &operator=(const ExcerptSpool &) = delete;

    // Whether its file could be made: without it every request is refused.
    bool isValid() const { return m_fd >= 0; }
    // The picture the excerpt shows at time, once its run has decoded it; nullopt when the
    // spool does not hold that time (not among its times, or its run failed or stopped).
    std::optional<Platform::CIImage> pictureAt(int64_t time);
    int64_t duration() const { return m_duration; }
    // A source for one piece: the spool's pictureAt, and where it refuses, a source of the
    // piece's own from fallback (made on the first such request); fallback's at once without
    // a spool.
    static std::shared_ptr<ExcerptFrameSource> pieceSource(
        std::shared_ptr<ExcerptSpool> spool, SourceMaker fallback);

    // The times, sorted and once each, cut into at most runs runs of consecutive times, each
    // after the first starting at the first time kPastKey or more after a key time, as even
    // as the key times allow; without key times, evenly.
    static std::vector<std::vector<int64_t>> runsOf(
        std::vector<int64_t> times, const std::vector<int64_t> &keyTimes, int runs);
    // The pictures decoded so far (for tests and benchmarks).
    int64_t picturesDecoded() const;

private:
    struct Record
    {
        int64_t end = 0; // the times [key, end) show it
        int64_t offset = -1; // in the file; -1: the picture below (null, or a colour only)
        Platform::CIImage picture;
        QRect pixelRect;
        Platform::CIColor outside;
        QRectF extent;
    };
    struct Run
    {
        std::vector<int64_t> times;
        std::shared_ptr<ExcerptFrameSource> source; // its thread's, until it starts
        size_t done = 0; // times answered, under the mutex
        bool ended = false; // under the mutex
    };

    void decode(Run &run);
    bool keep(int64_t from, int64_t to, const Platform::CIImage &picture);
    std::optional<Platform::CIImage> read(const Record &record) const;

    const int64_t m_duration;
    std::unique_ptr<LMPendingOutputFile> m_file;
    int m_fd = -1;
    std::vector<Run> m_runs; // set before the threads start
    std::vector<std::thread> m_threads;

    mutable std::mutex m_mutex; // the fields below and the runs' progress
    std::condition_variable m_changed;
    bool m_stop = false;
    int64_t m_size = 0; // bytes reserved in the file
    int64_t m_decoded = 0;
    std::map<int64_t, Record> m_records; // by the first time each shows at
};
