/*
 * Turns changes in the run's numbers and flags into flying marks, pops, shakes and flashes.
 * RunFeedback::Update compares the keepers' current values with those remembered from the frame
 * before, so an effect starts on a change and not on a state. Fly and Burst add entries to
 * flyers_, Advance moves them, and a mark that lands restarts its counter's bounce. The smaller
 * components at the end restyle the continue button, the store's video offer, the saw blade and
 * bobbing interface elements. All motion here runs on unscaled time, so it goes on when game time
 * is slowed or stopped.
 */
#include "run/RunFeedback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/tween.h"
#include "run/GameManager.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "tools/SawController.h"

namespace bs {

namespace {

const Color kGold{1, 0.84f, 0.18f, 1};

// A damped spring: 1 at rest, a quick overshoot right after `age` 0.
float Bounce(float age, float strength) {
    // A negative age also counts as rest, which lets a caller delay a bounce by starting its age
    // below zero. With strength 0.45 the scale starts at 1.45 and first dips under 1 after about
    // 0.12 s; by 1.2 s the swing has decayed to under a thousandth of its strength, so the cut
    // does not show.
    if (age < 0 || age > 1.2f) return 1;
    return 1 + strength * std::exp(-6 * age) * std::cos(13 * age);
}

void SetScale(const Ref<GameObject>& o, float s) {
    if (o) o->transform().localScale = Vector3{s, s, 1};
}

}  // namespace

void RunFeedback::Perfect(Runtime& rt) {
    // Only sets a flag that Update consumes, so several calls before one frame give a single
    // flourish.
    if (auto* fb = rt.FindObjectOfType<RunFeedback>()) fb->perfectDue_ = true;
}

void RunFeedback::Start() {
    // Takes the current totals as the baseline; otherwise a value already there would fly as a
    // gain on the first frame.
    if (ScoreController::Instance) lastScore_ = ScoreController::Instance->scoreValue;
    if (StarController::Instance) lastStars_ = StarController::Instance->starValueInSession;
    if (slowMoGlow) slowMoGlow->SetActive(false);
    if (perfectGlow) perfectGlow->SetActive(false);
}

Vector2 RunFeedback::HitOnCanvas() {
    Runtime& rt = runtime();
    const Canvas* c = canvas ? canvas->GetComponent<Canvas>() : nullptr;
    // Screen pixels are divided by this to get canvas units: at a factor of 2, pixel 540 is canvas
    // unit 270.
    const float s = c ? c->scaleFactor() : 1;
    const Vector2 screen = rt.ui().screenSize();
    Camera* cam = Camera::main(rt);
    if (!cam) return {screen.x * 0.5f / s, screen.y * 0.45f / s};
    const Vector3 at = cam->WorldToScreenPoint(hitFollow ? hitFollow->transform().position() : hitPoint);
    // Keep the start on screen: a mark that starts off it would be missed.
    const float x = std::clamp(at.x, screen.x * 0.15f, screen.x * 0.85f);
    const float y = std::clamp(at.y, screen.y * 0.15f, screen.y * 0.8f);
    return {x / s, y / s};
}

Vector2 RunFeedback::CanvasPointOf(const RectTransform& r) const {
    const Canvas* c = canvas ? canvas->GetComponent<Canvas>() : nullptr;
    const float s = c ? c->scaleFactor() : 1;
    const Vector2 p = r.ScreenRect().center();
    return {p.x / s, p.y / s};
}

void RunFeedback::Fly(const std::string& caption, bool star, float arc) {
    if (!canvas) return;
    Runtime& rt = runtime();
    GameObject* o = rt.CreateObject("FlyingMark", canvas.get());
    auto* r = o->AddComponent<RectTransform>();
    // Anchoring to the bottom left corner makes anchoredPosition use the same origin as
    // HitOnCanvas and CanvasPointOf.
    r->anchorMin = r->anchorMax = {0, 0};
    r->pivot = {0.5f, 0.5f};
    Flyer f;
    f.object = o;
    f.from = HitOnCanvas();
    f.arc = arc;
    f.star = star;
    if (star) {
        r->sizeDelta = {90, 90};
        auto* img = o->AddComponent<Image>();
        img->sprite = MakeSprite("Icon/Star");
        img->color = kGold;
        img->raycastTarget = false;
        // The target is read once at launch, so a counter that moves later is not followed.
        // Without a counter the mark stays where it started, shrinks there and still ends
        // normally.
        f.to = starCounter ? CanvasPointOf(*starCounter) : f.from;
        f.duration = 0.55f;
    } else {
        r->sizeDelta = {260, 130};
        auto* t = o->AddComponent<Text>();
        t->text = caption;
        t->fontSize = 96;
        t->color = {1, 0.97f, 0.75f, 1};
        auto* target = scoreText ? scoreText->gameObject().GetComponent<RectTransform>() : nullptr;
        f.to = target ? CanvasPointOf(*target) : f.from;
        f.duration = 0.45f;
    }
    r->anchoredPosition = f.from;
    flyers_.push_back(f);
    ++made_;
}

void RunFeedback::Burst(Vector2 centre) {
    if (!canvas) return;
    constexpr int kRays = 8;
    for (int i = 0; i < kRays; ++i) {
        GameObject* o = runtime().CreateObject("FlyingMark", canvas.get());
        auto* r = o->AddComponent<RectTransform>();
        r->anchorMin = r->anchorMax = {0, 0};
        r->sizeDelta = {70, 70};
        r->anchoredPosition = centre;
        auto* img = o->AddComponent<Image>();
        img->sprite = MakeSprite("Icon/Star");
        img->color = kGold;
        img->raycastTarget = false;
        // Eight rays 45 degrees apart; for i = 2 the angle is 90 degrees and the star ends 330
        // units straight above the centre.
        const float a = 2 * kPi * static_cast<float>(i) / kRays;
        Flyer f;
        f.object = o;
        f.from = centre;
        f.to = centre + Vector2{std::cos(a), std::sin(a)} * 330.0f;
        f.duration = 0.6f;
        f.star = true;
        f.burst = true;
        flyers_.push_back(f);
    }
}

void RunFeedback::Advance(float dt) {
    for (Flyer& f : flyers_) {
        if (!f.object) continue;
        f.age += dt;
        // Capped at 1 so that a long frame lands the mark exactly on its target instead of past
        // it.
        const float t = std::min(f.age / f.duration, 1.0f);
        auto* r = f.object->GetComponent<RectTransform>();
        // The "+1" eases out of the strike, the star speeds up into its counter.
        const float e = f.star && !f.burst ? t * t : 1 - (1 - t) * (1 - t);
        Vector2 p = f.from + (f.to - f.from) * e;
        const Vector2 d = f.to - f.from;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Pushes the mark sideways along the left-hand normal of its path; the sine is zero at
        // both ends, so start and target stay exact. A flight straight up with arc 120 bulges 120
        // units to the left at half time. The length test avoids dividing by zero when start and
        // target coincide.
        if (len > 1) p += Vector2{-d.y / len, d.x / len} * (f.arc * std::sin(kPi * t));
        if (r) r->anchoredPosition = p;
        const float scale = f.burst ? 1.2f - t : f.star ? 1.25f - 0.45f * t : 1.3f - 0.6f * t;
        f.object->transform().localScale = {scale, scale, 1};
        if (t >= 1) {
            // Age 0 restarts the bounce of the counter just reached. Burst stars have no counter,
            // so they skip this.
            if (!f.burst) (f.star ? starPop_ : scorePop_) = 0;
            runtime().Destroy(f.object.get());
            f.object.reset();
        }
    }
    // Finished entries are removed only after the loop, since erasing inside it would invalidate
    // the iteration.
    std::erase_if(flyers_, [](const Flyer& f) { return !f.object; });
}

void RunFeedback::Update() {
    Runtime& rt = runtime();
    const float dt = rt.time.unscaledDeltaTime;
    clock_ += dt;
    scorePop_ += dt;
    starPop_ += dt;
    heartPop_ += dt;
    bestPop_ += dt;
    perfectAge_ += dt;

    GameManager* gm = GameManager::Instance.get();
    const bool over = gm && gm->isGameOver;

    if (ScoreController* sc = ScoreController::Instance.get()) {
        const int delta = sc->scoreValue - lastScore_;
        // Updated on a drop as well, so a score set back to a lower value shows nothing and the
        // next gain is counted from there. A rise from 5 to 7 within one frame gives one "+2".
        lastScore_ = sc->scoreValue;
        if (delta > 0) {
            char caption[16];
            std::snprintf(caption, sizeof caption, "+%d", delta);
            Fly(caption, false, 0);
            ViewEffects::Shake(rt, 0.045f, 0.16f);
            ViewEffects::Flash(rt, {1, 1, 1, 0.10f}, 0.12f);
        }
    }
    if (StarController* st = StarController::Instance.get()) {
        const int delta = st->starValueInSession - lastStars_;
        // Kept up to date during a game over too, so stars gained then are not flown later as a
        // late burst.
        lastStars_ = st->starValueInSession;
        if (delta > 0 && !over) {
            const int count = delta >= 10 ? 3 : 1;
            // The remainder gives arcs of -120, 0 or 120, so three stars launched together take
            // three different paths. made_ also counts the score marks, so a lone star's arc
            // depends on what flew before it.
            for (int i = 0; i < count; ++i) Fly({}, true, (static_cast<float>(made_ % 3) - 1) * 120.0f);
            if (delta >= 10) ViewEffects::Flash(rt, {1, 0.85f, 0.2f, 0.22f}, 0.25f);
        }
    }
    if (gm) {
        if (gm->isAddHeart && !lastHeld_) {
            heartPop_ = 0;
            ViewEffects::Flash(rt, {1, 0.3f, 0.4f, 0.18f}, 0.25f);
        }
        if (gm->isHeartAnim && !lastSpent_) {
            ViewEffects::Shake(rt, 0.10f, 0.3f);
            ViewEffects::Flash(rt, {1, 0.15f, 0.2f, 0.30f}, 0.4f);
        }
        if (over && !lastOver_) {
            ViewEffects::Shake(rt, 0.16f, 0.4f);
            ViewEffects::Flash(rt, {1, 0.12f, 0.08f, 0.35f}, 0.45f);
        }
        // Copied every frame and not only on a rise, so a flag that drops and is set again
        // triggers its effect again.
        lastHeld_ = gm->isAddHeart;
        lastSpent_ = gm->isHeartAnim;
        lastOver_ = over;
    }
    if (perfectDue_) {
        perfectDue_ = false;
        perfectAge_ = 0;
        ViewEffects::Shake(rt, 0.09f, 0.25f);
        ViewEffects::Flash(rt, {1, 0.86f, 0.3f, 0.35f}, 0.35f);
        if (perfectGlow)
            if (auto* r = perfectGlow->GetComponent<RectTransform>()) Burst(CanvasPointOf(*r));
    }

    // Checks the whole hierarchy: a mark switched on under a hidden panel must not use up its pop
    // before it can be seen.
    const bool best = newBest && newBest->activeInHierarchy();
    if (best && !lastBest_) {
        bestPop_ = -0.4f;  // once the game-over panel has slid in
        ViewEffects::Flash(rt, {1, 0.86f, 0.3f, 0.25f}, 0.4f);
    }
    lastBest_ = best;

    // Runs before the scales are set, so a counter starts to bounce in the same frame its mark
    // lands.
    Advance(dt);
    if (best) SetScale(newBest, Bounce(bestPop_, 0.8f));

    if (scoreText) SetScale(Ref<GameObject>(&scoreText->gameObject()), Bounce(scorePop_, 0.45f));
    if (starCounter) SetScale(Ref<GameObject>(&starCounter->gameObject()), Bounce(starPop_, 0.35f));
    SetScale(heartIcon, Bounce(heartPop_, 0.9f));
    // The absolute sine gives 2.6 beats a second, with the scale between 1 and 1.12.
    if (bigHeart && bigHeart->activeSelf()) {
        // A heartbeat while the spare heart is spent.
        SetScale(bigHeart, 1 + 0.12f * std::fabs(std::sin(clock_ * kPi * 2.6f)));
    }
    if (perfectGlow) {
        // Over 0.8 s the glow grows from 0.6 to 1.8 while fading from 0.9 to 0; halfway, at 0.4 s,
        // it stands at scale 1.2 and alpha 0.45.
        const bool shown = perfectAge_ < 0.8f;
        perfectGlow->SetActive(shown);
        if (shown) {
            const float t = perfectAge_ / 0.8f;
            SetScale(perfectGlow, 0.6f + 1.2f * t);
            if (auto* img = perfectGlow->GetComponent<Image>()) img->color.a = 0.9f * (1 - t);
        }
    }
    if (slowMoGlow) {
        const TimeController* tc = TimeController::Instance.get();
        // The flag alone is not enough: the glow is hidden during a pause and after a game over
        // even if slow motion is still marked as running.
        const bool slow = tc && tc->isSlowMo && gm && !gm->isGameOver && !gm->isPaused;
        slowMoGlow->SetActive(slow);
        if (slow)
            if (auto* img = slowMoGlow->GetComponent<Image>())
                img->color.a = 0.45f + 0.15f * std::sin(clock_ * kPi * 1.6f);
    }
}

void ContinueLook::Update() {
    const StarController* sc = StarController::Instance.get();
    if (!sc) return;
    // A balance exactly equal to the price can pay. Polled each frame, so the look follows a
    // change in either number.
    const bool can = sc->allStarValue >= sc->ContinuePrice();
    if (face) face->color = can ? canPay : cannotPay;
    if (price) price->color = can ? Color{1, 1, 1, 1} : Color{1, 0.78f, 0.72f, 1};
    // The states are equal exactly when the mark is wrong, so SetActive is called only on a
    // change.
    if (shortMark && shortMark->activeSelf() == can) shortMark->SetActive(!can);
}

void StoreVideoOffer::Update() {
    // Looks at the button's own switch, so the offer still stands when a parent of that button is
    // hidden.
    const bool stands = offer && offer->activeSelf();
    if (videoButton && videoButton->activeSelf() != stands) videoButton->SetActive(stands);
    if (hint) hint->text = stands ? withVideo : withoutVideo;
}

void SawBite::Update() {
    const SawController* sc = saw ? saw->GetComponent<SawController>() : nullptr;
    const GameManager* gm = GameManager::Instance.get();
    const bool biting = sc && sc->sawSong && sc->isCuting && !sc->tempCut && gm && !gm->isGameOver && !gm->isPaused;
    // The rest position is taken only when a bite starts and put back when it ends. Taking it
    // every frame would add each shiver to the last and let the blade drift. During a bite, other
    // changes to the blade's local position are overwritten.
    if (biting != biting_) {
        biting_ = biting;
        if (sawdust) sawdust->SetActive(biting);
        if (blade) {
            if (biting) rest_ = blade->transform().localPosition;
            else blade->transform().localPosition = rest_;
        }
    }
    if (biting && blade) {
        t_ += runtime().time.unscaledDeltaTime;
        const float a = 0.012f;
        // Two unrelated frequencies keep the blade from sliding back and forth along one line; x
        // keeps its rest value.
        blade->transform().localPosition = rest_ + Vector3{0, a * std::sin(t_ * 97), a * std::sin(t_ * 61 + 0.7f)};
    }
}

void UiBob::Start() {
    // The bob swings around the position found here, so a layout change made later is overridden
    // by Update.
    if (auto* r = gameObject().GetComponent<RectTransform>()) rest_ = r->anchoredPosition;
}

void UiBob::Update() {
    t_ += runtime().time.unscaledDeltaTime;
    // The lower limit keeps a period of 0 from dividing by zero; it then bobs 20 times a second.
    const float w = std::sin(t_ * 2 * kPi / std::max(period, 0.05f));
    if (auto* r = gameObject().GetComponent<RectTransform>()) r->anchoredPosition = rest_ + amplitude * w;
    if (pulse > 0) {
        // Maps the wave from -1..1 to 0..1, so the element never shrinks below its normal size: a
        // pulse of 0.1 gives 1 to 1.1, largest at the positive end of the bob.
        const float s = 1 + pulse * (0.5f + 0.5f * w);
        gameObject().transform().localScale = {s, s, 1};
    }
}

}  // namespace bs
