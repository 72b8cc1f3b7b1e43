#pragma once
// Small builders the scene content shares: shaped objects, interface elements and the
// animation clips of panels, cameras and tools.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs::kit {

// ---- materials
MaterialPtr Mat(const std::string& name);  // the game's palette by name; grey when unknown

// ---- 3D objects
GameObject* Shape(Runtime& rt, const std::string& name, Mesh mesh, const std::string& material,
                  GameObject* parent = nullptr, Vector3 localPosition = {}, Vector3 localEuler = {});
// A shape sharing a mesh made once, with one material per submesh.
GameObject* Model(Runtime& rt, const std::string& name, MeshPtr mesh, std::initializer_list<const char*> materials,
                  GameObject* parent = nullptr, Vector3 localPosition = {}, Vector3 localEuler = {});
GameObject* Empty(Runtime& rt, const std::string& name, GameObject* parent = nullptr, Vector3 localPosition = {},
                  Vector3 localEuler = {});
// The outlines of a five-point star (its top point up) and of a heart, in the x-y plane.
std::vector<Vector2> StarOutline(float outer, float inner);
std::vector<Vector2> HeartOutline(float size);
// A star prism: five points, lying in the x-y plane, extruded along z.
Mesh StarMesh(float outer, float inner, float depth);
// A heart prism in the x-y plane, extruded along z.
Mesh HeartMesh(float size, float depth);
// Both meshes as one (the second moved by `offset`), in one submesh.
Mesh Merge(const Mesh& a, const Mesh& b, Vector3 offset);
// A dynamic rigid body; colliders are added by the caller.
Rigidbody* Body(GameObject* o, float mass, bool freezeRotation = false);

// ---- interface
GameObject* MakeCanvas(Runtime& rt, const std::string& name, int sortingOrder = 0);
// A rect under `parent` anchored at `anchor` (fractions of the parent) with its pivot
// there too, offset by `position` and `size` in canvas units.
RectTransform* Place(GameObject* o, Vector2 anchor, Vector2 position, Vector2 size);
GameObject* Panel(Runtime& rt, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                  Vector2 size, Color color, bool active = true);
// A picture that takes no touch (an icon, a glow), placed as a panel is.
GameObject* Icon(Runtime& rt, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                 Vector2 size, const std::string& sprite, Color color, bool active = true);
Text* Label(Runtime& rt, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
            Vector2 size, const std::string& text, int fontSize, Color color = {1, 1, 1, 1});
Button* MakeButton(Runtime& rt, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                   Vector2 size, Color color, const std::string& caption = {}, int fontSize = 56);

// ---- animation
// A machine whose states are entered from any state by triggers of the same name;
// each trigger state plays its clip (may be null).
AnimatorControllerPtr TriggerMachine(const std::string& name,
                                     std::vector<std::pair<std::string, AnimationClipPtr>> triggerClips);
// A clip moving one property along keys.
AnimationClipPtr Clip(const std::string& name, float length,
                      std::vector<AnimationTrack> tracks, std::vector<AnimationEvent> events = {});
AnimationTrack Track(AnimatedProperty property, std::vector<Keyframe> keys, const std::string& path = {});

}  // namespace bs::kit
