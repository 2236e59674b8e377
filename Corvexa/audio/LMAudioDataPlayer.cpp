/*
 * Mixes the attached sources into one output graph. Attaching and removing build a new source list
 * and swap it in; when the graph asks for more, decodeMoreAudioDataToAudioOutput has readSample
 * mix a block and writes that block back to the graph. play and pause only start and stop the
 * graph, whether or not a source is attached.
 */
#include "audio/LMAudioDataPlayer.h"

#include "audio/AudioDataPlayerSource.h"

#include <algorithm>
#include <utility>

std::shared_ptr<LMAudioDataPlayer> LMAudioDataPlayer::share()
{
    // Made once even when the first calls race; destroyed at exit, which closes the device.
    static const std::shared_ptr<LMAudioDataPlayer> shared = std::make_shared<LMAudioDataPlayer>();
    return shared;
}

LMAudioDataPlayer::LMAudioDataPlayer()
    : m_audioOutputGraph(std::make_shared<LMOutputAudioGraph>())
    , m_audioSources(std::make_shared<const SourceList>())
{
    m_audioOutputGraph->setDelegate(this);
}

LMAudioDataPlayer::~LMAudioDataPlayer()
{
    if (isPlay())
        pause();
    // The graph may be held elsewhere: once this returns it never calls us again.
    m_audioOutputGraph->setDelegate(nullptr);
}

std::shared_ptr<const LMAudioDataPlayer::SourceList> LMAudioDataPlayer::audioSources() const
{
    return m_audioSources.get();
}

void LMAudioDataPlayer::play()
{
    m_audioOutputGraph->start();
}

void LMAudioDataPlayer::pause()
{
    m_audioOutputGraph->stop();
}

bool LMAudioDataPlayer::isPlay() const
{
    return m_audioOutputGraph->isStart();
}

void LMAudioDataPlayer::pauseIfFree()
{
    if (audioSources()->empty() && isPlay())
        pause();
}

void LMAudioDataPlayer::attachAudioSource(const std::shared_ptr<AudioDataPlayerSource> &source)
{
    if (!source)
        return;
    std::lock_guard guard(m_changeLock);
    const std::shared_ptr<const SourceList> current = audioSources();
    // A source listed twice would be pulled twice per block and so run at double speed.
    if (std::find(current->begin(), current->end(), source) != current->end())
        return;
    auto next = std::make_shared<SourceList>(*current);
    next->push_back(source);
    m_audioSources.set(std::move(next));
}

void LMAudioDataPlayer::removeAudioSource(const std::shared_ptr<AudioDataPlayerSource> &source)
{
    std::lock_guard guard(m_changeLock);
    auto next = std::make_shared<SourceList>(*audioSources());
    // Removing a source that is not attached just stores an equal list.
    next->erase(std::remove(next->begin(), next->end(), source), next->end());
    m_audioSources.set(std::move(next));
}

void LMAudioDataPlayer::decodeMoreAudioDataToAudioOutput()
{
    if (m_audioOutputGraph->bufferFrames() > kRefillFrames - 1)
        return;
    // Render thread only; kept so that a refill does not allocate.
    thread_local std::vector<float> block;
    // Cleared on each refill, because the block still holds the last mix and a source may leave
    // stretches untouched. With two channels it is 4096 floats, 16384 bytes.
    block.assign(size_t(kRefillFrames) * LMAudioGraph::kChannels, 0.0f);
    readSample(block.data(), kRefillFrames);
    const auto list
        = LMAudioBufferList::single(block.data(), uint32_t(block.size() * sizeof(float)));
    m_audioOutputGraph->streamWriteSample(0, list, kRefillFrames);
}

bool LMAudioDataPlayer::readSample(float *samples, int frames)
{
    if (!samples || frames < 0)
        return false;
    const std::shared_ptr<const SourceList> sources = audioSources();
    // With no source the buffer stays as the caller zeroed it, which is silence; a lone source
    // needs no summing.
    if (sources->size() < 2) {
        if (!sources->empty())
            sources->back()->audioPlayer(this, samples, frames);
        return true;
    }
    const size_t count = size_t(frames) * LMAudioGraph::kChannels;
    thread_local std::vector<float> scratch;
    // The buffer only grows, so allocation stops once the largest request has been seen.
    if (scratch.size() < count)
        scratch.resize(count);
    for (const std::shared_ptr<AudioDataPlayerSource> &source : *sources) {
        // Without this, samples left by one source would be added again with the next.
        std::fill_n(scratch.begin(), count, 0.0f);
        source->audioPlayer(this, scratch.data(), frames);
        // Sources at 0.75 and 0.5 give 1.25, which is passed on as it is.
        for (size_t i = 0; i < count; ++i)
            samples[i] += scratch[i];
    }
    return true;
}
