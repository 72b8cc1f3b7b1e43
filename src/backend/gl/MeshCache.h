#pragma once
// The drawing copies of meshes (vertex and index buffers), kept while their mesh lives.
// Cut pieces come and go all game long; a piece's buffers go at the end of the first
// frame drawn after it died, however seldom frames are drawn (offscreen draws only its
// pictures). Plain CPU code: `Gpu` is the caller's, freed through `release`.
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/render.h"

namespace bs {

template <class Gpu>
class MeshCache {
public:
    explicit MeshCache(std::function<void(Gpu&)> release) : release_(std::move(release)) {}
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The copy of this mesh, or null; a copy left at the address by a dead mesh is freed.
    Gpu* Find(const MeshPtr& mesh) {
        auto it = entries_.find(mesh.get());
        if (it == entries_.end()) return nullptr;
        if (it->second.mesh.lock() == mesh) return &it->second.gpu;
        release_(it->second.gpu);
        entries_.erase(it);
        return nullptr;
    }
    Gpu& Add(const MeshPtr& mesh, Gpu gpu) {
        Entry& e = entries_[mesh.get()];
        e.mesh = mesh;
        e.gpu = std::move(gpu);
        return e.gpu;
    }
    // After each drawn frame: frees the copies of meshes gone since.
    void EndFrame() {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.mesh.expired()) {
                release_(it->second.gpu);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    void Clear() {
        for (auto& [key, e] : entries_) release_(e.gpu);
        entries_.clear();
    }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<const Mesh> mesh;
        Gpu gpu{};
    };
    std::function<void(Gpu&)> release_;
    std::unordered_map<const Mesh*, Entry> entries_;
};

}  // namespace bs
