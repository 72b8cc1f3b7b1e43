#include "ads/Status_Scene.h"

#include "platform/log.h"
#include "platform/runtime.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {
const struct RegisterStatusScene {
    RegisterStatusScene() {
        KeeperRegistry::Add({"Status_Scene", [](Runtime& rt) -> Reflected* { return rt.FindShared<Status_Scene>(); }});
    }
} registerStatusScene;
}  // namespace

Status_Scene::Status_Scene(Runtime& rt) : rt_(rt) { Inspection_dataToglesGDPR(); }

Status_Scene& Status_Scene::Inst(Runtime& rt) { return rt.Shared<Status_Scene>(); }

// The stored flags are inverted: 0 = allowed, 1 = refused.
void Status_Scene::SetAcces_GDPR(bool consent) {
    rt_.settings().SetInt(keys::kVisiblToggleAdMob, consent ? 0 : 1);
    Admob_statusGDPR = consent;
}

bool Status_Scene::GetAcces_GDPR() const { return Admob_statusGDPR; }

void Status_Scene::SetAcces_GoogleAnlGDPR(bool consent) {
    rt_.settings().SetInt(keys::kVisiblToggleGoogleAnl, consent ? 0 : 1);
    GoogleAnl_statusGDPR = consent;
}

bool Status_Scene::GetAcces_GoogleAnlGDPR() const { return GoogleAnl_statusGDPR; }

void Status_Scene::Inspection_dataToglesGDPR() {
    Admob_statusGDPR = ConsentFromFlag(keys::kVisiblToggleAdMob);
    GoogleAnl_statusGDPR = ConsentFromFlag(keys::kVisiblToggleGoogleAnl);
}

// A flag that exists and is not the integer 0 means refused: when in doubt, the
// player's data stays private.
bool Status_Scene::ConsentFromFlag(const char* key) const {
    const Settings& s = rt_.settings();
    if (!s.HasKey(key)) return true;
    // A key held under another type reads as the default, so two defaults tell it apart.
    int32_t asZero = s.GetInt(key, 0);
    int32_t asOne = s.GetInt(key, 1);
    if (asZero != asOne) {
        Log(std::string("Status_Scene: флаг ") + key + " хранится не как число, считаем отказом");
        return false;
    }
    if (asZero != 0 && asZero != 1)
        Log(std::string("Status_Scene: флаг ") + key + " = " + std::to_string(asZero) +
            " вне 0..1, считаем отказом");
    return asZero == 0;
}

void Status_Scene::Fields(FieldVisitor& v) {
    v.Field("Admob_statusGDPR", Admob_statusGDPR);
    v.Field("GoogleAnl_statusGDPR", GoogleAnl_statusGDPR);
    v.Field("scene_forLoad", scene_forLoad);
    v.Field("ADS_first_enter", ADS_first_enter);
}

}  // namespace bs
