#pragma once
// Drawings kept while they are drawn (interface texts as textures): one not drawn for
// `keep` seconds of the game's unscaled time goes at the end of a drawn frame. Counted in
// time, not frames: offscreen draws only pictures, a game minute or more apart, and a
// count of frames would keep an hour of changing scores. Plain CPU code: `Value` is the
// caller's, freed through `release`.
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

namespace bs {

template <class Key, class Value, class Hash = std::hash<Key>>
class KeptWhileSeen {
public:
    KeptWhileSeen(double keepSeconds, std::function<void(Value&)> release)
        : keep_(keepSeconds), release_(std::move(release)) {}
    KeptWhileSeen(const KeptWhileSeen&) = delete;
    KeptWhileSeen& operator=(const KeptWhileSeen&) = delete;

    // The value drawn in this frame, or null.
    Value* Find(const Key& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return nullptr;
        it->second.frame = frame_;
        return &it->second.value;
    }
    Value& Add(const Key& key, Value value) {
        Entry& e = entries_[key];
        e.value = std::move(value);
        e.frame = frame_;
        return e.value;
    }
    // After each drawn frame, at `seconds` of unscaled game time.
    void EndFrame(double seconds) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            Entry& e = it->second;
            if (e.frame == frame_) e.seen = seconds;
            // A clock set back (another game in the same window) counts as time gone by.
            if (e.frame != frame_ && std::fabs(seconds - e.seen) > keep_) {
                release_(e.value);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        ++frame_;
    }
    void Clear() {
        for (auto& [key, e] : entries_) release_(e.value);
        entries_.clear();
    }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Value value{};
        uint64_t frame = 0;  // the last frame it was drawn in
        double seen = 0;     // and that frame's time
    };
    double keep_;
    std::function<void(Value&)> release_;
    std::unordered_map<Key, Entry, Hash> entries_;
    uint64_t frame_ = 0;
};

}  // namespace bs
