#include "services/CheckValue.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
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
    return [answer](const WebResponse& r) {
        if (!answer->has_value()) *answer = r;
    };
}

// The length of a UTF-8 sequence starting at s[i], or 0 when it is not a valid one;
// `valid` gets how many of its bytes are a valid beginning.
size_t Utf8Sequence(std::string_view s, size_t i, size_t& valid) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    valid = 1;
    if (c < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c == 0xE0) length = 3, low = 0xA0;
    else if (c == 0xED) length = 3, high = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) length = 3;
    else if (c == 0xF0) length = 4, low = 0x90;
    else if (c == 0xF4) length = 4, high = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) length = 4;
    else return 0;
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
        if (b(i + k) < lo || b(i + k) > hi) return 0;
        valid = k + 1;
    }
    return length;
}

void Apply(const PlayerStats& entry) {
    CheckValue::pressButton1 = entry.SendLogPressButton1;
    CheckValue::pressButton2 = entry.SendLogPressButton2;
    CheckValue::pressButton3 = entry.SendLogPressButton3;
    CheckValue::pressButton4 = entry.SendLogPressButton4;
}

std::string BackslashPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

std::string DecodeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t valid = 0;
        size_t length = Utf8Sequence(bytes, i, valid);
        if (length) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            i += valid;
        }
    }
    return out;
}

bool ReadPlayerStatsList(std::string_view text, PlayerStatsList& into) {
    using nlohmann::json;
    auto reject = [](const std::string& why) {
        Log("CheckValue: документ не принят: " + why);
        return false;
    };
    json doc;
    try {
        doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    } catch (const std::exception& e) {
        return reject(e.what());
    }
    if (doc.is_discarded()) return reject("это не JSON");
    if (!doc.is_object()) return reject("это не объект");
    auto fields = doc.find("fields");
    if (fields == doc.end()) return true;
    if (!fields->is_array()) return reject("\"fields\" не массив");

    PlayerStatsList read;
    for (const json& entry : *fields) {
        if (!entry.is_object()) return reject("элемент \"fields\" не объект");
        PlayerStats stats;
        const std::pair<const char*, bool*> members[] = {
            {"SendLogPressButton1", &stats.SendLogPressButton1},
            {"SendLogPressButton2", &stats.SendLogPressButton2},
            {"SendLogPressButton3", &stats.SendLogPressButton3},
            {"SendLogPressButton4", &stats.SendLogPressButton4},
        };
        for (auto [name, target] : members) {
            auto m = entry.find(name);
            if (m == entry.end()) continue;
            if (!m->is_boolean()) return reject(std::string("\"") + name + "\" не логическое значение");
            *target = m->get<bool>();
        }
        read.fields.push_back(stats);
    }
    into = std::move(read);
    return true;
}

void CheckValue::Awake() {
    Settings& settings = runtime().settings();
    timeLeft = Ticks{0};
    if (settings.HasKey(keys::kDateCheckValue)) {
        if (auto code = ParseDateCodeText(settings.GetString(keys::kDateCheckValue)))
            timeLeft = Ticks{DateCodeTicks(*code) - TicksSinceYearOne(runtime().clock().Now())};
    }
    if (!KeepFirstCopy(*this, Instance)) return;
    StartCoroutine(ConnectToDataBase(false));
}

Routine CheckValue::ConnectToDataBase(bool permit) {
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
