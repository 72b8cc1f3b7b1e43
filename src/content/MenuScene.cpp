// The main menu: a belt backdrop with the selected mode's tool turning in front of the
// camera, the start panel, the islands and settings panels, the stores and the exit menu.
//
// Layout (canvas units of 1080 x 1920, measured from the top): the balance bar 0..170,
// the island cards 200..960, the model window 975..1455 (no opaque interface in any
// panel state), the play and store buttons below it.
#include "content/MenuScene.h"

#include <cmath>
#include <string>
#include <vector>

#include "ads/Deployment.h"
#include "ads/EmailManager.h"
#include "ads/GDPR_MainMenu.h"
#include "ads/MoreGameManager.h"
#include "ads/PolicyManager.h"
#include "ads/Start_Admob.h"
#include "ads/ZhuxiaoManager.h"
#include "content/ContentKit.h"
#include "content/MenuTemplates.h"
#include "content/Models.h"
#include "content/MenuShowcase.h"
#include "menu/ButtonsObjects.h"
#include "menu/BuyIslandsController.h"
#include "menu/MainMenuController.h"
#include "menu/MainMenuPanelController.h"
#include "menu/PageGlider.h"
#include "menu/PanelMotion.h"
#include "platform/LayoutIntent.h"
#include "menu/PressedSwipeDisabler.h"
#include "menu/RateUsController.h"
#include "menu/ShownWith.h"
#include "menu/StorePanelController.h"
#include "menu/SwipeController.h"
#include "menu/SwipeStore.h"
#include "menu/UIController.h"
#include "platform/log.h"
#include "run/GameModesController.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

using namespace kit;

const Color kWhite{1, 1, 1, 1};
const Color kGhost{1, 1, 1, 0};  // hit-tested, not drawn
const Color kDim{0, 0, 0, 0.6f};
const Color kBar{0.10f, 0.12f, 0.24f, 1};
const Color kBack{0.17f, 0.23f, 0.45f, 1};
const Color kBox{0.22f, 0.28f, 0.52f, 1};
const Color kOrange{0.98f, 0.62f, 0.12f, 1};
const Color kGreen{0.30f, 0.76f, 0.35f, 1};
const Color kRed{0.86f, 0.30f, 0.26f, 1};
const Color kSlate{0.40f, 0.46f, 0.62f, 1};
const Color kGold{1.00f, 0.84f, 0.10f, 1};

constexpr float kScreenH = 1920;
constexpr float kWindowTop = 975;
constexpr float kWindowBottom = 1455;
constexpr float kCardsCentre = 580;
constexpr float kSlide = 0.35f;  // every slide ends well inside the controllers' 0.7 s
constexpr float kToolStoreLift = 2850;

struct IslandSpec {
    const char* name;
    const char* task;
    const char* emblem;  // the mode's tool, drawn on the card
    Color color;
};

const IslandSpec kIslands[kModeCount] = {
    {"斧头岛", "劈开木桩", "Icon/Axe", {0.62f, 0.42f, 0.22f, 1}}, {"锤子岛", "敲进钉子", "Icon/Hammer", {0.33f, 0.48f, 0.74f, 1}},
    {"矿镐岛", "敲碎石头", "Icon/Pickaxe", {0.48f, 0.48f, 0.54f, 1}}, {"锯子岛", "锯断木头", "Icon/Saw", {0.30f, 0.58f, 0.30f, 1}},
    {"盘子岛", "打碎盘子", "Icon/Plate", {0.26f, 0.52f, 0.84f, 1}}, {"蟑螂岛", "踩扁蟑螂", "Icon/Sneaker", {0.55f, 0.35f, 0.66f, 1}},
    {"射击岛", "射中靶子", "Icon/Gun", {0.80f, 0.30f, 0.25f, 1}},
};

Color Lighter(Color c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a}; }
Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// ---- interface helpers ---------------------------------------------------------------

// Centres a rect `centre` canvas units from its parent's top middle (+y downwards).
void Top(GameObject* o, Vector2 centre, Vector2 size) {
    RectTransform* r = Place(o, {0.5f, 1}, {centre.x, -centre.y}, size);
    r->pivot = {0.5f, 0.5f};
}

// Centres a rect `centre` canvas units from its parent's bottom middle (+y upwards): the
// keys under the model window stay at the bottom on taller screens.
void Low(GameObject* o, Vector2 centre, Vector2 size) {
    RectTransform* r = Place(o, {0.5f, 0}, centre, size);
    r->pivot = {0.5f, 0.5f};
}

// Turns the parts a dialog placed from the top into parts placed from the middle, at the
// same spots on a 9:16 screen: on a taller one the dialog then stays in the middle instead
// of leaving the lower part of the screen empty.
void KeepToTheMiddle(GameObject* layer) {
    for (Transform* child : layer->transform().children()) {
        auto* r = child->gameObject().GetComponent<RectTransform>();
        if (!r || !(r->anchorMin == Vector2{0.5f, 1}) || !(r->anchorMax == Vector2{0.5f, 1})) continue;
        r->anchorMin = r->anchorMax = {0.5f, 0.5f};
        r->anchoredPosition = {r->anchoredPosition.x, r->anchoredPosition.y + kScreenH * 0.5f};
    }
}

GameObject* Stretched(Runtime& rt, const std::string& name, GameObject* parent, bool active = true) {
    GameObject* o = rt.CreateObject(name, parent);
    o->AddComponent<RectTransform>()->Stretch();
    o->SetActive(active);
    return o;
}

// A full-screen layer whose own image takes the hits nothing above it takes.
GameObject* Layer(Runtime& rt, const std::string& name, GameObject* parent, Color color, bool active = true) {
    GameObject* o = Stretched(rt, name, parent, active);
    auto* img = o->AddComponent<Image>();
    img->color = color;
    img->sprite = MakeSprite(name);
    return o;
}

// The lowest `height` units of the parent, across its width.
GameObject* BottomBand(Runtime& rt, const std::string& name, GameObject* parent, float height, Color color) {
    GameObject* o = Panel(rt, name, parent, {0.5f, 0}, {0, height * 0.5f}, {1080, height}, color);
    auto* r = o->GetComponent<RectTransform>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 0};
    r->sizeDelta = {0, height};
    r->pivot = {0.5f, 0.5f};
    return o;
}

GameObject* TopPanel(Runtime& rt, const std::string& name, GameObject* parent, Vector2 centre, Vector2 size,
                     Color color, bool active = true) {
    GameObject* o = Panel(rt, name, parent, {0.5f, 0.5f}, {}, size, color, active);
    Top(o, centre, size);
    return o;
}

Text* TopLabel(Runtime& rt, const std::string& name, GameObject* parent, Vector2 centre, Vector2 size,
               const std::string& text, int fontSize, Color color = kWhite) {
    Text* t = Label(rt, name, parent, {0.5f, 0.5f}, {}, size, text, fontSize, color);
    Top(&t->gameObject(), centre, size);
    return t;
}

// A picture that takes no touch: icons, glows and veils drawn over the interface.
GameObject* Picture(Runtime& rt, const std::string& name, GameObject* parent, const std::string& sprite,
                    Vector2 position, Vector2 size, Color color) {
    return kit::Icon(rt, name, parent, {0.5f, 0.5f}, position, size, sprite, color);
}

// Rounds a panel's corners and lifts it off the screen with a shadow.
GameObject* Card(GameObject* o, float radius, bool shadow = true) {
    if (auto* img = o->GetComponent<Image>()) {
        img->cornerRadius = radius;
        img->shadow = shadow;
    }
    return o;
}

// The caption MakeButton gave a button, to move it aside for an icon.
RectTransform* CaptionOf(Button* b) {
    for (Transform* child : b->transform().children())
        if (child->gameObject().name == b->gameObject().name + "Text") return child->gameObject().GetComponent<RectTransform>();
    return nullptr;
}

// Moves a button's caption right to leave room for an icon on its left.
void CaptionAside(Button* b, float shift, float width) {
    if (RectTransform* r = CaptionOf(b)) {
        r->anchoredPosition = {shift, 0};
        r->sizeDelta = {width, r->sizeDelta.y};
    }
}

// Puts an icon on a button in place of a caption.
void IconOn(Runtime& rt, Button* b, const std::string& sprite, Vector2 size, Color color = {1, 1, 1, 1},
            Vector2 position = {}) {
    GameObject* o = &b->gameObject();
    Picture(rt, o->name + "Icon", o, sprite, position, size, color);
}

Color Greyed(Color c) {
    const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return {l * 0.8f + 0.08f, l * 0.8f + 0.09f, l * 0.8f + 0.12f, c.a};
}

// A watcher that gives a panel its opening and closing motion.
void Motion(Runtime& rt, GameObject* panel, GameObject* card) {
    auto* m = rt.CreateObject(panel->name + "Motion")->AddComponent<PanelMotion>();
    m->panel = panel;
    if (card) m->card = card->GetComponent<RectTransform>();
}

// A band of the panel background between two heights.
GameObject* Band(Runtime& rt, const std::string& name, GameObject* parent, float from, float to, Color color) {
    return TopPanel(rt, name, parent, {0, (from + to) * 0.5f}, {1080, to - from}, color);
}

// Every menu button goes through here, so all of them hold the swipes off while pressed.
struct ButtonList {
    Runtime& rt;
    std::vector<Button*> all;

    Button* Add(Button* b) {
        all.push_back(b);
        return b;
    }
    Button* At(const std::string& name, GameObject* parent, Vector2 centre, Vector2 size, Color color,
               const std::string& caption = {}, int fontSize = 56) {
        Button* b = MakeButton(rt, name, parent, {0.5f, 0.5f}, {}, size, color, caption, fontSize);
        Top(&b->gameObject(), centre, size);
        return Add(b);
    }
    // Placed like At, but measured from the bottom.
    Button* Below(const std::string& name, GameObject* parent, Vector2 centre, Vector2 size, Color color,
                  const std::string& caption = {}, int fontSize = 56) {
        Button* b = MakeButton(rt, name, parent, {0.5f, 0.5f}, {}, size, color, caption, fontSize);
        Low(&b->gameObject(), centre, size);
        return Add(b);
    }
    Button* In(const std::string& name, GameObject* parent, Vector2 position, Vector2 size, Color color,
               const std::string& caption = {}, int fontSize = 56) {
        return Add(MakeButton(rt, name, parent, {0.5f, 0.5f}, position, size, color, caption, fontSize));
    }
};

// ---- animation -----------------------------------------------------------------------

// Slides a stretched object in from below ("IsUp") and out again ("IsDown").
// `drop` is the screen's height in canvas units, so the panel rests wholly out of sight.
AnimatorControllerPtr PanelSlide(float drop) {
    return TriggerMachine(
        "MenuPanels",
        {{"IsUp", Clip("Rise", kSlide, {Track(AnimatedProperty::AnchoredPositionY, {{0, -drop}, {kSlide, 0}})})},
         {"IsDown",
          Clip("Fall", kSlide, {Track(AnimatedProperty::AnchoredPositionY, {{0, 0}, {kSlide, -drop}})})}});
}

// The tool stores rise above the screen's top into view; the star store comes in from below.
AnimatorControllerPtr StoreSlides(float drop) {
    auto y = AnimatedProperty::AnchoredPositionY;
    return TriggerMachine(
        "MenuStores",
        {{"IsUp", Clip("ToolStoreUp", kSlide, {Track(y, {{0, 0}, {kSlide, kToolStoreLift}}, "ToolStores")})},
         {"IsDown", Clip("ToolStoreDown", kSlide, {Track(y, {{0, kToolStoreLift}, {kSlide, 0}}, "ToolStores")})},
         {"IsUp2", Clip("StarStoreUp", kSlide, {Track(y, {{0, -drop}, {kSlide, 0}}, "StarStore")})},
         {"IsDown2", Clip("StarStoreDown", kSlide, {Track(y, {{0, 0}, {kSlide, -drop}}, "StarStore")})}});
}

AnimatorControllerPtr NoMoneyShake() {
    auto keys = std::vector<Keyframe>{{0, 1}, {0.1f, 1.3f}, {0.2f, 0.9f}, {0.4f, 1}};
    return TriggerMachine("NoMoney", {{"NoMoney", Clip("Shake", 0.4f,
                                                       {Track(AnimatedProperty::LocalScaleX, keys),
                                                        Track(AnimatedProperty::LocalScaleY, keys)})}});
}

// Plays once from the first show: a star pops up, spins and shrinks away.
AnimatorControllerPtr UnlockBurst() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "IslandUnlock";
    auto scale = std::vector<Keyframe>{{0, 0.2f}, {0.25f, 1.35f}, {0.4f, 1}, {1.1f, 1}, {1.4f, 0}};
    c->states = {{"Burst",
                  Clip("Burst", 1.4f,
                       {Track(AnimatedProperty::LocalScaleX, scale), Track(AnimatedProperty::LocalScaleY, scale),
                        Track(AnimatedProperty::LocalEulerZ, {{0, 0}, {0.4f, 72}}, "UnlockStar")}),
                  1}};
    c->defaultState = "Burst";
    return c;
}

Animator* Animate(GameObject* o, AnimatorControllerPtr machine) {
    auto* a = o->AddComponent<Animator>();
    a->runtimeAnimatorController = std::move(machine);
    return a;
}

// ---- 3D backdrop -----------------------------------------------------------------------

struct Stage {
    GameObject* camera;
    GameObject* tools;
    std::vector<GameObject*> models;  // in the order the controller names them
};

Stage BuildStage(Runtime& rt) {
    GameObject* cam = Empty(rt, "Main Camera", nullptr, {0, 4.2f, 7.5f}, {24, 180, 0});
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 60;
    camera->backgroundColor = {0.55f, 0.78f, 0.97f, 1};
    auto* light = Empty(rt, "Light", nullptr, {0, 8, 4}, {50, 150, 0})->AddComponent<Light>();
    light->intensity = 1.1f;

    models::PlaceScenery(rt, "Menu", {{0, -0.1f, -10}, {30, 0.1f, 40}});
    Mesh frame = models::BeltFrame(2.2f, 22);
    Bounds eyes = models::CameraRoom();
    eyes.center -= Vector3{0, 1.0f, -8};  // the frame's own space
    models::KeepFacing(frame, eyes);
    Shape(rt, "BeltFrame", std::move(frame), "beltFrame", nullptr, {0, 1.0f, -8})
        ->GetComponent<MeshRenderer>()
        ->materials.push_back(Mat("darkSteel"));
    Shape(rt, "Belt", models::BeltSegment(2.2f, 22), "belt", nullptr, {0, 0.9f, -8})
        ->GetComponent<MeshRenderer>()
        ->materials.push_back(Mat("beltCleat"));
    Shape(rt, "Stump", models::Stump(0.34f, 1.0f, 32), "bark", nullptr, {0, 1.35f, -1.5f}, {0, 0, 90})
        ->GetComponent<MeshRenderer>()
        ->materials.push_back(Mat("woodCap"));
    Shape(rt, "Stone", models::Rock(0.36f, 0), "stone", nullptr, {0.2f, 1.3f, -4.5f});
    Shape(rt, "Plate", models::Plate(), "china", nullptr, {-0.2f, 1.45f, -7.5f}, {90, 0, 0});
    Shape(rt, "BeltStar", models::Star(0.42f, 0.2f, 0.16f), "star", nullptr, {0, 1.5f, -10.5f});

    // The showcase sits where the interface leaves its window: 4 units out along the
    // ray through the window's middle (the vertical field of view sets the height).
    Stage s{cam, nullptr, {}};
    const float d = 4.0f;
    const float windowMiddle = (kWindowTop + kWindowBottom) * 0.5f;
    const float ndcY = 1 - 2 * windowMiddle / kScreenH;
    const float halfHeight = d * std::tan(camera->fieldOfView * 0.5f * kPi / 180.0f);
    Vector3 at = cam->transform().position() + cam->transform().forward() * d + cam->transform().up() * (ndcY * halfHeight);
    s.tools = Empty(rt, "MenuTools", nullptr, at);
    s.tools->transform().localScale = {0.01f, 0.01f, 0.01f};
    for (const char* name : {"AxeTool", "HammersTool", "PickersTool", "SawsTool", "BitsTool", "SneakersTool_0",
                             "SneakersTool_1", "GunTool"}) {
        GameObject* o = Empty(rt, name, s.tools);
        o->AddComponent<MeshFilter>();
        o->AddComponent<MeshRenderer>();
        s.models.push_back(o);
    }
    auto* showcase = s.tools->AddComponent<MenuToolShowcase>();
    const auto& m = s.models;
    showcase->modeModels = {{m[0]}, {m[1]}, {m[2]}, {m[3]}, {m[4]}, {m[5], m[6]}, {m[7]}};
    return s;
}

// ---- the island pages --------------------------------------------------------------------

struct IslandPages {
    std::vector<Text*> best, last;
    std::vector<Ref<GameObject>> price, owned, unlock;
};

IslandPages BuildIslandPages(Runtime& rt, ButtonList& buttons, GameObject* content,
                             const Ref<BuyIslandsController>& seller) {
    IslandPages p;
    const Vector2 card{700, 700};
    for (int m = 0; m < kModeCount; ++m) {
        const IslandSpec& spec = kIslands[m];
        const std::string n = std::to_string(m);
        GameObject* page = Card(Panel(rt, "Island_" + n, content, {0.5f, 0.5f}, {}, card, spec.color), 56);
        // The island's sky: a lighter top with a glow behind the emblem.
        Card(Panel(rt, "IslandSky_" + n, page, {0.5f, 0.5f}, {0, 175}, {660, 320}, Lighter(spec.color, 0.25f)), 40,
             false);
        Picture(rt, "EmblemGlow_" + n, page, "Glow", {0, 175}, {420, 420}, {1, 1, 0.85f, 0.55f});
        GameObject* emblem =
            Card(Panel(rt, "Emblem_" + n, page, {0.5f, 0.5f}, {0, 175}, {250, 250}, Lighter(spec.color, 0.55f)), 125);
        Picture(rt, "EmblemIcon_" + n, emblem, spec.emblem, {}, {215, 215}, Darker(spec.color, 0.8f))
            ->GetComponent<Image>()
            ->shadow = true;
        Label(rt, "IslandName_" + n, page, {0.5f, 0.5f}, {0, -40}, {660, 90}, spec.name, 76);
        GameObject* task =
            Card(Panel(rt, "IslandTaskPill_" + n, page, {0.5f, 0.5f}, {0, -112}, {300, 56}, {0, 0, 0, 0.22f}), 28, false);
        Label(rt, "IslandTask_" + n, task, {0.5f, 0.5f}, {}, {300, 56}, spec.task, 40);
        Label(rt, "BestLabel_" + n, page, {0.5f, 0.5f}, {-150, -172}, {280, 50}, "最高分", 38, {1, 1, 1, 0.85f});
        Label(rt, "LastLabel_" + n, page, {0.5f, 0.5f}, {150, -172}, {280, 50}, "上次", 38, {1, 1, 1, 0.85f});
        p.best.push_back(Label(rt, "BestScoreText_" + n, page, {0.5f, 0.5f}, {-150, -228}, {280, 70}, "0", 62));
        p.last.push_back(Label(rt, "LastScoreText_" + n, page, {0.5f, 0.5f}, {150, -228}, {280, 70}, "0", 62));

        if (m < 3) {
            // Always open: the seller's arrays still want an entry per mode.
            for (auto [list, what] : {std::pair{&p.price, "IslandPriceSlot_"}, std::pair{&p.owned, "IslandOwnedSlot_"},
                                      std::pair{&p.unlock, "IslandUnlockSlot_"}}) {
                GameObject* slot = rt.CreateObject(what + n, page);
                slot->AddComponent<RectTransform>()->sizeDelta = {};
                slot->SetActive(false);
                list->push_back(slot);
            }
            continue;
        }
        // Locked: the card greys under a veil with a lock, while the price tag is up.
        GameObject* veil = Card(Panel(rt, "IslandVeil_" + n, page, {0.5f, 0.5f}, {}, card, Greyed(spec.color)), 56, false);
        veil->GetComponent<Image>()->color.a = 0.86f;
        veil->GetComponent<Image>()->raycastTarget = false;
        // The veil and its lock lie over the card's own emblem and texts.
        auto* overCard = veil->AddComponent<LayoutIntent>();
        overCard->overlaps = true;
        overCard->over = page;
        // An opaque seal under the lock: the tool must not show faintly through it.
        Card(Panel(rt, "IslandSeal_" + n, veil, {0.5f, 0.5f}, {0, 175}, {270, 270}, Darker(Greyed(spec.color), 0.85f)),
             135, false)
            ->GetComponent<Image>()
            ->raycastTarget = false;
        Picture(rt, "IslandLock_" + n, veil, "Icon/Lock", {0, 175}, {200, 200}, {1, 0.84f, 0.25f, 1})
            ->GetComponent<Image>()
            ->shadow = true;
        // The tag hangs on the card's lower edge, clear of the score row.
        Button* price = buttons.In("IslandPrice_" + n, page, {0, -330}, {300, 90}, kOrange,
                                   std::to_string(menu_content::IslandPrice(m)), 52);
        CaptionAside(price, 28, 220);
        IconOn(rt, price, "Icon/Star", {60, 60}, kGold, {-75, 2});
        auto* follow = page->AddComponent<ShownWith>();
        follow->source = &price->gameObject();
        follow->target = veil;
        // Only the centred page sells: a neighbour's tag can peek in at the screen's edge.
        price->onClick.AddListener([seller, m] {
            if (!seller) return;
            if (GameModesController::SelectedMode(seller->runtime()) != m) {
                Log("Меню: ценник острова " + std::to_string(m) + " нажат не на своей странице");
                return;
            }
            seller->Buy();
        });
        p.price.push_back(&price->gameObject());
        GameObject* owned = Card(Panel(rt, "IslandOwned_" + n, page, {0.5f, 0.5f}, {0, -292}, {300, 76}, kGreen, false), 38);
        Picture(rt, "IslandOwnedCheck_" + n, owned, "Icon/Check", {-95, 0}, {50, 50}, kWhite);
        Label(rt, "IslandOwnedText_" + n, owned, {0.5f, 0.5f}, {25, 0}, {220, 76}, "已解锁", 44);
        p.owned.push_back(owned);
        GameObject* unlock = rt.CreateObject("IslandUnlock_" + n, page);
        Place(unlock, {0.5f, 0.5f}, {0, 170}, {360, 360});
        GameObject* star = Panel(rt, "UnlockStar", unlock, {0.5f, 0.5f}, {}, {360, 360}, kGold);
        star->GetComponent<Image>()->sprite = MakeSprite("StarIcon");
        Label(rt, "UnlockText_" + n, unlock, {0.5f, 0.5f}, {}, {360, 100}, "解锁！", 64, {0.45f, 0.22f, 0.05f, 1});
        Animate(unlock, UnlockBurst());
        unlock->SetActive(false);
        p.unlock.push_back(unlock);
    }

    GameObject* soon = Card(Panel(rt, "ComingSoon", content, {0.5f, 0.5f}, {}, card, {0.30f, 0.31f, 0.38f, 1}), 56);
    Picture(rt, "ComingSoonGlow", soon, "Glow", {0, 170}, {420, 420}, {1, 1, 1, 0.3f});
    GameObject* emblem =
        Card(Panel(rt, "ComingSoonEmblem", soon, {0.5f, 0.5f}, {0, 170}, {240, 240}, {0.5f, 0.52f, 0.6f, 1}), 120);
    Label(rt, "ComingSoonMark", emblem, {0.5f, 0.5f}, {}, {240, 240}, "?", 170);
    Label(rt, "ComingSoonName", soon, {0.5f, 0.5f}, {0, 0}, {660, 90}, "新岛屿", 72);
    Label(rt, "ComingSoonHint", soon, {0.5f, 0.5f}, {0, -110}, {660, 130}, "敬请期待\n新的工具和玩法", 44);
    return p;
}

// ---- the scene ---------------------------------------------------------------------------

void BuildMenu(Runtime& rt) {
    Stage stage = BuildStage(rt);

    // The keepers first, so the interface can wire to them.
    auto* menu = rt.CreateObject("MainMenuController")->AddComponent<MainMenuController>();
    auto* panels = rt.CreateObject("MainMenuPanelController")->AddComponent<MainMenuPanelController>();
    GameObject* sellerObj = rt.CreateObject("BuyIslandsController");
    auto* seller = sellerObj->AddComponent<BuyIslandsController>();
    auto* uic = rt.CreateObject("UIController")->AddComponent<UIController>();
    auto* rateUs = rt.CreateObject("RateUsController")->AddComponent<RateUsController>();
    auto* store = rt.CreateObject("StorePanelController")->AddComponent<StorePanelController>();
    auto* disabler = rt.CreateObject("PressedSwipeDisabler")->AddComponent<PressedSwipeDisabler>();

    Ref<MainMenuController> mc = menu;
    Ref<MainMenuPanelController> pc = panels;
    Ref<BuyIslandsController> bc = seller;
    Ref<UIController> u = uic;
    Ref<RateUsController> ru = rateUs;
    Ref<StorePanelController> sp = store;

    GameObject* canvas = MakeCanvas(rt, "Canvas");
    // The full width always fits; a taller screen adds room at the bottom.
    canvas->GetComponent<Canvas>()->matchWidthOrHeight = 0;
    GameObject* window = rt.CreateObject("ModelWindow", canvas);
    // From the cards down to the keys: a taller screen gives the model more room.
    auto* windowRect = window->AddComponent<RectTransform>();
    windowRect->Stretch();
    windowRect->sizeDelta = {0, -(kWindowTop + (kScreenH - kWindowBottom))};
    windowRect->anchoredPosition = {0, ((kScreenH - kWindowBottom) - kWindowTop) * 0.5f};
    stage.tools->GetComponent<MenuToolShowcase>()->window = window->GetComponent<RectTransform>();
    ButtonList buttons{rt, {}};

    // ---- start panel
    GameObject* start = Layer(rt, "StartPanel", canvas, kGhost);
    auto* startSwipe = start->AddComponent<SwipeController>();
    // The title: a ribbon over a soft glow, the name on its band, the motto under it.
    TopPanel(rt, "TitleGlow", start, {0, 430}, {1080, 620}, {1, 0.95f, 0.7f, 0.55f})->GetComponent<Image>()->sprite =
        MakeSprite("Glow");
    GameObject* logo = TopPanel(rt, "Logo", start, {0, 440}, {1060, 530}, {0.93f, 0.32f, 0.22f, 1});
    logo->GetComponent<Image>()->shadow = true;
    logo->GetComponent<Image>()->raycastTarget = false;
    // The title and its stars sit on the ribbon.
    auto* onLogo = logo->AddComponent<LayoutIntent>();
    onLogo->overlaps = true;
    onLogo->over = start;
    TopLabel(rt, "GameTitle", start, {0, 405}, {800, 170}, "传送带大粉碎", 112, kGold);
    Top(Picture(rt, "TitleStarLeft", start, "Icon/Star", {}, {110, 110}, kGold), {-425, 240}, {110, 110});
    Top(Picture(rt, "TitleStarRight", start, "Icon/Star", {}, {80, 80}, kGold), {440, 250}, {80, 80});
    GameObject* motto = TopPanel(rt, "GameSubtitleBack", start, {0, 690}, {640, 84}, {0.08f, 0.10f, 0.22f, 0.6f});
    Card(motto, 42, false);
    TopLabel(rt, "GameSubtitle", start, {0, 690}, {640, 84}, "挥动工具，砸碎一切！", 50);
    // The hint sits on a dark pill: below it runs the grey belt frame.
    GameObject* hintBack = Card(Panel(rt, "SwipeHintBack", start, {0.5f, 0.5f}, {}, {420, 64}, {0.08f, 0.10f, 0.22f, 0.6f}), 32,
                                false);
    hintBack->GetComponent<Image>()->raycastTarget = false;
    Low(hintBack, {0, kScreenH - 1490}, {420, 64});
    Low(&TopLabel(rt, "SwipeHint", start, {0, 0}, {400, 60}, "向上滑动选择岛屿", 40, {1, 1, 1, 0.9f})->gameObject(),
        {0, kScreenH - 1490}, {400, 60});
    Button* startButton = buttons.Below("StartButton", start, {0, kScreenH - 1610}, {620, 170}, kGreen, "开始", 84);
    Button* settingsButton = buttons.Below("SettingsButton", start, {-250, kScreenH - 1800}, {360, 130}, kSlate, "设置");
    Button* exitMenuButton = buttons.Below("ExitMenuButton", start, {250, kScreenH - 1800}, {360, 130}, kSlate, "退出");

    // ---- sliding panels
    GameObject* panelsRoot = Stretched(rt, "Panels", canvas);
    const float drop = SlideDistance(*canvas->GetComponent<Canvas>());
    panelsRoot->GetComponent<RectTransform>()->anchoredPosition = {0, -drop};
    auto* panelsAnim = Animate(panelsRoot, PanelSlide(drop));

    GameObject* islands = Layer(rt, "IslandsPanel", panelsRoot, kGhost, false);
    auto* islandsSwipe = islands->AddComponent<SwipeController>();
    Band(rt, "IslandsBackTop", islands, 170, kWindowTop, kBack);
    BottomBand(rt, "IslandsBackBottom", islands, kScreenH - kWindowBottom, kBack);
    GameObject* scrollObj = TopPanel(rt, "IslandsScroll", islands, {0, kCardsCentre}, {1000, 760}, kGhost);
    auto* scroll = scrollObj->AddComponent<ScrollRect>();
    scroll->horizontal = true;
    scroll->vertical = false;
    GameObject* content = rt.CreateObject("IslandsContent", scrollObj);
    scroll->content = content->AddComponent<RectTransform>();
    IslandPages pages = BuildIslandPages(rt, buttons, content, bc);
    auto* glider = scrollObj->AddComponent<PageGlider>();
    glider->_scrollRectComponent = scroll;
    // Round arrow keys at the screen's edges, clear of the card's emblem and texts.
    Button* previous = buttons.At("PreviousIslandButton", islands, {-478, kCardsCentre}, {104, 104}, {1, 1, 1, 0.92f});
    Button* next = buttons.At("NextIslandButton", islands, {478, kCardsCentre}, {104, 104}, {1, 1, 1, 0.92f});
    IconOn(rt, previous, "Icon/Arrow", {-62, 62}, kBack);
    IconOn(rt, next, "Icon/Arrow", {62, 62}, kBack);
    glider->Arrows = {&previous->gameObject(), &next->gameObject()};

    Button* play = buttons.Below("PlayButton", islands, {0, kScreenH - 1560}, {620, 160}, kGreen, "开始游戏", 72);
    Button* toolStore = buttons.Below("ToolStoreButton", islands, {250, kScreenH - 1790}, {400, 130}, kOrange, "工具商店");
    Button* back = buttons.Below("BackButton", islands, {-250, kScreenH - 1790}, {400, 130}, kSlate, "返回");
    Text* soonText = TopLabel(rt, "ComingSoonText", islands, {0, 0}, {1000, 120}, "更多岛屿即将推出！", 60, kGold);
    Low(&soonText->gameObject(), {0, kScreenH - 1560}, {1000, 120});
    soonText->gameObject().SetActive(false);
    Button* buyIsland = buttons.Below("BuyIslandButton", islands, {0, kScreenH - 1560}, {620, 160}, kOrange, "解锁岛屿", 72);
    buyIsland->gameObject().SetActive(false);
    Text* lockedHint = TopLabel(rt, "LockedHint", islands, {0, 0}, {1000, 60}, "用星星解锁这个岛屿", 40);
    Low(&lockedHint->gameObject(), {0, kScreenH - 1680}, {1000, 60});
    lockedHint->gameObject().SetActive(false);

    // Settings cover the whole screen: the tool showcase has no place behind a dialog.
    GameObject* settings = Layer(rt, "SettingsPanel", panelsRoot, kBack, false);
    TopPanel(rt, "SettingsGlow", settings, {0, 300}, {1080, 420}, {1, 1, 1, 0.12f})->GetComponent<Image>()->sprite =
        MakeSprite("Glow");
    Top(Picture(rt, "SettingsIcon", settings, "Icon/Settings", {}, {96, 96}, kGold), {-150, 300}, {96, 96});
    TopLabel(rt, "SettingsTitle", settings, {40, 300}, {300, 110}, "设置", 84);
    Card(TopPanel(rt, "SettingsCard", settings, {0, 880}, {1020, 960}, kBox), 48);
    Button* sound = buttons.At("SoundButton", settings, {-330, 520}, {170, 170}, Lighter(kSlate, 0.5f));
    Button* music = buttons.At("MusicButton", settings, {-130, 520}, {170, 170}, Lighter(kSlate, 0.5f));
    Image* soundImage = sound->gameObject().GetComponent<Image>();
    Image* musicImage = music->gameObject().GetComponent<Image>();
    soundImage->sprite = MakeSprite("sound_on");
    musicImage->sprite = MakeSprite("music_on");
    Button* leaderboard = buttons.At("LeaderboardButton", settings, {230, 520}, {400, 150}, kOrange, "排行榜");
    CaptionAside(leaderboard, 40, 300);
    IconOn(rt, leaderboard, "Icon/Leaderboard", {80, 80}, kWhite, {-120, 4});

    GameObject* consent = Card(TopPanel(rt, "ConsentPanel", settings, {0, 800}, {960, 260}, kBack), 36, false);
    auto* gdpr = consent->AddComponent<GDPR_MainMenu>();
    Label(rt, "ConsentText", consent, {0.5f, 0.5f}, {-120, 60}, {660, 80}, "允许个性化广告", 48);
    // A pill switch: the green knob with its tick sits right while consent is on.
    GameObject* toggleObj = Card(Panel(rt, "AdsConsentToggle", consent, {0.5f, 0.5f}, {350, 60}, {150, 80}, kSlate), 40);
    auto* toggle = toggleObj->AddComponent<Toggle>();
    GameObject* knob = Card(Panel(rt, "AdsConsentCheck", toggleObj, {0.5f, 0.5f}, {35, 0}, {70, 70}, kGreen), 35);
    Picture(rt, "AdsConsentTick", knob, "Icon/Check", {}, {44, 44}, kWhite);
    toggle->checkmark = knob;
    gdpr->toggle_AdMob = toggle;
    Button* submit = buttons.In("SubmitConsentButton", consent, {-230, -55}, {400, 100}, kGreen, "提交", 48);
    Button* privacy = buttons.In("PrivacyPolicyButton", consent, {230, -55}, {400, 100}, kSlate, "隐私政策", 48);

    buttons.At("PolicyItem", settings, {-320, 1030}, {290, 110}, kSlate, "用户协议", 44)
        ->gameObject().AddComponent<PolicyManager>();
    buttons.At("MoreGamesItem", settings, {0, 1030}, {290, 110}, kSlate, "更多游戏", 44)
        ->gameObject().AddComponent<MoreGameManager>();
    buttons.At("CancelAccountItem", settings, {320, 1030}, {290, 110}, kSlate, "注销账号", 44)
        ->gameObject().AddComponent<ZhuxiaoManager>();
    Button* mail = buttons.At("ServiceMailItem", settings, {0, 1200}, {930, 100}, kBar);
    auto* email = mail->gameObject().AddComponent<EmailManager>();
    email->EmailNum = Label(rt, "ServiceMailText", &mail->gameObject(), {0.5f, 0.5f}, {}, {960, 80}, "客服邮箱", 40);
    Button* closeSettings = buttons.At("CloseSettingsButton", settings, {0, 1640}, {500, 150}, kSlate, "返回");

    // ---- stores
    GameObject* storesRoot = Stretched(rt, "Stores", canvas);
    auto* storesAnim = Animate(storesRoot, StoreSlides(drop));
    GameObject* toolStores = Stretched(rt, "ToolStores", storesRoot);
    for (int m = 0; m < kModeCount; ++m) {
        GameObject* parent = rt.CreateObject("StoreParent_" + std::to_string(m), toolStores);
        // 7040 x 340 units over the screen, whatever its height: the page's own size
        // delta then fits it to the screen.
        auto* r = parent->AddComponent<RectTransform>();
        r->Stretch();
        r->sizeDelta = {7040, 340};
        store->storeTransform.push_back(parent);
    }
    GameObject* starStore = Layer(rt, "StarStore", storesRoot, {0.12f, 0.10f, 0.26f, 1}, false);
    starStore->AddComponent<SwipeStore>()->storePanelController = store;
    TopLabel(rt, "StarStoreTitle", starStore, {0, 330}, {900, 140}, "星星商店", 96, kGold);
    TopPanel(rt, "StarStoreGlow", starStore, {0, 680}, {760, 640}, {1, 0.85f, 0.3f, 0.45f})->GetComponent<Image>()->sprite =
        MakeSprite("Glow");
    GameObject* bigStar = TopPanel(rt, "StarStoreIcon", starStore, {0, 680}, {340, 340}, kGold);
    bigStar->GetComponent<Image>()->shadow = true;
    bigStar->GetComponent<Image>()->sprite = MakeSprite("StarIcon");
    TopLabel(rt, "StarStoreHint", starStore, {0, 1050}, {1000, 260},
             "想要更多星星？\n在传送带上打碎星星来收集，\n或者在游戏结束时看视频领双倍", 52);
    TopLabel(rt, "StarStoreSwipeHint", starStore, {0, 1420}, {1000, 60}, "向下滑动关闭", 40, {1, 1, 1, 0.7f});
    Button* closeStarStore = buttons.At("CloseStarStoreButton", starStore, {0, 1620}, {500, 150}, kOrange, "关闭");
    Button* watchVideo = buttons.At("WatchVideoButton", starStore, {0, 1290}, {700, 140}, kGreen, "看视频得 50 星星", 50);
    CaptionAside(watchVideo, 45, 560);
    IconOn(rt, watchVideo, "Icon/Video", {84, 84}, kWhite, {-265, 2});

    // ---- balance bar: over the panels and the stores, so a refusal's shake is seen
    GameObject* bar = TopPanel(rt, "TopBar", canvas, {0, 85}, {1080, 170}, kBar);
    GameObject* topStar = Panel(rt, "TopStarImage", bar, {0.5f, 0.5f}, {-470, 0}, {110, 110}, kGold);
    topStar->GetComponent<Image>()->sprite = MakeSprite("StarIcon");
    // Room for "x 999999" between the star and the plus.
    Text* allStars = Label(rt, "AllStarsText", bar, {0.5f, 0.5f}, {-260, 0}, {290, 100}, "x 0", 58);
    allStars->alignment = Text::Alignment::Left;
    Button* starShop = buttons.In("StarShopButton", bar, {-40, 0}, {110, 110}, kGreen);
    IconOn(rt, starShop, "Icon/Plus", {64, 64});
    Button* getStars = buttons.In("GetStarsButton", bar, {350, 0}, {320, 110}, kOrange, "获取星星", 52);

    // ---- free stars: one screen of two panels, the card and the ribbon with its close
    // mark over the card's top edge. Either close button closes both.
    GameObject* freeCoins = Layer(rt, "FreeCoinsPanel", canvas, kDim, false);
    GameObject* freeBox = Card(TopPanel(rt, "FreeCoinsBox", freeCoins, {0, 620}, {860, 640}, kBox), 56);
    Picture(rt, "FreeCoinsGlow", freeBox, "Glow", {0, 120}, {520, 460}, {1, 0.9f, 0.4f, 0.5f});
    GameObject* freeIcon = Panel(rt, "FreeCoinsStar", freeBox, {0.5f, 0.5f}, {0, 120}, {220, 220}, kGold);
    freeIcon->GetComponent<Image>()->shadow = true;
    freeIcon->GetComponent<Image>()->sprite = MakeSprite("StarIcon");
    Label(rt, "FreeCoinsText", freeBox, {0.5f, 0.5f}, {0, -60}, {800, 130}, "+50 星星！", 100, kGold);
    Button* closeFreeCoins = buttons.In("CloseFreeCoinsButton", freeBox, {0, -220}, {400, 130}, kGreen, "好的");
    // Not a layer: the card's backdrop already holds the screen.
    GameObject* freeCoins2 = Stretched(rt, "FreeCoinsPanel2", canvas, false);
    GameObject* ribbon = Card(TopPanel(rt, "FreeCoinsRibbon", freeCoins2, {0, 300}, {620, 120}, kOrange), 60);
    Label(rt, "FreeCoinsRibbonText", ribbon, {0.5f, 0.5f}, {}, {620, 120}, "看视频奖励", 60);
    Button* closeFreeCoins2 = buttons.At("CloseFreeCoinsButton2", freeCoins2, {385, 345}, {100, 100}, kRed);
    closeFreeCoins2->gameObject().GetComponent<Image>()->cornerRadius = 50;
    IconOn(rt, closeFreeCoins2, "Icon/Close", {52, 52});

    // ---- exit menu: the card above the model window, the answers below it
    GameObject* exitMenu = Layer(rt, "ExitMenu", canvas, kDim, false);
    // One dialog in the middle: the question, the games and the answers on one card.
    GameObject* exitBox = Card(TopPanel(rt, "ExitBox", exitMenu, {0, 960}, {980, 1180}, kBox), 56);
    Text* exitTitle = Label(rt, "ExitTitle", exitBox, {0.5f, 0.5f}, {0, 470}, {940, 130}, "要离开游戏吗？", 72);
    Text* rateTitle = Label(rt, "RateUsTitle", exitBox, {0.5f, 0.5f}, {0, 460}, {940, 170},
                            "喜欢这个游戏吗？\n给我们五星好评吧！", 60, kGold);
    rateTitle->gameObject().SetActive(false);
    Label(rt, "GamesListTitle", exitBox, {0.5f, 0.5f}, {0, 320}, {940, 70}, "更多好玩的游戏", 48);
    GameObject* gamesList = rt.CreateObject("GamesList", exitBox);
    Place(gamesList, {0.5f, 0.5f}, {0, 60}, {940, 380});
    const char* const games[] = {"方块消消乐", "疯狂赛车", "小鸟快飞"};
    const char* const gameGlyphs[] = {"方", "车", "鸟"};
    const Color gameColors[] = {{0.85f, 0.45f, 0.2f, 1}, {0.25f, 0.6f, 0.85f, 1}, {0.4f, 0.75f, 0.3f, 1}};
    std::vector<Button*> entries;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        Button* e = buttons.In("GameEntry_" + n, gamesList, {-300.0f + 300.0f * static_cast<float>(i), 0}, {270, 350},
                               gameColors[i]);
        Label(rt, "GameEntryIcon_" + n, &e->gameObject(), {0.5f, 0.5f}, {0, 50}, {270, 200}, gameGlyphs[i], 150);
        Label(rt, "GameEntryName_" + n, &e->gameObject(), {0.5f, 0.5f}, {0, -120}, {270, 70}, games[i], 40);
        auto* entry = e->gameObject().AddComponent<ButtonsObjects>();
        entry->Obj = &e->gameObject();
        entry->IsActive = true;
        rateUs->gamesList.push_back(entry);
        entries.push_back(e);
    }
    Button* exitButton = buttons.In("ExitButton", exitBox, {-230, -420}, {420, 150}, kRed, "退出游戏");
    Button* stay = buttons.In("StayButton", exitBox, {230, -420}, {420, 150}, kGreen, "继续玩");
    Button* rate = buttons.In("RateButton", exitBox, {-230, -420}, {420, 150}, kOrange, "五星好评");
    Button* later = buttons.In("LaterButton", exitBox, {230, -420}, {420, 150}, kSlate, "以后再说");
    CaptionAside(rate, 30, 340);
    IconOn(rt, rate, "Icon/Star", {70, 70}, kGold, {-150, 2});
    rate->gameObject().SetActive(false);
    later->gameObject().SetActive(false);
    rateUs->exitObjects = {&exitTitle->gameObject(), &exitButton->gameObject(), &stay->gameObject()};
    rateUs->rateUsObjects = {&rateTitle->gameObject(), &rate->gameObject(), &later->gameObject()};

    for (GameObject* dialog : {settings, starStore, freeCoins, freeCoins2, exitMenu}) KeepToTheMiddle(dialog);

    // The dialogs that are shown and hidden outright get their motion from watchers.
    Motion(rt, exitMenu, exitBox);
    Motion(rt, freeCoins, freeBox);
    Motion(rt, freeCoins2, ribbon);

    // ---- keepers' fields
    menu->allStarsText = allStars;
    const std::vector<std::pair<Ref<Text>*, Ref<Text>*>> scoreTexts = {
        {&menu->bestScoreText_Axe, &menu->lastScoreText_Axe},
        {&menu->bestScoreText_Hammer, &menu->lastScoreText_Hammer},
        {&menu->bestScoreText_Picker, &menu->lastScoreText_Picker},
        {&menu->bestScoreText_Saw, &menu->lastScoreText_Saw},
        {&menu->bestScoreText_Dishes, &menu->lastScoreText_Dishes},
        {&menu->bestScoreText_Cockroach, &menu->lastScoreText_Cockroach},
        {&menu->bestScoreText_Gun, &menu->lastScoreText_Gun}};
    for (int m = 0; m < kModeCount; ++m) {
        *scoreTexts[m].first = pages.best[m];
        *scoreTexts[m].second = pages.last[m];
    }
    menu->soundImage = soundImage;
    menu->musicImage = musicImage;
    const auto& models = stage.models;
    menu->axeTool = models[0];
    menu->hammersTool = models[1];
    menu->pickersTool = models[2];
    menu->sawsTool = models[3];
    menu->bitsTool = models[4];
    menu->sneakersTool = {models[5], models[6]};
    menu->gunTool = models[7];
    menu->mainMenuPanelController = panels;
    menu->swipeController = startSwipe;
    menu->islandsUI = {&play->gameObject(), &toolStore->gameObject(), stage.tools};
    menu->comingSoomUI = {&soonText->gameObject()};
    menu->buyButtons = {&buyIsland->gameObject(), &lockedHint->gameObject()};
    menu->topStarImageAnim = Animate(topStar, NoMoneyShake());
    menu->starButtonImageAnim = {Animate(&getStars->gameObject(), NoMoneyShake()),
                                 Animate(&starShop->gameObject(), NoMoneyShake())};
    menu->free_coins_panel = freeCoins;
    menu->free_coins_panel2 = freeCoins2;

    panels->BuyIslandsController = sellerObj;
    panels->currentPanels = {islands, settings};
    panels->islandsAnim = panelsAnim;
    panels->mainMenuController = menu;

    seller->menuController = menu;
    seller->buyToolButton = pages.price;
    seller->selectToolButton = pages.owned;
    seller->lockAnimObject = pages.unlock;
    seller->playButtonObject = &play->gameObject();
    for (int m = 0; m < kModeCount; ++m) seller->toolCcost.push_back(menu_content::IslandPrice(m));
    seller->nameOfLevelForWhichTheElement = "NewLevels";

    glider->menuController = menu;

    store->islandsAnim = storesAnim;
    store->islandsScroll = scroll;
    store->starStore = starStore;
    store->swipeController = islandsSwipe;

    for (SwipeController* s : {startSwipe, islandsSwipe}) {
        s->mainMenuPanelController = panels;
        s->storePanelController = store;
    }
    disabler->swipeControllers = {startSwipe, islandsSwipe};

    // ---- buttons
    startButton->onClick.AddListener([pc] { if (pc) pc->OnClickStartGame(); });
    settingsButton->onClick.AddListener([pc] { if (pc) pc->OpenTheNecessaryStore(1); });
    for (Button* b : {back, closeSettings}) b->onClick.AddListener([pc] { if (pc) pc->CloseTheNecessaryStoreButton(); });
    Ref<GameObject> exitRef = exitMenu;
    exitMenuButton->onClick.AddListener([exitRef, ru] {
        if (exitRef) exitRef->SetActive(true);
        if (ru) ru->ChangeUIinExitMenu();
    });

    Ref<PageGlider> g = glider;
    previous->onClick.AddListener([g] { if (g) g->PreviousScreen(); });
    next->onClick.AddListener([g] { if (g) g->NextScreen(); });
    play->onClick.AddListener([u] { if (u) u->PlayButton(); });
    toolStore->onClick.AddListener([sp] { if (sp) sp->OpenTheNecessaryStore(); });
    buyIsland->onClick.AddListener([bc] { if (bc) bc->Buy(); });

    Ref<Image> si = soundImage, mi = musicImage;
    sound->onClick.AddListener([u, si] { if (u && si) u->SoundButton(si.get()); });
    music->onClick.AddListener([u, mi] { if (u && mi) u->MusicButton(mi.get()); });
    leaderboard->onClick.AddListener([u] {
        if (!u) return;
        const int mode = GameModesController::SelectedMode(u->runtime());
        std::string scene = SceneForMode(mode);
        if (scene.empty()) {
            Log("Меню: у режима " + std::to_string(mode) + " нет таблицы рекордов");
            return;
        }
        u->Bt_ShowLeaderbord(scene);
    });
    Ref<GDPR_MainMenu> consentRef = gdpr;
    submit->onClick.AddListener([consentRef] { if (consentRef) consentRef->SubmitButton(); });
    privacy->onClick.AddListener([consentRef] { if (consentRef) consentRef->OpenPrivacePolicy(); });

    // Both star buttons open the star store the way a refused purchase does.
    for (Button* b : {getStars, starShop})
        b->onClick.AddListener([sp] { if (sp) sp->OpenStarStore(); });
    closeStarStore->onClick.AddListener([sp] { if (sp) sp->CloseStarsStoreButton(); });
    // The video's 50 stars and the free-stars panel come with its reward.
    watchVideo->onClick.AddListener([] {
        if (Start_Admob::Instance)
            Start_Admob::Instance->ShowRewardVideo();
        else
            Log("MainMenu: нет Start_Admob, видео не показано");
    });

    Ref<GameObject> freeRef = freeCoins, freeRef2 = freeCoins2;
    for (Button* b : {closeFreeCoins, closeFreeCoins2})
        b->onClick.AddListener([freeRef, freeRef2] {
            for (const Ref<GameObject>& panel : {freeRef, freeRef2})
                if (panel) panel->SetActive(false);
        });

    exitButton->onClick.AddListener([u] { if (u) u->ExitButton(); });
    stay->onClick.AddListener([exitRef] { if (exitRef) exitRef->SetActive(false); });
    // Both answers to the prompt lead on to the exit menu's own content.
    later->onClick.AddListener([ru] { if (ru) ru->ShowExitContent(); });
    rate->onClick.AddListener([ru, u] {
        if (ru) ru->RateUsIsShow();
        if (u) u->OpenURLButton(deployment::kStoreUrl);
        if (ru) ru->ChangeUIinExitMenu();
    });
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        entries[static_cast<size_t>(i)]->onClick.AddListener([ru, u, i] {
            if (ru) ru->RemoveGameInList(i);
            if (u) u->OpenMoreGamesButton();
        });

    Ref<PressedSwipeDisabler> d = disabler;
    for (Button* b : buttons.all) {
        b->onPress.AddListener([d] { if (d) d->ButtonPressed(true); });
        b->onRelease.AddListener([d] { if (d) d->ButtonPressed(false); });
    }
}

}  // namespace

void RegisterMenuScene(Runtime& rt) { rt.RegisterScene(kMainMenuSceneName, BuildMenu); }

}  // namespace bs
