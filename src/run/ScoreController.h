#pragma once
// The score keeper of a mode scene. The run's score and the stored best are each held
// as two integer parts whose sum is the value.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class Settings;

class ScoreController : public Component {
public:
    static inline InstanceSlot<ScoreController> Instance{"ScoreController"};

    Ref<Text> scoreTextInGame;
    Ref<Text> scoreTextInGameOver;
    Ref<Text> bestScoreText;
    Ref<GameObject> highScoreObject;  // new-best mark
    Ref<GameObject> continueButton;

private:
    std::string currentSceneName;
    int qar = 0;  // points go here

public:
    int qar_k = 0;  // fixed for the run
    int b_qar = 0;
    int b_qar_k = 0;
    int scoreValue = 0;  // qar + qar_k

private:
    bool showContinueButton = false;  // offered once per visit of the scene

public:
    // Bounds of the random first part of the zero score.
    static constexpr int kSplitMin = -100;
    static constexpr int kSplitMax = -1;

    void Awake() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    void AddPoint();
    void AddPoint(int value);
    void UpdateScoreCount();
    // Game-over bookkeeping, 1 s after the fatal event.
    void ShowScoreInGameOver();
    void UptadeBestScore();

    // The run's score and the stored best, each the sum of its parts (saturated).
    int RunScore() const;
    int BestScore() const;

    // A mode's stored best as this keeper sees it when its scene starts: the sum of the
    // two parts, or, before they exist, the old single best it migrates. Readable while
    // the scene's objects are created, before the migration runs.
    static int64_t StoredBest(const Settings& s, std::string_view scene);
};

}  // namespace bs
