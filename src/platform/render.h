#pragma once
// Rendering data: meshes, materials, renderers with world bounds, the camera, lines,
// particle effects, lights and the mesh slicer. All of it is data and runs headless;
// only drawing is a backend.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

struct Bounds {
    Vector3 center;
    Vector3 extents;  // half sizes
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    static Bounds FromMinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
    void Encapsulate(Vector3 p);
    bool Contains(Vector3 p) const;
};

struct Mesh {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;  // one per vertex
    std::vector<Vector2> uv;       // empty or one per vertex
    // Triangle indices per submesh; submesh i is drawn with material i.
    std::vector<std::vector<uint32_t>> submeshes;

    Bounds bounds() const;  // local space
    size_t triangleCount() const;
    // Signed volume of the closed surface (positive for outward-facing triangles).
    float Volume() const;

    // Procedural shapes, centred on the origin, outward normals, one submesh.
    static Mesh Box(Vector3 size);
    // Axis along y; sides >= 3.
    static Mesh Cylinder(float radius, float height, int sides);
    static Mesh Sphere(float radius, int segments = 16, int rings = 12);
    static Mesh Capsule(float radius, float height, int segments = 16);
};
using MeshPtr = std::shared_ptr<const Mesh>;

struct Material {
    std::string name;
    Color color;
    std::string texture;  // a procedural texture's name, or empty
};
using MaterialPtr = std::shared_ptr<const Material>;
inline MaterialPtr MakeMaterial(std::string name, Color color, std::string texture = {}) {
    return std::make_shared<const Material>(Material{std::move(name), color, std::move(texture)});
}

// A stored model's root: where it sits, its shared mesh and material.
struct ModelAsset {
    Vector3 position;
    Quaternion rotation;
    Vector3 localScale = Vector3::One();
    MeshPtr mesh;
    MaterialPtr material;
    std::vector<MaterialPtr> materials;  // one a submesh when set; else `material` for all
};

class MeshFilter : public Component {
public:
    MeshPtr mesh;
};

class MeshRenderer : public Component {
public:
    std::vector<MaterialPtr> materials;
    bool castShadows = true;     // false: drawn, but throws no shadow
    bool receiveShadows = true;  // false: no shadow falls on it (and none is looked up)
    MaterialPtr material() const { return materials.empty() ? nullptr : materials[0]; }
    void SetMaterial(MaterialPtr m) {
        if (materials.empty()) materials.push_back(std::move(m));
        else materials[0] = std::move(m);
    }
    // World-space box around the mesh of this object's MeshFilter, through the
    // transform; empty (zero extents at the position) without a mesh.
    Bounds bounds() const;
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float d) const { return origin + direction * d; }
};

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.55f, 0.75f, 0.95f, 1};
    // Width over height of the phone screen.
    float aspect() const;
    // Through a screen point in pixels, origin bottom left.
    Ray ScreenPointToRay(Vector2 screenPoint) const;
    // Screen pixels (origin bottom left) of a world point; z is its depth along the view.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The first active camera tagged "MainCamera".
    static Camera* main(Runtime& rt);
};

// A line through its positions (the gun's laser uses two).
class LineRenderer : public Component {
public:
    std::vector<Vector3> positions{Vector3{}, Vector3{}};
    bool useWorldSpace = true;
    float startWidth = 0.05f;
    float endWidth = 0.05f;
    Color color{1, 0, 0, 1};
    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPosition(int i, Vector3 p) {
        if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
    }
};

// A simple burst or stream of particles; the renderer draws it while it plays.
class ParticleSystem : public Component {
public:
    float duration = 1;
    bool loop = false;
    bool playOnAwake = false;
    Color color{1, 1, 1, 1};
    int count = 20;
    float speed = 3;
    float size = 0.1f;
    // The look of the burst (drawing only: no rule reads these).
    enum class Shape { Square, Chip, Spark, Shard, Dust, Star };
    Shape shape = Shape::Square;
    Color color2{1, 1, 1, 0};  // a second colour each particle mixes in by chance; unused while alpha is 0
    float gravity = 9.8f;      // downward, units a second squared
    float spread = 1;          // 1 the upper half-sphere, 0 a jet along the object's up axis
    float sizeEnd = 0.5f;      // the size at the end of the burst, a share of `size`
    // One particle of the burst as drawn: where it is, where it heads, its size, its turn
    // (radians, for tumbling shapes) and colour. Drawing only.
    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float size = 0;
        float spin = 0;
        Color color;
    };
    // Particle `index` (0 … count - 1) at `age` seconds after Play; every burst throws the
    // same pattern, turned with the object.
    Particle ParticleAt(int index, float age) const;
    void Play();
    void Stop();
    bool isPlaying() const;
    float playedTime() const;  // seconds since Play, game time
    void OnEnable() override;
    void Fields(FieldVisitor& v) override;

private:
    double startedAt_ = -1;
    bool playing_ = false;
};

// Drawing-only effects of a moment: a shake of the drawn view and a flash over the
// screen. The renderer applies them; the camera object, physics and rules never see
// them. Timed in unscaled time, so slow motion does not stretch them.
class ViewEffects : public Component {
public:
    // Starts (or strengthens) a shake: `amplitude` in world units, fading over `seconds`.
    static void Shake(Runtime& rt, float amplitude, float seconds);
    // A full-screen flash of `color` (its alpha the peak), fading over `seconds`.
    static void Flash(Runtime& rt, Color color, float seconds);
    // The view's offset in camera space (x right, y up) now; zero when calm.
    Vector3 ShakeOffset() const;
    // The flash colour now; alpha 0 when none.
    Color FlashColor() const;
    // The component on Camera::main, added there when missing; null without a camera.
    static ViewEffects* On(Runtime& rt);

private:
    float amplitude_ = 0, shakeSeconds_ = 0, flashSeconds_ = 0;
    double shakeAt_ = -1, flashAt_ = -1;
    Color flash_{1, 1, 1, 0};
};

// Where the renderer draws the scene from: the camera's pose with the shake of the
// ViewEffects on it added. The camera object itself never moves.
struct ViewPose {
    Vector3 position;
    Quaternion rotation;
};
ViewPose DrawnView(const Camera& camera);

class Light : public Component {
public:
    Color color{1, 1, 1, 1};
    float intensity = 1;  // shines along the object's forward axis
};

// Splits an object by a plane. Piece 0 is the object itself, keeping what lies behind
// the plane (opposite its normal); piece 1 is a new root object at the original's world
// pose holding what lies in front, with a MeshFilter and a MeshRenderer only (no body,
// no collider, untagged, layer 0). Both get the cut capped with `capMaterial` as an
// extra submesh. Either can be cut again.
struct SliceResult {
    GameObject* piece0 = nullptr;
    GameObject* piece1 = nullptr;
    bool cut() const { return piece1 != nullptr; }
};
namespace MeshSlicer {
// Fails (no piece 1, the object unchanged) when the object has no mesh or the plane
// misses it.
SliceResult Slice(GameObject& target, Vector3 planePoint, Vector3 planeNormal, const MaterialPtr& capMaterial);
// The mesh-only half: both sides of a local-space plane, capped.
struct MeshHalves {
    Mesh behind;
    Mesh front;
    bool cut = false;
};
MeshHalves SliceMesh(const Mesh& mesh, Vector3 localPoint, Vector3 localNormal);
}  // namespace MeshSlicer

}  // namespace bs
