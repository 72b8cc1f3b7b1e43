/*
 * Plays effects and music through two separate sources and keeps each one's mute state and button
 * picture in step with a stored switch. At start the stored switches are applied before the music
 * source is enabled. A button press goes through Toggle, which stores the flipped value, mutes or
 * unmutes the source and changes the picture, while Apply only reads the stored value. Missing
 * sources or clips are logged and the call ends without playing.
 */
#include "services/SoundController.h"

#include <string>
#include <utility>

#include "platform/log.h"
#include "platform/runtime.h"
#include "services/StoredKeys.h"

namespace bs {

void SoundController::Awake() {
    // A copy placed in a scene entered again: the first one keeps playing.
    KeepFirstCopy(*this, Instance);
}

void SoundController::Start() {
    // The switches go on first so that a muted player never hears the launch music.
    ApplyStoredSwitches();
    if (!musickSource) {
        Log("SoundController: нет источника музыки");
        return;
    }
    musickSource->SetEnabled(true);
}

void SoundController::PlayAudio(const ClipRef& clip) {
    if (!clip) {
        Log("SoundController: пустой звук, ничего не играем");
        return;
    }
    if (!audioSource) {
        Log("SoundController: нет источника эффектов для " + clip->name);
        return;
    }
    audioSource->PlayOneShot(clip);
}

// An empty family is turned away first, because the random index needs at least one member. The
// chosen clip goes through the single-clip overload, so a null member or a missing source is
// handled there.
void SoundController::PlayAudio(const std::vector<ClipRef>& family) {
    if (family.empty()) {
        Log("SoundController: пустой набор звуков, ничего не играем");
        return;
    }
    int i = runtime().random().Range(0, static_cast<int>(family.size()));
    PlayAudio(family[static_cast<size_t>(i)]);
}

void SoundController::StopAudio() {
    if (!audioSource) {
        Log("SoundController: нет источника эффектов");
        return;
    }
    audioSource->Stop();
}

void SoundController::SoundButton(Image* image) { Toggle(keys::kSounds, audioSource.get(), soundsSprites, image); }

void SoundController::MusicButton(Image* image) { Toggle(keys::kMusic, musickSource.get(), musicSprites, image); }

void SoundController::Status_SoundMusic(bool resume) {
    Settings& s = runtime().settings();
    for (auto [key, source] : {std::pair{keys::kSounds, audioSource.get()}, std::pair{keys::kMusic, musickSource.get()}}) {
        // Any stored value but 0 leaves the source alone, so a switch holding a stray 2 is neither
        // paused nor resumed.
        if (!source || s.GetInt(key) != 0) continue;
        if (resume)
            source->UnPause();
        else
            source->Pause();
    }
}

void SoundController::ApplyStoredSwitches(Image* soundImage, Image* musicImage) {
    Apply(keys::kSounds, audioSource.get(), soundsSprites, soundImage);
    Apply(keys::kMusic, musickSource.get(), musicSprites, musicImage);
}

namespace {
void ShowPicture(const std::vector<SpriteRef>& sprites, int index, Image* image, const char* key) {
    // A null image is normal and stays silent, since Start applies the switches without buttons;
    // only a missing picture is logged, and the image then keeps the one it has.
    if (!image) return;
    if (index < 0 || static_cast<size_t>(index) >= sprites.size() || !sprites[static_cast<size_t>(index)]) {
        Log(std::string("SoundController: нет картинки ") + std::to_string(index) + " для " + key);
        return;
    }
    image->sprite = sprites[static_cast<size_t>(index)];
}
}  // namespace

void SoundController::Toggle(const char* key, AudioSource* source, const std::vector<SpriteRef>& sprites, Image* image) {
    Settings& s = runtime().settings();
    int value = s.GetInt(key);
    if (value != 0 && value != 1) {
        Log(std::string("SoundController: переключатель ") + key + " хранит " + std::to_string(value) +
            ", ничего не меняем");
        return;
    }
    // Flips 0 to 1 and 1 to 0; any other value has already returned. The result is stored even
    // without a source, so the choice is there for the next Apply.
    int now = 1 - value;
    s.SetInt(key, now);
    if (source)
        source->SetMute(now == 1);
    else
        Log(std::string("SoundController: нет источника для ") + key);
    ShowPicture(sprites, now, image, key);
}

void SoundController::Apply(const char* key, AudioSource* source, const std::vector<SpriteRef>& sprites, Image* image) {
    int value = runtime().settings().GetInt(key);
    if (value != 0 && value != 1) {
        // Left as the scene set it: nothing in the game repairs such a value.
        Log(std::string("SoundController: переключатель ") + key + " хранит " + std::to_string(value) +
            ", оставляем как есть");
        return;
    }
    if (source) source->SetMute(value == 1);
    ShowPicture(sprites, value, image, key);
}

}  // namespace bs
