#pragma once
// Recording audio backend: no device; the calls are kept in a log that tests and the
// driver read, as much of it as they ask for.
#include <map>
#include <string>
#include <vector>

#include "backend/headless/RecorderKeep.h"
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

    // Every event, while everything is kept (the default).
    const std::vector<AudioEvent>& events() const { return events_; }
    // Names of the clips started (one-shots and plays) on unmuted sources since the
    // last call, then forgets them; none while nothing is kept.
    std::vector<std::string> TakeHeard();
    bool IsMuted(int source) const;
    // Drops at once what the new setting does not keep.
    void SetKeep(RecorderKeep keep);

private:
    struct SourceState {
        bool muted = false;
        bool playing = false;
        bool paused = false;
        bool loop = false;
    };
    std::map<int, SourceState> sources_;
    int next_ = 1;
    void Record(AudioEvent e);

    RecorderKeep keep_ = RecorderKeep::Everything;
    std::vector<AudioEvent> events_;
    std::vector<std::string> heard_;  // since the last take
};

}  // namespace bs
