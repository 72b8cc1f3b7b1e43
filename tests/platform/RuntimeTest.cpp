/*
 * Checks the order in which the runtime wakes, starts, steps and removes components, and how
 * scenes, timed steps, coroutines, templates, models, host calls and look-ups behave around that.
 * Recorder components write their lifecycle calls into a journal that the fixture points at its
 * own list, and tests compare positions and counts in it. Other tests use small components that
 * count or store what reached them. Calls that take effect at once are told apart from those that
 * wait for a frame, so the places where frames are stepped are part of each test.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "platform/render.h"

namespace bs::test {
namespace {

// Points at the running test's call list and is null outside a test. Recorder does not own it.
std::vector<std::string>* journal = nullptr;

// Writes every lifecycle call it gets into the journal as "Call:object".
class Recorder : public Component {
public:
    std::string Who() const { return gameObject().name; }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // Does nothing without a journal, so a component removed after the test body can still receive
    // its calls.
    void Note(const char* what) {
        if (journal) journal->push_back(std::string(what) + ":" + Who());
    }
};

// Keeps the first copy across scene changes; a later copy removes its own object.
class Keeper : public Component {
public:
    static inline InstanceSlot<Keeper> Instance{"Keeper"};
    int starts = 0;
    void Awake() override {
        // The test against this lets a Keeper already in the slot pass. A copy has to return right
        // after removing its object: going on would put the removed copy into the slot in place of
        // the first and mark its object as persistent.
        if (Instance && Instance.get() != this) {
            runtime().DestroyImmediate(&gameObject());
            return;
        }
        Instance = this;
        runtime().DontDestroyOnLoad(&gameObject());
    }
    void Start() override { ++starts; }
};

class RuntimeTest : public RuntimeFixture {
protected:
    RuntimeTest() { withContent = false; }
    void SetUp() override {
        RuntimeFixture::SetUp();
        // Connected after the base set-up, so the list starts empty for the test body.
        journal = &calls;
    }
    void TearDown() override {
        // Disconnected before the base tears down. The list is a member of this class and dies
        // before the base class part does, so later removal calls must not reach it.
        journal = nullptr;
        RuntimeFixture::TearDown();
    }
    // A call that was never made gets SIZE_MAX and so sorts after every recorded one. In an
    // "earlier than" check a missing left side fails, while a missing right side passes; where
    // presence matters, check it separately with Count or ASSERT_NE.
    size_t IndexOf(const std::string& call) const {
        auto it = std::find(calls.begin(), calls.end(), call);
        return it == calls.end() ? SIZE_MAX : static_cast<size_t>(it - calls.begin());
    }
    int Count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    std::vector<std::string> calls;
};

TEST_F(RuntimeTest, SceneLoadCreatesEveryObjectBeforeAnyStart) {
    rt().RegisterScene("A", [](Runtime& r) {
        for (const char* n : {"a1", "a2", "a3"}) r.CreateObject(n)->AddComponent<Recorder>();
        GameObject* sleeper = r.CreateObject("sleeper");
        sleeper->AddComponent<Recorder>();
        // Switched off only after its Recorder was added, yet Awake must not have run: objects
        // made by a scene's builder are not woken until the builder is done.
        sleeper->SetActive(false);
    });
    rt().RegisterScene("B", [](Runtime& r) { r.CreateObject("b1")->AddComponent<Recorder>(); });

    // No frame has been stepped yet, so the list holds waking calls alone. Each object gets Awake
    // and OnEnable together before the next object is woken, in creation order.
    LoadScene("A");
    EXPECT_EQ(calls, (std::vector<std::string>{"Awake:a1", "OnEnable:a1", "Awake:a2", "OnEnable:a2", "Awake:a3",
                                               "OnEnable:a3"}));
    StepFrames(2);
    size_t firstStart = IndexOf("Start:a1");
    ASSERT_NE(firstStart, SIZE_MAX);
    EXPECT_LT(IndexOf("Start:a3"), IndexOf("FixedUpdate:a1"));
    EXPECT_LT(IndexOf("Start:a3"), IndexOf("Update:a1"));
    EXPECT_EQ(Count("Awake:sleeper"), 0) << "an inactive object is not woken";

    rt().Find("a1");  // finding sees active objects only
    EXPECT_EQ(rt().Find("sleeper"), nullptr);

    // Emptied so that the positions and counts below come from the change to B alone.
    calls.clear();
    LoadScene("B");
    EXPECT_LT(IndexOf("OnDestroy:a1"), IndexOf("Awake:b1"));
    EXPECT_EQ(Count("OnDisable:a2"), 1);
    EXPECT_EQ(Count("OnDestroy:sleeper"), 0) << "a never-woken object gets no removal call";
    EXPECT_EQ(rt().activeSceneName(), "B");
}

TEST_F(RuntimeTest, ActivationWakesOnceAndStartsBeforeTheNextUpdate) {
    GameObject* o = rt().CreateObject("late");
    // Inactive before the component is added, so adding it does not wake it.
    o->SetActive(false);
    o->AddComponent<Recorder>();
    StepFrames(1);
    EXPECT_TRUE(calls.empty());
    // Three switches without a frame between them: OnEnable and OnDisable answer each switch at
    // once, giving two and one, while Awake comes with the first activation only and Start waits
    // for the next frame, giving one each.
    o->SetActive(true);
    o->SetActive(false);
    o->SetActive(true);
    StepFrames(1);
    EXPECT_EQ(Count("Awake:late"), 1);
    EXPECT_EQ(Count("OnEnable:late"), 2);
    EXPECT_EQ(Count("OnDisable:late"), 1);
    EXPECT_EQ(Count("Start:late"), 1);
    EXPECT_LT(IndexOf("Start:late"), IndexOf("Update:late"));

    // A disabled component stands still; the object's other state is untouched.
    o->GetComponent<Recorder>()->SetEnabled(false);
    // Cleared after disabling, because the earlier frame already left an Update in the list.
    calls.clear();
    StepFrames(3);
    EXPECT_EQ(Count("Update:late"), 0);
}

TEST_F(RuntimeTest, PersistentKeeperSurvivesSceneChangesAndCopiesRemoveThemselves) {
    rt().RegisterScene("Home", [](Runtime& r) {
        r.CreateObject("Keeper")->AddComponent<Keeper>();
        r.CreateObject("Scenery");
    });
    LoadScene("Home");
    StepFrames(1);
    Keeper* first = Keeper::Instance.get();
    ASSERT_NE(first, nullptr);
    // Each visit runs the builder again and makes another Keeper, whose Awake finds the slot taken
    // and removes its object. The same pointer, a count of one and a single start together show
    // that the first copy was neither replaced nor started again.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        LoadScene("Home");
        StepFrames(2);
        EXPECT_EQ(Keeper::Instance.get(), first);
        EXPECT_EQ(rt().FindObjectsOfType<Keeper>().size(), 1u);
        EXPECT_NE(rt().Find("Scenery"), nullptr) << "scene objects are rebuilt";
    }
    EXPECT_EQ(first->starts, 1) << "copies got no start step";
}

// Three ways of removal: Destroy takes effect at the end of the frame, DestroyImmediate before it
// returns, and Destroy with a delay once the time has run out, here still there at 0.45 and gone
// by 0.55 seconds. A reference to a component goes false along with its object.
TEST_F(RuntimeTest, RefsTestFalseOnceTheTargetIsRemoved) {
    GameObject* a = rt().CreateObject("a");
    Ref<GameObject> ra = a;
    Ref<Recorder> rc = a->AddComponent<Recorder>();
    rt().Destroy(a);
    EXPECT_TRUE(ra) << "removal waits for the end of the frame";
    StepFrames(1);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rc);

    GameObject* b = rt().CreateObject("b");
    Ref<GameObject> rb = b;
    rt().DestroyImmediate(b);
    EXPECT_FALSE(rb);

    GameObject* c = rt().CreateObject("c");
    Ref<GameObject> rcObj = c;
    rt().Destroy(c, 0.5f);
    Advance(0.45f);
    EXPECT_TRUE(rcObj);
    Advance(0.1f);
    EXPECT_FALSE(rcObj);
}

TEST_F(RuntimeTest, ObjectRemovedInItsCreationGetsNoStart) {
    class SelfRemover : public Recorder {
    public:
        void Awake() override {
            // Noted before the removal, because the note reads the object's name.
            Recorder::Awake();
            runtime().DestroyImmediate(&gameObject());
        }
    };
    rt().RegisterScene("S", [](Runtime& r) {
        GameObject* o = r.CreateObject("gone");
        o->AddComponent<SelfRemover>();
        o->AddComponent<Recorder>();
    });
    LoadScene("S");
    StepFrames(2);
    // Both components would write the same "Awake:gone", so a count of one shows that the second
    // was left out.
    EXPECT_EQ(Count("Awake:gone"), 1) << "the second component is never woken";
    EXPECT_EQ(Count("Start:gone"), 0);
    EXPECT_EQ(Count("Update:gone"), 0);
}

// Counts timed steps and coroutine steps separately, so a test can see which of the two ran.
class Stepper : public Component {
public:
    int steps = 0;
    int routineSteps = 0;
    Routine WaitThenCount(float seconds) {
        co_await WaitForSeconds{seconds};
        ++routineSteps;
    }
};

// Both are due at 1.0 second and the object goes inactive at 0.5. By 1.5 the timed step has run
// and the coroutine has not. Reactivating does not resume the old coroutine: the final count is 1,
// from the new one alone, though the old wait would long be over.
TEST_F(RuntimeTest, TimedStepsSurviveDeactivationWhileRoutinesStop) {
    GameObject* o = rt().CreateObject("o");
    auto* s = o->AddComponent<Stepper>();
    s->Invoke("Count", 1.0f, [s] { ++s->steps; });
    s->StartCoroutine(s->WaitThenCount(1.0f));
    Advance(0.5f);
    o->SetActive(false);
    Advance(1.0f);
    EXPECT_EQ(s->steps, 1);
    EXPECT_EQ(s->routineSteps, 0);

    // Reactivated, a new routine runs to its end.
    o->SetActive(true);
    s->StartCoroutine(s->WaitThenCount(0.25f));
    Advance(0.3f);
    EXPECT_EQ(s->routineSteps, 1);
}

TEST_F(RuntimeTest, TimedStepsNeverCompleteInTheirOwnFrameAndCancelByName) {
    auto* s = rt().CreateObject("o")->AddComponent<Stepper>();
    StepFrames(1);
    // The weights 1, 10 and 100 make the sum tell which steps ran. A delay of zero still waits for
    // the next frame, so steps is 0 right after the call and 1 one frame later.
    s->Invoke("Now", 0.0f, [s] { ++s->steps; });
    s->Invoke("Later", 0.5f, [s] { s->steps += 10; });
    s->Invoke("Later", 0.6f, [s] { s->steps += 100; });
    EXPECT_TRUE(s->IsInvoking("Later"));
    EXPECT_EQ(s->steps, 0);
    StepFrames(1);
    EXPECT_EQ(s->steps, 1);
    // One cancel takes away both entries of that name; if either had stayed, the sum would rise to
    // 11 or 101 during the next second.
    s->CancelInvoke("Later");
    EXPECT_FALSE(s->IsInvoking("Later"));
    Advance(1.0f);
    EXPECT_EQ(s->steps, 1);

    // Removal cancels everything the component scheduled.
    s->Invoke("Orphan", 0.1f, [s] { ++s->steps; });
    rt().DestroyImmediate(&s->gameObject());
    Advance(0.5f);  // would touch freed memory under the sanitizer build if it ran
}

// At half speed one scaled second takes two seconds of Advance: after 1.9 only 0.95 has passed for
// the component, after 2.1 it is 1.05. Timed steps and coroutine waits must follow the same clock.
TEST_F(RuntimeTest, TimedStepsAndWaitsRunOnScaledTime) {
    auto* s = rt().CreateObject("o")->AddComponent<Stepper>();
    rt().time.timeScale = 0.5f;
    s->Invoke("Half", 1.0f, [s] { ++s->steps; });
    s->StartCoroutine(s->WaitThenCount(1.0f));
    Advance(1.9f);
    EXPECT_EQ(s->steps, 0);
    EXPECT_EQ(s->routineSteps, 0);
    Advance(0.2f);
    EXPECT_EQ(s->steps, 1);
    EXPECT_EQ(s->routineSteps, 1);
}

TEST_F(RuntimeTest, BackgroundLoadHoldsAtTheActivationMark) {
    rt().RegisterScene("Here", [](Runtime& r) { r.CreateObject("here"); });
    rt().RegisterScene("There", [](Runtime& r) { r.CreateObject("there"); });
    LoadScene("Here");
    // A scene that was never registered yields no operation, so callers have to test the result
    // before using it.
    EXPECT_EQ(rt().LoadSceneAsync("Nowhere"), nullptr);
    auto op = rt().LoadSceneAsync("There");
    ASSERT_TRUE(op);
    // Cleared before any frame is stepped, so the load cannot activate in between. However many
    // frames pass, progress stays at exactly 0.9f and the old scene remains until the flag is set
    // again; the next frame then completes the change.
    op->allowSceneActivation = false;
    StepFrames(30);
    EXPECT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(rt().activeSceneName(), "Here");
    op->allowSceneActivation = true;
    StepFrames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(rt().activeSceneName(), "There");
    EXPECT_NE(rt().Find("there"), nullptr);
    EXPECT_EQ(rt().Find("here"), nullptr);
}

TEST_F(RuntimeTest, UnknownSceneLeavesTheCurrentSceneRunning) {
    rt().RegisterScene("Here", [](Runtime& r) { r.CreateObject("here")->AddComponent<Recorder>(); });
    LoadScene("Here");
    // Calls the runtime directly with a name no scene was registered under. The request must be
    // dropped without removing anything, and the old scene's updates must go on.
    rt().LoadScene("Level_8");
    StepFrames(2);
    EXPECT_EQ(rt().activeSceneName(), "Here");
    EXPECT_EQ(Count("OnDestroy:here"), 0);
    EXPECT_GT(Count("Update:here"), 0);
}

TEST_F(RuntimeTest, TemplateCopiesAreNamedCloneAndWokenAfterBuilding) {
    class Configured : public Component {
    public:
        int speed = 0;
        // Starts at -1 so that three outcomes can be told apart: -1 if Awake never ran, 0 if it
        // ran before the builder set the speed, and 7 if it ran afterwards.
        int seenInAwake = -1;
        void Awake() override { seenInAwake = speed; }
    };
    rt().RegisterTemplate("Items/Stump", [](Runtime& r) {
        GameObject* root = r.CreateObject("Stump");
        root->AddComponent<Configured>()->speed = 7;
        r.CreateObject("Bark", root);
        return root;
    });
    GameObject* parent = rt().CreateObject("Belt");
    parent->transform().localPosition = {0, 1, 0};
    GameObject* copy = rt().Instantiate("Items/Stump", {2, 0, 0}, Quaternion::Identity(), &parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Stump(Clone)");
    EXPECT_EQ(copy->GetComponent<Configured>()->seenInAwake, 7) << "fields set by the builder are seen in Awake";
    EXPECT_NE(copy->transform().Find("Bark"), nullptr);
    // The position given to Instantiate is in world space. The parent sits at y = 1, so the copy
    // ends up at 2, 0, 0 in the world and not at 2, 1, 0.
    EXPECT_EQ(copy->transform().position(), Vector3(2, 0, 0));
    EXPECT_EQ(rt().Instantiate("Items/Missing"), nullptr);
}

TEST_F(RuntimeTest, ModelMadeAtItsFirstLoadIsBuiltOnceAndKept) {
    int built = 0;
    // The maker counts its runs through a reference to a local variable, so it must not be run
    // once the test body has ended.
    rt().RegisterModel("Tools/Axe", Runtime::ModelMaker([&built] {
        ++built;
        auto model = std::make_shared<ModelAsset>();
        model->localScale = {2, 2, 2};
        return std::shared_ptr<const ModelAsset>(std::move(model));
    }));
    rt().RegisterModel("Tools/Broken", Runtime::ModelMaker([] { return std::shared_ptr<const ModelAsset>(); }));
    EXPECT_TRUE(rt().HasModel("Tools/Axe"));
    EXPECT_EQ(built, 0) << "nothing is built before it is asked for";
    const ModelAsset* first = rt().LoadModel("Tools/Axe");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->localScale, Vector3(2, 2, 2));
    EXPECT_EQ(rt().LoadModel("Tools/Axe"), first) << "the same model, not a second one";
    EXPECT_EQ(built, 1);
    // The maker returns a null pointer. Before it is asked the name is registered; after the
    // failed load it counts as unknown.
    EXPECT_EQ(rt().LoadModel("Tools/Broken"), nullptr);
    EXPECT_FALSE(rt().HasModel("Tools/Broken")) << "a maker that built nothing leaves no model behind";
    // A model registered made replaces a maker not yet asked.
    rt().RegisterModel("Tools/Saw", Runtime::ModelMaker([&built] {
        ++built;
        return std::make_shared<const ModelAsset>();
    }));
    auto saw = std::make_shared<ModelAsset>();
    saw->localScale = {3, 3, 3};
    rt().RegisterModel("Tools/Saw", std::shared_ptr<const ModelAsset>(saw));
    EXPECT_EQ(rt().LoadModel("Tools/Saw"), saw.get());
    // Still 1: the saw's maker was replaced before anyone asked for the model, so it never ran.
    EXPECT_EQ(built, 1);
}

TEST_F(RuntimeTest, HostReachesOnlyTheOperationsOfferedToIt) {
    class Receiver : public Component {
    public:
        std::string got;
        void Awake() override {
            // The last argument opens the operation to the host; left out, as for "Internal", the
            // operation exists but HostCallback refuses it and returns false. The text in got also
            // shows that the refused call did not run the function.
            DefineOperation("Offered", [this](std::string_view v) { got += "offered:" + std::string(v); }, true);
            DefineOperation("Internal", [this](std::string_view) { got += "internal"; });
        }
    };
    auto* r = rt().CreateObject("Target")->AddComponent<Receiver>();
    EXPECT_TRUE(rt().HostCallback("Target", "Offered", "42"));
    EXPECT_FALSE(rt().HostCallback("Target", "Internal", ""));
    EXPECT_FALSE(rt().HostCallback("Nobody", "Offered", ""));
    EXPECT_EQ(r->got, "offered:42");
}

TEST_F(RuntimeTest, FocusChangesReachActiveComponents) {
    class FocusWatcher : public Component {
    public:
        std::vector<bool> seen;
        void OnApplicationFocus(bool f) override { seen.push_back(f); }
    };
    auto* w = rt().CreateObject("w")->AddComponent<FocusWatcher>();
    // Both changes are queued before a single frame. They must arrive one by one and in order, not
    // be merged into the last state.
    rt().QueueFocusChange(false);
    rt().QueueFocusChange(true);
    StepFrames(1);
    EXPECT_EQ(w->seen, (std::vector<bool>{false, true}));
}

TEST_F(RuntimeTest, ClassWideStateStartsOverWithEachApplication) {
    // Static, so the same object lives through Boot. Its return to 0, the value it was built with,
    // therefore comes from the new application and not from a new variable.
    static ClassWide<float> timer{0.0f};
    timer += 12.5f;
    EXPECT_EQ(static_cast<float>(timer), 12.5f);
    Boot();
    EXPECT_EQ(static_cast<float>(timer), 0.0f);
}

// Many component classes, more than the look-ups' table of classes has slots, half of
// them marked by a common base: each class is asked about once and then known.
class Marked : public Component {};
// Each number makes a class of its own, so 150 numbers give 300 distinct component types across
// the two templates.
template <int N>
class PlainPart : public Component {};
template <int N>
class MarkedPart : public Marked {};

// The folds run left to right, which fixes the layout the test relies on: PlainPart<N> is
// component N, and the marked parts follow in number order, so MarkedPart<N> is entry N of the
// marked ones.
template <int... N>
void AddParts(GameObject& o, std::integer_sequence<int, N...>) {
    (o.AddComponent<PlainPart<N>>(), ...);
    (o.AddComponent<MarkedPart<N>>(), ...);
}

TEST_F(RuntimeTest, ComponentLookUpsAnswerAsACastOfEachComponentWould) {
    GameObject* o = rt().CreateObject("Parts");
    AddParts(*o, std::make_integer_sequence<int, 150>{});
    std::vector<Marked*> expected;
    // The expected answer is gathered with a plain cast of each component, independent of the
    // look-ups under test.
    for (auto& c : o->Components())
        if (auto* m = dynamic_cast<Marked*>(c.get())) expected.push_back(m);
    ASSERT_EQ(expected.size(), 150u);
    // Twice: the second pass answers from what the first learned.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(o->GetComponents<Marked>(), expected);
        EXPECT_EQ(o->GetComponent<Marked>(), expected.front());
        EXPECT_EQ(o->GetComponent<PlainPart<149>>(), dynamic_cast<PlainPart<149>*>(o->Components()[149].get()));
        EXPECT_EQ(o->GetComponent<MarkedPart<0>>(), expected.front());
        // A class the object does not have is asked for in both passes too, so a remembered "no"
        // is tested as well as a remembered "yes".
        EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    }

    // Nested children, depth first in order, the inactive ones only when asked for.
    GameObject* top = rt().CreateObject("Top");
    GameObject* mid = rt().CreateObject("Mid");
    GameObject* deep = rt().CreateObject("Deep");
    GameObject* side = rt().CreateObject("Side");
    // Builds Top with the children Mid and Side, and Deep under Mid. Depth first therefore means
    // Top, Deep, Side.
    mid->transform().SetParent(&top->transform());
    deep->transform().SetParent(&mid->transform());
    side->transform().SetParent(&top->transform());
    Marked* atDeep = deep->AddComponent<MarkedPart<3>>();
    Marked* atSide = side->AddComponent<MarkedPart<4>>();
    top->AddComponent<PlainPart<3>>();
    Marked* atTop = top->AddComponent<MarkedPart<5>>();
    EXPECT_EQ(top->GetComponentsInChildren<Marked>(), (std::vector<Marked*>{atTop, atDeep, atSide}));
    // Deep is not switched off itself; it drops out because its parent is inactive.
    mid->SetActive(false);
    EXPECT_EQ(top->GetComponentsInChildren<Marked>(), (std::vector<Marked*>{atTop, atSide}));
    EXPECT_EQ(top->GetComponentsInChildren<Marked>(true), (std::vector<Marked*>{atTop, atDeep, atSide}));
    EXPECT_EQ(top->GetComponentInChildren<MarkedPart<4>>(), atSide);
    rt().DestroyImmediate(side);
    EXPECT_EQ(top->GetComponentsInChildren<Marked>(true), (std::vector<Marked*>{atTop, atDeep}));
    // One match sits on the first object and one on Top, and they are expected in the order their
    // objects were created. The static casts are valid because both were added as MarkedPart<5>.
    EXPECT_EQ(rt().FindObjectsOfType<MarkedPart<5>>(),
              (std::vector<MarkedPart<5>*>{static_cast<MarkedPart<5>*>(expected[5]), static_cast<MarkedPart<5>*>(atTop)}));
}

}  // namespace
}  // namespace bs::test
