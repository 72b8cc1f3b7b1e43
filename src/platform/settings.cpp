#include "platform/settings.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/log.h"

namespace bs {

Settings::Settings(std::unique_ptr<SettingsStorage> storage) : storage_(std::move(storage)) {
    if (!storage_) {
        Log("settings: no storage given; settings live in memory only and every commit fails");
        return;
    }
    for (auto& [key, value] : storage_->LoadAll()) cache_.insert_or_assign(std::move(key), std::move(value));
}

Settings::~Settings() {
    if (!pending_.empty()) Commit();
}

namespace {

template <class T>
constexpr const char* kTypeName = std::is_same_v<T, int32_t> ? "an int" : std::is_same_v<T, float> ? "a float" : "a string";

const char* TypeName(const SettingValue& v) {
    return std::visit([](const auto& x) { return kTypeName<std::decay_t<decltype(x)>>; }, v);
}

}  // namespace

// A value of another type is passed over for the read and left as stored: the player's
// store may come from a hand edit or another version, and nothing here may lose it.
template <class T>
const T* Settings::Read(std::string_view key) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return nullptr;
    if (const T* value = std::get_if<T>(&it->second)) return value;
    if (mistyped_.find(key) == mistyped_.end()) {
        mistyped_.emplace(key);
        Log("settings: \"" + std::string(key) + "\" holds " + TypeName(it->second) + ", not " + kTypeName<T> +
            "; reading the default instead, the stored value stays");
    }
    return nullptr;
}

int32_t Settings::GetInt(std::string_view key, int32_t defaultValue) const {
    const int32_t* value = Read<int32_t>(key);
    return value ? *value : defaultValue;
}

float Settings::GetFloat(std::string_view key, float defaultValue) const {
    const float* value = Read<float>(key);
    return value ? *value : defaultValue;
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) const {
    const std::string* value = Read<std::string>(key);
    return value ? *value : std::string(defaultValue);
}

bool Settings::HasKey(std::string_view key) const { return cache_.find(key) != cache_.end(); }

void Settings::SetInt(std::string_view key, int32_t value) { Put(key, value); }

void Settings::SetFloat(std::string_view key, float value) { Put(key, value); }

void Settings::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

void Settings::DeleteKey(std::string_view key) {
    auto cached = cache_.find(key);
    if (cached != cache_.end()) cache_.erase(cached);
    // Recorded even for a key the cache lacks: storage may hold a row it could not load
    // (a broken one is skipped at load), and the delete must still reach it.
    auto it = pendingIndex_.find(key);
    if (it != pendingIndex_.end()) {
        pending_[it->second].value.reset();
        return;
    }
    pendingIndex_.emplace(std::string(key), pending_.size());
    pending_.push_back(SettingChange{std::string(key), std::nullopt});
}

namespace {
// Floats compare by their bits: -0 and NaN payloads are stored as they are.
bool SameValue(const SettingValue& a, const SettingValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a)) return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}
}  // namespace

void Settings::Put(std::string_view key, SettingValue value) {
    auto cached = cache_.find(key);
    auto it = pendingIndex_.find(key);
    // Without a change of its own pending, a cached value is the stored one: writing it
    // again would only cost a commit (and at launch, a sync) for nothing new.
    if (it == pendingIndex_.end() && cached != cache_.end() && SameValue(cached->second, value)) return;
    if (cached != cache_.end()) {
        cached->second = value;
    } else {
        cache_.emplace(std::string(key), value);
    }
    if (it != pendingIndex_.end()) {
        pending_[it->second].value = std::move(value);
        return;
    }
    pendingIndex_.emplace(std::string(key), pending_.size());
    pending_.push_back(SettingChange{std::string(key), std::move(value)});
}

bool Settings::Commit() {
    if (pending_.empty()) return true;
    if (!storage_ || !storage_->Commit(pending_)) {
        // Once per outage: a full disk would otherwise log every frame.
        if (failedCommits_++ == 0)
            Log("settings: commit of " + std::to_string(pending_.size()) +
                " change(s) failed; they stay pending for the next commit");
        return false;
    }
    if (failedCommits_ > 0) {
        Log("settings: commit works again after " + std::to_string(failedCommits_) + " failed attempt(s)");
        failedCommits_ = 0;
    }
    pending_.clear();
    pendingIndex_.clear();
    return true;
}

std::vector<std::pair<std::string, SettingValue>> Settings::Snapshot() const {
    std::vector<std::pair<std::string, SettingValue>> out(cache_.begin(), cache_.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}  // namespace bs
