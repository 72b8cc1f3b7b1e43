/*
 * Drives a tool's swing and its pusher through simulated time and checks what happens at chosen
 * moments. Each case calls Enter first, which loads a small scene built in code and records the
 * pusher's resting position. The swing cases set "IsKick" on the shared static animator, and the
 * clip's keyframes then raise sounds and the static strike request. The push cases call
 * AddToolForce directly and follow the pusher through its throw, its deactivation and its later
 * reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "ToolRoom.h"

namespace bs {
namespace {

class ToolSwing : public test::RuntimeFixture {
protected:
    ToolSwing() { withContent = false; }

    // A mode scene holding just the tool, optionally a gun whose animator drives the swing.
    void Enter(bool withGun = false) {
        // The builder runs when the scene is loaded, not here, so the tool and animator fields are
        // only filled after LoadScene. The flag is captured by value because the builder outlives
        // nothing it needs from the argument list.
        rt().RegisterScene("Level_2", [this, withGun](Runtime& r) {
            BuildPersistentServices(r);
            tool = test::BuildTool(r);
            toolAnimator = tool.controller->gameObject().AddComponent<Animator>();
            toolAnimator->runtimeAnimatorController = SwingController();
            if (withGun) {
                gunAnimator = r.CreateObject("Gun")->AddComponent<Animator>();
                gunAnimator->runtimeAnimatorController = SwingController();
                tool.controller->gunAnim = gunAnimator;
            }
        });
        // Holds the services but no tool, so whatever survives a load into it was not kept alive
        // by the tool's scene.
        rt().RegisterScene("Level_3", [](Runtime& r) { BuildPersistentServices(r); });
        LoadScene("Level_2");
        StepFrames(2);
        pusher = tool.pusher;
        // Taken after the first two frames, so FromRest measures from where the pusher settles
        // once the scene has started.
        start = pusher->transform().position();
    }

    // Rest until "IsKick", then a 0.3 s swing whose keyframes whoosh, strike and thump.
    static AnimatorControllerPtr SwingController() {
        auto swing = std::make_shared<AnimationClip>();
        swing->name = "Swing";
        swing->length = 0.3f;
        // The gaps between keyframes leave room for checks: 0.1 s into the swing only the whoosh
        // has fired, and at 0.25 s all three have.
        swing->events = {{0.05f, "PlayWaitAudio", ""}, {0.15f, "Cut", ""}, {0.2f, "PlayKickAudio", ""}};
        auto c = std::make_shared<AnimatorController>();
        c->parameters = {{"IsKick", AnimatorParameter::Type::Bool}};
        c->states = {{"Rest", nullptr}, {"Swing", swing}};
        c->transitions = {{"Rest", "Swing", {{"IsKick", AnimatorCondition::Mode::If}}},
                          {"Swing", "Rest", {{"IsKick", AnimatorCondition::Mode::IfNot}}}};
        return c;
    }

    Rigidbody& Body() { return *pusher->GetComponent<Rigidbody>(); }
    float FromRest() const { return Vector3::Distance(pusher->transform().position(), start); }

    test::ToolParts tool;
    Animator* toolAnimator = nullptr;
    Animator* gunAnimator = nullptr;
    Ref<GameObject> pusher;
    Vector3 start;
};

// The whole road of one blow with nothing under the tool: whoosh, the impact's request
// resolved as a miss at the next physics step, then the thump.
TEST_F(ToolSwing, SwingKeyframesWhooshStrikeAndThumpInOrder) {
    Enter();
    ASSERT_EQ(ToolController::toolAnim.get(), toolAnimator);
    // Empties the record of sounds, since the comparisons below expect exact lists.
    Heard();
    ToolController::toolAnim->SetBool("IsKick", true);
    Advance(0.1f);
    EXPECT_EQ(Heard(), std::vector<std::string>{"wipeSound"});
    EXPECT_FALSE(tool.woodBeside->activeSelf()) << "no blow before the impact keyframe";
    Advance(0.15f);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"stumpSound", "kickSound"}));
    EXPECT_TRUE(tool.woodBeside->activeSelf());
    EXPECT_FALSE(ToolController::isCut) << "the resolver took the request";
}

TEST_F(ToolSwing, TheImpactKeyframeRaisesTheStrikeRequest) {
    Enter();
    // No resolver here: the request stays up for whoever takes it.
    rt().DestroyImmediate(&tool.user->gameObject());
    ToolController::toolAnim->SetBool("IsKick", true);
    Advance(0.1f);
    EXPECT_FALSE(ToolController::isCut);
    // Now 0.2 s in, past the strike at 0.15 s.
    Advance(0.1f);
    EXPECT_TRUE(ToolController::isCut);
}

TEST_F(ToolSwing, InTheGunModeTheGunsAnimatorTakesTheSwing) {
    Enter(true);
    EXPECT_EQ(ToolController::toolAnim.get(), gunAnimator);
}

TEST_F(ToolSwing, AToolMadeFromATemplateOffersItsAnimatorAtOnce) {
    Enter();
    Animator* made = nullptr;
    rt().RegisterTemplate("Tools/Axe_1", [&made](Runtime& r) {
        GameObject* axe = r.CreateObject("Axe_1");
        // The controller is added before the animator, so at that moment the object has no
        // animator to offer.
        axe->AddComponent<ToolController>();
        made = axe->AddComponent<Animator>();
        return axe;
    });
    ASSERT_NE(rt().Instantiate("Tools/Axe_1"), nullptr);
    EXPECT_EQ(ToolController::toolAnim.get(), made) << "before the new tool's start step";
}

TEST_F(ToolSwing, APushThrowsThePusherAndRestsItHalfASecondLater) {
    Enter();
    // Without this check, the equality after the push could hold even if the push changed nothing.
    EXPECT_NE(rt().physics().gravity(), ForceController::kThrowGravity) << "gravity before the first push";
    tool.controller->AddToolForce();
    EXPECT_TRUE(pusher->activeSelf());
    EXPECT_EQ(rt().physics().gravity(), ForceController::kThrowGravity);
    Advance(0.1f);
    const Vector3 flying = pusher->transform().position();
    EXPECT_GT(flying.y, start.y + 0.2f) << "thrown up";
    EXPECT_GT(flying.x, start.x + 0.1f) << "and sideways";
    EXPECT_FALSE(Body().isKinematic);

    // At 0.25 s the push has ended but the reset, due at 0.5 s, has not come.
    Advance(0.15f);
    EXPECT_FALSE(pusher->activeSelf()) << "the push lasts 0.2 s";
    EXPECT_GT(FromRest(), 0.2f) << "inactive but not yet reset";

    Advance(0.3f);
    EXPECT_LT(FromRest(), 1e-4f);
    EXPECT_TRUE(Body().isKinematic);
    EXPECT_EQ(Body().velocity(), Vector3::Zero());

    // Gravity stays as the push left it, in every later scene.
    LoadScene("Level_3");
    StepFrames(2);
    EXPECT_EQ(rt().physics().gravity(), ForceController::kThrowGravity);
}

TEST_F(ToolSwing, ASecondPushPointThreeSecondsLaterIsEndedByTheFirstReset) {
    Enter();
    tool.controller->AddToolForce();
    Advance(0.3f);
    ASSERT_FALSE(pusher->activeSelf());
    const Vector3 leftAt = pusher->transform().position();
    ASSERT_GT(FromRest(), 0.2f);

    // Pushed at 0.3 s, so this push's own end falls at 0.5 s and its own reset at 0.8 s.
    tool.controller->AddToolForce();
    EXPECT_TRUE(pusher->activeSelf());
    Advance(0.05f);
    EXPECT_GT(pusher->transform().position().y, leftAt.y) << "thrown again from where the first left it";
    EXPECT_FALSE(Body().isKinematic);

    // 0.5 s after the first push: its reset, and the second push's end.
    Advance(0.2f);
    EXPECT_LT(FromRest(), 1e-4f);
    EXPECT_TRUE(Body().isKinematic);
    EXPECT_FALSE(pusher->activeSelf());

    // Reaches 0.95 s, beyond the second reset.
    Advance(0.4f);
    EXPECT_LT(FromRest(), 1e-4f) << "the second reset finds it at rest";
    EXPECT_TRUE(Body().isKinematic);
}

TEST_F(ToolSwing, APushWithinTheFirstLeavesThePusherActiveUntilTheFirstEnds) {
    Enter();
    tool.controller->AddToolForce();
    Advance(0.1f);
    tool.controller->AddToolForce();
    // At 0.22 s the first push is over, while the second, started at 0.1 s, would by itself last
    // until 0.3 s.
    Advance(0.12f);
    EXPECT_FALSE(pusher->activeSelf()) << "the first push's end comes first";
}

}  // namespace
}  // namespace bs
