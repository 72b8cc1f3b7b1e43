#pragma once
// What a run shows around its rules: the "+1" and the star that fly to their counters,
// the score's bounce, the shake and flash of a strike, the perfect strike's flourish,
// the heart's pops and the slow-motion glow. It only watches the keepers' numbers and
// flags and draws; nothing here feeds back into the run.
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class RunFeedback : public Component {
public:
    Ref<GameObject> canvas;          // where the flying marks are made
    Ref<Text> scoreText;             // the "+1" flies here and bounces it
    Ref<RectTransform> starCounter;  // the star flies here and pops it
    Ref<GameObject> heartIcon;       // pops when a heart is caught
    Ref<GameObject> bigHeart;        // beats while a heart is spent
    Ref<GameObject> slowMoGlow;      // shown while slow motion runs
    Ref<GameObject> perfectGlow;     // flares behind the perfect text
    Ref<GameObject> newBest;         // the game-over's new-best mark, popped when it shows
    Vector3 hitPoint{0, 1.4f, 0};    // world point the marks start from
    Ref<GameObject> hitFollow;       // when set, the marks start from this object instead

    // A perfect strike: the flourish plays on the next frame. Safe without a feedback
    // component in the scene.
    static void Perfect(Runtime& rt);

    void Start() override;
    void Update() override;

private:
    struct Flyer {
        Ref<GameObject> object;
        Vector2 from, to;  // canvas units from the canvas's bottom left
        float age = 0, duration = 0.5f;
        float arc = 0;     // sideways bulge of the path, canvas units
        bool star = false;
        bool burst = false;  // the perfect strike's ring of stars: out and gone, no counter
    };

    Vector2 HitOnCanvas();
    Vector2 CanvasPointOf(const RectTransform& r) const;
    void Fly(const std::string& caption, bool star, float arc);
    void Burst(Vector2 centre);
    void Advance(float dt);

    int lastScore_ = 0;
    int lastStars_ = 0;
    bool lastHeld_ = false, lastSpent_ = false, lastOver_ = false, lastBest_ = false;
    bool perfectDue_ = false;
    float scorePop_ = 10, starPop_ = 10, heartPop_ = 10, bestPop_ = 10, perfectAge_ = 10, clock_ = 0;
    int made_ = 0;
    std::vector<Flyer> flyers_;
};

// The continue button's look: greyed with a warm price while the balance cannot pay it.
// It stays pressable (the press opens the star store).
class ContinueLook : public Component {
public:
    Ref<Image> face;
    Ref<Text> price;
    Color canPay{0.27f, 0.78f, 0.36f, 1};
    Color cannotPay{0.45f, 0.47f, 0.53f, 1};
    Ref<GameObject> shortMark;  // shown while the stars fall short
    void Update() override;
};

// The run's star store offers the same video as the game-over x2 button, while that offer stands.
class StoreVideoOffer : public Component {
public:
    Ref<GameObject> offer;        // the game-over x2 button
    Ref<GameObject> videoButton;  // the store's video button
    Ref<Text> hint;
    std::string withVideo, withoutVideo;
    void Update() override;
};

// The saw biting into the log: a stream of sawdust and a shiver of the blade while the
// saw rides the log in contact.
class SawBite : public Component {
public:
    Ref<GameObject> saw;      // the saw's aiming point's controller object
    Ref<GameObject> blade;    // the blade's visual, shivered in place
    Ref<GameObject> sawdust;  // a looping stream, shown while biting
    void Update() override;

private:
    Vector3 rest_;
    bool biting_ = false;
    float t_ = 0;
};

// A gentle bob (and optional pulse) of an interface element, unscaled time.
class UiBob : public Component {
public:
    Vector2 amplitude{0, 30};
    float pulse = 0;  // share of scale added at the peak
    float period = 1.0f;
    void Start() override;
    void Update() override;

private:
    Vector2 rest_;
    float t_ = 0;
};

}  // namespace bs
