/*
 * Compares the panel's visibility with the previous frame's, starting a pop when it appears and a
 * fading copy when it vanishes. While the panel rests open, its look is recorded again each frame,
 * since a hidden or removed panel is too late to measure; the copy is built from that record. The
 * pop and the fade run on separate clocks, negative when idle, so a reopened panel can pop while
 * its old copy still fades. SlideDistance stands apart and converts the screen height to canvas
 * units.
 */
#include "menu/PanelMotion.h"

#include <algorithm>
#include <cmath>

namespace bs {

float SlideDistance(const Canvas& canvas) {
    const float reference = canvas.referenceResolution.y;
    const float scale = canvas.scaleFactor();
    const float screen = canvas.runtime().ui().screenSize().y;
    // Written as a negated test so that a NaN scale is caught too.
    if (!(scale > 0) || !std::isfinite(screen / scale)) return reference;
    return std::max(reference, screen / scale);
}

namespace {

// Overshoots a little and settles: a pop.
float EaseOutBack(float t) {
    // Runs from 0 at t = 0 to 1 at t = 1 and passes 1 on the way: t = 0.5 gives about 1.09.
    const float c = 1.7f, u = t - 1;
    return 1 + (c + 1) * u * u * u + c * u * u;
}

}  // namespace

void PanelMotion::Remember() {
    if (!panel) return;
    if (auto* back = panel->GetComponent<Image>()) look_.backColor = back->color;
    else look_.backColor = {0, 0, 0, 0};
    look_.cardColor = {0, 0, 0, 0};
    if (card) {
        look_.cardRect = card->CanvasRect();
        if (auto* img = card->gameObject().GetComponent<Image>()) {
            look_.cardColor = img->color;
            look_.cornerRadius = img->cornerRadius;
        }
    }
    if (auto* rect = panel->GetComponent<RectTransform>())
        if (Canvas* root = rect->RootCanvas()) {
            look_.sortingOrder = root->sortingOrder;
            look_.reference = root->referenceResolution;
            look_.match = root->matchWidthOrHeight;
        }
    haveLook_ = true;
}

void PanelMotion::LeaveStandIn() {
    if (!haveLook_) return;
    Runtime& rt = runtime();
    if (standIn_) rt.DestroyImmediate(standIn_.get());
    GameObject* root = rt.CreateObject(gameObject().name + "StandIn");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = look_.sortingOrder;
    canvas->referenceResolution = look_.reference;
    canvas->matchWidthOrHeight = look_.match;
    root->AddComponent<RectTransform>()->Stretch();
    auto* back = root->AddComponent<Image>();
    back->color = look_.backColor;
    back->raycastTarget = false;
    if (card && look_.cardColor.a > 0) {
        GameObject* c = rt.CreateObject("Card", root);
        auto* r = c->AddComponent<RectTransform>();
        r->anchorMin = r->anchorMax = {0, 0};
        r->pivot = {0.5f, 0.5f};
        r->anchoredPosition = look_.cardRect.center();
        r->sizeDelta = {look_.cardRect.width, look_.cardRect.height};
        auto* img = c->AddComponent<Image>();
        img->color = look_.cardColor;
        img->cornerRadius = look_.cornerRadius;
        img->raycastTarget = false;
    }
    standIn_ = root;
    fading_ = 0;
}

void PanelMotion::Update() {
    const bool shown = panel && panel->activeInHierarchy();
    // One long frame counts as 0.1 s at most, so a hitch cannot swallow the default 0.22 s motion
    // whole.
    const float dt = std::clamp(runtime().time.unscaledDeltaTime, 0.0f, 0.1f);
    // The floor keeps the divisions by len below away from zero.
    const float len = std::max(seconds, 0.01f);
    if (shown && !wasShown_) popped_ = 0;
    if (!shown && wasShown_) LeaveStandIn();
    wasShown_ = shown;

    if (shown) {
        if (popped_ >= 0 && card) {
            popped_ += dt;
            const float t = std::min(popped_ / len, 1.0f);
            const float s = 0.82f + 0.18f * EaseOutBack(t);
            card->transform().localScale = {s, s, 1};
            if (t >= 1) popped_ = -1;
        }
        // Remember after the pop is applied, at full size once it has settled.
        if (popped_ < 0) Remember();
    }

    if (fading_ >= 0) {
        fading_ += dt;
        const float t = std::min(fading_ / len, 1.0f);
        if (standIn_) {
            if (auto* back = standIn_->GetComponent<Image>()) back->color.a = look_.backColor.a * (1 - t);
            for (Transform* child : standIn_->transform().children()) {
                // Shrinks slowly at first: 0.94 of full size at half time, 0.75 at the end.
                const float s = 1 - 0.25f * t * t;
                child->localScale = {s, s, 1};
                if (auto* img = child->gameObject().GetComponent<Image>()) img->color.a = look_.cardColor.a * (1 - t);
            }
        }
        if (t >= 1) {
            if (standIn_) runtime().Destroy(standIn_.get());
            standIn_ = {};
            fading_ = -1;
            if (removeWhenDone && !panel) runtime().Destroy(&gameObject());
        }
    } else if (removeWhenDone && !panel && !shown) {
        // With no fade running there is nothing to wait for, so the watcher goes at once.
        runtime().Destroy(&gameObject());
    }
}

void PanelMotion::OnDisable() {
    // A stand-in never outlives its watcher.
    if (standIn_) runtime().Destroy(standIn_.get());
    standIn_ = {};
    fading_ = -1;
    // Being disabled in mid-pop would otherwise leave the card at a partial scale.
    if (card) card->transform().localScale = {1, 1, 1};
}

}  // namespace bs
