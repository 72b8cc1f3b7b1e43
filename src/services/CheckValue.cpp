/*
 * Sets a group of switches from a JSON document that is normally downloaded only once its stored
 * due moment has passed. On waking, that moment minus the current time decides between a download
 * and the saved file. A download is written to disk and then read back by the same routine that
 * serves a launch without one, so both routes end in the same parsing and applying. A good answer
 * moves the due moment a day ahead; a failed one leads to another try after a pause.
 */
#include "services/CheckValue.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "ads/Deployment.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/web.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

using Answer = std::shared_ptr<std::optional<WebResponse>>;

// Keeps the first answer only: a backend may answer twice.
std::function<void(const WebResponse&)> KeepFirst(const Answer& answer) {
    // The lambda shares ownership of the slot, so an answer that comes after the waiting coroutine
    // has ended still finds live memory.
    return [answer](const WebResponse& r) {
        if (!answer->has_value()) *answer = r;
    };
}

void Apply(const PlayerStats& entry) {
    CheckValue::pressButton1 = entry.SendLogPressButton1;
    CheckValue::pressButton2 = entry.SendLogPressButton2;
    CheckValue::pressButton3 = entry.SendLogPressButton3;
    CheckValue::pressButton4 = entry.SendLogPressButton4;
}

// Used for log text only; the file itself is written under the unchanged path.
std::string BackslashPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

void CheckValue::Awake() {
    Settings& settings = runtime().settings();
    // Zero counts as due, so a missing or unreadable stored date leads to a download. A date six
    // hours ahead gives six hours and the saved file is used; a past date gives a negative value
    // and a download.
    timeLeft = Ticks{0};
    if (settings.HasKey(keys::kDateCheckValue)) {
        if (auto code = ParseDateCodeText(settings.GetString(keys::kDateCheckValue)))
            timeLeft = Ticks{DateCodeTicks(*code) - TicksSinceYearOne(runtime().clock().Now())};
    }
    if (!KeepFirstCopy(*this, Instance)) return;
    StartCoroutine(ConnectToDataBase(false));
}

Routine CheckValue::ConnectToDataBase(bool permit) {
    // permit forces the download even while the saved file is still current.
    if (timeLeft > Ticks{0} && !permit) {
        StartCoroutine(ReadJson());
        co_return;
    }
    Web* web = runtime().web();
    if (!web) {
        Log("CheckValue: нет веб-сервиса, переключатели остаются выключенными");
        co_return;
    }
    Answer answer = std::make_shared<std::optional<WebResponse>>();
    web->Get(UrlJson, KeepFirst(answer));
    // A named awaitable: GCC 12 destroys a lambda temporary in co_await twice.
    WaitUntil answered{[answer] { return answer->has_value(); }};
    co_await answered;
    // The reference stays good for the rest of the routine: answer keeps the slot alive, and a
    // second answer cannot replace its content.
    const WebResponse& response = **answer;
    if (!response.ok()) {
        Log("ERROR: " + response.error);
        co_await WaitForSeconds{10};
        StartCoroutine(ConnectToDataBase(false));
        co_return;
    }

    const std::string folder = web->persistentDataPath();
    const std::string path = folder + kFileName;
    std::string error;
    // The write runs only after the folder step succeeds, so error describes whichever step
    // failed.
    if (web->CreateDirectory(folder, error) && web->WriteAllBytes(path, response.bytes, error)) {
        Log("Saved Data to: " + BackslashPath(path));
    } else {
        Log("Failed To Save Data to: " + BackslashPath(path));
        Log("Error: " + error);
    }
    StartCoroutine(ReadJson());
    targetTime = runtime().clock().Now() + std::chrono::hours(24);
    runtime().settings().SetString(keys::kDateCheckValue, DateCodeText(EncodeDateCode(targetTime)));
}

Routine CheckValue::ReadJson() {
    Web* web = runtime().web();
    if (!web) co_return;
    Answer answer = std::make_shared<std::optional<WebResponse>>();
    web->Get(FileUrl(web->persistentDataPath() + kFileName), KeepFirst(answer));
    WaitUntil answered{[answer] { return answer->has_value(); }};
    co_await answered;
    // The backend has logged a failed read; the switches stay as they are.
    if (!(*answer)->ok()) co_return;
    Processjson(DecodeUtf8((*answer)->bytes));
}

void CheckValue::Processjson(const std::string& json) {
    Log(json);
    if (!ReadPlayerStatsList(json, myPlayerStatsList)) return;
    // An entry sets every switch, so with several entries the last one wins, and an empty list
    // changes nothing.
    for (const PlayerStats& entry : myPlayerStatsList.fields) Apply(entry);
}

void CheckValue::Fields(FieldVisitor& v) {
    v.Field("UrlJson", UrlJson);
    v.Field("pressButton1", pressButton1.get());
    v.Field("pressButton2", pressButton2.get());
    v.Field("pressButton3", pressButton3.get());
    v.Field("pressButton4", pressButton4.get());
    v.Field("timeLeft", std::chrono::duration<double>(timeLeft).count());
}

void BuildCheckValue(Runtime& rt) {
    auto* check = rt.CreateObject("CheckValue")->AddComponent<CheckValue>();
    check->UrlJson = deployment::kCheckValueUrl;
    if (check->UrlJson.empty()) {
        if (Web* web = rt.web()) check->UrlJson = FileUrl(web->streamingAssetsPath() + CheckValue::kFileName);
    }
}

}  // namespace bs
