#pragma once
// The game's single owner of audio: the effects and music sources, the clip library
// and the two stored on/off switches with their button pictures.
#include <vector>

#include "platform/audio.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class SoundController : public Component {
public:
    static inline InstanceSlot<SoundController> Instance{"SoundController"};

    Ref<AudioSource> audioSource;   // effects: overlapping one-shots
    Ref<AudioSource> musickSource;  // music: clip and looping come with the scene

    ClipRef wipeSound;
    ClipRef kickSound;
    ClipRef stumpSound;
    ClipRef clockSound;
    ClipRef dynamiteSound;
    ClipRef explosionSound;
    ClipRef centerBonusSound;
    ClipRef errorSound;
    ClipRef buttonClickSound;
    ClipRef sawSound;
    ClipRef besidePickerSound;
    ClipRef axeMissSound;
    ClipRef hitSneakersSound;
    ClipRef unlockIslandSound;
    ClipRef fastBugSound;
    ClipRef watermelonSound;

    std::vector<ClipRef> dishesSoungs;
    std::vector<ClipRef> pickersSoungs;
    std::vector<ClipRef> nailsSoungs;
    std::vector<ClipRef> chopSoungs;
    std::vector<ClipRef> bugsSound;
    std::vector<ClipRef> banksSound;
    std::vector<ClipRef> loseSoungs;  // by mode: member 0..5 for "Level_1".."Level_6"

    // Index 0 shows the switch on, 1 off; the stored switch value is the index.
    std::vector<SpriteRef> soundsSprites;
    std::vector<SpriteRef> musicSprites;

    void Awake() override;
    void Start() override;

    // One play on the effects source; plays overlap.
    void PlayAudio(const ClipRef& clip);
    // One member picked uniformly at random.
    void PlayAudio(const std::vector<ClipRef>& family);
    // Cuts every effect still playing.
    void StopAudio();

    // Toggle a stored switch and show its picture on the given button image. A stored
    // value other than 0 or 1 makes the toggle do nothing at all.
    void SoundButton(Image* image);
    void MusicButton(Image* image);

    // resume false pauses, true resumes, each source whose switch is 0; muted ones stay.
    void Status_SoundMusic(bool resume);

    // Mutes or unmutes both sources from the stored switches and shows the pictures on
    // the given button images (either may be null). For scenes with switch buttons.
    void ApplyStoredSwitches(Image* soundImage = nullptr, Image* musicImage = nullptr);

private:
    void Toggle(const char* key, AudioSource* source, const std::vector<SpriteRef>& sprites, Image* image);
    void Apply(const char* key, AudioSource* source, const std::vector<SpriteRef>& sprites, Image* image);
};

}  // namespace bs
