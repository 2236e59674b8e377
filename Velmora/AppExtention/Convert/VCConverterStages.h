#pragma once

#include <core/LMFFTypes.h>

#include <threads/Guarded.h>

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class LMFFImageColorspaceConverter;

// The stages of one conversion after decoding: picture work (editing, drawing, scaling into
// the encoder's format) spread over a few picture threads, and one writer thread that hands
// pictures and sound to the movie file writer in the order they were submitted.
//
//   converter thread --submit--> picture threads (any order) --> writer thread (in order)
//                    --submitWrite---------------------------------^
//
// A job's preparation runs on one of the picture threads with that thread's own colour
// converter (set to the encoder's format once, when the thread starts); the write job it
// returns runs on the writer thread after every job submitted before it has been written.
// So the writer is only ever driven by one thread, and pictures and sound reach it in the
// order decoded. Sound needs no preparation (submitWrite).
//
// Bounded: submit blocks while `capacity` pictures are being prepared or wait to be
// written, so memory stays the same whatever the speed of each stage. Sound is not counted:
// it is submitted between pictures, so its share is bounded by theirs.
//
// Threads: submit, submitWrite and finish come from one thread (the converter's); cancel
// from any. The threads are named ("vc-picture", "vc-writer") and joined by the destructor.
class VCConverterStages
{
public:
    using WriteJob = std::function<void()>;
    // Runs on a picture thread; returns what the writer thread is to do (may be empty).
    using PrepareJob = std::function<WriteJob(LMFFImageColorspaceConverter &converter)>;

    // pictureThreads and capacity are at least 1; format is the encoder's picture format.
    VCConverterStages(int pictureThreads, int capacity, LMFFVideoFormat format);
    // Drops what has not run yet and joins the threads.
    ~VCConverterStages();
    VCConverterStages(const VCConverterStages &) = delete;
    VCConverterStages &operator=(const VCConverterStages &) = delete;

    void submit(PrepareJob job);
    void submitWrite(WriteJob job);
    // Returns once every job submitted so far has been written (or dropped by cancel).
    void finish();
    // Jobs not yet prepared or written are dropped, and submit no longer waits.
    void cancel();
    bool isCancelled() const;
    // Jobs that threw (logged with what they threw); their pictures were not written.
    int failures() const;

    // A sensible number of picture threads for that many cores (the conversion's share of the
    // run's budget) and these pictures: the cores less two, 1 to kMaxPictureThreads, and no more
    // than kPictureMemory holds pictures of sourcePixels decoded pixels edited onto a canvas of
    // outputPixels. Each thread works on one picture at a time, alone (no splitting of a picture
    // over the shared image pool); an edited picture holds its source converted to RGBA and a few
    // canvases.
    // Pictures that draw themselves (drawn: menu pages, slideshows) get one core more and two
    // threads at least: there is no decoder, and drawing takes little beside converting.
    static int defaultPictureThreads(
        int cores, int64_t sourcePixels = 0, int64_t outputPixels = 0, bool drawn = false);
    // The writer's encoder sets the pace: two picture threads keep up with it under the full
    // edit stack (measured on 720p and 1080p60 input), and more only take cores from the
    // encoder's and the decoder's threads, so that conversions got slower and larger.
    static constexpr int kMaxPictureThreads = 2;
    static constexpr int64_t kPictureMemory = int64_t(128) << 20; // bytes

private:
    struct Ready
    {
        WriteJob job;
        bool picture = false;
    };

    void preparing(LMFFVideoFormat format);
    void writing();
    void run(const WriteJob &job);

    // The queues, the counts and the two flags change together: the waits on the three
    // conditions test them, and a thread takes a job and reads m_cancelled in one step.
    mutable std::mutex m_mutex;
    std::condition_variable m_work; // a job to prepare, or stopping
    std::condition_variable m_written; // a job was written: space, or all done
    std::condition_variable m_ready; // the next job to write is prepared, or stopping
    std::deque<std::pair<uint64_t, PrepareJob>> m_pending;
    std::map<uint64_t, Ready> m_prepared;
    uint64_t m_submitted = 0; // sequence number of the next job
    uint64_t m_nextWrite = 0;
    int m_pictures = 0; // submitted, not yet written
    const int m_capacity;
    bool m_cancelled = false;
    bool m_stopping = false;
    Platform::Guarded<int> m_failures { 0 };
    std::vector<std::thread> m_threads;
};
