#pragma once
// The runtime's component look-ups for the simple player, which looks at every object
// every frame: a component's class alone decides whether it is a T, so each class is
// cast once and then known by its type, instead of casting every component each frame.
// Same objects, same order, same results as GameObject::GetComponents and
// Runtime::FindObjectOfType / FindObjectsOfType.
#include <array>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "platform/runtime.h"

namespace bs {

template <class T>
class ComponentScan {
public:
    // The components of `o` that are a T, in order.
    void Of(const GameObject& o, std::vector<T*>& out) {
        for (const auto& c : o.Components())
            if (Is(*c)) out.push_back(dynamic_cast<T*>(c.get()));
    }
    T* FirstOf(const GameObject& o) {
        for (const auto& c : o.Components())
            if (Is(*c)) return dynamic_cast<T*>(c.get());
        return nullptr;
    }
    // The first T of the active objects.
    T* Find(const Runtime& rt) {
        for (GameObject* o : rt.AllObjects())
            if (o->activeInHierarchy())
                if (T* t = FirstOf(*o)) return t;
        return nullptr;
    }
    // Every T of the active objects.
    std::vector<T*> FindAll(const Runtime& rt) {
        std::vector<T*> out;
        for (GameObject* o : rt.AllObjects())
            if (o->activeInHierarchy()) Of(*o, out);
        return out;
    }

private:
    // A small table by the class's address; a class that lands on another's slot is
    // cast again, so the table only ever saves casts.
    bool Is(const Component& c) {
        const std::type_info* type = &typeid(c);
        Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(type) >> 3) % slots_.size()];
        if (slot.type != type) slot = {type, dynamic_cast<const T*>(&c) != nullptr};
        return slot.is;
    }
    struct Slot {
        const std::type_info* type = nullptr;
        bool is = false;
    };
    std::array<Slot, 128> slots_{};
};

}  // namespace bs
