#pragma once
// Sound through SDL_mixer. Clips are synthesised from their names on first use; with no
// sound device the game carries on silent.
#include <memory>

#include "platform/audio.h"

namespace bs {

class AudioSdl : public AudioBackend {
public:
    // Never fails: with no usable device it falls back to SDL's dummy driver, and with
    // not even that every call is a quiet no-op.
    static std::unique_ptr<AudioSdl> Open();
    ~AudioSdl() override;
    AudioSdl(const AudioSdl&) = delete;
    AudioSdl& operator=(const AudioSdl&) = delete;

    int CreateSource() override;
    void DestroySource(int source) override;
    void PlayOneShot(int source, const AudioClip& clip, float volume) override;
    void Play(int source, const AudioClip& clip, bool loop, float volume) override;
    void Stop(int source) override;
    void Pause(int source) override;
    void UnPause(int source) override;
    void SetMute(int source, bool mute) override;
    bool IsPlaying(int source) const override;

    // False when sound goes to the dummy driver or nowhere.
    bool audible() const;

private:
    struct Impl;
    explicit AudioSdl(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace bs
