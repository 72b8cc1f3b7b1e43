/*
 * Lays out the store's pages at whole-number positions, shrinks them to 0.8 and opens on the tool
 * stored for the selected mode. SetUp drives it through the overrides: the divisor is chosen from
 * the screen's shape, the layout derives the page width from it, and AfterSetUp brings the opened
 * page to full size. The item animator is notified whenever the scales are refreshed.
 */
#include "menu/ScrollStore.h"

#include "menu/ItemsInStoreAnimController.h"

#include <cstdint>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "run/GameModesController.h"
#include "services/StoredKeys.h"

namespace bs {

// The bands are half-open and leave gaps, which fall through to 1.3, as 0.65 does. A 1080 x 1920
// screen has aspect 0.5625 and gets 1.2.
float ScrollStore::WidthDivisorFor(float a, Vector2 screen) {
    if (a >= 0.45f && a < 0.5f) return 1.0f;
    if (a >= 0.5f && a < 0.6f) {
        if (screen.x == 1440) return 1.5f;
        if (screen.x == 1080 && screen.y == 2160) return 0.8f;
        if (screen.x == 1080 && screen.y == 1920) return 1.2f;
        return 0.9f;
    }
    if (a >= 0.6f && a < 0.63f) return 1.2f;
    if (a >= 0.66f && a < 0.7f) return 1.4f;
    if (a >= 0.73f) return 1.7f;
    return 1.3f;
}

// Each store page is created afresh, so the layout runs on every enable.
void ScrollStore::OnEnable() { SetUp(); }

void ScrollStore::ComputeWidthDivisor() {
    Vector2 screen = runtime().ui().screenSize();
    Camera* cam = Camera::main(runtime());
    // Without a main camera the screen's own ratio is used, or 1 when the height is zero.
    float aspect = cam ? cam->aspect() : (screen.y > 0 ? screen.x / screen.y : 1.0f);
    tempScreenOffset = WidthDivisorFor(aspect, screen);
}

// Whole numbers throughout: the page width is truncated and every halving rounds toward zero.
void ScrollStore::LayOutPages() {
    BeginLayout();
    // ScalingCenterItem skips _currentPage, which is 0 on a first set-up, so page 0 has to be
    // shrunk separately.
    SetScale(0, 0.8f);
    int n = _pageCount;
    if (_horizontal) {
        // A float divisor sits a hair above its decimal (1.2f); the allowance keeps 540 / 1.2 at 450.
        int W = static_cast<int>(runtime().ui().screenSize().x * 0.5 / tempScreenOffset + 1e-4);
        // With W = 450 and 5 pages C is 4300, which puts page 0 at 1050 - 2150 = -1100 and page 1
        // at -650.
        int C = W * (n + 1) + 1600;
        _container->sizeDelta = {static_cast<float>(C), 0};
        for (int i = 0; i < n; ++i) {
            PlacePage(i, {static_cast<float>((W + 600) - C / 2 + i * W), 0});
            ScalingCenterItem();
        }
        _fastSwipeThresholdMaxLimit = static_cast<float>(W);
    } else {
        int H = static_cast<int>(_scrollRectRect->CanvasRect().height);
        int C = H * n;
        _container->sizeDelta = {0, static_cast<float>(C)};
        for (int i = 0; i < n; ++i) {
            // Each half is truncated by itself: H = 801 with 3 pages gives 1201 - 400 = 801 for
            // page 0, then 0 and -801.
            PlacePage(i, {0, static_cast<float>(C / 2 - H / 2 - i * H)});
            ScalingCenterItem();
        }
        _fastSwipeThresholdMaxLimit = static_cast<float>(H);
    }
    Vector2 size = _container->sizeDelta;
    _container->anchoredPosition = {static_cast<float>(static_cast<int>(size.x) / 2),
                                    static_cast<float>(static_cast<int>(size.y) / 2)};
}

int ScrollStore::StartingPage() {
    int m = GameModesController::SelectedMode(runtime());
    // When the mode is not a valid number, the previous startingPage stays in use; SetPage clamps
    // whatever is returned.
    if (IsModeNumber(m)) startingPage = runtime().settings().GetInt(keys::Tool(SceneForMode(m)));
    return startingPage;
}

void ScrollStore::AfterSetUp() {
    SetScale(_currentPage, 1);
    ChangeAnim();
}

void ScrollStore::Flick(bool forward) {
    if (forward) {
        // A flick past either end starts no glide.
        if (_currentPage + 1 != _pageCount) LerpToPage(_currentPage + 1);
    } else if (_currentPage - 1 >= 0) {
        LerpToPage(_currentPage - 1);
    }
}

void ScrollStore::ScalingCenterItem() {
    for (int i = 0; i < _pageCount; ++i)
        if (i != _currentPage) SetScale(i, 0.8f);
    ChangeAnim();
}

void ScrollStore::SetScale(int page, float s) {
    if (RectTransform* r = Page(page)) r->transform().localScale = {s, s, 1};
}

void ScrollStore::ChangeAnim() {
    if (itemsInStore) {
        itemsInStore->ChangeAnim();
    } else if (!toldNoItems_) {
        // The layout comes through here once per page, so the flag keeps the log to a single line.
        Log("нет ItemsInStoreAnimController");
        toldNoItems_ = true;
    }
}

void ScrollStore::Fields(FieldVisitor& v) {
    PagedScroller::Fields(v);
    v.Field("startingPage", startingPage);
    v.Field("tempScreenOffset", tempScreenOffset);
}

}  // namespace bs
