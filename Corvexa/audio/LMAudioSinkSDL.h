#pragma once

#include "audio/LMAudioSink.h"

#include <cstdint>
#include <vector>

// An SDL2 audio device (the default output of the driver SDL chose: pulse, alsa, or for tests
// "dummy" and "disk" through SDL_AUDIODRIVER). SDL's audio subsystem is initialised once per
// process, on first open, with SDL_InitSubSystem(SDL_INIT_AUDIO); video is never initialised.
// Opening and closing are serialised across all SDL sinks of the process.
class LMAudioSinkSDL : public LMAudioSink
{
public:
    LMAudioSinkSDL() = default;
    ~LMAudioSinkSDL() override;

    bool open(int sampleRate, int channels, int framesPerBlock, RenderFunction render) override;
    void close() override;
    const char *name() const override { return "sdl"; }

    // Initialises SDL's audio subsystem once; false when it failed (then every open fails).
    static bool initAudioSubsystem();
    // The driver SDL's audio subsystem runs ("pulseaudio", "dummy", "disk"); empty before the
    // first open or when it failed. Does not initialise anything.
    static const char *currentDriver();

private:
    static void audioCallback(void *userdata, uint8_t *stream, int length);

    uint32_t m_device = 0; // SDL_AudioDeviceID; 0 when closed
    int m_channels = 2;
    RenderFunction m_render;
};
