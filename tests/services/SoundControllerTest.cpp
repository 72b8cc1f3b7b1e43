/*
 * Checks how SoundController mutes, pauses and plays, by reading the audio backend's event log
 * instead of listening to sound. Enter boots an application, stores the two switches, loads a
 * small scene with two toggle buttons, and learns which source ids carry the effects and the
 * music. The tests then press buttons or call the controller and compare the events logged after a
 * mark, the stored switch values and the button pictures. In the store 0 means audible and 1 means
 * off, and an absent switch also starts audible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "run/LogCapture.h"
#include "services/SoundController.h"

namespace bs {
namespace {

using AudioKind = AudioEvent::Kind;

// The persistent services plus a sound and a music button wired as a panel wires them.
void BuildSoundRoom(Runtime& rt) {
    BuildPersistentServices(rt);
    GameObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    for (const char* name : {"SoundButton", "MusicButton"}) {
        GameObject* o = rt.CreateObject(name, canvas);
        o->AddComponent<RectTransform>();
        auto* image = o->AddComponent<Image>();
        // A picture that none of the toggles sets, so a test can tell an untouched button from one
        // that was switched.
        image->sprite = MakeSprite("scene_default");
        auto* button = o->AddComponent<Button>();
        bool music = std::string(name) == "MusicButton";
        button->onClick.AddListener([image, music] {
            // Looked up at press time, not captured, so the listener holds no pointer to a
            // controller.
            if (!SoundController::Instance) return;
            if (music)
                SoundController::Instance->MusicButton(image);
            else
                SoundController::Instance->SoundButton(image);
        });
    }
}

// Each test calls Enter before using sc or the source ids, and calling it again replaces them for
// the next row.
class Sound : public test::RuntimeFixture {
protected:
    // A fresh application with the given stored switches (absent when < -9), in the room.
    void Enter(int sounds = -99, int music = -99) {
        Boot();
        // Rows share the data folder: what a row does not store must be absent.
        for (auto [key, value] : {std::pair{"Sounds", sounds}, std::pair{"Music", music}}) {
            // The bound lies well below zero because -1 is itself a value that one test stores;
            // the default of -99 deletes the key instead.
            if (value > -10)
                rt().settings().SetInt(key, value);
            else
                rt().settings().DeleteKey(key);
        }
        // The switches are already stored at this point, so the services built with the scene
        // start from them.
        rt().RegisterScene("SoundRoom", BuildSoundRoom);
        LoadScene("SoundRoom");
        StepFrames(1);
        ASSERT_TRUE(SoundController::Instance);
        sc = SoundController::Instance.get();
        // A music that is switched off must still log a Play event, since it runs muted; only
        // Heard() leaves it out.
        for (auto& e : h.audio->events())
            if (e.kind == AudioKind::Play && e.clip == "music") musicSource = e.source;
        ASSERT_GT(musicSource, 0) << "the music never started";
        // Must come before SourceOfNextPlay, whose own call to Heard() would use up the record of
        // what sounded at launch.
        heardAtStart = Heard();
        effects = SourceOfNextPlay();
    }
    // The effects source id, learnt from a one-shot that is then forgotten.
    int SourceOfNextPlay() {
        // This relies on the play being the last event logged, and it gives the id even when the
        // effects are muted.
        sc->PlayAudio(sc->wipeSound);
        int id = h.audio->events().back().source;
        Heard();
        return id;
    }
    Image* ImageOf(const char* name) { return rt().Find(name)->GetComponent<Image>(); }
    std::string PictureOf(const char* name) { return ImageOf(name)->sprite ? ImageOf(name)->sprite->name : ""; }
    // A position in the event log: events from this index on happened after the mark.
    size_t Mark() const { return h.audio->events().size(); }
    // Sources that got an event of this kind since the mark.
    std::set<int> SourcesSince(size_t mark, AudioKind kind) const {
        std::set<int> out;
        const auto& ev = h.audio->events();
        for (size_t i = mark; i < ev.size(); ++i)
            if (ev[i].kind == kind) out.insert(ev[i].source);
        return out;
    }

    SoundController* sc = nullptr;
    int effects = -1;
    int musicSource = -1;
    std::vector<std::string> heardAtStart;
};

TEST_F(Sound, PressingAToggleTwiceReturnsItToAudibleAndLeavesTheOtherAlone) {
    struct Row {
        const char* key;
        const char* button;
        const char* onPicture;
        const char* offPicture;
        bool musicRow;
    };
    const Row rows[] = {
        {"Sounds", "SoundButton", "sound_on", "sound_off", false},
        {"Music", "MusicButton", "music_on", "music_off", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        Enter();
        const int own = row.musicRow ? musicSource : effects;
        const int other = row.musicRow ? effects : musicSource;
        const char* otherKey = row.musicRow ? "Sounds" : "Music";
        const size_t mark = Mark();

        ASSERT_TRUE(Press(row.button));
        // The fallback of -1 keeps a missing key apart from a stored 0. The key starts absent, the
        // first press stores 1 and the second stores 0.
        EXPECT_EQ(rt().settings().GetInt(row.key, -1), 1);
        EXPECT_EQ(PictureOf(row.button), row.offPicture);
        EXPECT_TRUE(h.audio->IsMuted(own));
        if (!row.musicRow) {
            sc->PlayAudio(sc->kickSound);
            EXPECT_TRUE(Heard().empty()) << "a muted effect was heard";
        }

        ASSERT_TRUE(Press(row.button));
        EXPECT_EQ(rt().settings().GetInt(row.key, -1), 0);
        EXPECT_EQ(PictureOf(row.button), row.onPicture);
        EXPECT_FALSE(h.audio->IsMuted(own));
        if (!row.musicRow) {
            sc->PlayAudio(sc->kickSound);
            EXPECT_EQ(Heard(), std::vector<std::string>{"kickSound"});
        }

        // Enter deleted both keys, so finding the other one here would mean that this toggle wrote
        // it.
        EXPECT_FALSE(rt().settings().HasKey(otherKey));
        EXPECT_FALSE(h.audio->IsMuted(other));
        // The muted state alone would miss a mute that was undone at once, so the events are
        // counted too.
        EXPECT_EQ(SourcesSince(mark, AudioKind::Mute).count(other) + SourcesSince(mark, AudioKind::Unmute).count(other), 0u);
        // Toggling never restarts the music: it only mutes and unmutes it.
        EXPECT_EQ(SourcesSince(mark, AudioKind::Play).count(musicSource), 0u);
        EXPECT_TRUE(h.audio->IsPlaying(musicSource));
    }
}

TEST_F(Sound, AStoredSwitchOutOfRangeMakesItsToggleDoNothing) {
    struct Row {
        const char* key;
        const char* button;
        int stored;
    };
    const Row rows[] = {
        {"Sounds", "SoundButton", 2},
        {"Sounds", "SoundButton", -1},
        {"Music", "MusicButton", 2},
        {"Music", "MusicButton", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + std::to_string(row.stored));
        bool isMusic = std::string(row.key) == "Music";
        Enter(isMusic ? -99 : row.stored, isMusic ? row.stored : -99);
        const size_t mark = Mark();
        // Pressed twice, so a toggle that acted only on the second press would be noticed as well.
        ASSERT_TRUE(Press(row.button));
        ASSERT_TRUE(Press(row.button));
        EXPECT_EQ(rt().settings().GetInt(row.key), row.stored);
        EXPECT_EQ(PictureOf(row.button), "scene_default");
        EXPECT_TRUE(SourcesSince(mark, AudioKind::Mute).empty());
        EXPECT_TRUE(SourcesSince(mark, AudioKind::Unmute).empty());
    }
}

TEST_F(Sound, StoredSwitchesDecideMutingAndPicturesAndPauseTouchesOnlyAudibleSources) {
    struct Row {
        int sounds, music;
    };
    for (Row row : {Row{0, 0}, Row{1, 0}, Row{0, 1}, Row{1, 1}}) {
        SCOPED_TRACE("Sounds=" + std::to_string(row.sounds) + " Music=" + std::to_string(row.music));
        Enter(row.sounds, row.music);
        EXPECT_EQ(h.audio->IsMuted(effects), row.sounds == 1);
        EXPECT_EQ(h.audio->IsMuted(musicSource), row.music == 1);
        // A player who switched the music off hears none at launch.
        EXPECT_EQ(std::count(heardAtStart.begin(), heardAtStart.end(), "music"), row.music == 0 ? 1 : 0);

        // The room itself never applies the stored pictures, so both buttons show the scene's
        // default until this call.
        sc->ApplyStoredSwitches(ImageOf("SoundButton"), ImageOf("MusicButton"));
        EXPECT_EQ(PictureOf("SoundButton"), row.sounds == 0 ? "sound_on" : "sound_off");
        EXPECT_EQ(PictureOf("MusicButton"), row.music == 0 ? "music_on" : "music_off");

        // With Sounds=1 and Music=0 this holds the music source alone; with both at 1 it is empty,
        // so pausing must touch nothing.
        std::set<int> audible;
        if (row.sounds == 0) audible.insert(effects);
        if (row.music == 0) audible.insert(musicSource);
        size_t mark = Mark();
        sc->Status_SoundMusic(false);
        EXPECT_EQ(SourcesSince(mark, AudioKind::Pause), audible);
        EXPECT_TRUE(SourcesSince(mark, AudioKind::UnPause).empty());
        EXPECT_EQ(h.audio->IsPlaying(musicSource), row.music == 1) << "a muted music keeps running silently";

        // A fresh mark keeps the pause events above out of the checks on resuming.
        mark = Mark();
        sc->Status_SoundMusic(true);
        EXPECT_EQ(SourcesSince(mark, AudioKind::UnPause), audible);
        EXPECT_TRUE(SourcesSince(mark, AudioKind::Pause).empty());
        EXPECT_TRUE(h.audio->IsPlaying(musicSource));
    }
}

TEST_F(Sound, EffectsOverlapAndStopAudioCutsOnlyTheEffects) {
    Enter();
    sc->PlayAudio(sc->kickSound);
    sc->PlayAudio(sc->kickSound);
    sc->PlayAudio(sc->explosionSound);
    StepFrames(1);
    // The repeated kickSound must appear twice: a second play neither replaces nor drops the
    // first.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"kickSound", "kickSound", "explosionSound"}));

    const size_t mark = Mark();
    sc->StopAudio();
    EXPECT_EQ(SourcesSince(mark, AudioKind::Stop), std::set<int>{effects});
    EXPECT_TRUE(h.audio->IsPlaying(musicSource));
}

TEST_F(Sound, AFamilyPlayNamesOneMemberAndReachesEveryMember) {
    Enter();
    struct Row {
        const char* name;
        const std::vector<ClipRef>* family;
    };
    const Row rows[] = {
        {"chopSoungs", &sc->chopSoungs},   {"nailsSoungs", &sc->nailsSoungs}, {"pickersSoungs", &sc->pickersSoungs},
        {"dishesSoungs", &sc->dishesSoungs}, {"bugsSound", &sc->bugsSound},   {"banksSound", &sc->banksSound},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int size = static_cast<int>(row.family->size());
        ASSERT_GE(size, 1);
        std::set<std::string> members;
        // The backend reports a family clip by its list name and index, for example
        // "bugsSound[0]".
        for (int i = 0; i < size; ++i) members.insert(std::string(row.name) + "[" + std::to_string(i) + "]");
        std::set<std::string> seen;
        // Twenty plays per member, so 60 for a family of three: with an even random pick, missing
        // a member is very unlikely.
        for (int play = 0; play < 20 * size; ++play) {
            sc->PlayAudio(*row.family);
            auto heard = Heard();
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(members.count(heard[0]), 1u) << heard[0];
            seen.insert(heard[0]);
        }
        // Equal sets mean that every index came up and nothing outside the family did.
        EXPECT_EQ(seen, members);
    }
    EXPECT_EQ(sc->loseSoungs.size(), 6u);
}

TEST_F(Sound, AnEmptyFamilyIsLoggedAndPlaysNothing) {
    Enter();
    test::LogCapture log(dataDir + "/log.txt");
    log.Mark();
    sc->PlayAudio(std::vector<ClipRef>{});
    sc->PlayAudio(ClipRef{});
    EXPECT_TRUE(Heard().empty());
    // One line for the empty list and one for the empty clip, which go through different
    // overloads.
    EXPECT_EQ(log.RecentCount("SoundController"), 2);
}

}  // namespace
}  // namespace bs
