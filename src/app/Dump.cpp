/*
 * Builds the driver's one-line JSON picture of the running game. DumpState adds the sections in a
 * fixed order, which the ordered JSON type keeps in the output, and the helpers above it turn
 * settings, objects and keeper fields into JSON values. The state is read live, but the sounds and
 * host calls are taken out of their recorders, so a second dump straight after lists none of them.
 */
#include "app/Dump.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

#include "backend/headless/AudioHeadless.h"
#include "backend/headless/HostHeadless.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs {
namespace {

using Json = nlohmann::ordered_json;

// Game values are floats: print them as the float they are (0.016666668), not as the
// widened double (0.01666666753590107).
double Readable(double d) {
    // Infinity and NaN pass through unchanged; the JSON library writes them as null.
    if (!std::isfinite(d)) return d;
    float f = static_cast<float>(d);
    // A double that no float equals did not come from one, so it keeps its own digits: 0.1 held as
    // a double is returned as it is.
    if (static_cast<double>(f) != d) return d;
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec != std::errc()) return d;
    double shortest = d;
    // The float's shortest text is read back as a double, and it is this double that prints with
    // those few digits.
    std::from_chars(buf, end, shortest);
    return shortest;
}

Json Number(float f) { return Readable(static_cast<double>(f)); }

Json Value(const FieldValue& v) {
    return std::visit(
        [](const auto& x) -> Json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, double>) return Readable(x);
            else return x;
        },
        v);
}

Json Value(const SettingValue& v) {
    return std::visit(
        [](const auto& x) -> Json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, float>) return Number(x);
            else return x;
        },
        v);
}

class JsonFields : public FieldVisitor {
public:
    explicit JsonFields(Json& into) : into_(into) {}
    // Assigning by name means that a name visited twice keeps its last value.
    void Visit(const char* name, const FieldValue& value) override { into_[name] = Value(value); }

private:
    Json& into_;
};

Json ObjectJson(GameObject& o) {
    Json j = Json::object();
    j["name"] = o.name;
    j["tag"] = o.tag;
    j["layer"] = o.layer;
    j["active"] = o.activeInHierarchy();
    Vector3 p;
    // An object with a RectTransform reports its place on the screen, with z set to 0; any other
    // reports its transform's position. The two are not in the same units.
    if (auto* rect = o.GetComponent<RectTransform>()) {
        Vector2 s = rect->ScreenPosition();
        p = {s.x, s.y, 0};
    } else {
        p = o.transform().position();
    }
    j["position"] = Json::array({Number(p.x), Number(p.y), Number(p.z)});
    // Without a Text component the key is absent, which differs from an empty text.
    if (auto* text = o.GetComponent<Text>()) j["text"] = text->text;
    return j;
}

}  // namespace

std::string DumpState(Runtime& rt, AudioHeadless* audio, HostHeadless* host) {
    Json doc = Json::object();
    doc["scene"] = rt.activeSceneName();
    doc["time"] = Number(rt.time.time);
    doc["frame"] = rt.time.frameCount;

    // The keys come sorted and unique: appended as they are, since the ordered object's
    // own insert searches every key before it and a big store would dump in n^2.
    auto snapshot = rt.settings().Snapshot();
    Json::object_t prefs;
    prefs.reserve(snapshot.size());
    for (auto& [key, value] : snapshot) prefs.emplace_back(std::move(key), Value(value));
    doc["prefs"] = std::move(prefs);

    Json objects = Json::array();
    for (GameObject* o : rt.AllObjects())
        if (o) objects.push_back(ObjectJson(*o));
    doc["objects"] = std::move(objects);

    Json keepers = Json::object();
    for (const auto& entry : KeeperRegistry::All()) {
        // An entry may lack a getter, and a getter may find no keeper at the moment; either way
        // the class is left out of the dump.
        Reflected* keeper = entry.get ? entry.get(rt) : nullptr;
        if (!keeper) continue;
        Json fields = Json::object();
        JsonFields visitor(fields);
        keeper->Fields(visitor);
        keepers[entry.className] = std::move(fields);
    }
    doc["keepers"] = std::move(keepers);

    Json sounds = Json::array();
    // A null backend leaves the array empty but present, so a reader can count on the key; the
    // host calls below follow the same rule.
    if (audio)
        for (auto& clip : audio->TakeHeard()) sounds.push_back(std::move(clip));
    doc["sounds"] = std::move(sounds);

    Json calls = Json::array();
    if (host)
        for (auto& call : host->TakeCalls()) {
            Json c = Json::object();
            c["method"] = std::move(call.method);
            c["args"] = std::move(call.args);
            calls.push_back(std::move(c));
        }
    doc["host"] = std::move(calls);

    // A text that is not valid UTF-8 must not end the run: its bad bytes become U+FFFD.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace bs
