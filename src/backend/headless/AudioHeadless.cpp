/*
 * Keeps playback flags for sources by id and turns the calls on them into log entries. Commands
 * update the source's state and then pass an event to Record, which decides by the keep setting
 * what is stored. No clip ever ends by itself: a looping or plain Play counts as playing until
 * Stop, Pause or DestroySource.
 */
#include "backend/headless/AudioHeadless.h"

#include <utility>

namespace bs {

// Ids count up from 1 and are not reused after DestroySource.
int AudioHeadless::CreateSource() {
    int id = next_++;
    sources_[id] = {};
    return id;
}

void AudioHeadless::DestroySource(int source) { sources_.erase(source); }

void AudioHeadless::Record(AudioEvent e) {
    if (keep_ == RecorderKeep::Nothing) return;
    // Audibility is judged at the start: a clip begun on a muted source is not added when the
    // source is unmuted later. The name is copied before the event is moved away below.
    if (!e.muted && (e.kind == AudioEvent::Kind::OneShot || e.kind == AudioEvent::Kind::Play)) heard_.push_back(e.clip);
    if (keep_ == RecorderKeep::Everything) events_.push_back(std::move(e));
}

void AudioHeadless::SetKeep(RecorderKeep keep) {
    keep_ = keep;
    if (keep != RecorderKeep::Everything) events_ = {};
    if (keep == RecorderKeep::Nothing) heard_ = {};
}

// The source's playing state is left alone, and an unknown id reads as unmuted without creating an
// entry.
void AudioHeadless::PlayOneShot(int source, const AudioClip& clip, float) {
    Record({AudioEvent::Kind::OneShot, source, clip.name, IsMuted(source)});
}

void AudioHeadless::Play(int source, const AudioClip& clip, bool loop, float) {
    auto& s = sources_[source];
    s.playing = true;
    s.paused = false;
    s.loop = loop;
    Record({AudioEvent::Kind::Play, source, clip.name, s.muted});
}

void AudioHeadless::Stop(int source) {
    auto& s = sources_[source];
    s.playing = false;
    s.paused = false;
    Record({AudioEvent::Kind::Stop, source, {}, s.muted});
}

void AudioHeadless::Pause(int source) {
    auto& s = sources_[source];
    // Pausing a stopped source leaves its flags as they are, yet the call is still logged.
    if (s.playing) s.paused = true;
    Record({AudioEvent::Kind::Pause, source, {}, s.muted});
}

void AudioHeadless::UnPause(int source) {
    auto& s = sources_[source];
    s.paused = false;
    Record({AudioEvent::Kind::UnPause, source, {}, s.muted});
}

void AudioHeadless::SetMute(int source, bool mute) {
    auto& s = sources_[source];
    // Only a change is logged, so muting twice gives one event.
    if (s.muted == mute) return;
    s.muted = mute;
    Record({mute ? AudioEvent::Kind::Mute : AudioEvent::Kind::Unmute, source, {}, mute});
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

std::vector<std::string> AudioHeadless::TakeHeard() { return std::exchange(heard_, {}); }

}  // namespace bs
