/*
 * Drives the menu's pagers and swipe detectors in a small hand-built scene with simulated pointer
 * drags. The base fixture assembles the canvas and a scroller, and the fixtures derived from it
 * add a stored page, an equipped tool or a full-screen panel. State that a component takes up when
 * it opens, such as the stored page or the game mode, is set before that component is added.
 * Results are read back from the content's position, page scales, stored settings and the
 * detectors' last swipe. Table tests that build a scene boot a new runtime for each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture.h"
#include "menu/PageGlider.h"
#include "menu/PressedSwipeDisabler.h"
#include "menu/ScrollStore.h"
#include "menu/StorePanelController.h"
#include "menu/SwipeController.h"
#include "menu/SwipeStore.h"
#include "platform/ui.h"
#include "run/GameModesController.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

class Pagers : public test::RuntimeFixture {
protected:
    Pagers() { withContent = false; }

    // Call this before Scroller or Panel, which parent their objects to the canvas made here. The
    // screen size goes in first because the expected page widths depend on it.
    void Canvas(Vector2 screen) {
        rt().ui().SetScreenSize(screen);
        canvas = rt().CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        // The qualifier is needed: inside this fixture the plain name Canvas finds the method, not
        // the component.
        canvas->AddComponent<bs::Canvas>();
        modes = rt().CreateObject("GameModesController")->AddComponent<GameModesController>();
        StepFrames(1);
    }

    // A centred scroller of `size` canvas units whose content holds `pages` pages; the
    // scroll view comes first on the object, as in the menu scenes.
    template <class Pager>
    Pager* Scroller(Vector2 size, int pages, bool horizontal = true, bool vertical = false) {
        // The scroll view, content, pages and arrows are all attached before EndConstruction, so
        // the pager meets a complete scroller. The single frame after that is enough for the
        // layout, which the tests read straight after this call.
        rt().BeginConstruction();
        GameObject* o = rt().CreateObject("Scroller", canvas);
        auto* r = o->AddComponent<RectTransform>();
        r->sizeDelta = size;
        o->AddComponent<Image>();
        auto* scroll = o->AddComponent<ScrollRect>();
        scroll->horizontal = horizontal;
        scroll->vertical = vertical;
        GameObject* c = rt().CreateObject("Content", o);
        scroll->content = c->AddComponent<RectTransform>();
        // The 400 by 400 page size plays no part in the expected layout. Spacing comes from the
        // view or the screen, for example 1000 / 1.25 = 800 between islands.
        for (int i = 0; i < pages; ++i)
            rt().CreateObject("Page" + std::to_string(i), c)->AddComponent<RectTransform>()->sizeDelta = {400, 400};
        auto* pager = o->AddComponent<Pager>();
        // Order matters to the tests' reading of the arrows: Previous is entry 0 and Next is entry
        // 1. Both sit on the canvas, so they stay put while the content scrolls.
        for (const char* name : {"Previous", "Next"}) pager->Arrows.emplace_back(rt().CreateObject(name, canvas));
        rt().EndConstruction();
        StepFrames(1);
        this->scroll = scroll;
        this->content = scroll->content;
        return pager;
    }

    // Presses at the screen's centre and moves by each step in its own frame, then releases.
    void Drag(const std::vector<Vector2>& steps) { DragPointer(rt().ui().screenSize() * 0.5f, steps); }
    // One step is one frame, so n sets the duration as well as the distance. Steps(6, {-25, 0}) is
    // 150 units to the left in six frames, or 0.1 s.
    static std::vector<Vector2> Steps(int n, Vector2 each) { return std::vector<Vector2>(n, each); }

    Vector2 PagePosition(int i) const {
        return content->transform().GetChild(i)->gameObject().GetComponent<RectTransform>()->anchoredPosition;
    }
    float PageScale(int i) const { return content->transform().GetChild(i)->localScale.x; }
    // Find skips hidden objects, so a null result here means that the arrow is switched off.
    bool Shown(const char* arrow) { return rt().Find(arrow) != nullptr; }

    // These point into the current runtime. After another Boot they must be set again through
    // Canvas and Scroller before a test uses them.
    GameObject* canvas = nullptr;
    Ref<GameModesController> modes;
    Ref<ScrollRect> scroll;
    Ref<RectTransform> content;
};

// A size mismatch ends only this helper, because ASSERT_EQ returns from the function it stands in.
// The calling test carries on with its own checks.
void ExpectPositions(const std::vector<Vector2>& got, const std::vector<Vector2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        EXPECT_NEAR(got[i].x, want[i].x, 0.01f);
        EXPECT_NEAR(got[i].y, want[i].y, 0.01f);
    }
}

TEST_F(Pagers, WidthDivisorsFollowTheScreen) {
    // The divisor depends on exact widths, not on ranges: 1080 gives 1.25, but 1081 already falls
    // to the default of 1.3.
    struct Islands {
        float width, divisor;
    } islands[] = {{1080, 1.25f}, {1440, 1.19f}, {720, 1.3f}, {1081, 1.3f}};
    for (const auto& c : islands) {
        SCOPED_TRACE("islands, width " + std::to_string(c.width));
        EXPECT_FLOAT_EQ(PageGlider::WidthDivisorFor(c.width), c.divisor);
    }
    // The ratio is width over height, yet it does not settle the divisor alone. 1440 x 2560, 1080
    // x 1920 and 720 x 1280 are all 0.5625 and give 1.5, 1.2 and 0.9. Ratios that fall between the
    // bands, such as 1300 / 2000 = 0.65, get 1.3, and so does 0.4, which lies below them.
    struct Tools {
        const char* what;
        Vector2 screen;
        float divisor;
    } tools[] = {
        {"0.45", {900, 2000}, 1.0f},          {"just under 0.5", {1079, 2160}, 1.0f},
        {"0.5625 at 1440 wide", {1440, 2560}, 1.5f}, {"1080 x 2160", {1080, 2160}, 0.8f},
        {"1080 x 1920", {1080, 1920}, 1.2f},  {"0.5625 elsewhere", {720, 1280}, 0.9f},
        {"0.6", {1200, 2000}, 1.2f},          {"0.65 falls between", {1300, 2000}, 1.3f},
        {"0.66", {1320, 2000}, 1.4f},         {"0.71 falls between", {1420, 2000}, 1.3f},
        {"0.73", {1460, 2000}, 1.7f},         {"landscape", {1920, 1080}, 1.7f},
        {"below 0.45", {800, 2000}, 1.3f},
    };
    for (const auto& c : tools) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(ScrollStore::WidthDivisorFor(c.screen.x / c.screen.y, c.screen), c.divisor);
    }
}

TEST_F(Pagers, PagesAreLaidOutByEachVariantsArithmetic) {
    // Positions are those of the content, not of the pages. To centre a page the content moves the
    // opposite way, so a page at -2840 needs the content at 2840. The content size is zero on the
    // axis that does not page.
    struct Case {
        const char* what;
        bool tools;
        Vector2 screen, size;
        int pages;
        bool horizontal, vertical;
        Vector2 contentSize;
        std::vector<Vector2> positions;  // content positions that centre each page
        bool pagingHorizontal;
    } cases[] = {
        // w = 1000 / 1.25 = 800; content 800 * 8 + 280; page i at 800 i - 3340 + 500.
        {"islands, horizontal", false, {1080, 1920}, {1000, 1920}, 8, true, false, {6680, 0},
         {{2840, 0}, {2040, 0}, {1240, 0}, {440, 0}, {-360, 0}, {-1160, 0}, {-1960, 0}, {-2760, 0}}, true},
        // w = 800 / 1.3; content 2 w + 280; page i at i w - C / 2 + w / 2 + 100.
        {"islands, other screen", false, {720, 1280}, {800, 1920}, 2, true, false, {1510.7692f, 0},
         {{347.6923f, 0}, {-267.6923f, 0}}, true},
        // w = 1000 / 1.3 leaves (1000 - w) / 2 = 115.4 uncovered beside a page: that margin
        // replaces the 100 before the first page; the 180 after the last covers already.
        {"islands, page narrower than the view", false, {720, 1280}, {1000, 1920}, 2, true, false, {1833.8461f, 0},
         {{416.9231f, 0}, {-352.3077f, 0}}, true},
        {"islands, vertical", false, {1080, 1920}, {1000, 600}, 3, false, true, {0, 1800},
         {{0, -600}, {0, 0}, {0, 600}}, false},
        {"islands, both axes pages horizontally", false, {1080, 1920}, {1000, 600}, 2, true, true, {1880, 0},
         {{440, 0}, {-360, 0}}, true},
        // W = 540 / 1.2 = 450; C = 450 * 6 + 1600; page i at 1050 - 2150 + 450 i.
        {"tools, 1080 x 1920", true, {1080, 1920}, {1000, 600}, 5, true, false, {4300, 0},
         {{1100, 0}, {650, 0}, {200, 0}, {-250, 0}, {-700, 0}}, true},
        {"tools, 1080 x 2160", true, {1080, 2160}, {1000, 600}, 5, true, false, {5650, 0},
         {{1550, 0}, {875, 0}, {200, 0}, {-475, 0}, {-1150, 0}}, true},
        // Ten tools: C = 675 * 11 + 1600 = 9025; page 0 at 1275 - 4512 = -3237.
        {"tools, 1080 x 2160, ten tools", true, {1080, 2160}, {1000, 600}, 10, true, false, {9025, 0},
         {{3237, 0}, {2562, 0}, {1887, 0}, {1212, 0}, {537, 0}, {-138, 0}, {-813, 0}, {-1488, 0}, {-2163, 0}, {-2838, 0}},
         true},
        // W = 540 / 1.3 truncated to 415; C = 3675 halves to 1837.
        {"tools, whole numbers", true, {1080, 1700}, {1000, 600}, 4, true, false, {3675, 0},
         {{822, 0}, {407, 0}, {-8, 0}, {-423, 0}}, true},
        // H = 601; C = 1803 halves to 901, H to 300.
        {"tools, vertical", true, {1080, 1920}, {1000, 601}, 3, false, true, {0, 1803},
         {{0, -601}, {0, 0}, {0, 601}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own runtime, since the screen size, canvas and scroller of the case
        // before would otherwise still be there.
        Boot();
        Canvas(c.screen);
        modes->currentGameMode = -1;  // the tool pager keeps its scene page
        // The two pager types are unrelated pointers to the conditional operator, so one branch is
        // cast to the shared base to give the expression a type.
        PagedScroller* pager = c.tools ? static_cast<PagedScroller*>(Scroller<ScrollStore>(c.size, c.pages, c.horizontal, c.vertical))
                                       : Scroller<PageGlider>(c.size, c.pages, c.horizontal, c.vertical);
        EXPECT_EQ(pager->isHorizontal(), c.pagingHorizontal);
        EXPECT_EQ(pager->pageCount(), c.pages);
        EXPECT_NEAR(content->sizeDelta.x, c.contentSize.x, 0.01f);
        EXPECT_NEAR(content->sizeDelta.y, c.contentSize.y, 0.01f);
        ExpectPositions(pager->pagePositions(), c.positions);
        // The page objects must sit at the exact negative of the content positions. In the
        // vertical case page 0 is at y = 600, the top, and later pages follow downwards.
        for (int i = 0; i < c.pages; ++i) {
            EXPECT_NEAR(PagePosition(i).x, -c.positions[i].x, 0.01f);
            EXPECT_NEAR(PagePosition(i).y, -c.positions[i].y, 0.01f);
        }
        EXPECT_EQ(pager->currentPage(), 0);
        // A view scrolling both ways also pulls the flat content vertically.
        if (c.horizontal != c.vertical) {
            EXPECT_EQ(content->anchoredPosition, pager->pagePositions()[0]) << "opens on the first page at once";
        }
    }
}

TEST_F(Pagers, PagerWithoutAScrollViewStaysPutThroughDragsAndArrows) {
    Canvas({1080, 1920});
    GameObject* o = rt().CreateObject("Scroller", canvas);
    o->AddComponent<RectTransform>()->sizeDelta = {1000, 1920};
    o->AddComponent<Image>();
    // Both pagers share one object that has no ScrollRect, so neither has content to page. Drags
    // and arrow calls must leave them at zero pages, on page 0 and not gliding.
    auto* g = o->AddComponent<PageGlider>();
    auto* s = o->AddComponent<ScrollStore>();
    StepFrames(1);
    Drag(Steps(6, {-25, 0}));
    g->NextScreen();
    s->NextScreen();
    StepFrames(5);
    for (PagedScroller* p : {static_cast<PagedScroller*>(g), static_cast<PagedScroller*>(s)}) {
        EXPECT_EQ(p->pageCount(), 0);
        EXPECT_EQ(p->currentPage(), 0);
        EXPECT_FALSE(p->isGliding());
        EXPECT_EQ(p->GetNearestPage(), 0);
    }
}

// The islands layout above: a 1000-unit view, eight pages 800 apart, page 2 at 1240.
class Islands : public Pagers {
protected:
    // The stored page is written before the pager exists because it is read on opening. Game mode
    // 5 matches no page opened by the tests that use it as a marker, so a pager that selected a
    // mode while opening would be noticed.
    PageGlider* Open(int storedPage) {
        rt().settings().SetInt(keys::kStartingPage, storedPage);
        Canvas({1080, 1920});
        rt().settings().SetInt(keys::kGameMode, 5);
        PageGlider* g = Scroller<PageGlider>({1000, 1920}, 8);
        Advance(1);  // past any early drag record
        return g;
    }
};

TEST_F(Islands, OpensOnTheStoredPageWithoutChangingTheMode) {
    // Stored values are not plain indices over the whole range: 2 opens page 2, but 7 opens page 6
    // and 8 opens page 7. Values outside the range are clamped, so 30 gives page 7 and -3 gives
    // page 0.
    struct Case {
        int stored, page;
    } cases[] = {{2, 2}, {7, 6}, {8, 7}, {0, 0}, {30, 7}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("StartingPage " + std::to_string(c.stored));
        Boot();
        PageGlider* g = Open(c.stored);
        EXPECT_EQ(g->currentPage(), c.page);
        EXPECT_EQ(content->anchoredPosition, g->pagePositions()[c.page]);
        EXPECT_EQ(rt().settings().GetInt(keys::kGameMode), 5);
        // An arrow is hidden exactly when there is no page on its side: Previous on page 0 and
        // Next on page 7.
        EXPECT_EQ(Shown("Previous"), c.page != 0);
        EXPECT_EQ(Shown("Next"), c.page != 7);
    }
}

TEST_F(Islands, QuickShortDragFlicksOnePageAnyOtherSnapsToTheNearest) {
    // A flick must be quick and long enough but shorter than a page; otherwise the nearest page
    // wins. From page 2 at 1240, 1300 units to the left ends at -60, which is 300 from page 4 at
    // -360 and 500 from page 3 at 440, so page 4 is chosen. The slow 150-unit drag ends at 1090
    // and returns to page 2.
    struct Case {
        const char* what;
        int stored;  // "StartingPage": 8 opens the last page
        std::vector<Vector2> steps;
        int page;
    } cases[] = {
        {"150 units in 0.1 s forward", 2, Steps(6, {-25, 0}), 3},
        {"150 units in 0.1 s back", 2, Steps(6, {25, 0}), 1},
        {"80 units quick", 2, Steps(4, {-20, 0}), 2},
        {"150 units over 0.4 s", 2, Steps(25, {-6, 0}), 2},
        {"1300 units quick, beyond a page", 2, Steps(5, {-260, 0}), 4},
        {"back on the first page", 0, Steps(6, {25, 0}), 0},
        {"forward on the last page", 8, Steps(6, {-25, 0}), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        PageGlider* g = Open(c.stored);
        Drag(c.steps);
        EXPECT_EQ(g->currentPage(), c.page);
        // Even a drag that returns to its own page starts a glide, because the content was pulled
        // away and has to travel back.
        EXPECT_TRUE(g->isGliding());
        EXPECT_EQ(g->glideTarget(), g->pagePositions()[c.page]);
        // A finished drag writes the page to three places: the live game mode, the stored mode and
        // the stored starting page.
        EXPECT_EQ(modes->currentGameMode, c.page);
        EXPECT_EQ(rt().settings().GetInt(keys::kGameMode), c.page);
        EXPECT_EQ(rt().settings().GetInt(keys::kStartingPage), c.page);
        // The glide alone carries the content: the release's fling does not outlast it.
        Advance(1);
        EXPECT_EQ(content->anchoredPosition, g->pagePositions()[c.page]);
        EXPECT_FALSE(g->isGliding());
    }
}

TEST_F(Islands, FlickPastTheLastPageStartsNoGlideButStillSelectsTheMode) {
    PageGlider* g = Open(8);
    // The stored mode is moved away from 7 first, so finding 7 after the drag shows that the drag
    // wrote it.
    rt().settings().SetInt(keys::kGameMode, 2);
    // Starts back towards page 6, so the drag is recorded, then flicks forward.
    std::vector<Vector2> steps{{20, 0}};
    // Together with the opening step of 20 to the right, five steps of 34 to the left make a net
    // 150 in six frames, which is within flick limits. There is no page 8 to glide to.
    for (int i = 0; i < 5; ++i) steps.push_back({-34, 0});
    Drag(steps);
    EXPECT_EQ(g->currentPage(), 7);
    EXPECT_FALSE(g->isGliding());
    EXPECT_EQ(rt().settings().GetInt(keys::kGameMode), 7);
    EXPECT_FALSE(Shown("Next"));
}

TEST_F(Islands, GlideClosesASixthPerFrameAndLandsExactlyWithTheScrollStopped) {
    PageGlider* g = Open(2);
    // Page 3 is at 440 and the glide starts at 1240, so 800 units remain at the start.
    const Vector2 target = g->pagePositions()[3];
    g->NextScreen();
    EXPECT_EQ(modes->currentGameMode, 3) << "an arrow selects the mode as well";
    float remaining = 800;
    for (int i = 0; i < 5; ++i) {
        StepFrames(1);
        // The share covered is ten times the frame's length, so a sixtieth of a second closes one
        // sixth. The remainder goes 800, 666.67, 555.56 and so on, reaching about 321.5 after five
        // frames.
        remaining *= 5.0f / 6.0f;
        EXPECT_NEAR(content->anchoredPosition.x - target.x, remaining, 0.01f) << "frame " << i;
    }
    // A stray scroll speed must not outlive the landing.
    scroll->SetVelocity({30, 0});
    // The cap of 200 frames makes a glide that never lands fail the check below instead of hanging
    // the test.
    int frames = 0;
    while (g->isGliding() && frames < 200) {
        StepFrames(1);
        ++frames;
    }
    EXPECT_FALSE(g->isGliding());
    EXPECT_EQ(content->anchoredPosition, target);
    EXPECT_EQ(scroll->velocity(), Vector2{});
    // Half a second of further frames shows that no leftover speed moves the content off the page.
    StepFrames(30);
    EXPECT_EQ(content->anchoredPosition, target);

    // A frame of a tenth of a second jumps straight to the target.
    g->PreviousScreen();
    rt().Frame(0.1f);
    EXPECT_FALSE(g->isGliding());
    EXPECT_EQ(content->anchoredPosition, g->pagePositions()[2]);
}

TEST_F(Islands, NearestPageTiesGoToTheLowerPage) {
    PageGlider* g = Open(0);
    // Pages 2 and 3 are at 1240 and 440, so 840 is the exact midpoint and goes to page 2, while
    // 839.5 already belongs to page 3. Positions far beyond either end give the first or last
    // page.
    struct Case {
        float x;
        int page;
    } cases[] = {{840, 2}, {840.5f, 2}, {839.5f, 3}, {5000, 0}, {-9000, 7}, {1240, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        content->anchoredPosition = {c.x, 0};
        EXPECT_EQ(g->GetNearestPage(), c.page);
    }
}

class Tools : public Pagers {
protected:
    // The mode is set before the scroller is built because the tool pager uses it on opening to
    // find the equipped tool.
    ScrollStore* Open(int mode, int pages = 5) {
        Canvas({1080, 1920});
        modes->currentGameMode = mode;
        return Scroller<ScrollStore>({1000, 600}, pages);
    }
    // The selected page has full scale and the others 0.8. Checking every page also catches one
    // that was left enlarged by an earlier selection.
    void ExpectOnlyEnlarged(int page, int pages = 5) {
        for (int i = 0; i < pages; ++i) {
            SCOPED_TRACE("page " + std::to_string(i));
            EXPECT_FLOAT_EQ(PageScale(i), i == page ? 1.0f : 0.8f);
        }
    }
};

TEST_F(Tools, OpensOnTheEquippedToolEnlarged) {
    // The key's number is the mode plus one: mode 1 reads ToolLevel_2 and mode 6 reads
    // ToolLevel_7. A stored 9 is clamped to page 4, the last of five. Mode 7 has no tools here, so
    // its stored 4 is ignored and page 0 stays.
    struct Case {
        const char* what;
        int mode;
        const char* key;
        int stored, page;
    } cases[] = {
        {"mode 1 with tool 3", 1, "ToolLevel_2", 3, 3},
        {"beyond the last page", 1, "ToolLevel_2", 9, 4},
        {"mode 6", 6, "ToolLevel_7", 1, 1},
        {"no mode keeps the scene page", 7, "ToolLevel_8", 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        rt().settings().SetInt(c.key, c.stored);
        ScrollStore* s = Open(c.mode);
        EXPECT_EQ(s->currentPage(), c.page);
        EXPECT_EQ(content->anchoredPosition, s->pagePositions()[c.page]);
        ExpectOnlyEnlarged(c.page);
    }
}

TEST_F(Tools, ArrowsMoveOnePageWithoutShrinkingAndADragRescales) {
    rt().settings().SetInt("ToolLevel_2", 3);
    ScrollStore* s = Open(1);
    // An arrow enlarges the page it moves to but does not touch the one it leaves, so pages 3 and
    // 4 are both at full scale until a drag sets all the scales again.
    s->NextScreen();
    Advance(1);
    EXPECT_EQ(s->currentPage(), 4);
    EXPECT_EQ(content->anchoredPosition, s->pagePositions()[4]);
    EXPECT_FLOAT_EQ(PageScale(3), 1.0f) << "the page left behind keeps its size";
    EXPECT_FLOAT_EQ(PageScale(4), 1.0f);
    s->NextScreen();
    EXPECT_FALSE(s->isGliding()) << "no page after the last";

    Advance(1);
    Drag(Steps(6, {25, 0}));  // a flick back
    EXPECT_EQ(s->currentPage(), 3);
    ExpectOnlyEnlarged(3);
    Advance(5);
    EXPECT_EQ(content->anchoredPosition, s->pagePositions()[3]);
}

TEST_F(Tools, VerticalPagingFlicksOnlyWhenTheDragAlsoMovesSideways) {
    // Both drags travel 160 units up, less than half of the 601-unit page, so snapping to the
    // nearest page would keep page 0. Page 1 can be reached only by a flick, and the 12 units
    // sideways in the first step make the difference.
    struct Case {
        const char* what;
        std::vector<Vector2> steps;
        int page;
    } cases[] = {
        {"up with a sideways start", {{-12, 40}, {0, 40}, {0, 40}, {0, 40}}, 1},
        {"straight up", Steps(4, {0, 40}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        Canvas({1080, 1920});
        modes->currentGameMode = -1;
        ScrollStore* s = Scroller<ScrollStore>({1000, 601}, 3, false, true);
        Advance(1);
        Drag(c.steps);
        EXPECT_EQ(s->currentPage(), c.page);
        Advance(5);
        EXPECT_EQ(content->anchoredPosition, s->pagePositions()[c.page]);
    }
}

// Swipes: the panels' detectors see every step of the drag and the release's motion.
class Swipes : public Pagers {
protected:
    // The panel is stretched over the canvas so that a drag from the screen's centre lands on it.
    // The name matters, because the detector chooses its action by it.
    GameObject* Panel(const std::string& name) {
        GameObject* o = rt().CreateObject(name, canvas);
        auto* r = o->AddComponent<RectTransform>();
        r->Stretch();
        o->AddComponent<Image>();
        return o;
    }
};

TEST_F(Swipes, VerticalSwipesOpenAndClosePanelsByName) {
    using S = SwipeController::Swipe;
    // An upward swipe on the islands also depends on the mode. Mode 2 opens its store without a
    // purchase, mode 4 only when bought, and mode 7 not even then. A drift of 5 against 40 still
    // counts as vertical, but one clearly sideways step or a slanted release cancels the swipe.
    struct Case {
        const char* what;
        const char* panel;
        int mode, islandBought;
        std::vector<Vector2> steps;
        S want;
    } cases[] = {
        {"up on the start panel opens the islands", "StartPanel", 0, 0, Steps(3, {0, 40}), S::OpenIslands},
        {"down on the start panel does nothing", "StartPanel", 0, 0, Steps(3, {0, -40}), S::None},
        {"up on the islands of mode 2 opens its store", "IslandsPanel", 2, 0, Steps(3, {5, 40}), S::OpenToolStore},
        {"up on a bought island opens its store", "IslandsPanel", 4, 1, Steps(3, {0, 40}), S::OpenToolStore},
        {"up on a locked island opens nothing", "IslandsPanel", 4, 0, Steps(3, {0, 40}), S::None},
        {"up on the coming-soon page opens nothing", "IslandsPanel", 7, 1, Steps(3, {0, 40}), S::None},
        {"down on the islands closes them", "IslandsPanel", 0, 0, Steps(3, {0, -40}), S::CloseIslands},
        {"down on a store page closes the store", "StorePage", 0, 0, Steps(3, {0, -40}), S::CloseToolStore},
        {"up on a store page does nothing", "StorePage", 0, 0, Steps(3, {0, 40}), S::None},
        {"one sideways step spoils the swipe", "IslandsPanel", 0, 0, {{0, 40}, {50, 10}, {0, 40}}, S::None},
        {"a diagonal release is no vertical swipe", "StartPanel", 0, 0, {{0, 40}, {30, 30}}, S::None},
        {"a sideways release is no vertical swipe", "StartPanel", 0, 0, {{0, 40}, {0, 40}, {40, 0}}, S::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        Canvas({1080, 1920});
        modes->currentGameMode = c.mode;
        // Stored settings outlive Boot, so the flag is written even when it is 0. Otherwise the
        // locked case for mode 4 would inherit the purchase from the bought case before it.
        rt().settings().SetInt(keys::IslandBought(c.mode), c.islandBought);
        auto* swipe = Panel(c.panel)->AddComponent<SwipeController>();
        StepFrames(1);
        Drag(c.steps);
        EXPECT_EQ(swipe->lastSwipe(), c.want);
    }
}

TEST_F(Swipes, SidewaysMarkLastsOneDragAndAHeldButtonSilencesTheDetector) {
    using S = SwipeController::Swipe;
    Canvas({1080, 1920});
    auto* swipe = Panel("StartPanel")->AddComponent<SwipeController>();
    auto* disabler = rt().CreateObject("Disabler")->AddComponent<PressedSwipeDisabler>();
    disabler->swipeControllers.emplace_back(swipe);
    StepFrames(1);
    // The drag ends with an upward step, so its release alone would pass as a swipe. Only the
    // sideways step in the middle can turn the result into None.
    Drag({{0, 40}, {60, 0}, {0, 40}});
    EXPECT_EQ(swipe->lastSwipe(), S::None);
    Drag(Steps(3, {0, 40}));
    EXPECT_EQ(swipe->lastSwipe(), S::OpenIslands) << "the sideways mark is gone";

    // A downward drag sets the last swipe back to None. Without it the earlier OpenIslands could
    // still be standing when the held-button check reads the result.
    Drag(Steps(3, {0, -40}));
    ASSERT_EQ(swipe->lastSwipe(), S::None);
    disabler->ButtonPressed(true);
    Drag(Steps(3, {0, 40}));
    EXPECT_EQ(swipe->lastSwipe(), S::None) << "no swipe while a button is held";
    disabler->ButtonPressed(false);
    Drag(Steps(3, {0, 40}));
    EXPECT_EQ(swipe->lastSwipe(), S::OpenIslands);
}

TEST_F(Swipes, DownwardSwipeClosesTheStarStoreEvenAfterASidewaysStep) {
    // This detector judges the drag differently from the panels' one: a sideways step on the way
    // does not spoil it, but a release that is mostly sideways does.
    struct Case {
        const char* what;
        std::vector<Vector2> steps;
        bool closes;
    } cases[] = {
        {"down", Steps(3, {0, -40}), true},
        {"down after a sideways step", {{60, 0}, {0, -40}, {0, -40}}, true},
        {"up", Steps(3, {0, 40}), false},
        {"sideways release", {{0, -40}, {40, -10}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        Canvas({1080, 1920});
        auto* store = rt().CreateObject("StorePanelController")->AddComponent<StorePanelController>();
        auto* swipe = Panel("StarStore")->AddComponent<SwipeStore>();
        swipe->storePanelController = store;
        StepFrames(1);
        // The flag is static and so shared by all cases. A close in one case leaves it set, and it
        // must be cleared before the next drag for the check to mean anything.
        PressedSwipeDisabler::isAnimated = false;
        Drag(c.steps);
        EXPECT_EQ(static_cast<bool>(PressedSwipeDisabler::isAnimated), c.closes) << "the close slide holds the lock";
    }
}

}  // namespace
}  // namespace bs
