/*
 * Redraws the menu from stored values: the star balance, the scores and tool model of the selected
 * mode, and the groups of objects that make up its page. Start runs each refresh once, and
 * afterwards other menu components call the one that matches what they changed, after writing the
 * settings. The selected mode number steers most of this, and a number outside the known range
 * leaves the scores and the model as they are. Object references are tested before use, so a scene
 * without some of them still works.
 */
#include "menu/MainMenuController.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "menu/MainMenuPanelController.h"
#include "menu/SwipeController.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "run/GameModesController.h"
#include "run/InitController.h"
#include "services/SoundController.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

void Show(const std::vector<Ref<GameObject>>& objects, bool shown) {
    for (const auto& o : objects)
        if (o) o->SetActive(shown);
}

// Makes an existing object look like the model by copying its placement, mesh and materials. The
// object itself stays, so references to it hold across tool changes.
void CopyModel(GameObject* target, const ModelAsset& model, Vector3 position) {
    if (!target) return;
    Transform& t = target->transform();
    t.localPosition = position;
    t.SetRotation(model.rotation);
    t.localScale = model.localScale;
    if (auto* filter = target->GetComponent<MeshFilter>()) filter->mesh = model.mesh;
    if (auto* renderer = target->GetComponent<MeshRenderer>()) {
        // A model with an empty material list is drawn with its single material instead.
        if (model.materials.empty()) renderer->materials = {model.material};
        else renderer->materials = model.materials;
    }
}

}  // namespace

// The tool number is appended to the prefix to give the model path: mode 0 with tool 2 gives
// "MiniTools/0/AxeMesh_2". The array is ordered by mode number.
const char* MainMenuController::ToolModelPrefix(int mode) {
    static const char* const kPrefixes[kModeCount] = {"MiniTools/0/AxeMesh_", "MiniTools/1/hammer_",
                                                      "MiniTools/2/picker_",  "MiniTools/3/SawMesh_",
                                                      "MiniTools/4/Mesh_",    "MiniTools/5/Mesh_",
                                                      "MiniTools/6/Gun_"};
    return IsModeNumber(mode) ? kPrefixes[mode] : "";
}

void MainMenuController::Awake() {
    // A returning menu scene takes the slot only once the previous menu is gone.
    if (!Instance) Instance = this;
    DefineOperation("UpdateStarValues", [this](std::string_view) { UpdateStarValues(); });
    DefineOperation("UpdateScoreValues", [this](std::string_view) { UpdateScoreValues(); });
    DefineOperation("UpdateToolInMenu", [this](std::string_view) { UpdateToolInMenu(); });
    DefineOperation("ChangeMenuUI", [this](std::string_view) { ChangeMenuUI(); });
    DefineOperation("NoMoneyStarAnim", [this](std::string_view) { NoMoneyStarAnim(); });
    DefineOperation("Show_free_coins_panel", [this](std::string_view) { Show_free_coins_panel(); });
}

void MainMenuController::Start() {
    ChangeMenuUI();
    // The first menu after a launch shows the start panel; a return from a mode the islands.
    if (!InitController::isStart) {
        if (mainMenuPanelController)
            mainMenuPanelController->OpenTheNecessaryStore(0);
        else
            Log("MainMenuController: нет MainMenuPanelController, панель островов не открыта");
    }
    // Cleared only after the test above; done earlier, the first menu of a launch would be taken
    // for a return from a mode.
    InitController::isStart = false;
    // The menu starts at normal speed whatever time scale was in force before.
    runtime().time.timeScale = 1;
    UpdateStarValues();
    UpdateScoreValues();
    UpdateToolInMenu();
    ApplySwitches();
}

void MainMenuController::ApplySwitches() {
    if (SoundController::Instance)
        SoundController::Instance->ApplyStoredSwitches(soundImage.get(), musicImage.get());
    else
        Log("MainMenuController: нет SoundController, переключатели звука не применены");
}

void MainMenuController::UpdateStarValues() {
    if (allStarsText) allStarsText->text = "x " + std::to_string(runtime().settings().GetInt(keys::kStar));
}

void MainMenuController::UpdateScoreValues() {
    int m = GameModesController::SelectedMode(runtime());
    if (!IsModeNumber(m)) return;
    // Indexed by mode, then 0 for the best score and 1 for the last. The entries point at the Ref
    // members, and each Ref may be empty, so it is tested before its text is set.
    const Ref<Text>* texts[kModeCount][2] = {
        {&bestScoreText_Axe, &lastScoreText_Axe},         {&bestScoreText_Hammer, &lastScoreText_Hammer},
        {&bestScoreText_Picker, &lastScoreText_Picker},   {&bestScoreText_Saw, &lastScoreText_Saw},
        {&bestScoreText_Dishes, &lastScoreText_Dishes},   {&bestScoreText_Cockroach, &lastScoreText_Cockroach},
        {&bestScoreText_Gun, &lastScoreText_Gun}};
    const std::string scene = SceneForMode(m);
    const Settings& s = runtime().settings();
    // Either part may be negative; only the sum is the score. Summed wide so extreme parts cannot overflow.
    int64_t sum = int64_t{s.GetInt(keys::BestScoreA(scene))} + s.GetInt(keys::BestScoreB(scene));
    // Two parts of 2000000000 add up to 4000000000, which is shown as 2147483647, the largest
    // 32-bit value, instead of wrapping to a negative score.
    tempCounter = static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    if (*texts[m][0]) (*texts[m][0])->text = std::to_string(tempCounter);
    if (*texts[m][1]) (*texts[m][1])->text = std::to_string(s.GetInt(keys::LastScore(scene)));
}

void MainMenuController::UpdateToolInMenu() {
    int m = GameModesController::SelectedMode(runtime());
    if (!IsModeNumber(m)) return;
    int n = runtime().settings().GetInt(keys::Tool(SceneForMode(m)));
    if (m != 0) Log("tool_id = " + std::to_string(n));
    const std::string prefix = ToolModelPrefix(m);
    const ModelAsset* model = runtime().HasModel(prefix + std::to_string(n)) ? runtime().LoadModel(prefix + std::to_string(n))
                                                                              : nullptr;
    if (!model) {
        // A stored number with no model (an older store, a hand-edited value): show the free tool.
        Log("MainMenuController: нет модели " + prefix + std::to_string(n) + ", показываем инструмент 0");
        // Only the picture falls back; the stored tool number is not changed. If tool 0 has no
        // model either, the objects keep what they showed before.
        model = runtime().LoadModel(prefix + "0");
        if (!model) return;
    }
    // One target per mode number. Entry 5 is null because that mode has a pair of objects, so the
    // branch below must return before the entry is dereferenced at the end.
    Ref<GameObject> const* single[] = {&axeTool, &hammersTool, &pickersTool, &sawsTool, &bitsTool, nullptr, &gunTool};
    if (m == 5) {
        // The second shoe uses the same model, moved by 40 in x and -30 in y: a model placed at
        // (10, 5, 0) puts it at (50, -25, 0). A list with one shoe or none is accepted.
        if (sneakersTool.size() > 0) CopyModel(sneakersTool[0].get(), *model, model->position);
        if (sneakersTool.size() > 1)
            CopyModel(sneakersTool[1].get(), *model, model->position + Vector3{40, -30, 0});
        return;
    }
    CopyModel(single[m]->get(), *model, model->position);
}

void MainMenuController::ChangeMenuUI() {
    int m = GameModesController::SelectedMode(runtime());
    // Modes 0 to 2 need no purchase, so their page never shows the buy buttons and no flag is
    // read. A number that fits none of the three branches leaves the page as it was.
    if (m >= 0 && m <= 2) {
        Show(islandsUI, true);
        Show(comingSoomUI, false);
        Show(buyButtons, false);
    } else if (m >= 3 && m <= 6) {
        // Read from the settings on each call, so a purchase shows as soon as its flag is stored
        // and this runs again. The island parts and the buy buttons are opposites here.
        bool bought = runtime().settings().GetInt(keys::IslandBought(m)) != 0;
        Show(islandsUI, bought);
        Show(buyButtons, !bought);
        Show(comingSoomUI, false);
        // Has to come after Show, which hides the whole list on a page not yet bought; this brings
        // entry 2 back beside the buy buttons.
        if (islandsUI.size() > 2 && islandsUI[2]) islandsUI[2]->SetActive(true);
    } else if (m == kComingSoonPage) {
        Show(islandsUI, false);
        Show(buyButtons, false);
        Show(comingSoomUI, true);
    }
}

void MainMenuController::EnableSwipePanel(bool isEnable) {
    if (swipeController) swipeController->SetEnabled(isEnable);
}

void MainMenuController::NoMoneyStarAnim() {
    if (topStarImageAnim) topStarImageAnim->SetTrigger("NoMoney");
    // At most the first two star buttons are animated, even if the list is longer.
    for (size_t i = 0; i < 2 && i < starButtonImageAnim.size(); ++i)
        if (starButtonImageAnim[i]) starButtonImageAnim[i]->SetTrigger("NoMoney");
}

void MainMenuController::Show_free_coins_panel() {
    if (free_coins_panel) free_coins_panel->SetActive(true);
    if (free_coins_panel2) free_coins_panel2->SetActive(true);
}

void MainMenuController::Fields(FieldVisitor& v) { v.Field("tempCounter", tempCounter); }

}  // namespace bs
