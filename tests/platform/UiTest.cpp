/*
 * Checks the interface layer through a running fixture: where rects end up, which object a point
 * hits, and what buttons, drags, toggles and sliders do about it. A test builds a small canvas
 * tree with MakeCanvas and Place, then feeds pointer samples through the runtime one frame at a
 * time, so input takes the hit test and event path instead of direct calls. Recorder components
 * and listener lambdas collect what arrives, in order, for comparison with an expected list. Tests
 * that loop over a table destroy their canvas at the end of a row, so that the next row's points
 * meet its own objects.
 */
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Fixture.h"

namespace bs {
namespace {

// Records the interface events it is handed, with their deltas.
class Recorder : public Component {
public:
    // InterfaceEvents returns this mask, so a test picks the events it wants by assigning it. The
    // default asks for the three drag events and leaves presses to other components on the path.
    unsigned bits = kBeginDrag | kDrag | kEndDrag;
    // Runs parallel to deltas: Note appends to both, so names[i] and deltas[i] describe the same
    // event. DragSum depends on the two staying the same length.
    std::vector<std::string> names;
    std::vector<Vector2> deltas;

    unsigned InterfaceEvents() const override { return bits; }
    void OnPointerDown(const PointerEvent& e) override { Note("down", e); }
    void OnPointerUp(const PointerEvent& e) override { Note("up", e); }
    void OnPointerClick(const PointerEvent& e) override { Note("click", e); }
    void OnBeginDrag(const PointerEvent& e) override { Note("begin", e); }
    void OnDrag(const PointerEvent& e) override { Note("drag", e); }
    void OnEndDrag(const PointerEvent& e) override { Note("end", e); }

    int Count(const std::string& n) const { return static_cast<int>(std::count(names.begin(), names.end(), n)); }
    // Adds the deltas of "drag" entries and leaves out those of "begin" and "end", so motion
    // reported with those two would be missing from the sum if no drag event carried it as well.
    Vector2 DragSum() const {
        Vector2 s;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == "drag") s += deltas[i];
        return s;
    }

private:
    void Note(const char* n, const PointerEvent& e) {
        names.emplace_back(n);
        deltas.push_back(e.delta);
    }
};

class Ui : public test::RuntimeFixture {
protected:
    // Set in the constructor because gtest runs it before SetUp, so the flag already holds when
    // the base fixture prepares itself.
    Ui() { withContent = false; }

    // A higher sortingOrder puts the canvas in front for hit tests. A match of 0 scales by the
    // screen's width, 1 by its height, and 0.5 blends the two.
    GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0, float match = 0.5f) {
        GameObject* o = rt().CreateObject(name);
        o->AddComponent<RectTransform>();
        auto* c = o->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        c->matchWidthOrHeight = match;
        return o;
    }

    // A rect at canvas units (x, y, w, h) measured from the parent's bottom-left corner.
    GameObject* Place(const std::string& name, GameObject* parent, float x, float y, float w, float h,
                      bool image = true) {
        GameObject* o = rt().CreateObject(name, parent);
        auto* r = o->AddComponent<RectTransform>();
        // With both anchors and the pivot at the parent's bottom-left corner, anchoredPosition is
        // the rect's own corner and sizeDelta its full size. A stretched anchor would make
        // sizeDelta a difference from the parent's size instead.
        r->SetAnchors({0, 0}, {0, 0});
        r->pivot = {0, 0};
        r->anchoredPosition = {x, y};
        r->sizeDelta = {w, h};
        // The image is what makes the object a target for the pointer. Passing false gives a rect
        // that takes part in layout but is not hit.
        if (image) o->AddComponent<Image>();
        return o;
    }

    // One call is one frame of input. The sample has to be set before the step, since the frame is
    // what turns it into events.
    void Pointer(bool held, Vector2 p) {
        rt().SetInput(InputSample{held, p});
        StepFrames(1);
    }
    // Press and release need a frame of their own, because the change of held between two samples
    // is what tells them apart.
    void Tap(Vector2 p) {
        Pointer(true, p);
        Pointer(false, p);
    }
};

// Compares within a tolerance because scaled rects come out of float products such as 1306.667,
// which exact equality would reject.
void ExpectRect(const Rect& got, const Rect& want, float tol = 0.01f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.width, want.width, tol);
    EXPECT_NEAR(got.height, want.height, tol);
}

void ExpectPoint(Vector2 got, Vector2 want, float tol = 0.01f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

struct RectSetup {
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    float scale = 1;
};

// Overwrites the whole layout of an object made by Place, including its anchors and pivot, so the
// zeros given to Place do not matter. The scale goes on the transform, not the rect, and leaves z
// at 1.
void Apply(GameObject& o, const RectSetup& s) {
    auto* r = o.GetComponent<RectTransform>();
    r->SetAnchors(s.anchorMin, s.anchorMax);
    r->pivot = s.pivot;
    r->anchoredPosition = s.anchoredPosition;
    r->sizeDelta = s.sizeDelta;
    o.transform().localScale = {s.scale, s.scale, 1};
}

// Worked example, the first row: the anchor is at (540, 960) and the offset moves the pivot to
// (640, 910). Half of 200 x 100 is taken off, which gives the corner (540, 860). The row with a
// negative width has anchors 216 apart and a size delta of -400, so the width is -184 and x is 540
// + 92 = 632; it is not clamped to zero.
TEST_F(Ui, RectsFollowAnchorsPivotParentAndScreen) {
    constexpr Vector2 C{0.5f, 0.5f};
    // The blend is geometric. An arithmetic mean would be 1.0625, and the 1080-pixel width would
    // then give about 1016.5 canvas units instead of 1018.2, well outside the tolerance.
    constexpr float kHalfWay = 1.0606602f;  // sqrt(1 * 1.125): half-way between the width and height matches
    struct Case {
        const char* what;
        Vector2 screen;
        float match;
        // Left empty, the item hangs directly under the canvas. Otherwise a holder with this
        // layout comes between them.
        std::optional<RectSetup> parent;
        RectSetup child;
        // In canvas units, which do not change with a uniformly smaller or larger screen. The
        // half-size row expects the same canvasRect as the first row but half its screenRect.
        Rect canvasRect;
        Rect screenRect;
        // The pivot's position in pixels, which is not the rect's corner unless the pivot is (0,
        // 0).
        Vector2 screenPivot;
    } cases[] = {
        {"centre anchor with an offset", {1080, 1920}, 0.5f, {}, {C, C, C, {100, -50}, {200, 100}},
         {540, 860, 200, 100}, {540, 860, 200, 100}, {640, 910}},
        {"top-right corner anchor and pivot", {1080, 1920}, 0.5f, {}, {{1, 1}, {1, 1}, {1, 1}, {-20, -30}, {300, 150}},
         {760, 1740, 300, 150}, {760, 1740, 300, 150}, {1060, 1890}},
        {"stretch with a negative size delta", {1080, 1920}, 0.5f, {}, {{0, 0}, {1, 1}, C, {0, 0}, {-100, -200}},
         {50, 100, 980, 1720}, {50, 100, 980, 1720}, {540, 960}},
        {"size delta beyond the anchors keeps a negative width", {1080, 1920}, 0.5f, {},
         {{0.4f, 0}, {0.6f, 1}, C, {0, 0}, {-400, 0}}, {632, 0, -184, 1920}, {632, 0, -184, 1920}, {540, 960}},
        {"nested in a bottom-left parent", {1080, 1920}, 0.5f,
         RectSetup{{0, 0}, {0, 0}, {0, 0}, {100, 200}, {400, 300}}, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {100, 50}},
         {250, 440, 100, 50}, {250, 440, 100, 50}, {300, 490}},
        {"own scale shrinks about the pivot", {1080, 1920}, 0.5f, {}, {C, C, {0, 0}, {0, 0}, {200, 100}, 0.5f},
         {540, 960, 100, 50}, {540, 960, 100, 50}, {540, 960}},
        {"a parent's scale carries its children", {1080, 1920}, 0.5f, RectSetup{C, C, C, {0, 0}, {400, 400}, 0.5f},
         {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100}}, {590, 1010, 50, 50}, {590, 1010, 50, 50}, {640, 1060}},
        {"half-size screen", {540, 960}, 0.5f, {}, {C, C, C, {100, -50}, {200, 100}},
         {540, 860, 200, 100}, {270, 430, 100, 50}, {320, 455}},
        {"1440 x 2560 screen", {1440, 2560}, 0.5f, {}, {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100}},
         {980, 1820, 100, 100}, {1306.667f, 2426.667f, 133.333f, 133.333f}, {1440, 2560}},
        {"taller screen matching the width", {1080, 2160}, 0, {}, {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100}},
         {980, 2060, 100, 100}, {980, 2060, 100, 100}, {1080, 2160}},
        {"taller screen matching the height", {1080, 2160}, 1, {}, {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100}},
         {860, 1820, 100, 100}, {967.5f, 2047.5f, 112.5f, 112.5f}, {1080, 2160}},
        {"taller screen blending both", {1080, 2160}, 0.5f, {}, {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100}},
         {1080 / kHalfWay - 100, 2160 / kHalfWay - 100, 100, 100},
         {1080 - 100 * kHalfWay, 2160 - 100 * kHalfWay, 100 * kHalfWay, 100 * kHalfWay}, {1080, 2160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt().ui().SetScreenSize(c.screen);
        GameObject* canvas = MakeCanvas("Canvas", 0, c.match);
        GameObject* holder = canvas;
        if (c.parent) {
            holder = Place("Parent", canvas, 0, 0, 0, 0, false);
            Apply(*holder, *c.parent);
        }
        GameObject* item = Place("Item", holder, 0, 0, 0, 0, false);
        Apply(*item, c.child);
        auto* r = item->GetComponent<RectTransform>();

        // Found through the holder too, so the lookup has to climb more than one level in the rows
        // with a parent.
        EXPECT_EQ(r->RootCanvas(), canvas->GetComponent<Canvas>());
        ExpectRect(r->CanvasRect(), c.canvasRect);
        ExpectRect(r->ScreenRect(), c.screenRect);
        ExpectPoint(r->ScreenPosition(), c.screenPivot);
        rt().DestroyImmediate(canvas);
    }
}

TEST_F(Ui, CanvasCoversTheScreenAndObjectsOutsideHaveNoRect) {
    rt().ui().SetScreenSize({540, 960});
    GameObject* canvas = MakeCanvas("Canvas");
    ExpectRect(canvas->GetComponent<RectTransform>()->CanvasRect(), {0, 0, 1080, 1920});
    ExpectRect(canvas->GetComponent<RectTransform>()->ScreenRect(), {0, 0, 540, 960});

    GameObject* loose = rt().CreateObject("Loose");
    auto* r = loose->AddComponent<RectTransform>();
    // The size is not zero, so an empty ScreenRect has to come from the missing canvas and not
    // from an empty rect.
    r->sizeDelta = {300, 300};
    EXPECT_EQ(r->RootCanvas(), nullptr);
    ExpectRect(r->ScreenRect(), {});
    loose->AddComponent<Image>();
    EXPECT_EQ(rt().ui().HitTest({0, 0}), nullptr) << "a loose image is not under any canvas";
}

TEST_F(Ui, HitTestFindsTheTopmostRaycastTarget) {
    // Created first but sorted above everything else.
    GameObject* popupCanvas = MakeCanvas("PopupCanvas", 5);
    Place("Popup", popupCanvas, 300, 300, 300, 300);

    GameObject* canvas = MakeCanvas("Canvas", 0);
    // Reaches up to y = 960 across the full width, so a probe that passes through a skipped object
    // lands here. A result of "Back" therefore shows that the object above was ignored, not that
    // the point missed it.
    Place("Back", canvas, 0, 0, 1080, 960);
    GameObject* left = Place("Left", canvas, 20, 20, 400, 400);
    Place("LeftChild", left, 50, 50, 100, 100);
    // Covers x from 500 to 700 and Sib2 covers 600 to 800. A probe at x = 650 lies in both, one at
    // 550 in Sib1 alone.
    GameObject* sib1 = Place("Sib1", canvas, 500, 100, 200, 200);
    Place("Sib2", canvas, 600, 100, 200, 200);
    GameObject* hidden = Place("HiddenPanel", canvas, 500, 500, 300, 300);
    Place("HiddenChild", hidden, 0, 0, 300, 300);
    // Deactivates the parent only. HiddenChild keeps its own active flag and has to be skipped
    // because of its parent.
    hidden->SetActive(false);
    GameObject* decor = Place("Decor", canvas, 850, 500, 200, 200, false);
    decor->AddComponent<Text>()->text = "装饰";
    GameObject* off = Place("Off", canvas, 850, 100, 200, 200);
    // Here the object stays active and just the image is switched off, unlike HiddenPanel above.
    off->GetComponent<Image>()->SetEnabled(false);

    // Created later but sorted below.
    GameObject* underCanvas = MakeCanvas("UnderCanvas", -1);
    // Spans y from 800 to 1200, overlapping Back up to 960. The probe at y = 900 tests the overlap
    // and the one at 1100 the part Back leaves free.
    Place("Under", underCanvas, 0, 800, 1080, 400);
    // Created last and sorted above the main canvas.
    GameObject* toastCanvas = MakeCanvas("ToastCanvas", 2);
    Place("Toast", toastCanvas, 900, 850, 100, 100);

    struct Probe {
        const char* what;
        Vector2 point;
        const char* expected;  // null: nothing
    } probes[] = {
        {"later sibling over the earlier one", {650, 200}, "Sib2"},
        {"earlier sibling where they do not overlap", {550, 200}, "Sib1"},
        {"child over its parent", {100, 100}, "LeftChild"},
        {"parent around its child", {300, 200}, "Left"},
        {"higher sorting order wins though created first", {350, 350}, "Popup"},
        {"inactive panel and its child are skipped", {700, 700}, "Back"},
        {"text is not a raycast target", {900, 600}, "Back"},
        {"disabled image is skipped", {900, 150}, "Back"},
        {"lower sorting order loses though created last", {100, 900}, "Back"},
        {"lower canvas is hit where nothing covers it", {100, 1100}, "Under"},
        {"higher sorting order wins when created last", {950, 900}, "Toast"},
        {"empty screen", {100, 1500}, nullptr},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.what);
        GameObject* hit = rt().ui().HitTest(p.point);
        // A miss is turned into "(none)" on both sides, so a wrong result prints as two names and
        // a null hit is not dereferenced.
        EXPECT_EQ(hit ? hit->name : std::string("(none)"), p.expected ? p.expected : "(none)");
    }

    // The same point gave Sib2 above. Moving Sib1 behind it in the sibling list must flip the
    // answer without any object being created again.
    sib1->transform().SetAsLastSibling();
    GameObject* hit = rt().ui().HitTest({650, 200});
    EXPECT_EQ(hit ? hit->name : "(none)", "Sib1") << "hierarchy order decides, not creation order";
}

TEST_F(Ui, HitTestWorksInScreenPixels) {
    rt().ui().SetScreenSize({540, 960});
    GameObject* canvas = MakeCanvas("Canvas");
    Place("Box", canvas, 100, 100, 200, 200);  // pixels 50..150
    // At half scale pixel 140 is canvas unit 280, inside the box's 100 to 300.
    GameObject* hit = rt().ui().HitTest({140, 140});
    EXPECT_EQ(hit ? hit->name : "(none)", "Box");
    // Pixel 250 is canvas unit 500, outside the box. Read as a canvas unit it would fall inside,
    // so this point tells the two apart.
    EXPECT_EQ(rt().ui().HitTest({250, 250}), nullptr) << "canvas units taken for pixels";
}

TEST_F(Ui, PointerOverAButtonPressesReleasesAndClicksOnce) {
    struct Case {
        const char* what;
        Vector2 pressAt, releaseAt;
        bool interactable;
        // Empty means the button takes no press at all, which the isPressed check below relies on
        // as well.
        std::vector<std::string> expected;
    } cases[] = {
        {"press and release on the button", {150, 150}, {150, 150}, true, {"press", "release", "click"}},
        {"press on the icon inside the button", {200, 200}, {210, 205}, true, {"press", "release", "click"}},
        {"release outside the button", {150, 150}, {700, 700}, true, {"press", "release"}},
        {"press outside, release on the button", {700, 700}, {150, 150}, true, {}},
        {"button that is not interactable", {150, 150}, {150, 150}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* canvas = MakeCanvas("Canvas");
        GameObject* go = Place("Play", canvas, 100, 100, 300, 300);
        // Covers 180 to 240 on the canvas and has an image, so a press at (200, 200) hits the icon
        // first and has to be passed up to the button that is its parent.
        Place("Icon", go, 80, 80, 60, 60);
        auto* button = go->AddComponent<Button>();
        button->interactable = c.interactable;
        std::vector<std::string> heard;
        button->onPress.AddListener([&] { heard.push_back("press"); });
        button->onRelease.AddListener([&] { heard.push_back("release"); });
        button->onClick.AddListener([&] { heard.push_back("click"); });

        Pointer(true, c.pressAt);
        EXPECT_EQ(button->isPressed(), !c.expected.empty());
        // Moves while still held before letting go, so the release frame itself has no motion. The
        // icon row moves about 11 pixels here and must still click.
        Pointer(true, c.releaseAt);
        Pointer(false, c.releaseAt);
        // Extra idle frames give a repeated click or a late release the chance to show up in the
        // list.
        StepFrames(2);
        EXPECT_EQ(heard, c.expected);
        EXPECT_FALSE(button->isPressed());
        // The listeners hold a reference to heard, which ends with this row, so the button goes
        // first.
        rt().DestroyImmediate(canvas);
    }
}

TEST_F(Ui, DriverPressReachesEveryHandlerOnTheButton) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* go = Place("Shop", canvas, 0, 0, 100, 100);
    auto* button = go->AddComponent<Button>();
    auto* hook = go->AddComponent<Recorder>();
    // Replaces the drag bits. The click is not asked for, which is why the expected list holds
    // "down" and "up" without it.
    hook->bits = kPointerDown | kPointerUp;
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    ASSERT_TRUE(Press("Shop"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(hook->names, (std::vector<std::string>{"down", "up"}));

    go->SetActive(false);
    // Called directly, because a driven tap would be stopped by the hit test before it reached an
    // inactive object. The button itself has to refuse here.
    button->Press();
    button->Release(true);
    EXPECT_EQ(clicks, 1) << "an inactive button takes no press";
}

// The press lands on a button inside the pager, and the pager holds the drag handlers, so press
// and drag go to different objects. Drag deltas must add up to the whole way from press to
// release: the first row's sum to (80, 60), including the 4 pixels moved before the drag began.
TEST_F(Ui, DragBeyondTheThresholdReachesEveryHandlerAndGivesNoClick) {
    struct Case {
        const char* what;
        std::vector<Vector2> held;  // positions while held, the first is the press
        Vector2 releaseAt;
        // The delta expected on the end event. If the release frame has no motion it is the last
        // frame's move, (560, 530) to (580, 560); otherwise it is the release's own move, (530,
        // 510) to (500, 600).
        Vector2 endDelta;
    } cases[] = {
        {"release where the pointer rests", {{500, 500}, {504, 500}, {530, 510}, {560, 530}, {560, 530}, {580, 560}},
         {580, 560}, {20, 30}},
        {"release after a last move", {{500, 500}, {510, 500}, {530, 510}, {530, 510}}, {500, 600}, {-30, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* canvas = MakeCanvas("Canvas");
        GameObject* pager = Place("Pager", canvas, 0, 0, 1080, 1920);
        auto* a = pager->AddComponent<Recorder>();
        auto* b = pager->AddComponent<Recorder>();
        auto* off = pager->AddComponent<Recorder>();
        off->SetEnabled(false);
        GameObject* item = Place("Item", pager, 400, 400, 300, 300);
        auto* button = item->AddComponent<Button>();
        std::vector<std::string> heard;
        button->onPress.AddListener([&] { heard.push_back("press"); });
        button->onRelease.AddListener([&] { heard.push_back("release"); });
        button->onClick.AddListener([&] { heard.push_back("click"); });

        // Stays true once set, so moving back towards the press point would not end the drag. The
        // distance is measured from the press, not from the previous frame.
        bool beyond = false;
        for (size_t i = 0; i < c.held.size(); ++i) {
            Pointer(true, c.held[i]);
            // Motion up to the threshold is still a press.
            beyond = beyond || (c.held[i] - c.held[0]).Length() > rt().ui().dragThreshold;
            EXPECT_EQ(a->Count("begin"), beyond ? 1 : 0) << "frame " << i;
        }
        Pointer(false, c.releaseAt);

        for (Recorder* r : {a, b}) {
            ASSERT_FALSE(r->names.empty());
            EXPECT_EQ(r->names.front(), "begin");
            EXPECT_EQ(r->names.back(), "end");
            EXPECT_EQ(r->Count("begin"), 1);
            EXPECT_EQ(r->Count("end"), 1);
            // The second row moves (-30, 90) in the release frame itself, so a drag event has to
            // carry that motion before the end event. Without it the sum would stop at (30, 10).
            ExpectPoint(r->DragSum(), c.releaseAt - c.held[0]);
            ExpectPoint(r->deltas.back(), c.endDelta);
        }
        // Both enabled recorders must receive the same sequence, so the first handler does not use
        // the event up.
        EXPECT_EQ(a->names, b->names);
        EXPECT_TRUE(off->names.empty()) << "a disabled handler takes nothing";
        // Both rows release inside the item's 400 to 700 square. The missing click is therefore
        // due to the drag, not to leaving the button.
        EXPECT_EQ(heard, (std::vector<std::string>{"press", "release"}));
        rt().DestroyImmediate(canvas);
    }
}

TEST_F(Ui, RemovedDragTargetIsDroppedAndTheNextPressWorks) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* pager = Place("Pager", canvas, 0, 0, 1080, 1920);
    pager->AddComponent<Recorder>();
    Pointer(true, {100, 100});
    Pointer(true, {200, 100});
    // Destroyed while the pointer is still held on it. The two frames that follow must cope with a
    // target that no longer exists.
    rt().DestroyImmediate(pager);
    Pointer(true, {300, 100});
    Pointer(false, {300, 100});

    GameObject* go = Place("Again", canvas, 0, 0, 500, 500);
    int clicks = 0;
    go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    // A press or drag left over from the removed pager would keep this tap from clicking.
    Tap({100, 100});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Ui, ToggleFlipsOnClickShowsItsCheckmarkAndNotifies) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* go = Place("Consent", canvas, 0, 0, 200, 200);
    // As large as the toggle itself, so once shown it takes the hit of the second tap, which then
    // has to reach the toggle through its parent.
    GameObject* mark = Place("Checkmark", go, 0, 0, 200, 200);
    auto* toggle = go->AddComponent<Toggle>();
    toggle->checkmark = mark;
    // Written to the field before the first frame, so no change is notified. The frame stepped
    // below is what brings the checkmark in line.
    toggle->isOn = false;
    std::vector<bool> told;
    toggle->onValueChanged.push_back([&](bool on) { told.push_back(on); });

    StepFrames(1);
    EXPECT_FALSE(mark->activeSelf()) << "start shows the initial state";

    Tap({100, 100});
    EXPECT_TRUE(toggle->isOn);
    EXPECT_TRUE(mark->activeSelf());
    Tap({100, 100});
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(mark->activeSelf());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    // The silent call does change the value and the checkmark. The next call finds the value
    // already true, so it has nothing to tell.
    toggle->SetIsOn(true, false);
    toggle->SetIsOn(true);
    EXPECT_TRUE(mark->activeSelf());
    EXPECT_EQ(told.size(), 2u) << "a silent set and an unchanged value notify nobody";

    toggle->interactable = false;
    Tap({100, 100});
    EXPECT_TRUE(toggle->isOn);
}

TEST_F(Ui, SliderClampsAndNotifiesOnChange) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* go = Place("Gauge", canvas, 0, 0, 400, 40);
    GameObject* fill = Place("Fill", go, 0, 0, 0, 0);
    auto* slider = go->AddComponent<Slider>();
    // A range that does not start at zero separates value from normalizedValue: 15 becomes (15 -
    // 10) / (20 - 10) = 0.5.
    slider->minValue = 10;
    slider->maxValue = 20;
    slider->fillRect = fill->GetComponent<RectTransform>();
    std::vector<float> told;
    slider->onValueChanged.push_back([&](float v) { told.push_back(v); });

    // The steps run in order on one slider, and some depend on the one before: 30 is no change
    // because 25 was already clamped to 20, and the refused NaN leaves the 10 set by -5.
    struct Step {
        const char* what;
        float set;
        float value;
        float normalized;
        std::optional<float> notified;
    } steps[] = {
        {"inside the range", 15, 15, 0.5f, 15.0f},
        {"above the range", 25, 20, 1, 20.0f},
        {"above again: no change", 30, 20, 1, std::nullopt},
        {"below the range", -5, 10, 0, 10.0f},
        {"not a number is refused", std::nanf(""), 10, 0, std::nullopt},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        told.clear();
        slider->SetValue(s.set);
        EXPECT_FLOAT_EQ(slider->value(), s.value);
        EXPECT_FLOAT_EQ(slider->normalizedValue(), s.normalized);
        // The fill grows by its right anchor, so its width follows the slider's own width and
        // needs no pixel value.
        EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, s.normalized);
        EXPECT_EQ(told.size(), s.notified ? 1u : 0u);
        // Guards the read of told[0], since the size check above does not stop the test when it
        // fails.
        if (s.notified && !told.empty()) {
            EXPECT_FLOAT_EQ(told[0], *s.notified);
        }
    }
}

// Collects fields as text for the dump checks.
class TextFields : public FieldVisitor {
public:
    std::map<std::string, std::string> values;
    void Visit(const char* name, const FieldValue& v) override {
        // Stays empty for a value that is none of the four types below, which would then show up
        // as a failed comparison.
        std::string s;
        if (auto* b = std::get_if<bool>(&v)) s = *b ? "true" : "false";
        if (auto* i = std::get_if<int64_t>(&v)) s = std::to_string(*i);
        // to_string prints six decimals, so 0.25 becomes "0.250000". The dump test builds its
        // expected text the same way.
        if (auto* d = std::get_if<double>(&v)) s = std::to_string(*d);
        if (auto* t = std::get_if<std::string>(&v)) s = *t;
        values[name] = s;
    }
};

TEST_F(Ui, DumpShowsWhatTheWidgetsHold) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* go = Place("Panel", canvas, 0, 0, 10, 10);
    go->GetComponent<Image>()->sprite = MakeSprite("sound_off");
    auto* text = go->AddComponent<Text>();
    text->text = "最高分 12";
    auto* toggle = go->AddComponent<Toggle>();
    toggle->isOn = false;
    auto* slider = go->AddComponent<Slider>();
    slider->SetValue(0.25f);

    // A visitor for each component keeps fields of the same name apart, because a second visit
    // overwrites the first in the map.
    TextFields image, label, tog, sl;
    go->GetComponent<Image>()->Fields(image);
    text->Fields(label);
    toggle->Fields(tog);
    slider->Fields(sl);
    EXPECT_EQ(image.values["sprite"], "sound_off");
    EXPECT_EQ(label.values["text"], "最高分 12");
    EXPECT_EQ(tog.values["isOn"], "false");
    EXPECT_EQ(sl.values["value"], std::to_string(0.25));
}

}  // namespace
}  // namespace bs
