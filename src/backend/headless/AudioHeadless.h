#pragma once
// Recording audio backend: no device, every call kept in a log that tests and the
// driver read.
#include <map>
#include <vector>

#include "platform/audio.h"

namespace bs {

class AudioHeadless : public AudioBackend {
public:
    int CreateSource() override;
    void DestroySource(int source) override;
    void PlayOneShot(int source, const AudioClip& clip, float volume) override;
    void Play(int source, const AudioClip& clip, bool loop, float volume) override;
    void Stop(int source) override;
    void Pause(int source) override;
    void UnPause(int source) override;
    void SetMute(int source, bool mute) override;
    bool IsPlaying(int source) const override;

    const std::vector<AudioEvent>& events() const { return events_; }
    // Names of the clips started (one-shots and plays) on unmuted sources since the
    // last call, then forgets them.
    std::vector<std::string> TakeHeard();
    bool IsMuted(int source) const;

private:
    struct SourceState {
        bool muted = false;
        bool playing = false;
        bool paused = false;
        bool loop = false;
    };
    std::map<int, SourceState> sources_;
    int next_ = 1;
    std::vector<AudioEvent> events_;
    size_t heardFrom_ = 0;
};

}  // namespace bs
