/*
 * Turns named operations into sounds, the shared strike request, the sneaker's landing check and
 * the pusher's switching. Cut only raises the static flag; the component that resolves strikes
 * takes and clears it in its own update. The animator is shared as well, so the tool that picked
 * last is the one other classes drive.
 */
#include "tools/ToolController.h"

#include "platform/log.h"
#include "platform/runtime.h"
#include "services/SoundController.h"
#include "tools/SneakerTapController.h"

namespace bs {

void ToolController::Awake() {
    DefineOperation("PlayWaitAudio", [this](std::string_view) { PlayWaitAudio(); });
    DefineOperation("PlayKickAudio", [this](std::string_view) { PlayKickAudio(); });
    DefineOperation("Cut", [this](std::string_view) { Cut(); });
    DefineOperation("SneakerTap", [this](std::string_view) { SneakerTap(); });
    DefineOperation("AddToolForce", [this](std::string_view) { AddToolForce(); });
    DefineOperation("DisableForce", [this](std::string_view) { DisableForce(); });
    // The run controller equips the tool from a template and reads toolAnim at once,
    // before this tool's start step.
    PickAnimator(false);
}

void ToolController::Start() { PickAnimator(true); }

// A set gunAnim wins over the tool's own Animator. Each call overwrites the shared toolAnim, even
// with null. Awake asks for no report and Start does, so a missing animator is logged once per
// tool.
void ToolController::PickAnimator(bool report) {
    if (gunAnim) {
        toolAnim = gunAnim;
        return;
    }
    toolAnim = gameObject().GetComponent<Animator>();
    if (!toolAnim && report) Log("ToolController: на инструменте нет аниматора");
}

void ToolController::Fields(FieldVisitor& v) { v.Field("isCut", isCut.get()); }

void ToolController::PlayWaitAudio() {
    if (!SoundController::Instance) {
        Log("ToolController: нет SoundController");
        return;
    }
    SoundController::Instance->PlayAudio(SoundController::Instance->wipeSound);
}

void ToolController::PlayKickAudio() {
    if (!SoundController::Instance) {
        Log("ToolController: нет SoundController");
        return;
    }
    SoundController::Instance->PlayAudio(SoundController::Instance->kickSound);
}

// A flag and not a counter: several calls before the request is taken make one strike.
void ToolController::Cut() { isCut = true; }

// Runs the landing check at once, without going through isCut, so it uses the target as it is at
// this keyframe.
void ToolController::SneakerTap() {
    if (!sneakerTapController) {
        Log("ToolController: SneakerTap без sneakerTapController");
        return;
    }
    sneakerTapController->Tap();
}

void ToolController::AddToolForce() {
    if (!force) {
        Log("ToolController: нет толкателя force");
        return;
    }
    force->SetActive(true);
    // Each push schedules its own end; an earlier one may end a later push early.
    Invoke("DisableForce", 0.2f, [this] { DisableForce(); });
}

// Tests force again because the timer calls this 0.2 s after the push, when the pusher may be
// gone.
void ToolController::DisableForce() {
    if (force) force->SetActive(false);
}

}  // namespace bs
