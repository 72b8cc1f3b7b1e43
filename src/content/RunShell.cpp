#include "content/RunShell.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "content/Models.h"
#include "menu/PressedSwipeDisabler.h"
#include "menu/StorePanelController.h"
#include "menu/SwipeController.h"
#include "menu/SwipeStore.h"
#include "menu/UIController.h"
#include "run/ConveyorMoveController.h"
#include "run/GameManager.h"
#include "run/ScoreController.h"
#include "run/SpawnController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "run/TutorialController.h"
#include "tools/DestroyController.h"
#include "tools/GameOverZone.h"
#include "tools/GroundController.h"
#include "tools/ItemController.h"

namespace bs::run_scene {
namespace {

using namespace kit;

// The camera's clips call PlayLoseSong on the camera; where the run controller lives
// elsewhere this passes the call on.
class LoseSongRelay : public Component {
public:
    void Awake() override {
        DefineOperation("PlayLoseSong", [](std::string_view) {
            if (GameManager::Instance) GameManager::Instance->PlayLoseSong();
        });
    }
};

AnimatorControllerPtr CameraMoves() {
    const Vector3 rest{0, 4.3f, 5.6f};
    auto move = [&](const char* name, Vector3 from, Vector3 to, std::vector<AnimationEvent> events = {}) {
        return Clip(name, 0.5f,
                    {Track(AnimatedProperty::LocalPositionX, {{0, from.x}, {0.5f, to.x}}),
                     Track(AnimatedProperty::LocalPositionY, {{0, from.y}, {0.5f, to.y}}),
                     Track(AnimatedProperty::LocalPositionZ, {{0, from.z}, {0.5f, to.z}})},
                    std::move(events));
    };
    const Vector3 up = rest + Vector3{0, 0.8f, 0.6f};
    const Vector3 beside = rest + Vector3{0.9f, 0, 0};
    auto kick = Clip("Kick", 0.2f, {Track(AnimatedProperty::LocalPositionY, {{0, rest.y}, {0.08f, rest.y - 0.08f}, {0.2f, rest.y}})});
    return TriggerMachine("Camera", {{"IsUp", move("Up", rest, up)},
                                     {"IsDown", move("Down", up, rest)},
                                     {"IsBeside", move("Beside", rest, beside, {{0.15f, "PlayLoseSong", ""}})},
                                     {"IsKick", kick}});
}


AnimatorControllerPtr PerfectPop() {
    return TriggerMachine(
        "Perfect", {{"IsPerfect", Clip("Pop", 1.0f,
                                       {Track(AnimatedProperty::Active, {{0, 1}, {0.9f, 1}, {1.0f, 0}}, "PerfectText"),
                                        Track(AnimatedProperty::LocalScaleX, {{0, 0.4f}, {0.2f, 1.2f}, {0.3f, 1}}),
                                        Track(AnimatedProperty::LocalScaleY, {{0, 0.4f}, {0.2f, 1.2f}, {0.3f, 1}})})}});
}


void BuildBelt(Runtime& rt) {
    // Its slab is drawn with the scenery.
    GameObject* ground = Empty(rt, "Ground", nullptr, {0, -0.1f, 0});
    ground->AddComponent<BoxCollider>()->size = {30, 0.2f, 40};
    ground->AddComponent<GroundController>();
    static const MeshPtr frame = [] {
        Mesh m = models::BeltFrame(2.2f, 2.5f * kSegmentLength);
        Bounds eyes = models::CameraRoom();
        eyes.center -= Vector3{0, kBeltTop, 0};  // the frame's own space
        models::KeepFacing(m, eyes);
        return std::make_shared<const Mesh>(std::move(m));
    }();
    Model(rt, "BeltFrame", frame, {"beltFrame", "darkSteel"}, nullptr, {0, kBeltTop, 0});

    GameObject* restart = Empty(rt, "RestartPos", nullptr, {0, kBeltTop - 0.1f, 0});
    for (int i = 0; i < 2; ++i) {
        std::string name = "Conveyor" + std::to_string(i + 1);
        float z = i == 0 ? -kSegmentLength * 0.5f : kSegmentLength * 0.5f;
        static const MeshPtr tread = std::make_shared<const Mesh>(models::BeltSegment(2.2f, kSegmentLength));
        GameObject* seg = Model(rt, name, tread, {"belt", "beltCleat"}, nullptr, {0, kBeltTop - 0.1f, z});
        seg->tag = "Conveyor";
        seg->AddComponent<BoxCollider>()->size = {2.2f, 0.2f, kSegmentLength};
        auto* rb = seg->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        auto* move = seg->AddComponent<ConveyorMoveController>();
        move->restartPos = restart;
        move->zMoveLimit = kSegmentLength;
        move->zRestartPod = kSegmentLength;
    }

    // Pure trigger volumes stay on layer 2, out of the strike's way.
    GameObject* zone = Empty(rt, "GameOverZone", nullptr, {0, 1.6f, 3.6f});
    zone->layer = layers::kIgnoreRaycast;
    auto* zc = zone->AddComponent<BoxCollider>();
    zc->isTrigger = true;
    zc->size = {2.4f, 1.4f, 0.6f};
    zone->AddComponent<GameOverZone>();

    GameObject* clearing = Empty(rt, "BeltEnd", nullptr, {0, 1.6f, 5.6f});
    clearing->layer = kClearingLayer;
    auto* cc = clearing->AddComponent<BoxCollider>();
    cc->isTrigger = true;
    cc->size = {2.4f, 1.4f, 0.6f};
}

struct SceneUi {
    GameObject* uiPanel;
    GameObject* kickButton;
    GameObject* heart;
    GameObject* bigHeart;
    std::vector<Ref<GameObject>> starsInGame;
    GameObject* pausePanel;
    GameObject* gameOverPanel;
    Image* soundImage;
    Image* musicImage;
    Text* scoreText;
    Text* starText;
    Slider* slowMo;
    GameObject* tutorialImage;
};

}  // namespace

AnimatorControllerPtr PanelSlide(const std::vector<std::string>& shownOnRise) {
    std::vector<AnimationTrack> up = {
        Track(AnimatedProperty::AnchoredPositionY, {{0, -1920}, {0.35f, 0}})};
    for (auto& path : shownOnRise) up.push_back(Track(AnimatedProperty::Active, {{0, 0}, {0.4f, 1}}, path));
    auto c = std::make_shared<AnimatorController>();
    c->name = "PanelSlide";
    c->parameters = {{"IsUp", AnimatorParameter::Type::Trigger, 0}, {"IsDown", AnimatorParameter::Type::Trigger, 0}};
    c->states = {{"Idle", nullptr, 1},
                 {"Rise", Clip("Rise", 0.45f, std::move(up)), 1},
                 {"Shown", nullptr, 1},
                 {"Fall", Clip("Fall", 0.35f, {Track(AnimatedProperty::AnchoredPositionY, {{0, 0}, {0.35f, -1920}})}),
                  1}};
    c->defaultState = "Idle";
    // Once risen the panel stops writing its pose, so its buttons can be hidden.
    c->transitions = {{"", "Rise", {{"IsUp", AnimatorCondition::Mode::If, 0}}, false, 1},
                      {"Rise", "Shown", {}, true, 1},
                      {"", "Fall", {{"IsDown", AnimatorCondition::Mode::If, 0}}, false, 1}};
    return c;
}

AnimatorControllerPtr NoMoneyShake() {
    return TriggerMachine(
        "NoMoney", {{"NoMoney", Clip("Shake", 0.4f,
                                     {Track(AnimatedProperty::LocalScaleX, {{0, 1}, {0.1f, 1.3f}, {0.2f, 0.9f}, {0.4f, 1}}),
                                      Track(AnimatedProperty::LocalScaleY, {{0, 1}, {0.1f, 1.3f}, {0.2f, 0.9f}, {0.4f, 1}})})}});
}

GameObject* Effect(Runtime& rt, const std::string& name, GameObject* parent, Vector3 at, Color color, int count) {
    GameObject* o = Empty(rt, name, parent, at);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->playOnAwake = true;
    ps->color = color;
    ps->count = count;
    ps->duration = 0.8f;
    o->SetActive(false);
    return o;
}

// A few loose chunks shown when an item is crushed. Each is a light body of its own, so
// the tool's pusher throws them; they lie on the layer that ray casts ignore, so no
// strike, laser or aim meets the debris.
GameObject* BrokenModel(Runtime& rt, GameObject* item, const std::string& material, float size) {
    GameObject* broken = Empty(rt, "Broken", item);
    const Vector3 offsets[] = {{-0.5f, 0.2f, -0.4f}, {0.5f, 0.1f, 0.3f}, {0.1f, 0.5f, -0.1f},
                               {-0.3f, -0.3f, 0.5f}, {0.4f, -0.4f, -0.5f}};
    int i = 0;
    for (Vector3 o : offsets) {
        float s = size * (0.35f + 0.08f * static_cast<float>(i % 3));
        float turn = static_cast<float>(i + 1);
        const Vector3 box{s, s * 0.8f, s};
        static std::map<std::pair<int, int>, MeshPtr> shards;
        MeshPtr& shard = shards[{static_cast<int>(std::lround(s * 1000)), i}];
        if (!shard) shard = std::make_shared<const Mesh>(models::Chunk(s, i));
        GameObject* chunk = Model(rt, "Chunk" + std::to_string(i), shard, {material.c_str()}, broken, o * size,
                                  {17.0f * turn, 31.0f * turn, 0});
        chunk->layer = layers::kIgnoreRaycast;
        chunk->AddComponent<BoxCollider>()->size = box;
        Body(chunk, kChunkMass, false);
        ++i;
    }
    broken->SetActive(false);
    return broken;
}

// A crushable item: its own mesh and collider, a body, and the broken model.
DestroyController* Crushable(Runtime& rt, GameObject* item, Collider* collider, const std::string& brokenMaterial,
                             float size, float mass) {
    auto* dc = item->AddComponent<DestroyController>();
    dc->cupRB = Body(item, mass, true);
    dc->fullCupMesh = item->GetComponent<MeshRenderer>();
    dc->fullCupCollide = collider;
    dc->smashedCup = BrokenModel(rt, item, brokenMaterial, size);
    return dc;
}

GameObject* MakeStar(Runtime& rt) {
    static const MeshPtr mesh = std::make_shared<const Mesh>(models::Star(0.42f, 0.2f, 0.16f));
    GameObject* o = Model(rt, "Star", mesh, {"star"});
    o->tag = "Star";
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.8f, 0.8f, 0.4f};
    Crushable(rt, o, c, "star", 0.4f, 1);
    return o;
}

GameObject* MakeHeart(Runtime& rt) {
    static const MeshPtr mesh = std::make_shared<const Mesh>(models::Heart(0.8f, 0.2f));
    GameObject* o = Model(rt, "Heart", mesh, {"heart"});
    o->tag = "Heart";
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.8f, 0.75f, 0.4f};
    Crushable(rt, o, c, "heart", 0.4f, 1);
    return o;
}

GameObject* MakeClock(Runtime& rt) {
    // A dial facing the player: a flat cylinder turned onto its edge.
    static const MeshPtr dial = std::make_shared<const Mesh>(models::Clock()),
                         rim = std::make_shared<const Mesh>(models::ClockBezel());
    GameObject* o = Model(rt, "Clock", dial, {"clock", "fuse"}, nullptr, {}, {90, 0, 0});
    o->tag = "Clock";
    Model(rt, "Rim", rim, {"clockRim"}, o);
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.8f, 0.4f, 0.8f};
    Crushable(rt, o, c, "clockRim", 0.4f, 1);
    return o;
}

GameObject* DynamiteModel(Runtime& rt) {
    // Three red paper sticks with pale ends, tied with a dark band.
    static const MeshPtr sticks = [] {
        const Mesh stick = models::Stump(0.09f, 0.6f, 12);
        Mesh side = stick, ends = stick;
        side.submeshes = {stick.submeshes[0]};
        ends.submeshes = {stick.submeshes[1]};
        models::Builder b(2);
        for (float x : {-0.17f, 0.0f, 0.17f}) b.Add(side, 0, {x, 0, 0}).Add(ends, 1, {x, 0, 0});
        return std::make_shared<const Mesh>(b.Take());
    }();
    GameObject* o = Model(rt, "Dynamite", sticks, {"dynamite", "chip"});
    o->tag = "Dynamite";
    Shape(rt, "Fuse", Mesh::Cylinder(0.02f, 0.25f, 6), "fuse", o, {0, 0.42f, 0});
    Shape(rt, "Band", Mesh::Box({0.56f, 0.08f, 0.2f}), "fuse", o);
    o->AddComponent<BoxCollider>()->size = {0.55f, 0.6f, 0.3f};
    return o;
}

GameObject* MakeDynamite(Runtime& rt) {
    GameObject* o = DynamiteModel(rt);
    Body(o, 1, true);
    o->AddComponent<ItemController>();
    return o;
}

Shell BuildShell(Runtime& rt, const ShellSpec& spec) {
    const std::string scene = spec.scene;
    Shell out;

    GameObject* camObj = Empty(rt, "Main Camera", nullptr, spec.cameraPosition, spec.cameraEuler);
    camObj->tag = "MainCamera";
    camObj->AddComponent<Camera>()->fieldOfView = 55;
    auto* camAnim = camObj->AddComponent<Animator>();
    camAnim->runtimeAnimatorController = CameraMoves();
    Empty(rt, "Light", nullptr, {0, 6, 2}, {50, 150, 0})->AddComponent<Light>();
    out.camera = camObj;
    out.cameraAnim = camAnim;

    models::PlaceScenery(rt, spec.scene, {{0, -0.1f, 0}, {15, 0.1f, 20}});
    if (spec.belt) BuildBelt(rt);

    GameObject* spawnPoint = Empty(rt, "SpawnPoint", nullptr, {0, 1.55f, kSpawnZ});
    out.spawnPoint = spawnPoint;


    // ---- interface
    GameObject* canvas = MakeCanvas(rt, "Canvas");
    SceneUi ui{};
    ui.uiPanel = rt.CreateObject("UIPanel", canvas);
    ui.uiPanel->AddComponent<RectTransform>()->Stretch();
    ui.scoreText = Label(rt, "ScoreText", ui.uiPanel, {0.5f, 1}, {0, -170}, {600, 170}, "0", 130);
    GameObject* starIcon = Panel(rt, "StarIcon", ui.uiPanel, {1, 1}, {-300, -140}, {90, 90}, {1, 0.84f, 0.1f, 1});
    ui.starText = Label(rt, "StarText", ui.uiPanel, {1, 1}, {-140, -140}, {200, 100}, "0", 70);
    ui.starsInGame = {starIcon, &ui.starText->gameObject()};
    Button* pauseButton = MakeButton(rt, "PauseButton", ui.uiPanel, {0, 1}, {130, -140}, {150, 150}, kShade, "II", 70);
    ui.heart = Panel(rt, "HeartIcon", ui.uiPanel, {0, 1}, {310, -140}, {110, 100}, {0.9f, 0.12f, 0.22f, 1}, false);
    GameObject* sliderObj = Panel(rt, "SlowMoSlider", ui.uiPanel, {0.5f, 1}, {0, -320}, {640, 36}, kShade, false);
    ui.slowMo = sliderObj->AddComponent<Slider>();
    ui.slowMo->maxValue = 300;
    GameObject* fill = Panel(rt, "Fill", sliderObj, {0, 0.5f}, {0, 0}, {640, 36}, {0.4f, 0.7f, 1, 1});
    fill->GetComponent<RectTransform>()->pivot = {0, 0.5f};
    ui.slowMo->fillRect = fill->GetComponent<RectTransform>();

    Button* kick = MakeButton(rt, "KickButton", canvas, {0.5f, 0}, {0, 380}, {1080, 760}, kGhost);
    ui.kickButton = &kick->gameObject();
    ui.bigHeart = Panel(rt, "BigHeart", canvas, {0.5f, 0.5f}, {0, 100}, {420, 380}, {0.9f, 0.12f, 0.22f, 1}, false);
    ui.bigHeart->GetComponent<Image>()->raycastTarget = false;
    ui.tutorialImage = Panel(rt, "TutorialImage", canvas, {0.5f, 0}, {0, 900}, {760, 220}, kShade, false);
    ui.tutorialImage->GetComponent<Image>()->raycastTarget = false;
    Label(rt, "TutorialText", ui.tutorialImage, {0.5f, 0.5f}, {}, {740, 200},
          spec.tutorialHint ? spec.tutorialHint : "", 60);
    GameObject* perfect = rt.CreateObject("Perfect", canvas);
    Place(perfect, {0.5f, 0.5f}, {0, 420}, {700, 160});
    GameObject* perfectText = rt.CreateObject("PerfectText", perfect);
    perfectText->AddComponent<RectTransform>()->Stretch();
    Label(rt, "PerfectLabel", perfectText, {0.5f, 0.5f}, {}, {700, 160}, "完美！", 110, {1, 0.9f, 0.2f, 1});
    perfectText->SetActive(false);
    auto* perfectAnim = perfect->AddComponent<Animator>();
    perfectAnim->runtimeAnimatorController = PerfectPop();
    out.perfectAnim = perfectAnim;

    // Pause panel.
    ui.pausePanel = Panel(rt, "PausePanel", canvas, {0.5f, 0.5f}, {}, {1080, 1920}, {0, 0, 0, 0.7f}, false);
    ui.pausePanel->GetComponent<RectTransform>()->Stretch();
    auto* pauseAnim = ui.pausePanel->AddComponent<Animator>();
    pauseAnim->runtimeAnimatorController = PanelSlide();
    Label(rt, "PauseTitle", ui.pausePanel, {0.5f, 0.5f}, {0, 520}, {800, 200}, "暂停", 140);
    Button* resume = MakeButton(rt, "ResumeButton", ui.pausePanel, {0.5f, 0.5f}, {0, 180}, {560, 170}, kButton, "继续");
    Button* home = MakeButton(rt, "HomeButton", ui.pausePanel, {0.5f, 0.5f}, {0, -40}, {560, 170}, kButton, "主页");
    Button* sound = MakeButton(rt, "SoundButton", ui.pausePanel, {0.5f, 0.5f}, {-150, -280}, {170, 170}, kButton);
    Button* music = MakeButton(rt, "MusicButton", ui.pausePanel, {0.5f, 0.5f}, {150, -280}, {170, 170}, kButton);
    ui.soundImage = sound->gameObject().GetComponent<Image>();
    ui.musicImage = music->gameObject().GetComponent<Image>();

    // Game-over panel.
    ui.gameOverPanel = Panel(rt, "GameOverPanel", canvas, {0.5f, 0.5f}, {}, {1080, 1920}, {0, 0, 0, 0.75f}, false);
    ui.gameOverPanel->GetComponent<RectTransform>()->Stretch();
    GameObject* go = ui.gameOverPanel;
    Label(rt, "GameOverTitle", go, {0.5f, 0.5f}, {0, 700}, {900, 180}, "游戏结束", 120);
    Text* goScore = Label(rt, "GameOverScoreText", go, {0.5f, 0.5f}, {0, 500}, {700, 200}, "0", 170);
    Text* bestScore = Label(rt, "BestScoreText", go, {0.5f, 0.5f}, {0, 340}, {800, 110}, "最高分 0", 64);
    GameObject* highScore = rt.CreateObject("HighScore", go);
    Label(rt, "HighScoreText", highScore, {0.5f, 0.5f}, {0, 620}, {600, 100}, "新纪录！", 70, {1, 0.85f, 0.2f, 1});
    highScore->SetActive(false);
    Text* runStars = Label(rt, "RunStarsText", go, {0.5f, 0.5f}, {0, 200}, {700, 100}, "+0", 80, {1, 0.84f, 0.1f, 1});
    Text* allStars = Label(rt, "AllStarsText", go, {0.5f, 0.5f}, {0, 90}, {700, 100}, "x 0", 64);
    Button* cont = MakeButton(rt, "ContinueButton", go, {0.5f, 0.5f}, {0, -90}, {600, 170}, kButton, "继续");
    Text* cost = Label(rt, "ContinueCostText", &cont->gameObject(), {0.5f, 0}, {0, -50}, {400, 80}, "20", 56,
                       {1, 0.84f, 0.1f, 1});
    cont->gameObject().SetActive(false);
    Button* x2 = MakeButton(rt, "X2StarsButton", go, {0.5f, 0.5f}, {-160, -290}, {300, 150}, {0.3f, 0.8f, 0.3f, 1},
                            "双倍星星", 48);
    GameObject* x2hint = rt.CreateObject("X2Hint", go);
    Label(rt, "X2HintText", x2hint, {0.5f, 0.5f}, {-160, -390}, {400, 70}, "看视频", 44);
    x2->gameObject().SetActive(false);
    x2hint->SetActive(false);
    Button* leaderboard =
        MakeButton(rt, "LeaderboardButton", go, {0.5f, 0.5f}, {180, -290}, {300, 150}, kButton, "排行榜", 48);
    Button* home2 = MakeButton(rt, "HomeButton2", go, {0.5f, 0.5f}, {-160, -520}, {300, 150}, kButton, "主页", 56);
    Button* restart = MakeButton(rt, "RestartButton", go, {0.5f, 0.5f}, {180, -520}, {300, 150}, kButton, "重新开始", 48);
    auto* goAnim = go->AddComponent<Animator>();
    goAnim->runtimeAnimatorController = PanelSlide({"X2StarsButton", "X2Hint"});

    GameObject* doubleCoins = Panel(rt, "Panel_double_coins", canvas, {0.5f, 0.5f}, {}, {900, 700}, {0.1f, 0.1f, 0.2f, 0.95f}, false);
    Label(rt, "DoubleTitle", doubleCoins, {0.5f, 0.5f}, {0, 220}, {800, 120}, "双倍奖励！", 80);
    // The payout's flying stars live on the game-over screen: the payout closes this panel first.
    GameObject* money = Panel(rt, "Money", go, {0.5f, 0.5f}, {-200, 200}, {110, 110}, {1, 0.84f, 0.1f, 1});
    GameObject* doubleMoney =
        Panel(rt, "Double_Money", go, {0.5f, 0.5f}, {200, 200}, {110, 110}, {1, 0.84f, 0.1f, 1}, false);
    Text* doubleCount = Label(rt, "DoubleMoneyCount", doubleCoins, {0.5f, 0.5f}, {0, -80}, {600, 100}, "+0", 72);
    Button* closeDouble = MakeButton(rt, "CloseDoubleCoinsButton", doubleCoins, {0.5f, 0.5f}, {0, -240}, {400, 140}, kButton, "好的");

    // The star store, opened over the game-over screen when a continue cannot be paid.
    GameObject* storeRoot = rt.CreateObject("StorePanelController", canvas);
    storeRoot->AddComponent<RectTransform>()->Stretch();
    auto* store = storeRoot->AddComponent<StorePanelController>();
    GameObject* starStore = Panel(rt, "StarStore", storeRoot, {0.5f, 0.5f}, {}, {1000, 1300}, {0.12f, 0.1f, 0.25f, 0.97f}, false);
    Label(rt, "StarStoreTitle", starStore, {0.5f, 0.5f}, {0, 520}, {800, 140}, "星星商店", 90);
    Label(rt, "StarStoreHint", starStore, {0.5f, 0.5f}, {0, 200}, {860, 300}, "星星不够！\n看视频或玩游戏获得星星", 56);
    Button* closeStore = MakeButton(rt, "CloseStarStoreButton", starStore, {0.5f, 0.5f}, {0, -520}, {420, 150}, kButton, "关闭");
    auto* storeAnim = starStore->AddComponent<Animator>();
    storeAnim->runtimeAnimatorController = TriggerMachine("StarStore", {{"IsUp2", nullptr}, {"IsDown2", nullptr}});
    store->starStore = starStore;
    store->islandsAnim = storeAnim;
    // A downward swipe closes it, as in the menu.
    starStore->AddComponent<SwipeStore>()->storePanelController = store;
    auto* swipe = storeRoot->AddComponent<SwipeController>();
    swipe->storePanelController = store;
    store->swipeController = swipe;
    storeRoot->AddComponent<PressedSwipeDisabler>()->swipeControllers = {swipe};

    // ---- keepers
    GameObject* controllers = rt.CreateObject("Controllers");
    auto* score = controllers->AddComponent<ScoreController>();
    score->scoreTextInGame = ui.scoreText;
    score->scoreTextInGameOver = goScore;
    score->bestScoreText = bestScore;
    score->highScoreObject = highScore;
    score->continueButton = &cont->gameObject();
    auto* stars = controllers->AddComponent<StarController>();
    stars->starTextInGame = ui.starText;
    stars->starTextInGameOver = runStars;
    stars->allStarTextInGameOver = allStars;
    stars->continueStarCostText = cost;
    stars->adsButtons = {&x2->gameObject(), x2hint};
    stars->Money = money->GetComponent<RectTransform>();
    stars->Double_Money = doubleMoney->GetComponent<RectTransform>();
    stars->double_money_count_text = doubleCount;
    stars->Panel_double_coins = doubleCoins;
    auto* slow = controllers->AddComponent<TimeController>();
    slow->slowMoSlider = ui.slowMo;

    GameObject* uiCtlObj = rt.CreateObject("UIController");
    auto* uic = uiCtlObj->AddComponent<UIController>();

    GameObject* spawnerObj = rt.CreateObject("SpawnController");
    auto* spawner = spawnerObj->AddComponent<SpawnController>();
    spawner->itemTemplates = spec.items;
    spawner->itemsSpawnTransform = spawnPoint;
    spawner->rotated = spec.rotated;
    spawner->minSpawnTime = spec.spawnerMinTime;

    // Where the run controller sits: a continue of the saw mode detaches its object.
    GameObject* gmObj = spec.managerOnCamera ? camObj : rt.CreateObject("GameManager");
    if (!spec.managerOnCamera) camObj->AddComponent<LoseSongRelay>();
    auto* gm = gmObj->AddComponent<GameManager>();
    gm->sceneName = scene;
    gm->conveyorSpeed = 2.0f;
    gm->currentItemTag = spec.itemTag;
    gm->heart = ui.heart;
    gm->bigHeart = ui.bigHeart;
    gm->spawnController = spawnerObj;
    gm->uiPanel = ui.uiPanel;
    gm->starsInGame = ui.starsInGame;
    gm->cameraAnim = camAnim;
    gm->pausePanelAnim = pauseAnim;
    gm->gameOverPanelAnim = goAnim;
    auto* costShake = cost->gameObject().AddComponent<Animator>();
    costShake->runtimeAnimatorController = NoMoneyShake();
    auto* allShake = allStars->gameObject().AddComponent<Animator>();
    allShake->runtimeAnimatorController = NoMoneyShake();
    gm->noMoneyAnim = {costShake, allShake};
    gm->pausePanel = ui.pausePanel;
    gm->gameOverPanel = ui.gameOverPanel;
    gm->uiController = uic;
    gm->soundImage = ui.soundImage;
    gm->musicImage = ui.musicImage;
    gm->animStopTime = 0.6f;
    gm->kickButton = ui.kickButton;

    if (spec.tutorialHint && spec.items.size() > 1) {
        GameObject* tutObj = rt.CreateObject("TutorialController");
        auto* tut = tutObj->AddComponent<TutorialController>();
        tut->nomalGameControllers = {spawnerObj};
        tut->tutorialImage = ui.tutorialImage;
        tut->kickButton = ui.kickButton;
        tut->pauseButton = &pauseButton->gameObject();
        tut->item = spec.items[1];
        tut->spawnTransform = spawnPoint;
        // From the start until the first item is under the tool, and from the first
        // strike until the second is: the drop, then 5.5 units at the starting speed.
        tut->stopTime = {0.25f + 5.5f / 2.0f, 0.25f + 0.5f + 5.5f / 2.0f};
    }

    // ---- buttons
    Ref<UIController> u = uic;
    if (spec.tapControl) {
        kick->onPress.AddListener([u] { if (u) u->TapButton(); });
    } else {
        kick->onPress.AddListener([u] { if (u) u->ToolKickButton(true); });
        kick->onRelease.AddListener([u] { if (u) u->ToolKickButton(false); });
    }
    for (Button* b : {pauseButton, resume}) b->onClick.AddListener([u] { if (u) u->PauseButton(); });
    for (Button* b : {home, home2}) b->onClick.AddListener([u] { if (u) u->LoadSceneButton("MainMenu"); });
    restart->onClick.AddListener([u, scene] { if (u) u->LoadSceneButton(scene); });
    Ref<Image> si = ui.soundImage, mi = ui.musicImage;
    sound->onClick.AddListener([u, si] { if (u && si) u->SoundButton(si.get()); });
    music->onClick.AddListener([u, mi] { if (u && mi) u->MusicButton(mi.get()); });
    cont->onClick.AddListener([u] { if (u) u->ContinueButton(); });
    x2->onClick.AddListener([u] { if (u) u->GetX2starsButton(); });
    closeDouble->onClick.AddListener([u] { if (u) u->Close_Panel_double_coins(); });
    leaderboard->onClick.AddListener([u, scene] { if (u) u->Bt_ShowLeaderbord(scene); });
    Ref<StorePanelController> sp = store;
    closeStore->onClick.AddListener([sp] { if (sp) sp->CloseStarsStoreButton(); });

    out.canvas = canvas;
    out.uiPanel = ui.uiPanel;
    out.kickButton = ui.kickButton;
    out.controllers = controllers;
    out.spawner = spawner;
    out.manager = gm;
    out.ui = uic;
    out.slowMotion = slow;
    return out;
}

}  // namespace bs::run_scene
