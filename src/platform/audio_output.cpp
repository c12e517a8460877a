#include "platform/audio_output.h"

#include "core/logger.h"

#include <SDL.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

namespace velmar::gamedev::runtime {
namespace {

struct output_state {
    std::mutex lock;
    audio_output_opener opener = nullptr;
    bool open = false;
    bool missing = false;  // opening failed: not tried again until the next close
    std::string missing_reason;
    SDL_AudioDeviceID device = 0;
};

// Never destroyed: the device thread may still pull while the process exits.
output_state& state() {
    static output_state* s = new output_state;
    return *s;
}

void SDLCALL pull(void*, Uint8* stream, int length) {
    audio_output_mixer().mix(reinterpret_cast<std::int16_t*>(stream),
                             static_cast<std::uint32_t>(length) / (audio_mixer::output_channels * 2));
}

// ALSA prints its own lines to the error stream while SDL probes for a device (a machine without
// a sound card gets a dozen); SDL's error text says what failed, and we log that once.
extern "C" void quiet_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa_once() {
    static const bool done = [] {
        void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept: SDL uses the same one
        if (library == nullptr) return false;
        using set_handler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
        if (auto set = reinterpret_cast<set_handler>(::dlsym(library, "snd_lib_error_set_handler"))) {
            set(quiet_alsa_error);
        }
        return true;
    }();
    (void)done;
}

bool open_system_device(output_state& s, std::string* reason) {
    silence_alsa_once();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *reason = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(audio_mixer::output_rate);
    want.format = AUDIO_S16SYS;
    want.channels = audio_mixer::output_channels;
    want.samples = 1024;
    want.callback = pull;
    SDL_AudioSpec have{};
    // No allowed changes: the library converts to whatever the hardware takes.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.device == 0) {
        *reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

}  // namespace

audio_mixer& audio_output_mixer() {
    static audio_mixer* mixer = new audio_mixer;
    return *mixer;
}

bool ensure_audio_output(std::string* reason) {
    output_state& s = state();
    std::lock_guard guard(s.lock);
    if (s.open) return true;
    if (!s.missing) {
        std::string why;
        s.open = s.opener != nullptr ? s.opener(&why) : open_system_device(s, &why);
        if (s.open) return true;
        s.missing = true;
        s.missing_reason = why.empty() ? std::string("unknown reason") : why;
        core::logger::instance().log(core::log_level::warning,
                                     "no audio device: " + s.missing_reason + "; playing silently", true);
    }
    if (reason != nullptr) *reason = s.missing_reason;
    return false;
}

bool audio_output_missing() {
    output_state& s = state();
    std::lock_guard guard(s.lock);
    return s.missing;
}

void close_audio_output() {
    output_state& s = state();
    std::lock_guard guard(s.lock);
    if (s.device != 0) {
        SDL_CloseAudioDevice(s.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.device = 0;
    }
    s.open = false;
    s.missing = false;
    s.missing_reason.clear();
}

void set_audio_output_opener(audio_output_opener opener) {
    close_audio_output();
    output_state& s = state();
    std::lock_guard guard(s.lock);
    s.opener = opener;
}

}  // namespace velmar::gamedev::runtime
