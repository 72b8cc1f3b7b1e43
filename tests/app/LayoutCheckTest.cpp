// The layout check on small hand-built interfaces: what it reports and what it lets be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture.h"
#include "app/LayoutCheck.h"
#include "backend/fonts/FontMetricsTtf.h"
#include "platform/LayoutIntent.h"

namespace bs::test {
namespace {

// Builds small interfaces by hand, runs LayoutCheck over the live runtime and compares the
// findings by number and text. Box is the base of the Button, Label and Panel helpers, and they
// all hang on `canvas` unless a parent is given. Findings turns whatever is built at that moment
// into strings. One test looks for the paths in the text, one for measuring by glyphs, and a table
// of cases compares counts alone.
class LayoutCheckTest : public RuntimeFixture {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp, so that it already holds when the runtime is started.
        withContent = false;
        RuntimeFixture::SetUp();
        MakeCanvas();
    }
    void MakeCanvas() {
        canvas = rt().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>()->Stretch();
    }
    // A rect in canvas units at (x, y) bottom left, on the 1080 x 1920 reference.
    GameObject* Box(const char* name, GameObject* parent, float x, float y, float w, float h) {
        GameObject* o = rt().CreateObject(name, parent ? parent : canvas);
        auto* r = o->AddComponent<RectTransform>();
        // With both anchors and the pivot in the zero corner, the position is the offset from the
        // parent's bottom left and sizeDelta is the size itself. Positions add up through parents:
        // a label at (0, 300) in a page at (240, 600) starts at (240, 900).
        r->anchorMin = r->anchorMax = {0, 0};
        r->pivot = {0, 0};
        r->anchoredPosition = {x, y};
        r->sizeDelta = {w, h};
        return o;
    }
    GameObject* Button(const char* name, GameObject* parent, float x, float y, float w, float h) {
        GameObject* o = Box(name, parent, x, y, w, h);
        o->AddComponent<Image>();
        // Qualified because inside the fixture the plain name finds this method, not the
        // component.
        o->AddComponent<bs::Button>();
        return o;
    }
    GameObject* Label(const char* name, GameObject* parent, float x, float y, float w, float h, const char* text,
                      int size = 48) {
        GameObject* o = Box(name, parent, x, y, w, h);
        auto* t = o->AddComponent<Text>();
        t->text = text;
        t->fontSize = size;
        return o;
    }
    GameObject* Panel(const char* name, float x, float y, float w, float h, float alpha) {
        GameObject* o = Box(name, nullptr, x, y, w, h);
        o->AddComponent<Image>()->color = {0.2f, 0.3f, 0.4f, alpha};
        return o;
    }
    // A scroll view over the screen with three 600-wide pages 700 apart, the middle one
    // centred at `middle`; each page holds a label.
    void Pager(float middle) {
        GameObject* view = Box("Scroll", nullptr, 0, 0, 1080, 1920);
        GameObject* content = Box("Content", view, 0, 0, 1080, 1920);
        view->AddComponent<ScrollRect>()->content = content->GetComponent<RectTransform>();
        for (int i = -1; i <= 1; ++i) {
            const std::string name = "Page" + std::to_string(i + 1);
            // With `middle` at 540 the pages start at x -460, 240 and 940, so the middle one ends
            // at 840 and is whole, while both neighbours are cut. At 200 they start at -800, -100
            // and 600, and the middle one is cut on the left.
            GameObject* page = Box(name.c_str(), content, middle - 300 + 700.0f * static_cast<float>(i), 600, 600, 700);
            page->AddComponent<Image>();
            Label("Name", page, 0, 300, 600, 100, "岛屿");
        }
    }
    std::vector<std::string> Findings() {
        std::vector<std::string> out;
        for (const auto& f : check.Check(rt())) out.push_back(f.Describe());
        return out;
    }

    // Belongs to the runtime that is current. After a Boot, MakeCanvas has to run before any
    // helper, or new boxes would get a parent from the earlier runtime.
    GameObject* canvas = nullptr;
    LayoutCheck check{MakeFontMetrics()};
};

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

TEST_F(LayoutCheckTest, ReportsOverlapsAndCrossingsWithBothPaths) {
    Button("Play", nullptr, 100, 100, 400, 200);
    // Play ends at x 500 and y 300, so the two share 50 x 150 units.
    Button("Shop", nullptr, 450, 150, 400, 200);       // overlaps Play
    Label("Score", nullptr, 900, 1700, 300, 100, "123");  // its rect crosses the right edge
    const auto found = Findings();
    // The exact count also rules out extra findings. The text is then searched in the joined
    // string, so the order of the findings doesn't matter.
    ASSERT_EQ(found.size(), 2u) << Joined(found);
    EXPECT_NE(Joined(found).find("off screen: Canvas/Score"), std::string::npos) << Joined(found);
    EXPECT_NE(Joined(found).find("overlap: Canvas/Play [100,100 400x200] and Canvas/Shop"), std::string::npos)
        << Joined(found);
}

TEST_F(LayoutCheckTest, MeasuresTheGlyphsNotTheRect) {
    // The rects are apart, but a long number spills out of its narrow rect onto the icon.
    Label("Stars", nullptr, 400, 1000, 100, 100, "999999999", 64);
    // The rect of Stars ends at x 500, 40 short of the icon, so only the width of the digits can
    // bring the two together.
    Button("Icon", nullptr, 540, 1000, 100, 100);
    // A rect far wider than its short label stays clear of a button it would cover.
    Label("Best", nullptr, 100, 500, 880, 100, "7");
    // Lies wholly inside the rect of Best, which runs from 100 to 980: measuring by rects would
    // give a second finding.
    Button("Neighbour", nullptr, 100, 500, 300, 100);
    const auto found = Findings();
    ASSERT_EQ(found.size(), 1u) << Joined(found);
    EXPECT_NE(found[0].find("Canvas/Stars"), std::string::npos) << found[0];
    EXPECT_NE(found[0].find("Canvas/Icon"), std::string::npos) << found[0];
}

TEST_F(LayoutCheckTest, LetsDeliberateOverlapsBe) {
    struct Case {
        const char* what;
        // Run only after the loop has made a fresh canvas; building while the table is filled
        // would put every case on one canvas.
        std::function<void()> build;
        size_t findings;
    };
    const Case cases[] = {
        {"a label in its own button",
         [&] { Label("Label", Button("Play", nullptr, 100, 100, 400, 200), 0, 0, 400, 200, "开始"); }, 0},
        {"a label and an icon of one button",
         [&] {
             GameObject* b = Button("Buy", nullptr, 100, 100, 400, 200);
             Label("Price", b, 0, 0, 400, 200, "500");
             // Relative to the button, so it sits at its centre, (300, 200) on the canvas, under
             // the price.
             Box("Star", b, 150, 50, 100, 100)->AddComponent<Image>()->sprite = MakeSprite("Icon/Star");
         },
         0},
        {"an opaque panel between the two",
         [&] {
             Label("Behind", nullptr, 100, 900, 880, 100, "最高分 12");
             // Spans x 50 to 1030 and y 500 to 1400, so it covers the whole rect of the label
             // behind it.
             Panel("Dialog", 50, 500, 980, 900, 1.0f);
             Label("Title", nullptr, 100, 900, 880, 100, "设置");
         },
         0},
        {"a see-through panel between the two",
         [&] {
             Label("Behind", nullptr, 100, 900, 880, 100, "最高分 12");
             Panel("Dialog", 50, 500, 980, 900, 0.6f);
             Label("Title", nullptr, 100, 900, 880, 100, "设置");
         },
         1},
        {"a rounded panel whose corner leaves the text showing",
         [&] {
             Label("Behind", nullptr, 40, 1380, 200, 60, "12");
             // The corner's arc is centred at (250, 1200). At y 1380, the bottom of the labels,
             // the panel begins only near x 163, though the labels start at 40.
             Panel("Dialog", 50, 500, 980, 900, 1.0f)->GetComponent<Image>()->cornerRadius = 200;
             Label("Title", nullptr, 40, 1380, 200, 60, "34");
         },
         1},
        {"a badge marked to sit on the title",
         [&] {
             GameObject* title = Label("Title", nullptr, 100, 1500, 880, 200, "游戏结束");
             GameObject* badge = Label("NewBest", nullptr, 600, 1550, 300, 100, "新纪录！");
             auto* mark = badge->AddComponent<LayoutIntent>();
             mark->overlaps = true;
             mark->over = title;
         },
         0},
        {"a badge marked to sit on the title, over another text",
         [&] {
             GameObject* title = Label("Title", nullptr, 100, 1500, 400, 200, "游戏结束");
             // Left alignment starts the digits at x 550, the middle of the badge's rect. The mark
             // names the title alone, so the badge over this text still counts.
             Label("Score", nullptr, 550, 1500, 400, 200, "15")->GetComponent<Text>()->alignment =
                 Text::Alignment::Left;
             GameObject* badge = Label("NewBest", nullptr, 300, 1550, 500, 100, "新纪录！");
             auto* mark = badge->AddComponent<LayoutIntent>();
             mark->overlaps = true;
             mark->over = title;
         },
         1},
        {"a counter over its star icon",
         [&] {
             Box("StarIcon", nullptr, 700, 1700, 120, 120)->AddComponent<Image>();
             // Unlike the price and star above, these two share no button and carry no mark.
             Label("Fps", nullptr, 650, 1700, 300, 120, "60.0");
         },
         1},
        {"a flying star marked to cross anything",
         [&] {
             Label("Count", nullptr, 700, 1700, 300, 120, "250");
             GameObject* fly = Button("FlyingStar", nullptr, 750, 1700, 120, 120);
             // `over` stays unset here, so the mark isn't tied to one partner.
             fly->AddComponent<LayoutIntent>()->overlaps = true;
         },
         0},
        {"a page at rest wholly off the screen",
         [&] {
             GameObject* page = Box("Page2", nullptr, 1200, 0, 1080, 1920);
             // Starts at x 1300, past the 1080 edge. It overlaps the label beside it, yet nothing
             // on a page that is wholly outside is counted.
             Button("Play", page, 100, 100, 1500, 200);
             Label("Name", page, 100, 100, 880, 200, "岛屿");
         },
         0},
        {"a pager's neighbour page cut by the edge, its middle page whole",
         [&] { Pager(540); }, 0},
        {"a pager whose middle page is cut by the edge",
         [&] { Pager(200); }, 1},
        {"a backdrop marked to bleed past the edges",
         [&] { Panel("Backdrop", -100, -100, 1280, 2120, 1.0f)->AddComponent<LayoutIntent>()->bleeds = true; }, 0},
        {"a gauge past the right edge",
         [&] {
             // Ends at 700 + 600 = 1300 and carries no mark to bleed.
             GameObject* gauge = Box("SlowMoSlider", nullptr, 700, 1500, 600, 60);
             gauge->AddComponent<Image>();
         },
         1},
        {"a hidden label, an empty one and a transparent one",
         [&] {
             Button("Play", nullptr, 100, 100, 400, 200);
             // This label and the next two have the button's exact rect without being its
             // children, so each would count if it were drawn.
             Label("Hidden", nullptr, 100, 100, 400, 200, "x")->SetActive(false);
             Label("Empty", nullptr, 100, 100, 400, 200, "");
             Label("Clear", nullptr, 100, 100, 400, 200, "y")->GetComponent<Text>()->color.a = 0;
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new runtime for each case keeps the boxes of the one before out of the count.
        Boot();
        MakeCanvas();
        c.build();
        const auto found = Findings();
        // A failed expectation doesn't end the loop, so the remaining cases still run.
        EXPECT_EQ(found.size(), c.findings) << Joined(found);
    }
}

}  // namespace
}  // namespace bs::test
