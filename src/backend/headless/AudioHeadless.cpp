#include "backend/headless/AudioHeadless.h"

namespace bs {

int AudioHeadless::CreateSource() {
    int id = next_++;
    sources_[id] = {};
    return id;
}

void AudioHeadless::DestroySource(int source) { sources_.erase(source); }

void AudioHeadless::PlayOneShot(int source, const AudioClip& clip, float) {
    events_.push_back({AudioEvent::Kind::OneShot, source, clip.name, IsMuted(source)});
}

void AudioHeadless::Play(int source, const AudioClip& clip, bool loop, float) {
    auto& s = sources_[source];
    s.playing = true;
    s.paused = false;
    s.loop = loop;
    events_.push_back({AudioEvent::Kind::Play, source, clip.name, s.muted});
}

void AudioHeadless::Stop(int source) {
    auto& s = sources_[source];
    s.playing = false;
    s.paused = false;
    events_.push_back({AudioEvent::Kind::Stop, source, {}, s.muted});
}

void AudioHeadless::Pause(int source) {
    auto& s = sources_[source];
    if (s.playing) s.paused = true;
    events_.push_back({AudioEvent::Kind::Pause, source, {}, s.muted});
}

void AudioHeadless::UnPause(int source) {
    auto& s = sources_[source];
    s.paused = false;
    events_.push_back({AudioEvent::Kind::UnPause, source, {}, s.muted});
}

void AudioHeadless::SetMute(int source, bool mute) {
    auto& s = sources_[source];
    if (s.muted == mute) return;
    s.muted = mute;
    events_.push_back({mute ? AudioEvent::Kind::Mute : AudioEvent::Kind::Unmute, source, {}, mute});
}

bool AudioHeadless::IsPlaying(int source) const {
    auto it = sources_.find(source);
    // One-shots are instantaneous here; only a started clip counts as playing.
    return it != sources_.end() && it->second.playing && !it->second.paused;
}

bool AudioHeadless::IsMuted(int source) const {
    auto it = sources_.find(source);
    return it != sources_.end() && it->second.muted;
}

std::vector<std::string> AudioHeadless::TakeHeard() {
    std::vector<std::string> out;
    for (size_t i = heardFrom_; i < events_.size(); ++i) {
        const auto& e = events_[i];
        if ((e.kind == AudioEvent::Kind::OneShot || e.kind == AudioEvent::Kind::Play) && !e.muted)
            out.push_back(e.clip);
    }
    heardFrom_ = events_.size();
    return out;
}

}  // namespace bs
