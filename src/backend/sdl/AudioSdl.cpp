/*
 * Plays synthesized clips through SDL_mixer on behalf of numbered sources. Open tries the device
 * SDL picks, then the dummy driver; it returns an object either way, and without an open mixer the
 * playback calls do nothing. Play and PlayOneShot render a clip on its first use, choose a channel
 * and record its owner and volume in a table beside the mixer. Stop, pause and mute find a
 * source's channels through that table. Its entries outlive their sounds, so one counts only while
 * the mixer reports the channel as playing.
 */
#include "backend/sdl/AudioSdl.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backend/sdl/AlsaLog.h"
#include "backend/sdl/ClipSynth.h"
#include "platform/log.h"

namespace bs {
namespace {

constexpr int kChannels = 32;
// The first channels are held for sources' Play (music, loops); one-shots share the rest.
constexpr int kReserved = 8;
constexpr int kOneShotGroup = 1;

// Maps 0..1 to the mixer's 0..128: 0.3 gives 38.4, so 38. NaN and infinity become full volume
// first, because clamp lets NaN through and lround has no defined result for it.
int MixVolume(float volume) {
    if (!std::isfinite(volume)) volume = 1;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

struct AudioSdl::Impl {
    struct Clip {
        std::vector<uint8_t> pcm;  // the chunk points into this; freed after the chunk
        Mix_Chunk* chunk = nullptr;
    };
    struct Source {
        bool muted = false;
        int channel = -1;  // where its Play sounds
    };
    struct Channel {
        int owner = 0;  // source id; 0 = none
        // The wanted volume in mixer steps, kept while the source is muted: the mixer's own value
        // is 0 then, and SetMute restores the sound from this one.
        int volume = MIX_MAX_VOLUME;
    };

    bool open = false;      // the mixer is open (real or dummy device)
    bool audible = false;   // a real device
    bool ownsSubsystem = false;
    int rate = 44100;
    Uint16 format = AUDIO_S16SYS;
    int channels = 2;
    // Filled by Find. A clip that failed to load stays here with a null chunk, so it is neither
    // rendered nor logged again. Map nodes do not move, so a Clip pointer holds while other clips
    // are added.
    std::map<std::string, Clip, std::less<>> clips;
    std::map<int, Source> sources;
    Channel mix[kChannels];
    // Starts at 1 because owner 0 marks a channel without a source.
    int nextSource = 1;
    bool warnedBusy = false;

    // The order matters: halting stops the mixer reading samples, chunks are freed while the mixer
    // is still open, and the pcm buffers go last, with the members. When nothing is open, TryOpen
    // has already given the subsystem back.
    ~Impl() {
        if (!open) return;
        Mix_HaltChannel(-1);
        for (auto& [name, clip] : clips)
            if (clip.chunk) Mix_FreeChunk(clip.chunk);
        Mix_CloseAudio();
        if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool TryOpen(const char* driver) {
        // Override: a driver named in SDL_AUDIODRIVER must not block the fallback.
        if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            // Without this the subsystem would stay up with its current driver, and the hint of a
            // second attempt would have no effect.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        ownsSubsystem = true;
        open = true;
        int freq = 0, chans = 0;
        Uint16 fmt = 0;
        // The device may settle on other values than those requested; Find renders at this rate
        // and Encode lays samples out for this format and channel count.
        if (Mix_QuerySpec(&freq, &fmt, &chans) != 0) {
            rate = freq;
            format = fmt;
            channels = chans;
        }
        Mix_AllocateChannels(kChannels);
        Mix_ReserveChannels(kReserved);
        // Channels 8 to 31, so the search for the oldest one-shot in Start cannot land on a
        // reserved channel.
        Mix_GroupChannels(kReserved, kChannels - 1, kOneShotGroup);
        return true;
    }

    const Clip* Find(const AudioClip& clip) {
        if (auto it = clips.find(clip.name); it != clips.end()) return it->second.chunk ? &it->second : nullptr;
        Clip& made = clips[clip.name];
        made.pcm = Encode(synth::Render(clip.name, rate));
        if (!made.pcm.empty())
            made.chunk = Mix_QuickLoad_RAW(made.pcm.data(), static_cast<Uint32>(made.pcm.size()));
        if (!made.chunk) {
            Log("AudioSdl: clip '" + clip.name + "' could not be loaded (" + SDL_GetError() + "); it stays silent");
            return nullptr;
        }
        return &made;
    }

    // Mono float samples to the device's frame layout: 16-bit, converted further by SDL
    // when the device took another format.
    std::vector<uint8_t> Encode(const std::vector<float>& mono) const {
        const int chans = std::max(1, channels);
        std::vector<int16_t> frames(mono.size() * static_cast<size_t>(chans));
        for (size_t i = 0; i < mono.size(); ++i) {
            // A sample of 0.5 becomes 16384, repeated for each output channel: in stereo, sample i
            // fills slots 2i and 2i+1.
            const auto s = static_cast<int16_t>(std::lround(std::clamp(mono[i], -1.0f, 1.0f) * 32767.0f));
            for (int c = 0; c < chans; ++c) frames[i * static_cast<size_t>(chans) + static_cast<size_t>(c)] = s;
        }
        const size_t bytes = frames.size() * sizeof(int16_t);
        std::vector<uint8_t> pcm(bytes);
        std::memcpy(pcm.data(), frames.data(), bytes);
        if (format == AUDIO_S16SYS) return pcm;

        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(chans), rate, format,
                              static_cast<Uint8>(chans), rate) < 0) {
            Log(std::string("AudioSdl: no conversion to the device's sample format (") + SDL_GetError() +
                "); clips stay silent");
            return {};
        }
        cvt.len = static_cast<int>(bytes);
        // SDL converts in place and may need more room than the input, so the buffer grows before
        // its address is taken. Going from 16-bit to 32-bit float, for example, doubles a stereo
        // frame from 4 to 8 bytes.
        pcm.resize(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
        cvt.buf = pcm.data();
        if (SDL_ConvertAudio(&cvt) != 0) return {};
        pcm.resize(static_cast<size_t>(cvt.len_cvt));
        return pcm;
    }

    // The channel belongs to the source and is sounding (paused counts).
    bool Holds(int source, int channel) const {
        return channel >= 0 && channel < kChannels && mix[channel].owner == source && Mix_Playing(channel);
    }

    template <class F>
    void EachChannelOf(int source, F&& f) {
        for (int c = 0; c < kChannels; ++c)
            if (Holds(source, c)) f(c);
    }

    int PlayChannelFor(int id, Source& s) {
        // A reserved channel of its own if one is free, else any free channel.
        if (s.channel >= 0 && s.channel < kReserved && mix[s.channel].owner == id) return s.channel;
        // A reserved channel stays with its source after the sound has ended. With all eight held
        // by others, the result is -1 and Start uses a one-shot channel.
        for (int c = 0; c < kReserved; ++c) {
            const bool taken = std::any_of(sources.begin(), sources.end(),
                                           [&](const auto& kv) { return kv.first != id && kv.second.channel == c; });
            if (!taken) return c;
        }
        return -1;
    }

    // Plays on `channel` (-1: any free one-shot channel); the channel used, or -1.
    int Start(int id, const Source& s, const Clip& clip, int loops, float volume, int channel) {
        int got = Mix_PlayChannel(channel, clip.chunk, loops);
        if (got < 0 && channel < 0) {
            // All one-shot channels sound: the newest effect takes the oldest one's place.
            const int oldest = Mix_GroupOldest(kOneShotGroup);
            if (oldest >= 0) got = Mix_PlayChannel(oldest, clip.chunk, loops);
        }
        if (got < 0 || got >= kChannels) {
            if (!warnedBusy) {
                warnedBusy = true;
                Log("AudioSdl: no mixer channel for a sound (" + std::string(Mix_GetError()) + "); it is dropped");
            }
            return -1;
        }
        // Replacing the owner ends the previous source's hold, so its later Stop or mute leaves
        // the new sound alone.
        mix[got].owner = id;
        mix[got].volume = MixVolume(volume);
        // Set at every start, since a mixer channel keeps the volume of its last sound, which may
        // be a muted source's 0.
        Mix_Volume(got, s.muted ? 0 : mix[got].volume);
        return got;
    }
};

AudioSdl::AudioSdl(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioSdl::~AudioSdl() = default;

std::unique_ptr<AudioSdl> AudioSdl::Open() {
    auto impl = std::make_unique<Impl>();
    RouteAlsaErrorsToLog();  // before SDL probes the devices
    if (impl->TryOpen(nullptr)) {
        const char* driver = SDL_GetCurrentAudioDriver();
        // The first attempt can also end up on the dummy driver, so success alone does not mean
        // there is sound.
        impl->audible = driver && std::string_view(driver) != "dummy";
        Log(std::string("AudioSdl: ") + (driver ? driver : "?") + ", " + std::to_string(impl->rate) + " Hz, " +
            std::to_string(impl->channels) + " channel(s)");
    } else {
        // Copied now, because the second attempt can overwrite SDL's error text.
        const std::string why = SDL_GetError();
        // SDL does not fall back by itself when there is no sound device.
        if (impl->TryOpen("dummy")) {
            Log("AudioSdl: no sound device (" + why + "); playing silent");
        } else {
            Log("AudioSdl: no sound device and no dummy driver (" + why + "); sound is off");
        }
    }
    return std::unique_ptr<AudioSdl>(new AudioSdl(std::move(impl)));
}

bool AudioSdl::audible() const { return impl_->audible; }

int AudioSdl::CreateSource() {
    const int id = impl_->nextSource++;
    impl_->sources[id] = {};
    return id;
}

void AudioSdl::DestroySource(int source) {
    auto it = impl_->sources.find(source);
    if (it == impl_->sources.end()) return;
    // Channels are found by owner, so halting must come before the owners are cleared.
    if (impl_->open) impl_->EachChannelOf(source, [](int c) { Mix_HaltChannel(c); });
    for (auto& ch : impl_->mix)
        if (ch.owner == source) ch.owner = 0;
    impl_->sources.erase(it);
}

void AudioSdl::PlayOneShot(int source, const AudioClip& clip, float volume) {
    auto it = impl_->sources.find(source);
    // A muted one-shot is dropped, not played at volume 0, so unmuting does not bring it in.
    if (!impl_->open || it == impl_->sources.end() || it->second.muted) return;
    if (const auto* c = impl_->Find(clip)) impl_->Start(source, it->second, *c, 0, volume, -1);
}

void AudioSdl::Play(int source, const AudioClip& clip, bool loop, float volume) {
    auto it = impl_->sources.find(source);
    if (!impl_->open || it == impl_->sources.end()) return;
    Impl::Source& s = it->second;
    // Ends the sound of the last Play, even a paused one; the source's one-shots on other channels
    // go on.
    if (impl_->Holds(source, s.channel)) Mix_HaltChannel(s.channel);
    const auto* c = impl_->Find(clip);
    if (!c) return;
    // A muted source plays at volume 0, so unmuting brings it in where it has got to.
    s.channel = impl_->Start(source, s, *c, loop ? -1 : 0, volume, impl_->PlayChannelFor(source, s));
}

void AudioSdl::Stop(int source) {
    // Cuts the source's one-shots too: a run's end silences every effect still sounding.
    if (impl_->open) impl_->EachChannelOf(source, [](int c) { Mix_HaltChannel(c); });
}

void AudioSdl::Pause(int source) {
    // Paused channels still count as held, which is how UnPause finds them again.
    if (impl_->open) impl_->EachChannelOf(source, [](int c) { Mix_Pause(c); });
}

void AudioSdl::UnPause(int source) {
    if (impl_->open) impl_->EachChannelOf(source, [](int c) { Mix_Resume(c); });
}

void AudioSdl::SetMute(int source, bool mute) {
    auto it = impl_->sources.find(source);
    if (it == impl_->sources.end()) return;
    // Recorded even without an open mixer. Sounding channels run on at volume 0, so one started at
    // 38 returns to 38 at its current position.
    it->second.muted = mute;
    if (impl_->open)
        impl_->EachChannelOf(source, [&](int c) { Mix_Volume(c, mute ? 0 : impl_->mix[c].volume); });
}

bool AudioSdl::IsPlaying(int source) const {
    auto it = impl_->sources.find(source);
    if (!impl_->open || it == impl_->sources.end()) return false;
    const int c = it->second.channel;
    // Looks at the channel of the last Play, not at one-shots elsewhere. Holds accepts a paused
    // channel, so pausing is ruled out separately.
    return impl_->Holds(source, c) && !Mix_Paused(c);
}

}  // namespace bs
