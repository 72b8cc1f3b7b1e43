/*
 * Sends a scene change either straight to the runtime or through the advert controller. Load_Scene
 * first stores the requested name in Status_Scene, because the hand-offs pass no name along and
 * their fallbacks read it back from there. A name may go through the hand-off only if it is a
 * level or the main menu.
 */
#include "run/QRT_ScenesLoader.h"

#include "ads/My_GoogleAnalytics.h"
#include "ads/Start_Admob.h"
#include "ads/Status_Scene.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "services/StoredKeys.h"

namespace bs {

void QRT_ScenesLoader::Awake() {
    KeepFirstCopy(*this, Instance);
}

void QRT_ScenesLoader::Load_Scene(const std::string& scene_name, bool statusShowInter) {
    Status_Scene& status = Status_Scene::Inst(runtime());
    status.scene_forLoad = scene_name;
    Log(" >>>>>>>---------- РАБОТАЕТ  Load_Scene  --------<<<<<<<<< ");

    // This path skips the name check below, so whatever name the caller gives reaches the runtime.
    if (!statusShowInter) {
        Forced_LoadScene(status.scene_forLoad);
        return;
    }
    if (IsLevelSceneName(scene_name)) {
        HandOffTime();
    } else if (scene_name == kMainMenuSceneName) {
        if (My_GoogleAnalytics::Instance)
            My_GoogleAnalytics::Instance->Status_AdMobGDPR();
        else
            Log("QRT_ScenesLoader: нет My_GoogleAnalytics, согласие не передано");
        // One-shot flag: the first menu load that gets here takes the default hand-off, later ones
        // the timed one. Level loads leave it untouched.
        if (status.ADS_first_enter) {
            status.ADS_first_enter = false;
            HandOffDefault();
        } else {
            HandOffTime();
        }
    } else {
        Log("QRT_ScenesLoader: неизвестная сцена \"" + scene_name + "\", ничего не загружаем");
    }
}

void QRT_ScenesLoader::Forced_LoadScene(const std::string& name_sceneForLoad) { runtime().LoadScene(name_sceneForLoad); }

// Without an advert controller the scene still loads: the hand-off never blocks a change.
void QRT_ScenesLoader::HandOffTime() {
    if (Start_Admob::Instance) {
        Start_Admob::Instance->ShowInter_time();
        return;
    }
    Log("QRT_ScenesLoader: нет Start_Admob, загружаем сцену сразу");
    Forced_LoadScene(Status_Scene::Inst(runtime()).scene_forLoad);
}

void QRT_ScenesLoader::HandOffDefault() {
    if (Start_Admob::Instance) {
        Start_Admob::Instance->Show_Inter_default();
        return;
    }
    Log("QRT_ScenesLoader: нет Start_Admob, загружаем сцену сразу");
    Forced_LoadScene(Status_Scene::Inst(runtime()).scene_forLoad);
}

}  // namespace bs
