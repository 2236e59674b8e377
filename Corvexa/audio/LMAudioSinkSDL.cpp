#include "audio/LMAudioSinkSDL.h"

#include "core/CorvexaLog.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace {

// SDL's device calls are not meant to race each other; one lock for every SDL sink.
std::mutex &deviceLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

bool LMAudioSinkSDL::initAudioSubsystem()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        // Only the audio subsystem: the application owns signals and has no SDL video.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            qCWarning(lcCorvexa) << "SDL audio init failed:" << SDL_GetError();
            return;
        }
        ready = true;
        qCInfo(lcCorvexa) << "SDL audio driver" << SDL_GetCurrentAudioDriver();
    });
    return ready;
}

const char *LMAudioSinkSDL::currentDriver()
{
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0)
        return "";
    const char *driver = SDL_GetCurrentAudioDriver();
    return driver ? driver : "";
}

LMAudioSinkSDL::~LMAudioSinkSDL()
{
    close();
}

void LMAudioSinkSDL::audioCallback(void *userdata, uint8_t *stream, int length)
{
    auto *sink = static_cast<LMAudioSinkSDL *>(userdata);
    const int frameBytes = int(sizeof(float)) * sink->m_channels;
    const int frames = length / frameBytes;
    if (frames > 0)
        sink->m_render(reinterpret_cast<float *>(stream), frames);
    // A tail shorter than a frame never happens with float stereo; keep it silent anyway.
    if (const int tail = length - frames * frameBytes; tail > 0)
        std::memset(stream + frames * frameBytes, 0, size_t(tail));
}

bool LMAudioSinkSDL::open(int sampleRate, int channels, int framesPerBlock, RenderFunction render)
{
    close();
    if (!render || channels <= 0 || sampleRate <= 0 || !initAudioSubsystem())
        return false;
    m_channels = channels;
    m_render = std::move(render);

    SDL_AudioSpec want {};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(channels);
    want.samples = Uint16(framesPerBlock);
    want.callback = &LMAudioSinkSDL::audioCallback;
    want.userdata = this;
    SDL_AudioSpec have {};
    std::lock_guard guard(deviceLock());
    // No allowed changes: SDL converts to whatever the device wants, so the callback always
    // sees the format we asked for.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        qCInfo(lcCorvexa) << "SDL audio device did not open:" << SDL_GetError();
        m_render = nullptr;
        return false;
    }
    m_device = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void LMAudioSinkSDL::close()
{
    if (m_device == 0)
        return;
    {
        std::lock_guard guard(deviceLock());
        // Waits for SDL's audio thread: no callback runs after this.
        SDL_CloseAudioDevice(m_device);
    }
    m_device = 0;
    m_render = nullptr;
}
