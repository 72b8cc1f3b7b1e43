#pragma once
// Puts an advert point on a scene object: named at scene start, on each enable, or on
// a click of the object's button.
#include <cstdint>

#include "ads/ADManager.h"
#include "platform/scene.h"

namespace bs {

class ADMaker : public Component {
public:
    enum class ADShowPoint : int32_t { SceneStart = 0, Enable = 1, Click = 2 };

    ADManager::ADName AD = ADManager::ADName::None;
    ADShowPoint ShowTime = ADShowPoint::Enable;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

private:
    void Name();
};

}  // namespace bs
