/*
 * Checks the store content against a table of expected modes: tool models, prices, lookup failures
 * and the built store pages. The first tests loop over kModes and compare each mode's tool count,
 * meshes, materials and prices with its row, so adding a tool means changing that row as well as
 * the content. The page tests go through OpenPage, which builds a canvas, an oversized parent and
 * the page prefab, then steps frames before anything is read. Child then finds parts inside that
 * one page by name, while Press and the runtime's own Find act on the whole scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Fixture.h"
#include "content/ContentKit.h"
#include "content/MenuTemplates.h"
#include "menu/CurrentStorePanel.h"
#include "menu/ItemsInStoreAnimController.h"
#include "menu/ScrollStore.h"
#include "platform/animation.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "run/GameModesController.h"
#include "run/LogCapture.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

using menu_content::ToolCount;
using menu_content::ToolModelPath;
using menu_content::ToolPrice;

// One row of expectations per store mode. Valid tool numbers run from 0 to count - 1, and the size
// limits are compared after the mesh bounds have been scaled by the model's localScale and by
// 0.01.
struct ModeCase {
    int mode;
    int count;
    float minSize, maxSize;  // longest side of the model in world units
};
// The counts are written out here instead of being read from ToolCount, so a tool lost from the
// content fails a test. Mode 5 has its own lower size band, 0.5 to 0.75, because its model is a
// single shoe.
const ModeCase kModes[] = {
    {0, 11, 1.0f, 1.6f},  // axes
    {1, 11, 1.0f, 1.6f},  // hammers
    {2, 10, 1.0f, 1.6f},  // pickaxes
    {3, 10, 0.9f, 1.6f},  // saws
    {4, 11, 1.0f, 1.6f},  // dish breakers
    {5, 6, 0.5f, 0.75f},  // one shoe of the pair
    {6, 6, 0.85f, 1.6f},  // guns
};

class MenuTemplates : public test::RuntimeFixture {
protected:
    // A store page as the store controller makes it: under a parent of 8120 x 2260, moved
    // and resized.
    GameObject* OpenPage(int mode) {
        // Each call builds a new canvas and StoreParent, so a test that opens several pages must
        // destroy each page itself.
        GameObject* canvas = kit::MakeCanvas(rt(), "Canvas");
        GameObject* parent = rt().CreateObject("StoreParent", canvas);
        kit::Place(parent, {0.5f, 0.5f}, {}, {8120, 2260});
        GameObject* page = rt().Instantiate("Shops/shop_" + std::to_string(mode), &parent->transform());
        if (!page) return nullptr;
        auto* rect = page->GetComponent<RectTransform>();
        rect->anchoredPosition = {0, -2850};
        // The delta is added to the parent's size: 8120 - 7040 = 1080 wide and 2260 - 340 = 1920
        // high, the page size that StorePagesFillTheScreenWithOnePagePerTool expects.
        rect->sizeDelta = {-7040, -340};
        // The frames let the page's components start and lay themselves out; callers read the
        // pager's current page straight after this.
        StepFrames(2);
        return page;
    }
    // Depth-first search with an explicit stack, the root included. It follows the transforms
    // without asking whether an object is active, so it also reaches hidden parts. With duplicate
    // names the first one popped wins, which need not be the first in sibling order; null means no
    // match.
    static GameObject* Child(GameObject* root, const std::string& name) {
        std::vector<Transform*> todo{&root->transform()};
        while (!todo.empty()) {
            Transform* t = todo.back();
            todo.pop_back();
            if (t->gameObject().name == name) return &t->gameObject();
            for (Transform* c : t->children()) todo.push_back(c);
        }
        return nullptr;
    }
};

TEST_F(MenuTemplates, EveryToolOfEveryModeHasASizedModel) {
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        ASSERT_EQ(ToolCount(c.mode), c.count);
        for (int n = 0; n < c.count; ++n) {
            SCOPED_TRACE("tool " + std::to_string(n));
            const ModelAsset* model = rt().LoadModel(ToolModelPath(c.mode, n));
            // These are ASSERTs because the lines below dereference the model, its mesh and its
            // material.
            ASSERT_NE(model, nullptr);
            ASSERT_TRUE(model->mesh);
            ASSERT_TRUE(model->material);
            EXPECT_GT(model->mesh->triangleCount(), 0u);
            // The volume is signed: triangles wound outwards add up to a positive value, and a
            // mesh turned inside out gives a negative one.
            EXPECT_GT(model->mesh->Volume(), 0) << "faces turned inwards";
            // Shown under a root scaled 0.01.
            Vector3 size = Vector3::Scale(model->mesh->bounds().size(), model->localScale) * 0.01f;
            // Only the longest side is measured, so the limits hold whichever axis the tool lies
            // along.
            float longest = std::max({size.x, size.y, size.z});
            EXPECT_GE(longest, c.minSize);
            EXPECT_LE(longest, c.maxSize);
            Vector3 at = model->mesh->bounds().center;
            EXPECT_LT(at.Length(), 0.01f) << "the model is centred on its mount";
        }
        // Tool 0's path ends in the digit 0. Dropping that character and appending the count names
        // the first model that must not exist, so for mode 0 the ending 0 becomes 11.
        std::string first = ToolModelPath(c.mode, 0);
        EXPECT_FALSE(rt().HasModel(first.substr(0, first.size() - 1) + std::to_string(c.count)))
            << "a model past the store's last tool";
    }
}

// No two tools of a mode may look alike: each differs in colour or in shape.
TEST_F(MenuTemplates, ToolsOfOneModeLookDistinct) {
    for (const ModeCase& c : kModes) {
        for (int a = 0; a < c.count; ++a) {
            for (int b = a + 1; b < c.count; ++b) {
                SCOPED_TRACE("mode " + std::to_string(c.mode) + " tools " + std::to_string(a) + ", " +
                             std::to_string(b));
                const ModelAsset* ma = rt().LoadModel(ToolModelPath(c.mode, a));
                const ModelAsset* mb = rt().LoadModel(ToolModelPath(c.mode, b));
                ASSERT_TRUE(ma && mb);
                // The mesh bounds are compared without localScale, so two tools that differ only
                // in their scale still count as one shape and then need different colours.
                Vector3 d = ma->mesh->bounds().size() - mb->mesh->bounds().size();
                // Both conditions must hold for a shared shape: the same number of vertices, and
                // bounds whose sizes differ by less than 0.005. Sharing a shape is allowed as long
                // as the colours differ.
                bool sameShape = ma->mesh->vertices.size() == mb->mesh->vertices.size() && d.Length() < 0.005f;
                EXPECT_FALSE(sameShape && ma->material->color == mb->material->color);
            }
        }
    }
}

TEST_F(MenuTemplates, PricesClimbFromAFreeFirstTool) {
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        EXPECT_EQ(ToolPrice(c.mode, 0), 0);
        // The climb is strict, so two neighbouring tools at the same price fail. Starting at 1
        // keeps n - 1 inside the table.
        for (int n = 1; n < c.count; ++n) EXPECT_GT(ToolPrice(c.mode, n), ToolPrice(c.mode, n - 1)) << n;
    }
}

TEST_F(MenuTemplates, UnknownModesAndToolsAreLoggedAndGiveNothing) {
    test::LogCapture log(dataDir + "/tables.log");
    struct Bad {
        int mode, tool;
    };
    // Each pair sits just outside a limit: modes run from 0 to 6, mode 0 has tools 0 to 10, and
    // mode 5 has tools 0 to 5. The pair 5/6 shows that the limit is the mode's own, since tool 6
    // exists in the larger modes.
    const Bad cases[] = {{-1, 0}, {7, 0}, {0, -1}, {0, 11}, {5, 6}};
    for (const Bad& b : cases) {
        SCOPED_TRACE(std::to_string(b.mode) + "/" + std::to_string(b.tool));
        log.Mark();
        EXPECT_EQ(ToolPrice(b.mode, b.tool), 0);
        EXPECT_EQ(menu_content::ToolName(b.mode, b.tool), "");
        EXPECT_EQ(ToolModelPath(b.mode, b.tool), "");
        // The mark set before the lookups leaves only their messages to count: one each from the
        // price, the name and the path.
        EXPECT_EQ(log.RecentCount("нет"), 3);
    }
    EXPECT_EQ(ToolCount(-1), 0);
    EXPECT_EQ(ToolCount(7), 0);
}

TEST_F(MenuTemplates, StorePagesFillTheScreenWithOnePagePerTool) {
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        GameObject* page = OpenPage(c.mode);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->name, "shop_" + std::to_string(c.mode) + "(Clone)");
        Rect r = page->GetComponent<RectTransform>()->CanvasRect();
        EXPECT_NEAR(r.width, 1080, 0.5f);
        EXPECT_NEAR(r.height, 1920, 0.5f);
        auto* bg = page->GetComponent<Image>();
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(bg->color.a, 1) << "the page hides the menu behind it";

        auto* panel = page->GetComponent<CurrentStorePanel>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->nameOfLevelForWhichTheElement, SceneForMode(c.mode));
        // The three lists of the panel run parallel by tool number. The sizes are asserted first
        // because the loop below indexes them with n.
        ASSERT_EQ(panel->toolCcost.size(), static_cast<size_t>(c.count));
        ASSERT_EQ(panel->buyToolButton.size(), static_cast<size_t>(c.count));
        ASSERT_EQ(panel->selectToolButton.size(), static_cast<size_t>(c.count));
        auto* items = page->GetComponent<ItemsInStoreAnimController>();
        ASSERT_NE(items, nullptr);
        ASSERT_EQ(items->itemsAnim.size(), static_cast<size_t>(c.count));

        GameObject* content = Child(page, "ToolContent");
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->transform().childCount(), c.count);
        for (int n = 0; n < c.count; ++n) {
            SCOPED_TRACE("tool " + std::to_string(n));
            const std::string i = std::to_string(n);
            EXPECT_EQ(panel->toolCcost[n], ToolPrice(c.mode, n));
            GameObject* buy = Child(page, "BuyToolButton_" + i);
            GameObject* select = Child(page, "SelectToolButton_" + i);
            ASSERT_TRUE(buy && select);
            EXPECT_TRUE(buy->GetComponent<Button>() && select->GetComponent<Button>());
            // Comparing the objects themselves proves that slot n is wired to the button numbered
            // n; a matching list size alone would let two buttons be swapped.
            EXPECT_EQ(panel->buyToolButton[n].get(), buy);
            EXPECT_EQ(panel->selectToolButton[n].get(), select);
            ASSERT_TRUE(items->itemsAnim[n]);
            EXPECT_EQ(items->itemsAnim[n]->gameObject().name, "ToolPage_" + i);
            EXPECT_TRUE(items->itemsAnim[n]->HasParameter("IsChange"));
        }
        auto* pager = Child(page, "ToolScroll")->GetComponent<ScrollStore>();
        ASSERT_NE(pager, nullptr);
        EXPECT_EQ(pager->pageCount(), c.count);
        EXPECT_TRUE(pager->itemsInStore);
        // Only the page is removed; its canvas and parent stay, and the next mode gets a new pair
        // from OpenPage.
        rt().DestroyImmediate(page);
    }
}

// The page's own buttons: the arrows page the pager, the centred page pulses, and a
// close with no store controller in the scene is only logged.
TEST_F(MenuTemplates, ArrowsPageThePagerAndTheCentredToolPulses) {
    GameObject* page = OpenPage(0);
    ASSERT_NE(page, nullptr);
    auto* pager = Child(page, "ToolScroll")->GetComponent<ScrollStore>();
    auto* items = page->GetComponent<ItemsInStoreAnimController>();
    ASSERT_EQ(pager->currentPage(), 0);
    EXPECT_FALSE(rt().Find("PreviousToolButton")) << "no page before the first";

    ASSERT_TRUE(Press("NextToolButton"));
    // Paging is animated, so the current page is read after a second of game time and not at the
    // press.
    Advance(1.0f);
    EXPECT_EQ(pager->currentPage(), 1);
    EXPECT_TRUE(rt().Find("PreviousToolButton"));
    // The pulse is started by hand here, after the pager has moved, so that it applies to page 1.
    items->ChangeAnim();
    StepFrames(40);
    Transform* picture1 = Child(page, "ToolPage_1")->transform().Find("Picture");
    Transform* picture0 = Child(page, "ToolPage_0")->transform().Find("Picture");
    // Any scale other than exactly 1 counts, since frame 40 may catch the pulse growing or
    // shrinking.
    EXPECT_NE(picture1->localScale.x, 1.0f) << "the centred tool pulses";
    EXPECT_EQ(picture0->localScale.x, 1.0f) << "the others rest";

    ASSERT_TRUE(Press("PreviousToolButton"));
    Advance(1.0f);
    EXPECT_EQ(pager->currentPage(), 0);

    // The capture opens just before the press, so the count of one belongs to the close alone.
    test::LogCapture log(dataDir + "/close.log");
    ASSERT_TRUE(Press("CloseStoreButton"));
    EXPECT_EQ(log.RecentCount("нет StorePanelController"), 1);
    EXPECT_TRUE(page->IsAlive());
}

TEST_F(MenuTemplates, TheStoredToolOpensItsPage) {
    // The stored tool and the mode have to be in place before OpenPage, because the page must
    // already show tool 4 when it returns. Level_2 is the scene that goes with mode 1.
    rt().settings().SetInt(keys::Tool("Level_2"), 4);
    // The pager asks the mode holder which mode's store it shows.
    rt().settings().SetInt(keys::kGameMode, 1);
    rt().CreateObject("GameModesController")->AddComponent<GameModesController>();
    StepFrames(1);
    GameObject* page = OpenPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Child(page, "ToolScroll")->GetComponent<ScrollStore>()->currentPage(), 4);
}

}  // namespace
}  // namespace bs
