#pragma once

#include <cstdint>
#include <functional>

// The contract an audio output backend implements; LMAudioGraph is its only caller. Each
// backend is one file: LMAudioSinkSDL (an SDL2 audio device) and LMAudioSinkNull (no device,
// paced by the monotonic clock).
//
// The format is fixed by the caller at open: interleaved 32-bit float, `channels` channels,
// `sampleRate` frames per second.
//
// Required:
//   open   starts pulling: from then on the sink calls `render` on its own thread, one block
//          at a time, at the device's real-time pace. Returns false when no device could be
//          opened (the sink is then closed and render is never called).
//   close  stops pulling. When it returns, no render call is running and none will start.
//          Safe to call when not open and more than once. Must not be called from inside
//          render (it would wait for itself).
//   name   a short label for logs ("sdl", "null").
//
// What the core does when a device fails: LMAudioGraph::start opens the SDL sink first; when
// that open fails (no device, no driver, or the device is busy: SDL's dummy and disk drivers
// open one device at a time) it logs once and opens the null sink instead, so the play clock
// still advances in real time. A device lost while playing is SDL's business: SDL keeps
// calling render at the device's pace and drops the output, so the clock keeps running.
class LMAudioSink
{
public:
    // Fills `frames` frames of interleaved float samples at `samples` (frames × channels
    // values). Runs on the sink's thread; must not block for long and must not call close.
    using RenderFunction = std::function<void(float *samples, int frames)>;

    virtual ~LMAudioSink() = default;

    virtual bool open(int sampleRate, int channels, int framesPerBlock, RenderFunction render) = 0;
    virtual void close() = 0;
    virtual const char *name() const = 0;
};
