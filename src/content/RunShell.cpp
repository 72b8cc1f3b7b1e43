/*
 * Builds what the run scenes share: camera and light, scenery, the optional belt with its trigger
 * zones, the interface, the controllers and the bonus items with their broken models. BuildShell
 * makes the widgets first, then the controllers that are handed pointers to them, and the button
 * listeners last; the pointers a caller needs go back in a Shell. Animations are trigger-driven
 * controllers whose trigger names, events and child paths are plain strings, so an object or
 * trigger is renamed at both ends or not at all. The item makers stand apart from BuildShell,
 * which takes its item templates through ShellSpec::items. Meshes made here sit in function
 * statics, built on first use and then shared by later scenes.
 */
#include "content/RunShell.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "content/Models.h"
#include "menu/PanelMotion.h"
#include "platform/LayoutIntent.h"
#include "menu/PressedSwipeDisabler.h"
#include "menu/ShownWith.h"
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
#include "run/RunFeedback.h"

namespace bs::run_scene {
namespace {

using namespace kit;

// The camera's clips call PlayLoseSong on the camera; where the run controller lives
// elsewhere this passes the call on.
class LoseSongRelay : public Component {
public:
    // The operation's name has to match the event in CameraMoves' "Beside" clip. The manager is
    // looked up when the event fires, not here, so the relay may wake before GameManager exists;
    // with no manager at that moment the call does nothing.
    void Awake() override {
        DefineOperation("PlayLoseSong", [](std::string_view) {
            if (GameManager::Instance) GameManager::Instance->PlayLoseSong();
        });
    }
};

// Each trigger plays one clip. The keys are absolute local positions worked out from `rest`, not
// offsets from where the camera happens to be, so a camera placed elsewhere by
// ShellSpec::cameraPosition jumps to these positions once a clip plays. Change `rest` and the
// scenes' camera position together.
AnimatorControllerPtr CameraMoves() {
    const Vector3 rest{0, 4.3f, 5.6f};
    auto move = [&](const char* name, Vector3 from, Vector3 to, std::vector<AnimationEvent> events = {}) {
        return Clip(name, 0.5f,
                    {Track(AnimatedProperty::LocalPositionX, {{0, from.x}, {0.5f, to.x}}),
                     Track(AnimatedProperty::LocalPositionY, {{0, from.y}, {0.5f, to.y}}),
                     Track(AnimatedProperty::LocalPositionZ, {{0, from.z}, {0.5f, to.z}})},
                    std::move(events));
    };
    // With `rest` at {0, 4.3, 5.6} this comes to {0, 5.1, 6.2}: higher and further back. "Down"
    // runs between the same two points the other way, so after an up and a down the camera is
    // exactly at `rest` again.
    const Vector3 up = rest + Vector3{0, 0.8f, 0.6f};
    const Vector3 beside = rest + Vector3{0.9f, 0, 0};
    // A dip from 4.3 to 4.22 within 0.08 s and back by 0.2 s. Only y has a track, and it starts
    // and ends at the resting height, so repeated strikes leave no drift.
    auto kick = Clip("Kick", 0.2f, {Track(AnimatedProperty::LocalPositionY, {{0, rest.y}, {0.08f, rest.y - 0.08f}, {0.2f, rest.y}})});
    // The event sits at 0.15 s of the 0.5 s "Beside" move, so the lose song starts while the
    // camera is still travelling. It is called on the camera's own object, where either the
    // manager or LoseSongRelay answers it.
    return TriggerMachine("Camera", {{"IsUp", move("Up", rest, up)},
                                     {"IsDown", move("Down", up, rest)},
                                     {"IsBeside", move("Beside", rest, beside, {{0.15f, "PlayLoseSong", ""}})},
                                     {"IsKick", kick}});
}


// The scale tracks name no path and so act on the object that holds the animator, while the Active
// track names its child "PerfectText". The text is on up to 0.9 s and off at 1.0 s; the scale
// overshoots to 1.2 at 0.2 s and settles at 1 by 0.3 s, so it is readable for about 0.6 s.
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
    // Centred at y = -0.1 and 0.2 thick, so its top lies at y = 0. BuildShell hands PlaceScenery a
    // slab with the same measures; keep the two alike, or things would land above or below the
    // ground that is seen.
    ground->AddComponent<BoxCollider>()->size = {30, 0.2f, 40};
    ground->AddComponent<GroundController>();
    // Built once and shared by later scenes. The far sides are cut away for good, which holds only
    // while the frame stands at {0, kBeltTop, 0} unturned and the camera stays inside CameraRoom;
    // move either and gaps appear where triangles were dropped.
    static const MeshPtr frame = [] {
        Mesh m = models::BeltFrame(2.2f, 2.5f * kSegmentLength);
        Bounds eyes = models::CameraRoom();
        eyes.center -= Vector3{0, kBeltTop, 0};  // the frame's own space
        models::KeepFacing(m, eyes);
        return std::make_shared<const Mesh>(std::move(m));
    }();
    Model(rt, "BeltFrame", frame, {"beltFrame", "darkSteel"}, nullptr, {0, kBeltTop, 0});

    // Stands at the height of the segments' centres, kBeltTop - 0.1. The segments are 0.2 thick,
    // so their tops come level with kBeltTop, where the frame's top is.
    GameObject* restart = Empty(rt, "RestartPos", nullptr, {0, kBeltTop - 0.1f, 0});
    for (int i = 0; i < 2; ++i) {
        std::string name = "Conveyor" + std::to_string(i + 1);
        // The centres lie half a length either side of the origin, so the two segments meet at z =
        // 0 and together cover -kSegmentLength to +kSegmentLength without gap or overlap.
        float z = i == 0 ? -kSegmentLength * 0.5f : kSegmentLength * 0.5f;
        // A static inside the loop is set up on the first pass only; both segments, and those of
        // later scenes, use this one mesh.
        static const MeshPtr tread = std::make_shared<const Mesh>(models::BeltSegment(2.2f, kSegmentLength));
        GameObject* seg = Model(rt, name, tread, {"belt", "beltCleat"}, nullptr, {0, kBeltTop - 0.1f, z});
        seg->tag = "Conveyor";
        seg->AddComponent<BoxCollider>()->size = {2.2f, 0.2f, kSegmentLength};
        auto* rb = seg->AddComponent<Rigidbody>();
        // Kinematic and free of gravity, a segment is not pushed or pulled down by the items
        // resting on it; its place changes only when code moves it.
        rb->isKinematic = true;
        rb->useGravity = false;
        auto* move = seg->AddComponent<ConveyorMoveController>();
        move->restartPos = restart;
        // Limit and restart distance are both one segment length, the same as the spacing of the
        // two centres. Mesh, collider, spacing and these two values all come from kSegmentLength;
        // a literal in any one of them would open a seam or an overlap in the belt.
        move->zMoveLimit = kSegmentLength;
        move->zRestartPod = kSegmentLength;
    }

    // Pure trigger volumes stay on layer 2, out of the strike's way.
    GameObject* zone = Empty(rt, "GameOverZone", nullptr, {0, 1.6f, 3.6f});
    // The box reaches from z = 3.3 to 3.9 and from y = 0.9 to 2.3. The "BeltEnd" box has the same
    // size but starts at z = 5.3, so something riding towards +z passes this zone first and then
    // has 1.4 units of clear way.
    zone->layer = layers::kIgnoreRaycast;
    auto* zc = zone->AddComponent<BoxCollider>();
    zc->isTrigger = true;
    zc->size = {2.4f, 1.4f, 0.6f};
    zone->AddComponent<GameOverZone>();

    GameObject* clearing = Empty(rt, "BeltEnd", nullptr, {0, 1.6f, 5.6f});
    // On a layer of its own, unlike the zone above, so collisions with the end of the belt can be
    // set apart from those with the game-over zone.
    clearing->layer = kClearingLayer;
    auto* cc = clearing->AddComponent<BoxCollider>();
    cc->isTrigger = true;
    cc->size = {2.4f, 1.4f, 0.6f};
}


const Color kGold{1, 0.84f, 0.18f, 1};
const Color kHeartRed{0.93f, 0.16f, 0.27f, 1};
const Color kGreen{0.27f, 0.78f, 0.36f, 1};
const Color kSkyBlue{0.2f, 0.6f, 0.95f, 1};
const Color kSoftWhite{0.85f, 0.87f, 0.93f, 1};
const Color kTile{0.07f, 0.08f, 0.16f, 1};
const Color kCard{0.15f, 0.17f, 0.3f, 1};
// In the space of "MoneyHolder", not of the panel. BuildShell works the holder's position back
// from this point, so a change here shifts the holder and leaves the star on screen where it was.
constexpr Vector2 kMoneyTarget{47.0f, 222.6f};  // where the doubling moves the balance's star

// Sets the corners and shadow of the object's Image and returns it, or returns null and does
// nothing when the object has none. Leaving `shadow` out switches a shadow off rather than keeping
// the earlier setting. A radius of half the height gives round ends.
Image* Skin(GameObject* o, float radius, bool shadow = false) {
    auto* img = o->GetComponent<Image>();
    if (img) {
        img->cornerRadius = radius;
        img->shadow = shadow;
    }
    return img;
}

// A picture drawn by the renderer, never a hit target.
// A rounded panel card with a shadow, centred on its parent.
GameObject* Card(Runtime& rt, const std::string& name, GameObject* parent, Vector2 position, Vector2 size) {
    // The position is measured from the parent's centre. The card's image is then taken out of hit
    // testing, so a press on its bare surface is not caught by the card, while buttons placed on
    // it keep their own images as targets.
    GameObject* o = Panel(rt, name, parent, {0.5f, 0.5f}, position, size, kCard);
    Skin(o, 56, true);
    o->GetComponent<Image>()->raycastTarget = false;
    return o;
}

// A rounded button with a shadow, its caption and an optional icon before it.
Button* Pill(Runtime& rt, const std::string& name, GameObject* parent, Vector2 position, Vector2 size, Color color,
             const std::string& caption, const char* icon = nullptr, int fontSize = 60) {
    Button* b = MakeButton(rt, name, parent, {0.5f, 0.5f}, position, size, color);
    Skin(&b->gameObject(), size.y * 0.5f, true);
    if (!caption.empty()) {
        // Room kept for the icon: the label gets narrower by this much and moves right by half of
        // it. A 600 by 170 button with an icon keeps 102, so its label is 458 wide and sits 51
        // right of centre.
        const float iconSpace = icon ? size.y * 0.6f : 0;
        Label(rt, name + "Text", &b->gameObject(), {0.5f, 0.5f}, {iconSpace * 0.5f, 0},
              {size.x - iconSpace - 40, size.y}, caption, fontSize);
    }
    if (icon) {
        const float s = size.y * 0.5f;
        // Estimates half the caption's width to put the icon just before it. size() counts bytes,
        // and the Chinese characters used in these captions take three each in UTF-8, about one
        // font size wide. Two characters at size 60 give 6 / 3 * 60 / 2 = 60; on a button 170 high
        // the icon's centre is then at -77. A Latin caption would be reckoned at a third of its
        // letters.
        const float textHalf = static_cast<float>(caption.size()) / 3.0f * static_cast<float>(fontSize) * 0.5f;
        Icon(rt, name + "Icon", &b->gameObject(), {0.5f, 0.5f}, {-textHalf - s * 0.2f, 0}, {s, s}, icon, kWhite);
    }
    return b;
}

// Carries widgets from the part of BuildShell that makes them to the part that wires the
// controllers. It owns nothing, and `ui{}` leaves each pointer null until its widget is made, so
// the wiring has to come after the interface.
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

// A panel that rises from `drop` below its place on "IsUp" and sinks back on "IsDown". The paths
// in `shownOnRise` are children of the animator's object, kept off during the slide and switched
// on once the panel is in place. `drop` has to be far enough to hide the whole panel on the
// tallest screen.
AnimatorControllerPtr PanelSlide(const std::vector<std::string>& shownOnRise, float drop) {
    std::vector<AnimationTrack> up = {
        Track(AnimatedProperty::AnchoredPositionY, {{0, -drop}, {0.35f, 0}})};
    // Off at 0 and on at 0.4 s, after the slide has ended at 0.35 s. The clip lasts 0.45 s so that
    // this last key is reached before the state is left; a clip cut to the slide's length would
    // leave these children hidden.
    for (auto& path : shownOnRise) up.push_back(Track(AnimatedProperty::Active, {{0, 0}, {0.4f, 1}}, path));
    auto c = std::make_shared<AnimatorController>();
    c->name = "PanelSlide";
    c->parameters = {{"IsUp", AnimatorParameter::Type::Trigger, 0}, {"IsDown", AnimatorParameter::Type::Trigger, 0}};
    // "Idle" and "Shown" have no clip. In "Idle" the panel therefore keeps the pose it was built
    // with until the first trigger, and "Rise" leads on to "Shown" by itself when its clip is
    // done.
    c->states = {{"Idle", nullptr, 1},
                 {"Rise", Clip("Rise", 0.45f, std::move(up)), 1},
                 {"Shown", nullptr, 1},
                 {"Fall", Clip("Fall", 0.35f, {Track(AnimatedProperty::AnchoredPositionY, {{0, 0}, {0.35f, -drop}})}),
                  1}};
    c->defaultState = "Idle";
    // Once risen the panel stops writing its pose, so its buttons can be hidden.
    c->transitions = {{"", "Rise", {{"IsUp", AnimatorCondition::Mode::If, 0}}, false, 1},
                      {"Rise", "Shown", {}, true, 1},
                      {"", "Fall", {{"IsDown", AnimatorCondition::Mode::If, 0}}, false, 1}};
    return c;
}

// Both axes follow the same keys, a swell to 1.3 and a dip to 0.9, and end at 1, so the text has
// its normal size after any number of refusals. There is no path, so it scales just the text its
// animator sits on.
AnimatorControllerPtr NoMoneyShake() {
    return TriggerMachine(
        "NoMoney", {{"NoMoney", Clip("Shake", 0.4f,
                                     {Track(AnimatedProperty::LocalScaleX, {{0, 1}, {0.1f, 1.3f}, {0.2f, 0.9f}, {0.4f, 1}}),
                                      Track(AnimatedProperty::LocalScaleY, {{0, 1}, {0.1f, 1.3f}, {0.2f, 0.9f}, {0.4f, 1}})})}});
}

// Sets only the look of a burst; count, duration, speed and size stay as the caller left them. A
// null system is ignored, so the result of a failed lookup can be passed straight in.
void StyleBurst(ParticleSystem* ps, ParticleSystem::Shape shape, Color color, Color color2, float gravity,
                float spread, float sizeEnd) {
    if (!ps) return;
    ps->shape = shape;
    ps->color = color;
    ps->color2 = color2;
    ps->gravity = gravity;
    ps->spread = spread;
    ps->sizeEnd = sizeEnd;
}

// One material made on the first call and returned by each later one, so a change to it shows on
// everything that uses it.
MaterialPtr WoodCutFace() {
    static const MaterialPtr face = MakeMaterial("woodCap", {0.95f, 0.83f, 0.6f, 1}, "rings");
    return face;
}

// The object is left switched off with playOnAwake set: making it active is what sets the burst
// off, with no separate call to play. `color` and `count` are the caller's; StyleBurst can refine
// the rest before it is shown.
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
    // A child of the item, so it goes where the item goes until it is shown. `size` scales both
    // the chunks and their distances from the item's centre.
    GameObject* broken = Empty(rt, "Broken", item);
    const Vector3 offsets[] = {{-0.5f, 0.2f, -0.4f}, {0.5f, 0.1f, 0.3f}, {0.1f, 0.5f, -0.1f},
                               {-0.3f, -0.3f, 0.5f}, {0.4f, -0.4f, -0.5f}};
    int i = 0;
    for (Vector3 o : offsets) {
        // i % 3 gives three sizes in turn. For a `size` of 0.4 the five chunks measure 0.14,
        // 0.172, 0.204, 0.14 and 0.172.
        float s = size * (0.35f + 0.08f * static_cast<float>(i % 3));
        // Starts at 1 so that the first chunk is turned too: 17 and 31 degrees for it, up to 85
        // and 155 for the fifth.
        float turn = static_cast<float>(i + 1);
        const Vector3 box{s, s * 0.8f, s};
        static std::map<std::pair<int, int>, MeshPtr> shards;
        // The cache is keyed by the size in thousandths and the chunk's index, for example {140,
        // 0} and {140, 3}: the index also picks the shape, so equal sizes must not share an entry.
        // Sizes that round to the same thousandth do share one mesh. The reference stays valid
        // because a map does not move its entries when it grows.
        MeshPtr& shard = shards[{static_cast<int>(std::lround(s * 1000)), i}];
        if (!shard) shard = std::make_shared<const Mesh>(models::Chunk(s, i));
        GameObject* chunk = Model(rt, "Chunk" + std::to_string(i), shard, {material.c_str()}, broken, o * size,
                                  {17.0f * turn, 31.0f * turn, 0});
        chunk->layer = layers::kIgnoreRaycast;
        // A plain box, 0.8 as high as it is wide, stands in for the irregular shard. It goes on
        // before the body, so the body has its shape from the start.
        chunk->AddComponent<BoxCollider>()->size = box;
        Body(chunk, kChunkMass, false);
        ++i;
    }
    // The break itself: shards of china, grit of stone, a pop of the item's colour otherwise.
    auto* burst = broken->AddComponent<ParticleSystem>();
    burst->playOnAwake = true;
    burst->count = 16;
    burst->duration = 0.6f;
    burst->speed = 3.5f;
    burst->size = 0.09f;
    // `material` must name a palette entry, as the result is used without a null check. Its colour
    // ties the burst to the item that broke.
    const Color tint = Mat(material)->color;
    // rfind(name, 0) == 0 is true when the text begins with that name, so any entry starting with
    // "china" or "stone" matches. "steel" must match whole: "darkSteel" would fall through to the
    // last branch, as "star", "heart" and "clockRim" do.
    if (material.rfind("china", 0) == 0)
        StyleBurst(burst, ParticleSystem::Shape::Shard, tint, {0.35f, 0.55f, 0.9f, 1}, 9.8f, 1, 0.6f);
    else if (material == "steel")
        StyleBurst(burst, ParticleSystem::Shape::Spark, {1, 0.85f, 0.4f, 1}, tint, 4.0f, 1, 0.2f);
    else if (material.rfind("stone", 0) == 0)
        StyleBurst(burst, ParticleSystem::Shape::Dust, tint, {0.8f, 0.78f, 0.72f, 1}, 2.0f, 1, 1.8f);
    else
        StyleBurst(burst, ParticleSystem::Shape::Square, tint, {1, 1, 1, 1}, 6.0f, 1, 0.3f);
    // Hidden last, once the chunks and the burst are complete. Activating this one object brings
    // up chunks and burst together.
    broken->SetActive(false);
    return broken;
}

// A crushable item: its own mesh and collider, a body, and the broken model.
DestroyController* Crushable(Runtime& rt, GameObject* item, Collider* collider, const std::string& brokenMaterial,
                             float size, float mass) {
    // The item must already have its MeshRenderer, since the lookup below stores whatever it
    // finds, and `collider` should be the item's own. The fields say "cup", but stars, hearts and
    // clocks are wired through them just the same. `brokenMaterial` colours the chunks and also
    // picks the style of the burst.
    auto* dc = item->AddComponent<DestroyController>();
    dc->cupRB = Body(item, mass, true);
    dc->fullCupMesh = item->GetComponent<MeshRenderer>();
    dc->fullCupCollide = collider;
    dc->smashedCup = BrokenModel(rt, item, brokenMaterial, size);
    return dc;
}

// Each call makes a new object round the one shared mesh. The box is 0.4 deep while the star is
// built with a depth of 0.16, so it can be hit a little in front of and behind what is seen.
GameObject* MakeStar(Runtime& rt) {
    static const MeshPtr mesh = std::make_shared<const Mesh>(models::Star(0.42f, 0.2f, 0.16f));
    GameObject* o = Model(rt, "Star", mesh, {"star"});
    o->tag = "Star";
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.8f, 0.8f, 0.4f};
    Crushable(rt, o, c, "star", 0.4f, 1);
    return o;
}

// Made like the star, with a box slightly lower than it is wide to suit the heart, and again
// deeper than the mesh, which is built with a depth of 0.2.
GameObject* MakeHeart(Runtime& rt) {
    static const MeshPtr mesh = std::make_shared<const Mesh>(models::Heart(0.8f, 0.2f));
    GameObject* o = Model(rt, "Heart", mesh, {"heart"});
    o->tag = "Heart";
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.8f, 0.75f, 0.4f};
    Crushable(rt, o, c, "heart", 0.4f, 1);
    return o;
}

// The mesh has its dial facing +y; the turn of 90 degrees about x brings it round to +z, the side
// on which the camera stands. The rim is a child and turns with it.
GameObject* MakeClock(Runtime& rt) {
    // A dial facing the player: a flat cylinder turned onto its edge.
    static const MeshPtr dial = std::make_shared<const Mesh>(models::Clock()),
                         rim = std::make_shared<const Mesh>(models::ClockBezel());
    GameObject* o = Model(rt, "Clock", dial, {"clock", "fuse"}, nullptr, {}, {90, 0, 0});
    o->tag = "Clock";
    Model(rt, "Rim", rim, {"clockRim"}, o);
    auto* c = o->AddComponent<BoxCollider>();
    // Measured in the clock's own axes, before the turn: the thin 0.4 is along local y, which ends
    // up as the depth along the belt.
    c->size = {0.8f, 0.4f, 0.8f};
    Crushable(rt, o, c, "clockRim", 0.4f, 1);
    return o;
}

// Only the look, tag and collider, with no body or controller, so it can also serve where a stick
// of dynamite is merely shown. MakeDynamite adds what the belt item needs.
GameObject* DynamiteModel(Runtime& rt) {
    // Three red paper sticks with pale ends, tied with a dark band.
    static const MeshPtr sticks = [] {
        const Mesh stick = models::Stump(0.09f, 0.6f, 12);
        // Two copies of the stick, each cut down to one submesh, let the sides of all three go
        // into slot 0 and the ends into slot 1. The result has two submeshes rather than six,
        // matching the two materials given below.
        Mesh side = stick, ends = stick;
        side.submeshes = {stick.submeshes[0]};
        ends.submeshes = {stick.submeshes[1]};
        models::Builder b(2);
        // Sticks of radius 0.09 at these places reach from -0.26 to 0.26 and overlap by 0.01, so
        // no light shows between them. The band, 0.56 wide, and the box collider, 0.55 wide, both
        // enclose them.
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

// Unlike the star, heart and clock it does not go through Crushable: it gets an ItemController and
// has no broken model.
GameObject* MakeDynamite(Runtime& rt) {
    GameObject* o = DynamiteModel(rt);
    Body(o, 1, true);
    o->AddComponent<ItemController>();
    return o;
}

// Call it once per scene with the item templates already in `spec.items`. Objects are made before
// anything that points at them, and the listeners come at the end, when the controllers they call
// exist. Moving a block up can hand a controller a null pointer without any error here.
Shell BuildShell(Runtime& rt, const ShellSpec& spec) {
    // A copy, which the restart and leaderboard listeners capture by value, so they do not depend
    // on `spec` after this function has returned.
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

    // The second triple holds the halves of the ground collider's 30, 0.2 and 40 from BuildBelt,
    // so the drawn slab and the solid one coincide.
    models::PlaceScenery(rt, spec.scene, {{0, -0.1f, 0}, {15, 0.1f, 20}});
    // The ground's collider and both trigger zones are made in BuildBelt as well. A spec without a
    // belt therefore gets the drawn ground but nothing solid under it and no game-over zone, and
    // has to bring its own.
    if (spec.belt) BuildBelt(rt);

    // Shared by the spawner and the tutorial, so the tutorial's items drop from the same point as
    // the later ones.
    GameObject* spawnPoint = Empty(rt, "SpawnPoint", nullptr, {0, 1.55f, kSpawnZ});
    out.spawnPoint = spawnPoint;


    // ---- interface
    GameObject* canvas = MakeCanvas(rt, "Canvas");
    // Panels below rest wholly out of sight on any screen, however tall.
    const float drop = SlideDistance(*canvas->GetComponent<Canvas>());
    // Fitted to the width, as the menu: a taller phone gains room between the bars.
    canvas->GetComponent<Canvas>()->matchWidthOrHeight = 0;
    SceneUi ui{};
    ui.uiPanel = rt.CreateObject("UIPanel", canvas);
    ui.uiPanel->AddComponent<RectTransform>()->Stretch();
    // The score sits on a soft dark pill, so it reads on the bright sky of every island.
    GameObject* scoreBack = Panel(rt, "ScoreBack", ui.uiPanel, {0.5f, 1}, {0, -60}, {300, 160}, {0, 0, 0, 0.25f});
    Skin(scoreBack, 80);
    ui.scoreText = Label(rt, "ScoreText", scoreBack, {0.5f, 0.5f}, {}, {290, 160}, "0", 104);
    GameObject* starPill = Panel(rt, "StarCounter", ui.uiPanel, {1, 1}, {-30, -85}, {300, 110}, {0, 0, 0, 0.25f});
    Skin(starPill, 55);
    GameObject* starIcon = Icon(rt, "StarIcon", starPill, {0, 0.5f}, {14, 0}, {86, 86}, "Icon/Star", kGold);
    ui.starText = Label(rt, "StarText", starPill, {0, 0.5f}, {100, 0}, {190, 100}, "0", 54);
    ui.starsInGame = {starPill, starIcon, &ui.starText->gameObject()};
    Button* pauseButton = MakeButton(rt, "PauseButton", ui.uiPanel, {0, 1}, {40, -70}, {140, 140}, {0, 0, 0, 0.3f});
    Skin(&pauseButton->gameObject(), 40);
    Icon(rt, "PauseIcon", &pauseButton->gameObject(), {0.5f, 0.5f}, {}, {70, 70}, "Icon/Pause", kWhite);
    ui.heart = Icon(rt, "HeartIcon", ui.uiPanel, {0, 1}, {55, -235}, {110, 100}, "Icon/Heart", kHeartRed, false);
    // The gauge: a navy track with a bright fill and a clock at its start, inside every screen's width.
    GameObject* sliderObj = Panel(rt, "SlowMoSlider", ui.uiPanel, {0.5f, 1}, {30, -262}, {520, 44}, {0.06f, 0.1f, 0.3f, 0.85f}, false);
    Skin(sliderObj, 22);
    ui.slowMo = sliderObj->AddComponent<Slider>();
    ui.slowMo->maxValue = 300;
    // The slider stretches the fill from the track's start to the value's share of it.
    GameObject* fill = Panel(rt, "Fill", sliderObj, {0, 0.5f}, {}, {0, -14}, {0.45f, 1, 0.95f, 1});
    // Once the anchors below are stretched, the height of -14 means 14 less than the track's 44,
    // which is 30; a radius of 15 thus gives the fill round ends like the track's.
    Skin(fill, 15);
    RectTransform* fillRect = fill->GetComponent<RectTransform>();
    fillRect->SetAnchors({0, 0}, {1, 1});
    // The pivot on the left edge keeps the fill's start in place while its width changes; from the
    // centre it would shrink at both ends.
    fillRect->pivot = {0, 0.5f};
    ui.slowMo->fillRect = fillRect;
    Icon(rt, "SlowMoClock", sliderObj, {0, 0.5f}, {-86, 0}, {76, 76}, "Icon/Clock", {0.45f, 1, 0.95f, 1});

    // The hold modes take the strike in the thumb's reach at the bottom; the tap modes
    // aim where the finger lands, over the belt.
    const Vector2 kickAt = spec.tapControl ? Vector2{0, 380} : Vector2{0, 0};
    // A child of the canvas, not of the UI panel, so the two can be hidden separately; GameManager
    // is given both.
    Button* kick = MakeButton(rt, "KickButton", canvas, {0.5f, 0}, kickAt, {1080, 760}, kGhost);
    ui.kickButton = &kick->gameObject();
    // Both stay null in the tap modes, which have no pad. The block that ties the pad's hand to
    // the tutorial tests them for that reason.
    GameObject* pad = nullptr;
    GameObject* padHand = nullptr;
    if (!spec.tapControl) {
        // The button the hint speaks of: a round pad in the middle of the strike area.
        pad = Panel(rt, "KickPad", ui.kickButton, {0.5f, 0.5f}, {0, -160}, {260, 260}, {1, 1, 1, 0.22f});
        Skin(pad, 130, true);
        // The pad is only a picture: presses on it have to reach the large button it lies on, or
        // the middle of the strike area would go dead.
        pad->GetComponent<Image>()->raycastTarget = false;
        padHand = Icon(rt, "KickPadIcon", pad, {0.5f, 0.5f}, {}, {120, 120}, "Icon/Hand", {1, 1, 1, 0.85f});
    }
    ui.bigHeart = Icon(rt, "BigHeart", canvas, {0.5f, 0.5f}, {0, 100}, {420, 380}, "Icon/Heart", kHeartRed, false);
    GameObject* slowGlow = Icon(rt, "SlowMoGlow", canvas, {0.5f, 0.5f}, {}, {1080, 1920}, "EdgeGlow", {0.35f, 0.75f, 1, 0.6f}, false);
    slowGlow->GetComponent<RectTransform>()->Stretch();

    // The tutorial: the hint up high, clear of the item; the strike area lit and a hand on the pad.
    ui.tutorialImage = rt.CreateObject("TutorialImage", canvas);
    ui.tutorialImage->AddComponent<RectTransform>()->Stretch();
    GameObject* hintBox = Panel(rt, "TutorialHint", ui.tutorialImage, {0.5f, 1}, {0, -470}, {900, 170}, {0, 0, 0, 0.6f});
    Skin(hintBox, 40, true);
    hintBox->GetComponent<Image>()->raycastTarget = false;
    // A mode without a hint passes null, which a std::string cannot be built from, hence the
    // fallback. The tutorial's widgets are made in each mode, and remain hidden unless something
    // switches them on.
    Label(rt, "TutorialText", hintBox, {0.5f, 0.5f}, {}, {860, 150}, spec.tutorialHint ? spec.tutorialHint : "", 60);
    // Anchor, position and size repeat those of "KickButton", so the glow frames exactly the area
    // that takes the press. Change them together.
    Icon(rt, "TutorialArea", ui.tutorialImage, {0.5f, 0}, kickAt, {1080, 760}, "EdgeGlow", {1, 0.85f, 0.3f, 0.7f});
    // On the hold modes the fingertip presses the pad; on the tap modes it points into the area.
    const Vector2 handAt = kickAt + (spec.tapControl ? Vector2{80, 90} : Vector2{20, 120});
    // With the offsets above the hand is at {80, 470} in the tap modes and at {20, 120} in the
    // hold modes. Being based on `kickAt`, it follows the strike area if that is moved.
    GameObject* hand = Icon(rt, "TutorialHand", ui.tutorialImage, {0.5f, 0}, handAt, {180, 180}, "Icon/Hand", kWhite);
    auto* bob = hand->AddComponent<UiBob>();
    bob->amplitude = {0, 28};
    bob->pulse = 0.08f;
    bob->period = 0.9f;
    ui.tutorialImage->SetActive(false);
    if (pad && padHand) {
        // One hand at a time: the pad's own steps aside while the tutorial's points at it.
        auto* aside = pad->AddComponent<ShownWith>();
        aside->source = ui.tutorialImage;
        aside->target = padHand;
        aside->inverted = true;
    }

    GameObject* perfect = rt.CreateObject("Perfect", canvas);
    Place(perfect, {0.5f, 0.5f}, {0, 420}, {700, 160});
    GameObject* perfectGlow = Icon(rt, "PerfectGlow", perfect, {0.5f, 0.5f}, {}, {700, 420}, "Glow", {1, 0.85f, 0.3f, 0.9f}, false);
    GameObject* perfectText = rt.CreateObject("PerfectText", perfect);
    perfectText->AddComponent<RectTransform>()->Stretch();
    Label(rt, "PerfectLabel", perfectText, {0.5f, 0.5f}, {}, {700, 160}, "完美！", 110, {1, 0.9f, 0.2f, 1});
    // The text starts hidden and PerfectPop's Active track shows it for each pop. Its parent
    // "Perfect" has to stay active, as the animator sits there. The glow is a sibling of the text,
    // so that track leaves it alone; RunFeedback receives it instead.
    perfectText->SetActive(false);
    auto* perfectAnim = perfect->AddComponent<Animator>();
    perfectAnim->runtimeAnimatorController = PerfectPop();
    out.perfectAnim = perfectAnim;

    // Pause panel.
    ui.pausePanel = Panel(rt, "PausePanel", canvas, {0.5f, 0.5f}, {}, {1080, 1920}, {0, 0, 0, 0.7f}, false);
    ui.pausePanel->GetComponent<RectTransform>()->Stretch();
    auto* pauseAnim = ui.pausePanel->AddComponent<Animator>();
    pauseAnim->runtimeAnimatorController = PanelSlide({}, drop);
    GameObject* pauseCard = Card(rt, "PauseCard", ui.pausePanel, {0, 60}, {820, 1080});
    Label(rt, "PauseTitle", pauseCard, {0.5f, 0.5f}, {0, 400}, {760, 180}, "暂停", 130, kGold);
    Button* resume = Pill(rt, "ResumeButton", pauseCard, {0, 170}, {600, 170}, kGreen, "继续", "Icon/Play");
    Button* home = Pill(rt, "HomeButton", pauseCard, {0, -40}, {600, 170}, kButton, "主页");
    Button* sound = MakeButton(rt, "SoundButton", pauseCard, {0.5f, 0.5f}, {-130, -290}, {180, 180}, kSkyBlue);
    Button* music = MakeButton(rt, "MusicButton", pauseCard, {0.5f, 0.5f}, {130, -290}, {180, 180}, kSkyBlue);
    Skin(&sound->gameObject(), 90, true);
    Skin(&music->gameObject(), 90, true);
    ui.soundImage = sound->gameObject().GetComponent<Image>();
    ui.musicImage = music->gameObject().GetComponent<Image>();

    // Game-over panel: a card over a dimmed belt; every number carries its label.
    ui.gameOverPanel = Panel(rt, "GameOverPanel", canvas, {0.5f, 0.5f}, {}, {1080, 1920}, {0, 0, 0, 0.6f}, false);
    ui.gameOverPanel->GetComponent<RectTransform>()->Stretch();
    GameObject* go = ui.gameOverPanel;
    // The card is only a backdrop: the texts and buttons that follow are children of the panel,
    // not of the card. Their positions are thus measured from the panel's centre, and the
    // animator's path "X2StarsButton" holds because that button is a direct child.
    Card(rt, "GameOverCard", go, {0, 90}, {940, 1440});
    Label(rt, "GameOverTitle", go, {0.5f, 0.5f}, {0, 700}, {860, 140}, "游戏结束", 104, kGold);
    Text* goScore = Label(rt, "GameOverScoreText", go, {0.5f, 0.5f}, {0, 550}, {880, 130}, "0", 92);
    GameObject* highScore = Panel(rt, "HighScore", go, {0.5f, 0.5f}, {0, 435}, {360, 80}, kHeartRed);
    Skin(highScore, 40, true);
    highScore->GetComponent<Image>()->raycastTarget = false;
    Label(rt, "HighScoreText", highScore, {0.5f, 0.5f}, {}, {340, 76}, "新纪录！", 54, {1, 0.95f, 0.6f, 1});
    highScore->SetActive(false);
    Text* bestScore = Label(rt, "BestScoreText", go, {0.5f, 0.5f}, {0, 340}, {860, 90}, "最高分 0", 58, kSoftWhite);
    GameObject* runTile = Panel(rt, "RunStarsTile", go, {0.5f, 0.5f}, {-228, 170}, {420, 200}, kTile);
    GameObject* allTile = Panel(rt, "AllStarsTile", go, {0.5f, 0.5f}, {228, 170}, {420, 200}, kTile);
    for (GameObject* t : {runTile, allTile}) {
        Skin(t, 36);
        t->GetComponent<Image>()->raycastTarget = false;
    }
    Label(rt, "RunStarsLabel", runTile, {0.5f, 0.5f}, {0, 58}, {400, 60}, "本局星星", 42, kSoftWhite);
    Label(rt, "AllStarsLabel", allTile, {0.5f, 0.5f}, {0, 58}, {400, 60}, "星星总数", 42, kSoftWhite);
    Icon(rt, "RunStarsIcon", runTile, {0.5f, 0.5f}, {-140, -30}, {80, 80}, "Icon/Star", kGold);
    // Room for seven digits beside the star.
    Text* runStars = Label(rt, "RunStarsText", runTile, {0.5f, 0.5f}, {55, -30}, {290, 96}, "0", 62, kGold);
    Text* allStars = Label(rt, "AllStarsText", allTile, {0.5f, 0.5f}, {55, -30}, {290, 96}, "0", 62);
    // The doubling moves both stars to a fixed point of their holder, so the holder is
    // placed to make that point the balance's own star.
    const Vector2 moneySpot{228 - 140, 170 - 30};
    GameObject* moneyHolder = rt.CreateObject("MoneyHolder", go);
    // The holder's position is the wanted spot less the fixed point: {88, 140} - {47, 222.6} =
    // {41, -82.6}. A star at kMoneyTarget inside it then lands on {88, 140}, the star in the
    // "AllStarsTile". The spot repeats that tile's and icon's offsets, so moving either means
    // changing it too.
    Place(moneyHolder, {0.5f, 0.5f}, moneySpot - kMoneyTarget, {0, 0});
    GameObject* money = Icon(rt, "Money", moneyHolder, {0.5f, 0.5f}, kMoneyTarget, {80, 80}, "Icon/Star", kGold);
    // The doubled stars fly across the counters on their way to the balance.
    moneyHolder->AddComponent<LayoutIntent>()->overlaps = true;
    // Starts over the run's star count, at {-173, 140} on the panel. In the holder's space that is
    // {-214, 222.6}, level with kMoneyTarget, so the way to the balance is straight across.
    GameObject* doubleMoney = Icon(rt, "Double_Money", moneyHolder, {0.5f, 0.5f},
                                   Vector2{-228 + 55, 170 - 30} - (moneySpot - kMoneyTarget), {140, 140}, "Icon/Star",
                                   kGold, false);
    // Zero width and height keep the star unseen even when its object is active, until something
    // scales it up.
    doubleMoney->transform().localScale = Vector3{0, 0, 1};

    // No caption is given, so Pill makes no label of its own; the cost text below takes that place
    // and stays reachable for the controllers that rewrite the price and shake it.
    Button* cont = Pill(rt, "ContinueButton", go, {0, -45}, {760, 170}, kGreen, {});
    Text* cost = Label(rt, "ContinueCostText", &cont->gameObject(), {0.5f, 0.5f}, {-40, 0}, {560, 120}, "继续游戏  20", 60);
    Icon(rt, "ContinueStarIcon", &cont->gameObject(), {0.5f, 0.5f}, {270, 0}, {76, 76}, "Icon/Star", kGold);
    GameObject* shortMark = Icon(rt, "ContinueShortMark", &cont->gameObject(), {0.5f, 0.5f}, {330, 50}, {64, 64}, "Icon/Plus", {1, 0.45f, 0.35f, 1}, false);
    auto* look = cont->gameObject().AddComponent<ContinueLook>();
    look->face = cont->gameObject().GetComponent<Image>();
    look->price = cost;
    look->shortMark = shortMark;
    cont->gameObject().SetActive(false);
    Button* x2 = Pill(rt, "X2StarsButton", go, {0, -245}, {760, 150}, kSkyBlue, "看视频 双倍星星", nullptr, 52);
    GameObject* x2hint = Icon(rt, "X2Hint", &x2->gameObject(), {0.5f, 0.5f}, {-300, 0}, {84, 84}, "Icon/Video", kWhite);
    x2->gameObject().SetActive(false);
    x2hint->SetActive(false);
    Button* home2 = Pill(rt, "HomeButton2", go, {-305, -455}, {280, 150}, kButton, "主页", nullptr, 52);
    Button* leaderboard = Pill(rt, "LeaderboardButton", go, {0, -455}, {280, 150}, kButton, "排行榜", nullptr, 52);
    Button* restart = Pill(rt, "RestartButton", go, {305, -455}, {280, 150}, kButton, "重新开始", nullptr, 48);
    auto* goAnim = go->AddComponent<Animator>();
    // Paths start at the panel. The hint is a child of the button, so its path runs through the
    // button's name, and each needs its own track because both were switched off above. Renaming
    // either widget without its path leaves it out of the slide.
    goAnim->runtimeAnimatorController = PanelSlide({"X2StarsButton", "X2StarsButton/X2Hint"}, drop);

    // Doubled stars: an opaque card over a dimmed game-over screen.
    GameObject* doubleCoins = Panel(rt, "Panel_double_coins", canvas, {0.5f, 0.5f}, {}, {1080, 1920}, {0, 0, 0, 0.72f}, false);
    doubleCoins->GetComponent<RectTransform>()->Stretch();
    GameObject* doubleCard = Card(rt, "DoubleCard", doubleCoins, {0, 60}, {860, 820});
    Label(rt, "DoubleTitle", doubleCard, {0.5f, 0.5f}, {0, 300}, {800, 120}, "双倍奖励！", 84, kGold);
    Icon(rt, "DoubleGlow", doubleCard, {0.5f, 0.5f}, {0, 90}, {340, 340}, "Glow", {1, 0.8f, 0.3f, 0.8f});
    Icon(rt, "DoubleStar", doubleCard, {0.5f, 0.5f}, {0, 90}, {220, 220}, "Icon/Star", kGold);
    Text* doubleCount = Label(rt, "DoubleMoneyCount", doubleCard, {0.5f, 0.5f}, {0, -110}, {700, 110}, "+0", 80);
    Button* closeDouble = Pill(rt, "CloseDoubleCoinsButton", doubleCard, {0, -290}, {440, 150}, kGreen, "好的", "Icon/Check");
    // The motion sits on an object of its own outside the panel, so it goes on running while the
    // panel is switched off and can notice when it is shown.
    auto* doubleMotion = rt.CreateObject(doubleCoins->name + "Motion")->AddComponent<PanelMotion>();
    doubleMotion->panel = doubleCoins;
    doubleMotion->card = doubleCard->GetComponent<RectTransform>();

    // The star store, slid over the game-over screen when a continue cannot be paid.
    GameObject* storeRoot = rt.CreateObject("StorePanelController", canvas);
    storeRoot->AddComponent<RectTransform>()->Stretch();
    auto* store = storeRoot->AddComponent<StorePanelController>();
    // Placed `drop` below the centre, the same height at which the "StarStoreUp" clip begins, so
    // the store does not jump when it is first opened.
    GameObject* starStore = Panel(rt, "StarStore", storeRoot, {0.5f, 0.5f}, {0, -drop}, {940, 1640}, {0.14f, 0.12f, 0.3f, 1}, false);
    Skin(starStore, 56, true);
    Label(rt, "StarStoreTitle", starStore, {0.5f, 0.5f}, {0, 610}, {800, 140}, "星星商店", 92, kGold);
    Icon(rt, "StarStoreGlow", starStore, {0.5f, 0.5f}, {0, 360}, {360, 320}, "Glow", {1, 0.8f, 0.3f, 0.7f});
    Icon(rt, "StarStoreIcon", starStore, {0.5f, 0.5f}, {0, 360}, {220, 220}, "Icon/Star", kGold);
    Text* storeHint = Label(rt, "StarStoreHint", starStore, {0.5f, 0.5f}, {0, 90}, {860, 180}, "星星不够！", 54);
    Button* storeVideo = Pill(rt, "WatchVideoButton", starStore, {0, -140}, {700, 160}, kSkyBlue, "看视频 双倍星星", "Icon/Video", 52);
    Label(rt, "StarStoreSwipeHint", starStore, {0.5f, 0.5f}, {0, -320}, {860, 60}, "向下滑动关闭", 40, {1, 1, 1, 0.6f});
    Button* closeStore = Pill(rt, "CloseStarStoreButton", starStore, {0, -500}, {440, 150}, kButton, "关闭");
    auto* offer = starStore->AddComponent<StoreVideoOffer>();
    offer->offer = &x2->gameObject();
    offer->videoButton = &storeVideo->gameObject();
    offer->hint = storeHint;
    offer->withVideo = "星星不够！\n看视频，本局星星翻倍";
    offer->withoutVideo = "星星不够！\n在传送带上收集更多星星";
    const float storeHidden = -drop;
    // The animator is on the full-screen root and moves the child "StarStore" by path. The root
    // itself stays put, which lets the swipe and store controllers sit on it without sliding away.
    auto* storeAnim = storeRoot->AddComponent<Animator>();
    storeAnim->runtimeAnimatorController = TriggerMachine(
        "StarStore",
        {{"IsUp2", Clip("StarStoreUp", 0.45f,
                        {Track(AnimatedProperty::AnchoredPositionY, {{0, storeHidden}, {0.45f, 0}}, "StarStore")})},
         {"IsDown2", Clip("StarStoreDown", 0.45f,
                          {Track(AnimatedProperty::AnchoredPositionY, {{0, 0}, {0.45f, storeHidden}}, "StarStore")})}});
    store->starStore = starStore;
    store->islandsAnim = storeAnim;
    // A downward swipe closes it, as in the menu.
    starStore->AddComponent<SwipeStore>()->storePanelController = store;
    auto* swipe = storeRoot->AddComponent<SwipeController>();
    swipe->storePanelController = store;
    // Store and swipe controller point at each other, so both must exist before either link can be
    // set.
    store->swipeController = swipe;
    storeRoot->AddComponent<PressedSwipeDisabler>()->swipeControllers = {swipe};

    GameObject* feedbackObj = rt.CreateObject("RunFeedback");
    auto* feedback = feedbackObj->AddComponent<RunFeedback>();
    feedback->canvas = canvas;
    feedback->scoreText = ui.scoreText;
    feedback->starCounter = starIcon->GetComponent<RectTransform>();
    feedback->heartIcon = ui.heart;
    feedback->bigHeart = ui.bigHeart;
    feedback->slowMoGlow = slowGlow;
    feedback->perfectGlow = perfectGlow;
    feedback->newBest = highScore;
    out.feedback = feedback;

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
    // The order of the items matters beyond spawning: the tutorial below takes the entry at index
    // 1.
    spawner->itemTemplates = spec.items;
    spawner->itemsSpawnTransform = spawnPoint;
    spawner->rotated = spec.rotated;
    spawner->minSpawnTime = spec.spawnerMinTime;

    // Where the run controller sits: a continue of the saw mode detaches its object.
    GameObject* gmObj = spec.managerOnCamera ? camObj : rt.CreateObject("GameManager");
    // The relay is added only when the manager is not on the camera. With both on one object, two
    // components there would answer to PlayLoseSong.
    if (!spec.managerOnCamera) camObj->AddComponent<LoseSongRelay>();
    auto* gm = gmObj->AddComponent<GameManager>();
    gm->sceneName = scene;
    // The tutorial's stop times below divide by this same 2.0: 0.25 + 5.5 / 2 = 3.0 s for the
    // first item and 3.5 s for the second. Change the speed without them and the tutorial halts
    // with the item short of the tool or past it.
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
    // The animators go on the texts, not on the button or tile around them, so the shake swells
    // the price and the balance while their surroundings hold still.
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

    // Needs a hint and at least two items, because spec.items[1] is read inside; the size test
    // guards that access. Otherwise the run simply has no TutorialController and the spawner is
    // left to itself.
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
    // The listeners capture a Ref and test it on each call, so a press that comes after the
    // controller has gone does nothing. Tap modes act once on the press; hold modes send true on
    // the press and false on the release, and need both, or the tool would stay engaged.
    if (spec.tapControl) {
        kick->onPress.AddListener([u] { if (u) u->TapButton(); });
    } else {
        kick->onPress.AddListener([u] { if (u) u->ToolKickButton(true); });
        kick->onRelease.AddListener([u] { if (u) u->ToolKickButton(false); });
    }
    // One toggle serves both the button in the corner and the one on the pause card, so
    // UIController has to work out which way to switch.
    for (Button* b : {pauseButton, resume}) b->onClick.AddListener([u] { if (u) u->PauseButton(); });
    for (Button* b : {home, home2}) b->onClick.AddListener([u] { if (u) u->LoadSceneButton("MainMenu"); });
    restart->onClick.AddListener([u, scene] { if (u) u->LoadSceneButton(scene); });
    // The images are held as Refs too: the click needs the controller and its picture, and is
    // dropped if either is gone.
    Ref<Image> si = ui.soundImage, mi = ui.musicImage;
    sound->onClick.AddListener([u, si] { if (u && si) u->SoundButton(si.get()); });
    music->onClick.AddListener([u, mi] { if (u && mi) u->MusicButton(mi.get()); });
    cont->onClick.AddListener([u] { if (u) u->ContinueButton(); });
    x2->onClick.AddListener([u] { if (u) u->GetX2starsButton(); });
    closeDouble->onClick.AddListener([u] { if (u) u->Close_Panel_double_coins(); });
    leaderboard->onClick.AddListener([u, scene] { if (u) u->Bt_ShowLeaderbord(scene); });
    Ref<StorePanelController> sp = store;
    closeStore->onClick.AddListener([sp] { if (sp) sp->CloseStarsStoreButton(); });
    // The video doubles this run's stars, paid on the game-over screen: the store steps aside for it.
    storeVideo->onClick.AddListener([sp, u] {
        if (sp) sp->CloseStarsStoreButton();
        if (u) u->GetX2starsButton();
    });

    // Completes the Shell; camera, cameraAnim, spawnPoint, perfectAnim and feedback were filled in
    // above as they were made.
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
