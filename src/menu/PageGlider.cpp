#include "menu/PageGlider.h"

#include <algorithm>

#include "menu/MainMenuController.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameModesController.h"
#include "services/StoredKeys.h"

namespace bs {

float PageGlider::WidthDivisorFor(float screenWidth) {
    if (screenWidth == 1080) return 1.25f;
    if (screenWidth == 1440) return 1.19f;
    return 1.3f;
}

void PageGlider::Start() { SetUp(); }

void PageGlider::ComputeWidthDivisor() { wightOffset = WidthDivisorFor(runtime().ui().screenSize().x); }

void PageGlider::LayOutPages() {
    BeginLayout();
    Rect own = _scrollRectRect->CanvasRect();
    Vector2 size;
    if (_horizontal) {
        float w = own.width / wightOffset;
        // 100 before the first page and 180 after the last, or more where a narrower page
        // would leave the view uncovered: the scroll view would pull an uncovered end back
        // against the pager, the page resting off-centre or gliding for ever.
        const float cover = std::max(0.0f, (own.width - w) * 0.5f);
        const float before = std::max(100.0f, cover), after = std::max(180.0f, cover);
        size = {w * static_cast<float>(_pageCount) + before + after, 0};
        for (int i = 0; i < _pageCount; ++i)
            PlacePage(i, {static_cast<float>(i) * w - size.x / 2 + (w * 0.5f + before), 0});
        _fastSwipeThresholdMaxLimit = w;
    } else {
        float h = own.height;
        size = {0, h * static_cast<float>(_pageCount)};
        for (int i = 0; i < _pageCount; ++i)
            PlacePage(i, {0, -(static_cast<float>(i) * h - size.y / 2 + h * 0.5f)});
        _fastSwipeThresholdMaxLimit = h;
    }
    _container->sizeDelta = size;
    _container->anchoredPosition = size * 0.5f;
}

// "StartingPage" above 6 means the coming-soon page was stored; the islands open one before it.
int PageGlider::StartingPage() {
    int p = runtime().settings().GetInt(keys::kStartingPage);
    return p > 6 ? p - 1 : p;
}

void PageGlider::Flick(bool forward) {
    if (forward)
        NextScreen();
    else
        PreviousScreen();
}

void PageGlider::NextScreen() {
    PagedScroller::NextScreen();
    ChangeMode();
}

void PageGlider::PreviousScreen() {
    PagedScroller::PreviousScreen();
    ChangeMode();
}

void PageGlider::ChangeMode() {
    if (GameModesController::Instanse)
        GameModesController::Instanse->ChangeMode(_currentPage);
    else
        Log("нет GameModesController");
    if (!menuController) {
        Log("нет MainMenuController");
        return;
    }
    menuController->UpdateScoreValues();
    menuController->UpdateToolInMenu();
    menuController->ChangeMenuUI();
}

void PageGlider::Fields(FieldVisitor& v) {
    PagedScroller::Fields(v);
    v.Field("wightOffset", wightOffset);
}

}  // namespace bs
