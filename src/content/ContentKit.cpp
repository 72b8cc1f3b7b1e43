/*
 * Building blocks for scenes: 3D objects from meshes and palette materials, UI elements from
 * anchored rectangles, and small animation assets. The object helpers are layered: Shape and Model
 * start from Empty, Icon and MakeButton start from Panel, and the UI pieces take their layout from
 * Place. Star and heart outlines pass through one extrusion routine, and Merge joins finished
 * meshes. The state shared between calls is the material cache in Mat, through which objects
 * naming the same material receive the same one. The other helpers return new objects or data for
 * the caller to adjust.
 */
#include "content/ContentKit.h"

#include <cmath>
#include <map>

namespace bs::kit {

// Looks in the cache first, then in the palette, and stores what it makes. The cache is never
// emptied, so a change to a returned material shows on every object that uses the name. The cache
// has no lock; keep calls on one thread.
MaterialPtr Mat(const std::string& name) {
    struct Entry {
        Color color;
        const char* texture;
    };
    // One warm, saturated palette for every island; each tint reads right on its own too,
    // where a texture is not drawn.
    static const std::map<std::string, Entry> palette = {
        // wood and plants
        {"wood", {{0.80f, 0.55f, 0.30f, 1}, "wood"}},       {"woodCap", {{0.96f, 0.80f, 0.54f, 1}, "rings"}},
        {"bark", {{0.47f, 0.30f, 0.17f, 1}, "bark"}},       {"chip", {{0.88f, 0.68f, 0.42f, 1}, "wood"}},
        {"handle", {{0.66f, 0.40f, 0.20f, 1}, "wood"}},     {"leaves", {{0.36f, 0.68f, 0.27f, 1}, "grass"}},
        {"planks", {{0.76f, 0.54f, 0.33f, 1}, "planks"}},   {"fence", {{0.70f, 0.48f, 0.28f, 1}, "wood"}},
        {"furniture", {{0.62f, 0.38f, 0.22f, 1}, "wood"}},  {"crate", {{0.85f, 0.64f, 0.36f, 1}, "planks"}},
        {"hay", {{0.96f, 0.82f, 0.42f, 1}, "grass"}},       {"waffle", {{0.86f, 0.58f, 0.26f, 1}, "waffle"}},
        {"waffleRidge", {{0.97f, 0.78f, 0.44f, 1}, ""}},
        // grounds and walls
        {"ground", {{0.48f, 0.74f, 0.33f, 1}, "grass"}},    {"sand", {{0.90f, 0.78f, 0.55f, 1}, "sand"}},
        {"tiles", {{0.92f, 0.90f, 0.84f, 1}, "tiles"}},     {"floor", {{0.80f, 0.58f, 0.36f, 1}, "planks"}},
        {"bank", {{0.40f, 0.62f, 0.30f, 1}, "grass"}},      {"wall", {{0.86f, 0.80f, 0.70f, 1}, "planks"}},
        {"kitchenWall", {{0.78f, 0.90f, 0.88f, 1}, "tiles"}}, {"homeWall", {{0.98f, 0.88f, 0.74f, 1}, "fabric"}},
        {"cabinet", {{0.33f, 0.62f, 0.78f, 1}, ""}},        {"counter", {{0.97f, 0.95f, 0.90f, 1}, "stone"}},
        {"sofa", {{0.86f, 0.36f, 0.34f, 1}, "fabric"}},     {"rug", {{0.42f, 0.46f, 0.80f, 1}, "fabric"}},
        {"cliff", {{0.74f, 0.62f, 0.50f, 1}, "stone"}},
        // the belt
        {"belt", {{0.4f, 0.41f, 0.44f, 1}, "belt"}},        {"beltCleat", {{0.29f, 0.3f, 0.33f, 1}, ""}},
        {"beltFrame", {{0.98f, 0.74f, 0.16f, 1}, "metal"}},
        // metals and stone
        {"steel", {{0.80f, 0.82f, 0.86f, 1}, "metal"}},     {"darkSteel", {{0.34f, 0.36f, 0.42f, 1}, "metal"}},
        {"gold", {{0.98f, 0.76f, 0.18f, 1}, "metal"}},      {"stone", {{0.62f, 0.60f, 0.57f, 1}, "stone"}},
        {"stoneCap", {{0.78f, 0.75f, 0.70f, 1}, "stone"}},
        // dishes
        {"china", {{0.97f, 0.97f, 0.99f, 1}, "china"}},     {"chinaBlue", {{0.28f, 0.50f, 0.92f, 1}, "china"}},
        // pickups and their cut faces
        {"star", {{1.00f, 0.82f, 0.10f, 1}, ""}},           {"starCap", {{1.00f, 0.95f, 0.55f, 1}, ""}},
        {"heart", {{0.94f, 0.16f, 0.30f, 1}, ""}},          {"heartCap", {{1.00f, 0.58f, 0.64f, 1}, ""}},
        {"clock", {{0.98f, 0.98f, 0.94f, 1}, ""}},          {"clockRim", {{0.22f, 0.50f, 0.98f, 1}, ""}},
        {"clockCap", {{0.82f, 0.90f, 1.00f, 1}, ""}},       {"dynamite", {{0.90f, 0.18f, 0.12f, 1}, "fabric"}},
        {"fuse", {{0.16f, 0.13f, 0.12f, 1}, ""}},           {"targetRed", {{0.92f, 0.18f, 0.16f, 1}, ""}},
        // shadows and effects: soft discs on the ground
        {"shadow", {{0.05f, 0.04f, 0.08f, 0.55f}, "softDisc"}}, {"ring", {{0.05f, 0.04f, 0.08f, 0.6f}, ""}},
        {"fx", {{1.00f, 0.90f, 0.40f, 1}, ""}},
        // the store's accent colours
        {"violet", {{0.60f, 0.38f, 0.90f, 1}, "metal"}},    {"orange", {{1.00f, 0.54f, 0.12f, 1}, ""}},
    };
    static std::map<std::string, MaterialPtr> made;
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    auto c = palette.find(name);
    // An unknown name is no error: it becomes plain grey and is cached under that name, so a
    // misspelt material shows up as a grey object.
    if (c == palette.end()) return made[name] = MakeMaterial(name, Color{0.6f, 0.6f, 0.6f, 1});
    return made[name] = MakeMaterial(name, c->second.color, c->second.texture);
}

GameObject* Empty(Runtime& rt, const std::string& name, GameObject* parent, Vector3 localPosition,
                  Vector3 localEuler) {
    GameObject* o = rt.CreateObject(name, parent);
    o->transform().localPosition = localPosition;
    o->transform().localRotation = Quaternion::Euler(localEuler);
    return o;
}

// Takes the mesh by value and moves it into a new shared, constant mesh, so each call holds its
// own geometry. For geometry used by several objects, Model accepts an existing pointer instead.
GameObject* Shape(Runtime& rt, const std::string& name, Mesh mesh, const std::string& material, GameObject* parent,
                  Vector3 localPosition, Vector3 localEuler) {
    GameObject* o = Empty(rt, name, parent, localPosition, localEuler);
    o->AddComponent<MeshFilter>()->mesh = std::make_shared<const Mesh>(std::move(mesh));
    o->AddComponent<MeshRenderer>()->materials = {Mat(material)};
    return o;
}

GameObject* Model(Runtime& rt, const std::string& name, MeshPtr mesh, std::initializer_list<const char*> materials,
                  GameObject* parent, Vector3 localPosition, Vector3 localEuler) {
    GameObject* o = Empty(rt, name, parent, localPosition, localEuler);
    o->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* r = o->AddComponent<MeshRenderer>();
    // Materials are added in list order, so the position in the list is the renderer's material
    // slot.
    for (const char* m : materials) r->materials.push_back(Mat(m));
    return o;
}

namespace {
// Extrudes a closed outline in the x-y plane (counter-clockwise seen from -z) into a
// prism of the given depth, centred on the origin.
Mesh Prism(const std::vector<Vector2>& outline, float depth) {
    Mesh m;
    std::vector<uint32_t> tris;
    const float h = depth * 0.5f;
    const size_t n = outline.size();
    // The average of the points is the hub of both face fans. The outline must not be empty, since
    // the sum is divided by its size.
    Vector2 centre;
    for (auto p : outline) centre += p;
    centre = centre / static_cast<float>(n);
    auto add = [&](Vector3 p, Vector3 nrm) {
        m.vertices.push_back(p);
        m.normals.push_back(nrm);
        return static_cast<uint32_t>(m.vertices.size() - 1);
    };
    // Faces at -z and +z, fanned from the centre (the outlines are star-shaped).
    for (float side : {-1.0f, 1.0f}) {
        Vector3 nrm{0, 0, side};
        uint32_t c = add({centre.x, centre.y, side * h}, nrm);
        std::vector<uint32_t> ring;
        // Faces and side walls don't share vertices, so each keeps its own flat normal and the
        // edges stay sharp. A ten-point star gets 2 * (1 + 10) face vertices and 10 * 4 wall
        // vertices, 62 in all.
        for (auto p : outline) ring.push_back(add({p.x, p.y, side * h}, nrm));
        for (size_t i = 0; i < n; ++i) {
            uint32_t a = ring[i], b = ring[(i + 1) % n];
            if (side < 0) tris.insert(tris.end(), {c, a, b});
            else tris.insert(tris.end(), {c, b, a});
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Vector2 p = outline[i], q = outline[(i + 1) % n];
        Vector2 e = q - p;
        Vector3 nrm = Vector3{e.y, -e.x, 0}.Normalized();
        uint32_t a = add({p.x, p.y, -h}, nrm), b = add({q.x, q.y, -h}, nrm);
        uint32_t c = add({q.x, q.y, h}, nrm), d = add({p.x, p.y, h}, nrm);
        tris.insert(tris.end(), {a, d, c, a, c, b});
    }
    // Everything goes into one submesh, so a single material covers faces and walls alike.
    m.submeshes = {tris};
    // Keep the winding outward whichever way the outline turns.
    if (m.Volume() < 0)
        for (size_t i = 0; i + 2 < m.submeshes[0].size(); i += 3) std::swap(m.submeshes[0][i + 1], m.submeshes[0][i + 2]);
    return m;
}
}  // namespace

// Ten points, 36 degrees apart, starting straight up and turning counter-clockwise. Even indices
// use the outer radius and odd ones the inner: point 0 is (0, outer), point 1 lies at 126 degrees
// on the inner radius.
std::vector<Vector2> StarOutline(float outer, float inner) {
    std::vector<Vector2> outline;
    for (int i = 0; i < 10; ++i) {
        float a = kPi * 0.5f + static_cast<float>(i) * kPi / 5.0f;
        float r = i % 2 == 0 ? outer : inner;
        outline.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    return outline;
}

// Samples a heart curve whose x runs from -16 to 16 and whose y has its lowest point at -17.
// Adding 2 to y roughly centres it, and dividing by 17 keeps it inside a square of the given size.
// With size 2, step 0 is the notch at y = 7/17, about 0.41, and step 16 the tip at -15/17, about
// -0.88.
std::vector<Vector2> HeartOutline(float size) {
    std::vector<Vector2> outline;
    const int steps = 32;
    for (int i = 0; i < steps; ++i) {
        float t = 2.0f * kPi * static_cast<float>(i) / steps;
        // The exponent has to stay a whole number: the sine is negative on the left half, and pow
        // of a negative base with a fractional exponent is NaN.
        float x = 16 * std::pow(std::sin(t), 3.0f);
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        outline.push_back({x / 17.0f * size * 0.5f, (y + 2.0f) / 17.0f * size * 0.5f});
    }
    return outline;
}

Mesh StarMesh(float outer, float inner, float depth) { return Prism(StarOutline(outer, inner), depth); }

Mesh HeartMesh(float size, float depth) { return Prism(HeartOutline(size), depth); }

// Works on a copy of a. The triangles of b, from all its submeshes, join the first submesh of the
// result and so take its material; further submeshes of a stay as they were. Indices of b are
// raised by a's vertex count: after 62 vertices, index 0 becomes 62.
Mesh Merge(const Mesh& a, const Mesh& b, Vector3 offset) {
    Mesh m = a;
    auto base = static_cast<uint32_t>(m.vertices.size());
    for (auto v : b.vertices) m.vertices.push_back(v + offset);
    // The offset only moves b, so its normals are copied unchanged. They aren't padded as the
    // texture coordinates are, so a needs one normal per vertex for b's to line up.
    m.normals.insert(m.normals.end(), b.normals.begin(), b.normals.end());
    if (!m.uv.empty() || !b.uv.empty()) {
        // If only one mesh has texture coordinates, the other's vertices get zeros, which keeps
        // the list as long as the vertex list.
        m.uv.resize(a.vertices.size());
        for (size_t i = 0; i < b.vertices.size(); ++i) m.uv.push_back(i < b.uv.size() ? b.uv[i] : Vector2{});
    }
    if (m.submeshes.empty()) m.submeshes.emplace_back();
    for (auto& sub : b.submeshes)
        for (auto i : sub) m.submeshes[0].push_back(i + base);
    return m;
}

Rigidbody* Body(GameObject* o, float mass, bool freezeRotation) {
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = mass;
    rb->freezeRotation = freezeRotation;
    return rb;
}

GameObject* MakeCanvas(Runtime& rt, const std::string& name, int sortingOrder) {
    GameObject* o = rt.CreateObject(name);
    o->AddComponent<bs::Canvas>()->sortingOrder = sortingOrder;
    o->AddComponent<RectTransform>()->Stretch();
    return o;
}

// One point serves as both anchors and pivot, so that point of the element is laid on the same
// point of its parent and then shifted. Anchor {1, 0} with position {-10, 10} puts the lower right
// corner 10 units in and 10 up. An existing rectangle is reused and its layout overwritten.
RectTransform* Place(GameObject* o, Vector2 anchor, Vector2 position, Vector2 size) {
    auto* r = o->GetComponent<RectTransform>();
    if (!r) r = o->AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = anchor;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    return r;
}

GameObject* Panel(Runtime& rt, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                  Vector2 size, Color color, bool active) {
    GameObject* o = rt.CreateObject(name, parent);
    Place(o, anchor, position, size);
    auto* img = o->AddComponent<Image>();
    img->color = color;
    // The object's name doubles as the sprite name, so renaming a panel also changes the sprite it
    // asks for.
    img->sprite = MakeSprite(name);
    o->SetActive(active);
    return o;
}

GameObject* Icon(Runtime& rt, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                 Vector2 size, const std::string& sprite, Color color, bool active) {
    GameObject* o = Panel(rt, name, parent, anchor, position, size, color, active);
    auto* img = o->GetComponent<Image>();
    img->sprite = MakeSprite(sprite);
    img->raycastTarget = false;
    return o;
}

Text* Label(Runtime& rt, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
            Vector2 size, const std::string& text, int fontSize, Color color) {
    GameObject* o = rt.CreateObject(name, parent);
    Place(o, anchor, position, size);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

Button* MakeButton(Runtime& rt, const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                   Vector2 size, Color color, const std::string& caption, int fontSize) {
    GameObject* o = Panel(rt, name, parent, anchor, position, size, color);
    // Every button is a rounded, shadowed key: the skin's one look.
    auto* img = o->GetComponent<Image>();
    // Scales with the shorter side: a 200 by 100 button gets a radius of 24. The absolute values
    // keep a negative size from giving a negative radius.
    img->cornerRadius = std::min(std::fabs(size.x), std::fabs(size.y)) * 0.24f;
    img->shadow = true;
    auto* b = o->AddComponent<Button>();
    if (!caption.empty()) {
        Text* t = Label(rt, name + "Text", o, {0.5f, 0.5f}, {}, size, caption, fontSize);
        // The caption is as large as the button; with its touch off, it can't take the press meant
        // for the image beneath.
        t->raycastTarget = false;
    }
    return b;
}

// Each pair adds a trigger, a state of the same name and a transition joining them, so names must
// be distinct and none may be "Idle". Nothing here leads back to Idle, which has no clip and is
// only the starting state.
AnimatorControllerPtr TriggerMachine(const std::string& name,
                                     std::vector<std::pair<std::string, AnimationClipPtr>> triggerClips) {
    auto c = std::make_shared<AnimatorController>();
    c->name = name;
    c->states.push_back({"Idle", nullptr, 1});
    c->defaultState = "Idle";
    for (auto& [trigger, clip] : triggerClips) {
        c->parameters.push_back({trigger, AnimatorParameter::Type::Trigger, 0});
        c->states.push_back({trigger, clip, 1});
        c->transitions.push_back({"", trigger, {{trigger, AnimatorCondition::Mode::If, 0}}, false, 1});
    }
    return c;
}

AnimationClipPtr Clip(const std::string& name, float length, std::vector<AnimationTrack> tracks,
                      std::vector<AnimationEvent> events) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    // The length is taken as given, not worked out from the tracks or events, so the caller must
    // keep it in step with their times.
    clip->length = length;
    clip->tracks = std::move(tracks);
    clip->events = std::move(events);
    return clip;
}

AnimationTrack Track(AnimatedProperty property, std::vector<Keyframe> keys, const std::string& path) {
    return AnimationTrack{path, property, std::move(keys)};
}

}  // namespace bs::kit
