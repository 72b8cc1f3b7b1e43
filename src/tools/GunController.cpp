/*
 * Paces the firing clip from the belt speed each frame and, when the clip's "Shoot" operation
 * arrives, puts every paired bullet at its muzzle and activates it. The animator is the one shared
 * through ToolController.
 */
#include "tools/GunController.h"

#include <algorithm>
#include <string>

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "services/SoundController.h"
#include "tools/ToolController.h"

namespace bs {

void GunController::Awake() {
    DefineOperation("Shoot", [this](std::string_view) { Shoot(); });
}

void GunController::Update() {
    GameManager* gm = GameManager::Instance.get();
    Animator* anim = ToolController::toolAnim.get();
    if (!gm || !anim || fireRatePerSpeed <= 0) return;
    // With fireRatePerSpeed 0.5, belt speed 4 gives a rate of 2, while speed 1 gives 0.5 and is
    // raised to 1.
    anim->SetFloat(kFireRateParameter, std::max(1.0f, gm->conveyorSpeed * fireRatePerSpeed));
}

void GunController::Shoot() {
    GameManager* gm = GameManager::Instance.get();
    if (gm && gm->isGameOver) {
        // After the run ends, a late keyframe lowers the kick flag instead of firing.
        if (ToolController::toolAnim) ToolController::toolAnim->SetBool("IsKick", false);
        return;
    }

    // A held gun fires no keyframe; nothing else fires it while paused or resuming either.
    if (gm && (gm->isPaused || gm->isPauseFlag)) return;

    size_t count = bullets.size();
    if (bulletSpawnTransforms.size() < count) {
        if (!warnedShortMuzzles_)
            Log("GunController: дул " + std::to_string(bulletSpawnTransforms.size()) + " меньше, чем пуль " +
                std::to_string(count) + ", лишние пули не стреляют");
        warnedShortMuzzles_ = true;
        count = bulletSpawnTransforms.size();
    }
    // Bullets and muzzles pair by index: three bullets with two muzzles fire two.
    for (size_t i = 0; i < count; ++i) {
        GameObject* bullet = bullets[i].get();
        GameObject* muzzle = bulletSpawnTransforms[i].get();
        if (!bullet || !muzzle) continue;
        // Moved before activation, so a bullet launched by becoming active starts from the muzzle.
        bullet->transform().SetPosition(muzzle->transform().position());
        bullet->SetActive(true);
    }

    if (shootFX) shootFX->Play();
    if (SoundController::Instance)
        SoundController::Instance->PlayAudio(shootSong);
    else
        Log("GunController: нет SoundController, выстрел без звука");
}

}  // namespace bs
