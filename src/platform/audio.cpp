/*
 * Each component owns at most one backend source, whose id stays -1 until first needed and returns
 * to -1 on destruction. Starting a sound creates the source if necessary, while stopping, pausing
 * and muting only touch one that exists.
 */
#include "platform/audio.h"

#include "platform/runtime.h"

namespace bs {

int AudioSource::EnsureSource() {
    if (id_ < 0) {
        id_ = runtime().audio().CreateSource();
        // A mute chosen before the source existed lives only in mute_, so it is handed over here.
        runtime().audio().SetMute(id_, mute_);
    }
    return id_;
}

void AudioSource::Awake() { EnsureSource(); }

void AudioSource::OnEnable() {
    // This runs at each enabling, so switching the component off and on starts the clip again.
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    if (id_ >= 0) runtime().audio().Stop(id_);
}

void AudioSource::OnDestroy() {
    if (id_ >= 0) runtime().audio().DestroySource(id_);
    // With the id back at -1, a later Stop or Pause no longer reaches the destroyed source.
    id_ = -1;
}

void AudioSource::Play() {
    // A disabled source stays silent, as on the phone.
    if (!clip || !isActiveAndEnabled()) return;
    runtime().audio().Play(EnsureSource(), *clip, loop, volume);
}

void AudioSource::PlayOneShot(const ClipRef& c) {
    if (!c || !isActiveAndEnabled()) return;
    runtime().audio().PlayOneShot(EnsureSource(), *c, volume);
}

void AudioSource::Stop() {
    if (id_ >= 0) runtime().audio().Stop(id_);
}

void AudioSource::Pause() {
    if (id_ >= 0) runtime().audio().Pause(id_);
}

void AudioSource::UnPause() {
    if (id_ >= 0) runtime().audio().UnPause(id_);
}

bool AudioSource::isPlaying() const { return id_ >= 0 && gameObject().runtime().audio().IsPlaying(id_); }

void AudioSource::SetMute(bool m) {
    mute_ = m;
    if (id_ >= 0) runtime().audio().SetMute(id_, m);
}

void AudioSource::Fields(FieldVisitor& v) {
    v.Field("clip", clip ? clip->name : std::string());
    v.Field("loop", loop);
    v.Field("mute", mute_);
    v.Field("isPlaying", isPlaying());
}

}  // namespace bs
