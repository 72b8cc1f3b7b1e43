#pragma once
// Remote switches: a small JSON document downloaded at most once a day, kept as a file in
// the persistent data folder and read from there on every other launch, so the game works
// offline with the last values it got.
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "platform/time.h"
#include "services/DateCode.h"
#include "services/PlayerStatsList.h"

namespace bs {

class CheckValue : public Component {
public:
    static inline InstanceSlot<CheckValue> Instance{"CheckValue"};
    static constexpr const char* kFileName = "/CheckValue.json";

    std::string UrlJson;  // set by the scene from the deployment settings

    static inline ClassWide<bool> pressButton1{false};
    static inline ClassWide<bool> pressButton2{false};
    static inline ClassWide<bool> pressButton3{false};
    static inline ClassWide<bool> pressButton4{false};
    static bool _is_pressButton1() { return pressButton1; }
    static bool _is_pressButton2() { return pressButton2; }

    Ticks timeLeft{0};  // the due moment minus now, as it was at waking
    Clock::TimePoint targetTime{};
    PlayerStatsList myPlayerStatsList;

    void Awake() override;

    Routine ConnectToDataBase(bool permit);
    Routine ReadJson();
    void Processjson(const std::string& json);

    void Fields(FieldVisitor& v) override;
};

// The application-wide object; its address is the deployment's, else the shipped copy.
void BuildCheckValue(Runtime& rt);

}  // namespace bs
