#pragma once
// The channel advert bridge: names advert points to the host application, which shows
// the adverts and may answer through Video_CallBack.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace bs {

class ADManager : public Component {
public:
    // The host method called for a point is the point's name.
    enum class ADName : int32_t {
        None = 0,
        ShowStart = 1,
        ShowHome = 2,
        ShowBack = 3,
        Show30sYS = 4,
        ShowStarPage = 5,
        ShowEquipPage = 6,
        ShowWinAndLose = 7,
        ShowPause = 8,
        ShowSetting = 9,
        ShowVideo_GetStar = 10,
    };
    // The point's name; empty for a value outside the enumeration.
    static std::string_view NameOf(ADName point);

    static inline InstanceSlot<ADManager> instance{"ADManager"};

    ADName currentAD = ADName::None;
    std::map<ADName, std::function<void()>> callBackDictionary;
    // Seconds of play towards the periodic advert; carries over between runs.
    static inline ClassWide<float> Timer{0.0f};

    ADManager();
    void Awake() override;

    // Names a point: creates the bridge if there is none, stores the action (an empty
    // one clears the point's earlier action) and calls the host. None does nothing.
    static void ShowAD(Runtime& rt, ADName point, std::function<void()> action = {});
    void ShowAD(const std::string& name);
    void SetCallBack(ADName point, std::function<void()> action);
    ADName CurrentAD() const { return currentAD; }
    std::map<ADName, std::function<void()>>& CallBackDictionary();
    // The bridge: the known one, else one placed in the scene, else a new "ADManager".
    static ADManager* Instance(Runtime& rt);

    // The host's answer: runs the action of the point named last.
    void Video_CallBack();

    void Fields(FieldVisitor& v) override;

private:
    void FillCallBacks();
};

}  // namespace bs
