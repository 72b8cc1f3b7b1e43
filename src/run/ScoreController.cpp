/*
 * Keeps a run's score and the scene's best as pairs of integers that mean something only when
 * added. Start draws the pair for zero and loads or migrates the stored best, and has to run
 * before points are added because it overwrites the first part. AddPoint moves that first part
 * alone. At game over the sum is shown and stored, the continue is offered or withheld, and a
 * higher score replaces the best in the settings and goes to the leaderboard.
 */
#include "run/ScoreController.h"

#include <cstdint>
#include <limits>
#include <string>

#include "ads/ADManager.h"
#include "ads/My_GoogleAnalytics.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "services/Leaderboard.h"
#include "services/StoredKeys.h"

namespace bs {

namespace {

// Both callers write the settings first, so without a leaderboard the best is still stored and
// only the hand-over is dropped, with a log line.
void HandToLeaderboard(int q, int z, const std::string& scene) {
    if (!Leaderboard::Instance) {
        Log("ScoreController: нет Leaderboard, рекорд " + std::to_string(SaturatingAdd(q, z)) + " не передан");
        return;
    }
    Leaderboard::Instance->IncludeScoreInLeaderboard(q, z, scene);
}

}  // namespace

void ScoreController::Awake() { Instance = this; }

void ScoreController::Start() {
    Settings& s = runtime().settings();
    currentSceneName = runtime().activeSceneName();
    showContinueButton = false;

    // The zero score never shows as a plain 0 in memory; the split holds through continues.
    qar = runtime().random().Range(kSplitMin, kSplitMax + 1);
    // The exact opposite of the draw makes the sum start at 0. With parts -37 and 37, seven points
    // move the first to -30 and the score reads 7.
    qar_k = -qar;

    const std::string aKey = keys::BestScoreA(currentSceneName);
    const std::string bKey = keys::BestScoreB(currentSceneName);
    // A missing first part marks a scene whose best is not yet in two parts. An old best of 42
    // becomes 42 and 0, and its key is deleted only after both new ones are written. Later starts
    // find the first part and skip this block.
    if (!s.HasKey(aKey)) {
        const std::string oldKey = keys::OldBestScore(currentSceneName);
        if (s.HasKey(oldKey)) {
            b_qar = s.GetInt(oldKey);
            s.SetInt(aKey, b_qar);
            s.SetInt(bKey, 0);
            s.DeleteKey(oldKey);
            HandToLeaderboard(b_qar, 0, currentSceneName);
        } else {
            s.SetInt(aKey, 0);
            s.SetInt(bKey, 0);
        }
    }
    // Read back from the settings so that the migrated, new and existing cases all continue from
    // the stored values.
    b_qar = s.GetInt(aKey);
    b_qar_k = s.GetInt(bKey);
    scoreValue = RunScore();
    UpdateScoreCount();
}

int64_t ScoreController::StoredBest(const Settings& s, std::string_view scene) {
    // Summed wide: the two parts may hold anything the store was given.
    if (s.HasKey(keys::BestScoreA(scene)))
        return static_cast<int64_t>(s.GetInt(keys::BestScoreA(scene))) + s.GetInt(keys::BestScoreB(scene));
    return s.GetInt(keys::OldBestScore(scene));
}

int ScoreController::RunScore() const { return SaturatingAdd(qar, qar_k); }
int ScoreController::BestScore() const { return SaturatingAdd(b_qar, b_qar_k); }

void ScoreController::AddPoint() { AddPoint(1); }

void ScoreController::AddPoint(int value) {
    qar = SaturatingAdd(qar, value);
    scoreValue = RunScore();
    UpdateScoreCount();
}

void ScoreController::UpdateScoreCount() {
    if (scoreTextInGame) scoreTextInGame->text = std::to_string(RunScore());
}

void ScoreController::ShowScoreInGameOver() {
    const int s = RunScore();
    ADManager::ShowAD(runtime(), ADManager::ADName::ShowWinAndLose);
    if (GameManager::Instance && GameManager::Instance->gameOverPanel)
        GameManager::Instance->gameOverPanel->SetActive(true);
    if (scoreTextInGameOver) scoreTextInGameOver->text = "你的得分: " + std::to_string(s);
    runtime().settings().SetInt(keys::LastScore(currentSceneName), s);

    // A score of 10 gets no offer, 11 does. The flag is set only when the offer is made, so a game
    // over at 8 points does not use it up, while one after an offer hides the button.
    const bool offer = s >= 11 && !showContinueButton;
    if (continueButton) continueButton->SetActive(offer);
    if (offer) showContinueButton = true;

    UptadeBestScore();
    if (My_GoogleAnalytics::Instance) My_GoogleAnalytics::Instance->Send_Score(s, currentSceneName);
}

void ScoreController::UptadeBestScore() {
    const int s = RunScore();
    int b = BestScore();
    // An equal score is no new best: nothing is rewritten or sent. Both parts are copied together,
    // since one part from each pair would add up to a different number.
    if (b < s) {
        b_qar = qar;
        b_qar_k = qar_k;
        Settings& st = runtime().settings();
        st.SetInt(keys::BestScoreA(currentSceneName), b_qar);
        st.SetInt(keys::BestScoreB(currentSceneName), b_qar_k);
        if (highScoreObject) highScoreObject->SetActive(true);
        HandToLeaderboard(b_qar, b_qar_k, currentSceneName);
        b = s;
    }
    if (bestScoreText) bestScoreText->text = "最高记录: " + std::to_string(b);
}

void ScoreController::Fields(FieldVisitor& v) {
    v.Field("currentSceneName", currentSceneName);
    v.Field("qar", qar);
    v.Field("qar_k", qar_k);
    v.Field("b_qar", b_qar);
    v.Field("b_qar_k", b_qar_k);
    v.Field("scoreValue", scoreValue);
    v.Field("showContinueButton", showContinueButton);
}

}  // namespace bs
