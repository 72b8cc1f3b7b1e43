/*
 * Gives the runtime the builders of the game's scenes and puts together the service objects.
 * RegisterContent hands over the consent and launch builders itself and calls the registration
 * functions of the other content units. The launch builder creates its controller, the splash and,
 * through BuildPersistentServices, the services; that function can also be called alone to start
 * directly in a scene. Components are added first and filled afterwards, so the work has to happen
 * inside a construction, which holds Awake back until the fields are set.
 */
#include "content/Content.h"

#include <string>
#include <vector>

#include "ads/AdsContent.h"
#include "content/CockroachScene.h"
#include "content/ContentKit.h"
#include "content/GunScene.h"
#include "content/HandToolScenes.h"
#include "content/MenuScene.h"
#include "content/MenuTemplates.h"
#include "content/SawScene.h"
#include "content/Splash.h"
#include "platform/audio.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/GameModesController.h"
#include "run/InitController.h"
#include "run/QRT_ScenesLoader.h"
#include "services/CheckValue.h"
#include "services/Leaderboard.h"
#include "services/QRT_LeaderBoard.h"
#include "services/QRT_iCloudSaved.h"
#include "services/SaveNotice.h"
#include "services/SoundController.h"
#include "services/StoredKeys.h"
#include "services/Vela_SavedGame.h"

namespace bs {
namespace {

// Family("bugsSound", 3) makes bugsSound[0], bugsSound[1] and bugsSound[2], in that order. The
// index is part of the clip's name, so the size must match the set; zero or less gives an empty
// list.
std::vector<ClipRef> Family(const std::string& name, int size) {
    std::vector<ClipRef> out;
    for (int i = 0; i < size; ++i) out.push_back(MakeClip(name + "[" + std::to_string(i) + "]"));
    return out;
}

void BuildSoundController(Runtime& rt) {
    GameObject* root = rt.CreateObject("SoundController");
    auto* sound = root->AddComponent<SoundController>();

    auto* effects = rt.CreateObject("AudioSource", root)->AddComponent<AudioSource>();
    auto* music = rt.CreateObject("MusicSource", root)->AddComponent<AudioSource>();
    music->clip = MakeClip("music", 96.0f);
    music->loop = true;
    music->playOnAwake = true;
    // The kept controller switches the music on when it starts; a copy that removes
    // itself never gets that far.
    music->SetEnabled(false);
    // The controller was added before its sources and gets them only here; the construction opened
    // by the caller keeps its Awake from running earlier.
    sound->audioSource = effects;
    sound->musickSource = music;

    sound->wipeSound = MakeClip("wipeSound");
    sound->kickSound = MakeClip("kickSound");
    sound->stumpSound = MakeClip("stumpSound");
    sound->clockSound = MakeClip("clockSound");
    sound->dynamiteSound = MakeClip("dynamiteSound");
    sound->explosionSound = MakeClip("explosionSound", 1.2f);
    sound->centerBonusSound = MakeClip("centerBonusSound");
    sound->errorSound = MakeClip("errorSound");
    sound->buttonClickSound = MakeClip("buttonClickSound", 0.1f);
    sound->sawSound = MakeClip("sawSound", 0.8f);
    sound->besidePickerSound = MakeClip("besidePickerSound");
    sound->axeMissSound = MakeClip("axeMissSound");
    sound->hitSneakersSound = MakeClip("hitSneakersSound");
    sound->unlockIslandSound = MakeClip("unlockIslandSound", 1.0f);
    sound->fastBugSound = MakeClip("fastBugSound");
    sound->watermelonSound = MakeClip("watermelonSound");

    sound->dishesSoungs = Family("dishesSoungs", 4);
    sound->pickersSoungs = Family("pickersSoungs", 3);
    sound->nailsSoungs = Family("nailsSoungs", 3);
    sound->chopSoungs = Family("chopSoungs", 4);
    sound->bugsSound = Family("bugsSound", 3);
    sound->banksSound = Family("banksSound", 3);
    sound->loseSoungs = Family("loseSoungs", 6);  // one per mode scene "Level_1".."Level_6"

    // The order counts for code that indexes these pairs: on is at 0, off at 1.
    sound->soundsSprites = {MakeSprite("sound_on"), MakeSprite("sound_off")};
    sound->musicSprites = {MakeSprite("music_on"), MakeSprite("music_off")};
}

void BuildInitScene(Runtime& rt) {
    rt.CreateObject("InitController")->AddComponent<InitController>();
    BuildSplash(rt);  // the 2 s wait for the menu shows the title, not black
    BuildPersistentServices(rt);
}

// Over every screen, under the top bar's counters and buttons and above the play area's
// own; it takes no touch, so nothing beneath it stops working.
void BuildSaveNotice(Runtime& rt) {
    GameObject* canvas = kit::MakeCanvas(rt, "SaveNotice", 990);
    // The anchor {0.5, 1} is also the pivot, so the strip is centred and its top edge lies 226
    // units below the canvas top; being 50 high, it ends at 276.
    GameObject* strip = kit::Panel(rt, "SaveNoticeStrip", canvas, {0.5f, 1}, {0, -226}, {640, 50}, {0, 0, 0, 0.65f});
    auto* back = strip->GetComponent<Image>();
    back->raycastTarget = false;
    // Half the strip's height of 50, which makes both ends half-circles; change the two together.
    back->cornerRadius = 25;
    kit::Label(rt, "SaveNoticeText", strip, {0.5f, 0.5f}, {0, 0}, {620, 44}, SaveNotice::kText, 32,
               {1, 0.85f, 0.4f, 1});
    // The component sits on the canvas, not on the strip it holds, so switching the strip off
    // leaves the component's own object active.
    canvas->AddComponent<SaveNotice>()->notice = strip;
}

}  // namespace

void RegisterContent(Runtime& rt) {
    rt.RegisterScene(kConsentSceneName, [](Runtime& r) { BuildConsentScene(r); });
    rt.RegisterScene(kInitSceneName, BuildInitScene);
    RegisterMenuScene(rt);
    RegisterHandToolContent(rt);
    RegisterSawContent(rt);
    RegisterCockroachContent(rt);
    RegisterGunContent(rt);
    RegisterMenuTemplates(rt);
}

void BuildPersistentServices(Runtime& rt) {
    // Constructions nest: inside a scene builder this pair adds nothing, on its own it
    // holds every Awake back until all fields are set.
    rt.BeginConstruction();
    rt.CreateObject("GameModesController")->AddComponent<GameModesController>();
    rt.CreateObject("QRT_ScenesLoader")->AddComponent<QRT_ScenesLoader>();
    rt.CreateObject("QRT_LeaderBoard")->AddComponent<QRT_LeaderBoard>();
    rt.CreateObject("Vela_SavedGame")->AddComponent<Vela_SavedGame>();
    rt.CreateObject("QRT_iCloudSaved")->AddComponent<QRT_iCloudSaved>();
    rt.CreateObject("Leaderboard")->AddComponent<Leaderboard>();
    BuildSoundController(rt);
    BuildCheckValue(rt);
    BuildAdsServices(rt);
    BuildSaveNotice(rt);
    // Keep this last and reachable on every path: a service built after it could wake half-filled,
    // and an earlier return would leave the construction open.
    rt.EndConstruction();
}

}  // namespace bs
