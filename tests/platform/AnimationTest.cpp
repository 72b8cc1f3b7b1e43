#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/animation.h"
#include "run/LogCapture.h"

namespace bs::test {
namespace {

// Takes keyframe events by name and notes each call with the clip time it came at.
class Receiver : public Component {
public:
    struct Call {
        std::string name;
        float stateTime;
    };
    std::vector<Call> calls;
    std::function<void(const std::string&)> onCall;  // optional side effect of every call

    void Awake() override {
        for (const char* n : {"PlayWaitAudio", "Cut", "PlayKickAudio", "Tick", "A", "B", "S", "Boom", "After"})
            DefineOperation(n, [this, n](std::string_view) { Note(n); });
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& c : calls) out.push_back(c.name);
        return out;
    }

private:
    void Note(const std::string& name) {
        auto* anim = gameObject().GetComponent<Animator>();
        calls.push_back({name, anim ? anim->stateTime() : -1});
        if (onCall) onCall(name);
    }
};

// A hand tool's swing: 0.5 s, whoosh, impact and thud at their moments, arm raised half-way.
AnimationClipPtr SwingClip() {
    auto c = std::make_shared<AnimationClip>();
    c->name = "Swing";
    c->length = 0.5f;
    c->events = {{0.1f, "PlayWaitAudio", ""}, {0.25f, "Cut", ""}, {0.4f, "PlayKickAudio", ""}};
    c->tracks = {{"", AnimatedProperty::LocalEulerX, {{0, 0}, {0.25f, 90}, {0.5f, 0}}}};
    return c;
}

// Idle -> Swing while "IsKick"; back to Idle when it drops or the swing ends.
AnimatorControllerPtr ToolAnimator() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Tool";
    c->parameters = {{"IsKick", AnimatorParameter::Type::Bool, 0}};
    c->states = {{"Idle", nullptr, 1}, {"Swing", SwingClip(), 1}};
    c->transitions = {
        {"Idle", "Swing", {{"IsKick", AnimatorCondition::Mode::If, 0}}},
        {"Swing", "Idle", {{"IsKick", AnimatorCondition::Mode::IfNot, 0}}},
        {"Swing", "Idle", {}, true, 1},
    };
    return c;
}

// A camera that moves up and down on triggers; it starts in "Rest", which is not listed first.
AnimatorControllerPtr CameraController() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Camera";
    c->parameters = {{"IsUp", AnimatorParameter::Type::Trigger, 0}, {"IsDown", AnimatorParameter::Type::Trigger, 0}};
    c->states = {{"Up", nullptr, 1}, {"Down", nullptr, 1}, {"Rest", nullptr, 1}};
    c->defaultState = "Rest";
    // Down -> Up is listed before Up -> Down, so two transitions in one frame would show.
    c->transitions = {
        {"Rest", "Up", {{"IsUp", AnimatorCondition::Mode::If, 0}}},
        {"Down", "Up", {{"IsUp", AnimatorCondition::Mode::If, 0}}},
        {"Up", "Down", {{"IsDown", AnimatorCondition::Mode::If, 0}}},
    };
    return c;
}

// One state playing `clip`.
AnimatorControllerPtr SingleState(AnimationClipPtr clip) {
    auto c = std::make_shared<AnimatorController>();
    c->name = clip->name;
    c->states = {{"Play", std::move(clip), 1}};
    return c;
}

class AnimationTest : public RuntimeFixture {
protected:
    AnimationTest() { withContent = false; }

    struct Animated {
        GameObject* object;
        Animator* anim;
        Receiver* receiver;
    };
    Animated Make(const std::string& name, AnimatorControllerPtr controller) {
        GameObject* o = rt().CreateObject(name);
        auto* anim = o->AddComponent<Animator>();
        auto* rec = o->AddComponent<Receiver>();
        anim->runtimeAnimatorController = std::move(controller);
        return {o, anim, rec};
    }
    // Steps frames until `done` holds; false when it never does within `maxFrames`.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) StepFrames(1);
        return done();
    }
};

TEST_F(AnimationTest, HeldKickSwingsWithItsKeyframesInOrderOncePerSwing) {
    // Built by a scene, as the game's tool is: the controller is set after the component is added.
    rt().RegisterScene("Tool", [](Runtime& r) {
        GameObject* o = r.CreateObject("Tool");
        o->AddComponent<Animator>()->runtimeAnimatorController = ToolAnimator();
        o->AddComponent<Receiver>();
    });
    LoadScene("Tool");
    GameObject* tool = rt().Find("Tool");
    auto* anim = tool->GetComponent<Animator>();
    auto* rec = tool->GetComponent<Receiver>();

    StepFrames(30);
    EXPECT_TRUE(anim->IsInState("Idle"));
    EXPECT_TRUE(rec->calls.empty());

    anim->SetBool("IsKick", true);
    StepFrames(1);
    EXPECT_TRUE(anim->IsInState("Swing"));
    StepFrames(14);  // a quarter of a second into the swing: the arm is up
    EXPECT_NEAR(tool->transform().localEulerAngles().x, 90, 8);

    // Held for a little more than two swings (each swing is followed by one frame at rest).
    StepFrames(50);
    const std::vector<std::string> two = {"PlayWaitAudio", "Cut", "PlayKickAudio",
                                          "PlayWaitAudio", "Cut", "PlayKickAudio"};
    EXPECT_EQ(rec->Names(), two);
    const float at[] = {0.1f, 0.25f, 0.4f, 0.1f, 0.25f, 0.4f};
    for (size_t i = 0; i < rec->calls.size() && i < 6; ++i) {
        SCOPED_TRACE(rec->calls[i].name + " #" + std::to_string(i));
        EXPECT_GE(rec->calls[i].stateTime, at[i] - 1e-4f);
        EXPECT_LT(rec->calls[i].stateTime, at[i] + kFrame + 1e-4f) << "fires in the frame that reaches it";
    }

    // Released mid-swing, before the impact: back to rest at once, no impact, no thud.
    ASSERT_TRUE(StepUntil([&] { return anim->IsInState("Swing") && anim->stateTime() > 0.15f; }));
    rec->calls.clear();
    anim->SetBool("IsKick", false);
    StepFrames(1);
    EXPECT_TRUE(anim->IsInState("Idle"));
    StepFrames(60);
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(AnimationTest, SpeedZeroFreezesTimeEventsAndTransitionsAndOneResumes) {
    auto [tool, anim, rec] = Make("Tool", ToolAnimator());
    anim->SetBool("IsKick", true);
    ASSERT_TRUE(StepUntil([&] { return !rec->calls.empty(); }));  // the whoosh has played
    ASSERT_EQ(rec->Names(), std::vector<std::string>{"PlayWaitAudio"});

    anim->speed = 0;
    const float frozenAt = anim->stateTime();
    const float pose = tool->transform().localEulerAngles().x;
    StepFrames(120);  // two seconds: far past the end of the swing
    EXPECT_EQ(anim->stateTime(), frozenAt);
    EXPECT_EQ(tool->transform().localEulerAngles().x, pose);
    EXPECT_TRUE(anim->IsInState("Swing")) << "no exit-time transition while frozen";
    EXPECT_EQ(rec->calls.size(), 1u);

    anim->speed = 1;
    StepFrames(25);
    EXPECT_EQ(rec->Names(), (std::vector<std::string>{"PlayWaitAudio", "Cut", "PlayKickAudio"}));

    // Frozen again, the released button does not end the swing until the tool is let go.
    ASSERT_TRUE(StepUntil([&] { return anim->IsInState("Swing") && anim->stateTime() > 0.15f; }));
    anim->speed = 0;
    anim->SetBool("IsKick", false);
    StepFrames(30);
    EXPECT_TRUE(anim->IsInState("Swing"));
    anim->speed = 1;
    StepFrames(1);
    EXPECT_TRUE(anim->IsInState("Idle"));
}

TEST_F(AnimationTest, TriggerIsConsumedByTheTransitionThatUsesIt) {
    auto [cam, anim, rec] = Make("Camera", CameraController());
    StepFrames(1);
    EXPECT_TRUE(anim->IsInState("Rest")) << "the named default state, not the first listed";

    anim->SetTrigger("IsUp");
    StepFrames(1);
    EXPECT_TRUE(anim->IsInState("Up"));
    EXPECT_FALSE(anim->GetBool("IsUp"));

    anim->SetTrigger("IsDown");
    StepFrames(1);
    EXPECT_TRUE(anim->IsInState("Down"));
    StepFrames(10);
    EXPECT_TRUE(anim->IsInState("Down")) << "a consumed IsUp must not bring the camera back up";

    // A trigger no transition can take yet stays set until one can.
    anim->SetTrigger("IsDown");
    StepFrames(10);
    EXPECT_TRUE(anim->GetBool("IsDown"));
    anim->SetTrigger("IsUp");
    StepFrames(1);
    EXPECT_TRUE(anim->IsInState("Up")) << "one transition a frame";
    StepFrames(1);
    EXPECT_TRUE(anim->IsInState("Down")) << "the waiting IsDown is taken from Up";
    EXPECT_FALSE(anim->GetBool("IsDown"));

    // A reset trigger moves nothing.
    anim->SetTrigger("IsUp");
    anim->ResetTrigger("IsUp");
    StepFrames(5);
    EXPECT_TRUE(anim->IsInState("Down"));
}

TEST_F(AnimationTest, LoopingClipFiresEveryEventOnEveryLoopAcrossTheWrap) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Wiggle";
    clip->length = 0.4f;
    clip->loop = true;
    clip->events = {{0.3f, "B", ""}, {0, "S", ""}, {0.12f, "A", ""}};  // listed out of order on purpose
    auto [o, anim, rec] = Make("Wiggler", SingleState(clip));

    // Steps of 0.25 s: the second, fourth and fifth cross the end of a loop.
    const std::vector<std::vector<std::string>> perFrame = {
        {"S", "A"},  // 0 .. 0.25
        {"B", "S"},  // 0.25 .. 0.4, wrap, 0 .. 0.1
        {"A", "B"},  // 0.1 .. 0.35
        {"S", "A"},  // 0.35 .. 0.4, wrap, 0 .. 0.2
        {"B", "S"},  // 0.2 .. 0.4, wrap, 0 .. 0.05
    };
    for (size_t i = 0; i < perFrame.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        rec->calls.clear();
        rt().Frame(0.25f);
        EXPECT_EQ(rec->Names(), perFrame[i]);
    }
    EXPECT_NEAR(anim->stateTime(), 0.05f, 1e-4f);
    EXPECT_NEAR(anim->normalizedTime(), 1.25f / 0.4f, 1e-3f) << "counts whole loops";
}

TEST_F(AnimationTest, TracksMoveChildrenByPathSwitchActiveAndClampAtTheEnd) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Rig";
    clip->length = 1;
    clip->tracks = {
        {"Arm/Hand", AnimatedProperty::LocalPositionY, {{0, 0}, {1, 2}}},
        {"", AnimatedProperty::LocalScaleX, {{0, 1}, {1, 3}}},
        {"Arm", AnimatedProperty::Active, {{0, 1}, {1, 0}}},
        // Past 90 degrees on one axis: the other two must stay 0, not flip to 180.
        {"Arm", AnimatedProperty::LocalEulerX, {{0, 0}, {1, 160}}},
        {"Badge", AnimatedProperty::AnchoredPositionX, {{0, -100}, {1, 100}}},
        {"Nowhere", AnimatedProperty::LocalPositionX, {{0, 5}}},  // a missing child is skipped
    };
    auto [rig, anim, rec] = Make("Rig", SingleState(clip));
    GameObject* arm = rt().CreateObject("Arm", rig);
    GameObject* hand = rt().CreateObject("Hand", arm);
    GameObject* badge = rt().CreateObject("Badge", rig);
    auto* rect = badge->AddComponent<RectTransform>();

    struct Sample {
        float dt;          // the step that reaches this clip time
        float handY, scaleX, armEulerX, badgeX;
        bool armActive;
    } samples[] = {
        {0.25f, 0.5f, 1.5f, 40, -50, true},
        {0.5f, 1.5f, 2.5f, 120, 50, false},
        {0.5f, 2, 3, 160, 100, false},  // 1.25 s: clamped at the last keys
    };
    for (auto& s : samples) {
        rt().Frame(s.dt);
        SCOPED_TRACE("clip time " + std::to_string(anim->stateTime()));
        EXPECT_NEAR(hand->transform().localPosition.y, s.handY, 1e-4f);
        EXPECT_NEAR(rig->transform().localScale.x, s.scaleX, 1e-4f);
        EXPECT_EQ(arm->activeSelf(), s.armActive);
        Quaternion want = Quaternion::Euler(s.armEulerX, 0, 0), got = arm->transform().localRotation;
        EXPECT_NEAR(std::abs(want.x * got.x + want.y * got.y + want.z * got.z + want.w * got.w), 1, 1e-4f);
        EXPECT_NEAR(rect->anchoredPosition.x, s.badgeX, 1e-3f);
    }
}

TEST_F(AnimationTest, DisabledOrInactiveAnimatorStandsStillAndCarriesOnWhenBack) {
    struct Case {
        const char* what;
        std::function<void(Animated&, bool)> hold;  // true: stop it, false: let it go
    } cases[] = {
        {"component disabled", [](Animated& a, bool stop) { a.anim->SetEnabled(!stop); }},
        {"object deactivated", [](Animated& a, bool stop) { a.object->SetActive(!stop); }},
        {"parent deactivated", [](Animated& a, bool stop) { a.object->transform().parent()->gameObject().SetActive(!stop); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* parent = rt().CreateObject(std::string("Holder ") + c.what);
        Animated a = Make(std::string("Tool ") + c.what, ToolAnimator());
        a.object->transform().SetParent(&parent->transform());
        a.anim->SetBool("IsKick", true);
        StepFrames(3);
        ASSERT_TRUE(a.anim->IsInState("Swing"));
        const float t = a.anim->stateTime();
        c.hold(a, true);
        StepFrames(60);
        EXPECT_EQ(a.anim->stateTime(), t);
        EXPECT_TRUE(a.receiver->calls.empty());
        c.hold(a, false);
        StepFrames(1);
        EXPECT_TRUE(a.anim->IsInState("Swing")) << "the state is kept through the pause";
        EXPECT_GT(a.anim->stateTime(), t);
    }
}

TEST_F(AnimationTest, HandlerRemovingTheAnimatedObjectMidEventStopsItsEventsAndOthersRunOn) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Fuse";
    clip->length = 0.2f;
    clip->loop = true;
    clip->events = {{0.1f, "Boom", ""}, {0.1f, "After", ""}};
    clip->tracks = {{"", AnimatedProperty::LocalPositionX, {{0, 0}, {0.2f, 1}}}};

    struct Case {
        const char* what;
        std::function<void(Runtime&, GameObject&)> remove;
        int afters;  // a removal at the frame's end leaves the rest of this frame's events
    } cases[] = {
        {"object removed at once", [](Runtime& r, GameObject& o) { r.DestroyImmediate(&o); }, 0},
        {"object removed at the frame's end", [](Runtime& r, GameObject& o) { r.Destroy(&o); }, 1},
        {"animator removed at the frame's end", [](Runtime& r, GameObject& o) { r.Destroy(o.GetComponent<Animator>()); }, 1},
        {"animator disabled", [](Runtime&, GameObject& o) { o.GetComponent<Animator>()->SetEnabled(false); }, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Animated bomb = Make("Bomb", SingleState(clip));
        Animated witness = Make("Witness", SingleState(clip));  // advanced after the bomb
        Ref<GameObject> bombRef(bomb.object);
        int booms = 0, afters = 0;
        bomb.receiver->onCall = [&, remove = c.remove](const std::string& name) {
            if (name == "Boom") {
                ++booms;
                remove(rt(), *bombRef);
            }
            if (name == "After") ++afters;
        };
        StepFrames(24);  // 0.4 s: two loops
        EXPECT_EQ(booms, 1) << "the removed animator fires nothing more";
        EXPECT_EQ(afters, c.afters);
        EXPECT_EQ(witness.receiver->Names(), (std::vector<std::string>{"Boom", "After", "Boom", "After"}));
        if (bombRef) rt().DestroyImmediate(bombRef.get());
        rt().DestroyImmediate(witness.object);
    }
}

TEST_F(AnimationTest, UnknownNamesLogOnceAndChangeNothing) {
    LogCapture log(dataDir + "/log.txt");
    auto [tool, anim, rec] = Make("Tool", ToolAnimator());
    StepFrames(1);
    log.Mark();
    anim->SetBool("IsKik", true);
    anim->SetBool("IsKik", true);
    anim->SetTrigger("IsKik");
    EXPECT_FALSE(anim->GetBool("IsKik"));
    EXPECT_EQ(anim->GetFloat("Power"), 0);
    EXPECT_EQ(anim->GetInteger("Power"), 0);
    anim->Play("Dance");
    anim->Play("Dance");
    StepFrames(30);
    EXPECT_TRUE(anim->IsInState("Idle"));
    EXPECT_FALSE(anim->HasParameter("IsKik"));
    EXPECT_EQ(log.RecentCount("'IsKik'"), 1);
    EXPECT_EQ(log.RecentCount("'Power'"), 1);
    EXPECT_EQ(log.RecentCount("'Dance'"), 1);

    // A keyframe event that nothing on the object takes is logged once, and play goes on.
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Stamp";
    clip->length = 0.2f;
    clip->loop = true;
    clip->events = {{0.05f, "SneakerTap", ""}};
    auto [sneaker, sAnim, sRec] = Make("Sneaker", SingleState(clip));
    StepFrames(60);
    EXPECT_EQ(log.RecentCount("'SneakerTap'"), 1);
    EXPECT_NEAR(sAnim->normalizedTime(), 1.0f / 0.2f, 0.1f);
}

// Records the fields the dump shows.
class FieldRecorder : public FieldVisitor {
public:
    std::vector<std::pair<std::string, FieldValue>> seen;
    void Visit(const char* name, const FieldValue& value) override { seen.emplace_back(name, value); }
    const FieldValue* Get(const std::string& name) const {
        for (auto& [n, v] : seen)
            if (n == name) return &v;
        return nullptr;
    }
};

TEST_F(AnimationTest, DumpShowsStateTimeSpeedAndParameters) {
    auto c = std::make_shared<AnimatorController>(*ToolAnimator());
    c->parameters.push_back({"Power", AnimatorParameter::Type::Float, 0.5f});
    c->parameters.push_back({"Combo", AnimatorParameter::Type::Int, 2});
    auto [tool, anim, rec] = Make("Tool", c);
    anim->SetBool("IsKick", true);
    anim->SetInteger("Combo", 3);
    anim->speed = 0.5f;
    StepFrames(13);  // one frame to enter the swing, twelve at half speed: 0.1 s in

    FieldRecorder f;
    anim->Fields(f);
    ASSERT_TRUE(f.Get("state") && f.Get("stateTime") && f.Get("speed"));
    EXPECT_EQ(std::get<std::string>(*f.Get("state")), "Swing");
    EXPECT_NEAR(std::get<double>(*f.Get("stateTime")), 0.1, 1e-4);
    EXPECT_EQ(std::get<double>(*f.Get("speed")), 0.5);
    ASSERT_TRUE(f.Get("IsKick") && f.Get("Power") && f.Get("Combo"));
    EXPECT_EQ(std::get<bool>(*f.Get("IsKick")), true);
    EXPECT_EQ(std::get<double>(*f.Get("Power")), 0.5);
    EXPECT_EQ(std::get<int64_t>(*f.Get("Combo")), 3);
}

TEST_F(AnimationTest, PlayRestartsAStateAndItsStartEventFiresOnTheNextAdvance) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Once";
    clip->length = 0.5f;
    clip->events = {{0, "S", ""}, {0.5f, "B", ""}};
    auto [o, anim, rec] = Make("Once", SingleState(clip));
    StepFrames(60);
    EXPECT_EQ(rec->Names(), (std::vector<std::string>{"S", "B"})) << "a clip that does not loop plays its events once";
    EXPECT_EQ(anim->stateTime(), 0.5f);
    EXPECT_GT(anim->normalizedTime(), 1.9f) << "normalised time runs on past the end";

    anim->Play("Play");
    EXPECT_EQ(anim->stateTime(), 0);
    rec->calls.clear();
    StepFrames(1);
    EXPECT_EQ(rec->Names(), std::vector<std::string>{"S"});
}

}  // namespace
}  // namespace bs::test
