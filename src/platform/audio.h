#pragma once
// Audio: clips, and sources that play them through the runtime's audio backend.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace bs {

// A clip is scene data; its name is the sound keeper's field name ("chopSoungs[2]").
struct AudioClip {
    std::string name;
    float length = 0.5f;  // seconds
};
using ClipRef = std::shared_ptr<const AudioClip>;

inline ClipRef MakeClip(std::string name, float length = 0.5f) {
    return std::make_shared<const AudioClip>(AudioClip{std::move(name), length});
}

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual int CreateSource() = 0;
    virtual void DestroySource(int source) = 0;
    // One-shot plays overlap on the source.
    virtual void PlayOneShot(int source, const AudioClip& clip, float volume) = 0;
    virtual void Play(int source, const AudioClip& clip, bool loop, float volume) = 0;
    virtual void Stop(int source) = 0;
    virtual void Pause(int source) = 0;
    virtual void UnPause(int source) = 0;
    virtual void SetMute(int source, bool mute) = 0;
    virtual bool IsPlaying(int source) const = 0;
};

// What the recording backend heard.
struct AudioEvent {
    enum class Kind { OneShot, Play, Stop, Pause, UnPause, Mute, Unmute };
    Kind kind;
    int source;
    std::string clip;
    bool muted;  // the source was muted when the clip started
};

class AudioSource : public Component {
public:
    ClipRef clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1.0f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Play();
    void PlayOneShot(const ClipRef& c);
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    bool mute() const { return mute_; }
    void SetMute(bool m);
    void Fields(FieldVisitor& v) override;

private:
    int EnsureSource();
    int id_ = -1;
    bool mute_ = false;
};

}  // namespace bs
