#include "ads/ADManager.h"

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

std::string_view ADManager::NameOf(ADName point) {
    switch (point) {
        case ADName::None: return "None";
        case ADName::ShowStart: return "ShowStart";
        case ADName::ShowHome: return "ShowHome";
        case ADName::ShowBack: return "ShowBack";
        case ADName::Show30sYS: return "Show30sYS";
        case ADName::ShowStarPage: return "ShowStarPage";
        case ADName::ShowEquipPage: return "ShowEquipPage";
        case ADName::ShowWinAndLose: return "ShowWinAndLose";
        case ADName::ShowPause: return "ShowPause";
        case ADName::ShowSetting: return "ShowSetting";
        case ADName::ShowVideo_GetStar: return "ShowVideo_GetStar";
    }
    return {};
}

ADManager::ADManager() { FillCallBacks(); }

void ADManager::FillCallBacks() {
    for (int32_t p = static_cast<int32_t>(ADName::None); p <= static_cast<int32_t>(ADName::ShowVideo_GetStar); ++p)
        callBackDictionary.emplace(static_cast<ADName>(p), nullptr);
}

// One bridge for the whole game: the host reaches it by the object name "ADManager",
// so a second one would split the callbacks between two objects.
void ADManager::Awake() {
    if (!KeepFirstCopy(*this, instance)) return;
    DefineOperation("Video_CallBack", [this](std::string_view) { Video_CallBack(); }, /*hostCallable*/ true);
}

ADManager* ADManager::Instance(Runtime& rt) {
    if (instance) return instance.get();
    if (ADManager* placed = rt.FindObjectOfType<ADManager>()) {
        instance = placed;
        rt.DontDestroyOnLoad(&placed->gameObject());
        return placed;
    }
    GameObject* o = rt.CreateObject("ADManager");
    rt.DontDestroyOnLoad(o);
    // Taken before Awake, which then keeps it rather than treating it as a copy.
    ADManager* created = o->AddComponent<ADManager>();
    instance = created;
    return created;
}

void ADManager::ShowAD(Runtime& rt, ADName point, std::function<void()> action) {
    if (point == ADName::None) return;
    std::string_view name = NameOf(point);
    if (name.empty()) {
        Log("ADManager: неизвестная точка рекламы " + std::to_string(static_cast<int32_t>(point)));
        return;
    }
    ADManager* bridge = Instance(rt);
    bridge->currentAD = point;
    bridge->SetCallBack(point, std::move(action));
    bridge->ShowAD(std::string(name));
}

void ADManager::ShowAD(const std::string& name) {
    Log("ShowAD:" + name);
    runtime().host().Call(name, {});
}

void ADManager::SetCallBack(ADName point, std::function<void()> action) {
    CallBackDictionary()[point] = std::move(action);
}

std::map<ADManager::ADName, std::function<void()>>& ADManager::CallBackDictionary() {
    if (callBackDictionary.empty()) FillCallBacks();
    return callBackDictionary;
}

void ADManager::Video_CallBack() {
    Log("视频回调");
    auto it = callBackDictionary.find(currentAD);
    if (it == callBackDictionary.end() || !it->second) return;
    // A copy: the action may store a new action for its own point while it runs.
    std::function<void()> action = it->second;
    action();
}

void ADManager::Fields(FieldVisitor& v) {
    v.Field("currentAD", static_cast<int>(currentAD));
    v.Field("Timer", Timer.get());
}

}  // namespace bs
