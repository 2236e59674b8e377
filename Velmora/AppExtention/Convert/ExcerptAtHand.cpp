/*
 * Answers each picture request from a shared State under one mutex, while a single queued job does
 * the decoding. ciImageAtTime records the wanted time, queues decode if none is pending and
 * returns the picture at hand; decode then loops until the decoded time meets the wanted one. The
 * jobs hold the State by shared_ptr, so it outlives the excerpt as long as one still has to run.
 */
#include "AppExtention/Convert/ExcerptAtHand.h"

#include "AppExtention/Convert/OwnDrawingThread.h"
#include "AppExtention/Convert/SegmentsMovie.h"

#include <algorithm>
#include <mutex>

struct ExcerptAtHand::State
{
    std::mutex mutex; // all below
    SourceMaker make; // cleared once the source is made
    std::shared_ptr<ExcerptFrameSource> source;
    Platform::CIImage still;
    Platform::CIImage frame;
    bool hasFrame = false;
    bool decoding = false; // a decode is queued or under way
    bool gone = false; // the excerpt is: nobody wants what is left to catch up on
    int64_t wanted = -1;
    int64_t decoded = -1;
};

ExcerptAtHand::ExcerptAtHand(SourceMaker make, int64_t duration, Platform::CIImage still)
    : m_duration(duration)
    , m_state(std::make_shared<State>())
    , m_thread(std::make_unique<OwnDrawingThread>(QStringLiteral("menu-excerpt")))
{
    m_state->make = std::move(make);
    m_state->still = std::move(still);
}

ExcerptAtHand::~ExcerptAtHand()
{
    // The source's movies are let go on the excerpt's thread, after a decode under way.
    {
        std::lock_guard lock(m_state->mutex);
        m_state->gone = true;
    }
    m_thread->async([state = m_state] {
        std::lock_guard lock(state->mutex);
        state->make = nullptr;
        state->source.reset();
    });
}

int64_t ExcerptAtHand::nextDecodeTime(int64_t decoded, int64_t wanted)
{
    // Equal times give decoded back, which both callers read as caught up. With decoded at
    // 1000000, a request for 7000000 is 6 s ahead and is returned as it is, while one for 5000000
    // is approached in bounded steps.
    if (decoded < 0 || wanted < decoded || wanted - decoded > longestCatchUp)
        return wanted;
    return std::min(wanted, decoded + SegmentsMovie::longestStepWithoutSeek);
}

Platform::CIImage ExcerptAtHand::ciImageAtTime(int64_t time)
{
    std::lock_guard lock(m_state->mutex);
    m_state->wanted = time;
    const bool decodes = m_state->make || m_state->source;
    // The flag is tested and set under the mutex, so at most one job is pending; later requests
    // only move wanted, which the running loop reads again.
    if (decodes && !m_state->decoding
        && nextDecodeTime(m_state->decoded, time) != m_state->decoded) {
        m_state->decoding = true;
        m_thread->async([state = m_state] { decode(state); });
    }
    return m_state->hasFrame ? m_state->frame : m_state->still;
}

bool ExcerptAtHand::hasFrame() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->hasFrame;
}

void ExcerptAtHand::decode(const std::shared_ptr<State> &state)
{
    std::unique_lock lock(state->mutex);
    if (state->make && !state->gone) {
        const SourceMaker make = std::move(state->make);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly:
        // ciImageAtTime tests make to learn whether anything can decode.
        state->make = nullptr;
        // Making the source may take long, and requests must still get the still meanwhile.
        lock.unlock();
        auto source = make();
        lock.lock();
        state->source = std::move(source);
    }
    for (;;) {
        const int64_t next = nextDecodeTime(state->decoded, state->wanted);
        if (!state->source || state->gone || next == state->decoded) {
            // Cleared under the same lock as the check above, so a request coming just after it
            // queues a new job and its time is not lost.
            state->decoding = false;
            return;
        }
        const auto source = state->source;
        lock.unlock();
        // Only this thread decodes, so the source sees one request at a time.
        Platform::CIImage frame = source->ciImageAtTime(next);
        lock.lock();
        // Advances for a null frame too, or the loop would ask for the same time forever; the last
        // good frame stays.
        state->decoded = next;
        if (!frame.isNull()) {
            state->frame = std::move(frame);
            state->hasFrame = true;
        }
    }
}
