// The menu's tool models and the tool store pages. Each tool is drawn once as a set of
// solids; the same solids give its 3D model (one merged mesh) and the flat picture on
// its store page (coloured rectangles), so the two always agree.
//
// Tool space: metres, the side view in the x-y plane, the handle along +y from y = 0.
#include "content/MenuTemplates.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "content/ContentKit.h"
#include "content/Models.h"
#include "menu/CurrentStorePanel.h"
#include "menu/EquippedMark.h"
#include "menu/ItemsInStoreAnimController.h"
#include "menu/MainMenuController.h"
#include "menu/PressedSwipeDisabler.h"
#include "menu/ScrollStore.h"
#include "menu/StorePanelController.h"
#include "menu/SwipeController.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "services/StoredKeys.h"

namespace bs::menu_content {
namespace {

constexpr int kPrices11[] = {0, 30, 60, 100, 150, 220, 300, 400, 550, 750, 1000};
constexpr int kPrices10[] = {0, 30, 60, 100, 150, 220, 300, 450, 700, 1000};
constexpr int kPrices6[] = {0, 40, 100, 200, 400, 800};

const char* const kBaseNames[] = {"斧头", "锤子", "镐子", nullptr, "碎盘锤", nullptr, nullptr};
const char* const kSawNames[] = {"手锯", "细齿锯", "夹背锯", "弓锯", "钢锯", "修枝锯", "双人锯", "双刃锯", "链锯", "圆锯"};
const char* const kShoeNames[] = {"红色跑鞋", "蓝色高帮鞋", "白色板鞋", "黑色靴子", "紫色气垫鞋", "金色战靴"};
const char* const kGunNames[] = {"手枪", "左轮", "冲锋枪", "霰弹枪", "狙击枪", "激光枪"};

// The prices of a page go by its number of tools.
constexpr std::span<const int> PriceList(int count) {
    switch (count) {
        case 11: return kPrices11;
        case 10: return kPrices10;
        default: return kPrices6;
    }
}

// Every page's prices and names cover exactly the tools the counts give it.
constexpr bool ListsFitTheCounts() {
    for (int m = 0; m < kModeCount; ++m)
        if (PriceList(kToolCounts[m]).size() != static_cast<size_t>(kToolCounts[m])) return false;
    return std::size(kSawNames) == static_cast<size_t>(kToolCounts[3]) &&
           std::size(kShoeNames) == static_cast<size_t>(kToolCounts[5]) &&
           std::size(kGunNames) == static_cast<size_t>(kToolCounts[6]);
}
static_assert(ListsFitTheCounts(), "a tool count without its prices or names");

bool KnownTool(int mode, int tool, const char* what) {
    if (IsModeNumber(mode) && tool >= 0 && tool < kToolCounts[mode]) return true;
    Log(std::string("Магазин инструментов: ") + what + " — нет инструмента " + std::to_string(tool) + " в режиме " +
        std::to_string(mode));
    return false;
}

}  // namespace

int ToolCount(int mode) {
    if (IsModeNumber(mode)) return kToolCounts[mode];
    Log("Магазин инструментов: нет режима " + std::to_string(mode));
    return 0;
}

int ToolPrice(int mode, int tool) {
    if (!KnownTool(mode, tool, "цена")) return 0;
    return PriceList(kToolCounts[mode])[tool];
}

int IslandPrice(int mode) {
    // A first island within a dozen runs, the last a long goal.
    static constexpr int kIslandPrices[] = {0, 0, 0, 150, 250, 400, 600};
    if (mode < 0 || mode >= static_cast<int>(std::size(kIslandPrices))) {
        Log("нет цены острова " + std::to_string(mode));
        return 0;
    }
    return kIslandPrices[mode];
}

std::string ToolName(int mode, int tool) {
    if (!KnownTool(mode, tool, "имя")) return {};
    switch (mode) {
        case 3: return kSawNames[tool];
        case 5: return kShoeNames[tool];
        case 6: return kGunNames[tool];
        default: return std::string(kBaseNames[mode]) + " " + std::to_string(tool + 1);
    }
}

std::string ToolModelPath(int mode, int tool) {
    if (!KnownTool(mode, tool, "модель")) return {};
    return MainMenuController::ToolModelPrefix(mode) + std::to_string(tool);
}

}  // namespace bs::menu_content

namespace bs {
namespace {

using namespace kit;
using menu_content::ToolCount;
using menu_content::ToolName;
using menu_content::ToolPrice;

// ---- solids ------------------------------------------------------------------------------

enum class Role { Head, Handle, Accent };

// One rectangle of the flat picture, in tool space.
struct Piece {
    float x0, y0, x1, y1;
    Role role;
};

// A cross-section sample of a band: at position t along its axis it spans lo..hi.
struct Sample {
    float t, lo, hi;
};

void AddTri(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 n) {
    // Wound so the face looks along its normal.
    if (Vector3::Dot(Vector3::Cross(b - a, c - a), n) < 0) std::swap(b, c);
    auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {a, b, c});
    m.normals.insert(m.normals.end(), {n, n, n});
    m.submeshes[0].insert(m.submeshes[0].end(), {base, base + 1, base + 2});
}

void AddQuad(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
    AddTri(m, a, b, c, n);
    AddTri(m, a, c, d, n);
}

Mesh EmptyMesh() {
    Mesh m;
    m.submeshes.emplace_back();
    return m;
}

Mesh Turned(Mesh m, Vector3 euler) {
    Quaternion q = Quaternion::Euler(euler);
    for (auto& v : m.vertices) v = q * v;
    for (auto& n : m.normals) n = q * n;
    return m;
}

// A slab of the given depth along z whose outline is swept along t (x, or y when vertical).
Mesh BandMesh(const std::vector<Sample>& s, float depth, bool vertical, float z) {
    Mesh m = EmptyMesh();
    const float h = depth * 0.5f;
    auto P = [&](float t, float v, float dz) { return vertical ? Vector3{v, t, z + dz} : Vector3{t, v, z + dz}; };
    auto N = [&](float nt, float nv, float nz) { return vertical ? Vector3{nv, nt, nz} : Vector3{nt, nv, nz}; };
    auto wall = [&](float t0, float v0, float t1, float v1, float sign) {
        float et = t1 - t0, ev = v1 - v0;
        float len = std::sqrt(et * et + ev * ev);
        if (len < 1e-5f) return;
        AddQuad(m, P(t0, v0, -h), P(t1, v1, -h), P(t1, v1, h), P(t0, v0, h),
                N(-ev * sign / len, et * sign / len, 0));
    };
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const Sample& a = s[i];
        const Sample& b = s[i + 1];
        for (float side : {-1.0f, 1.0f})
            AddQuad(m, P(a.t, a.lo, side * h), P(b.t, b.lo, side * h), P(b.t, b.hi, side * h), P(a.t, a.hi, side * h),
                    {0, 0, side});
        wall(a.t, a.hi, b.t, b.hi, 1);
        wall(a.t, a.lo, b.t, b.lo, -1);
    }
    if (s.size() >= 2) {
        for (const Sample* e : {&s.front(), &s.back()}) {
            float out = e == &s.front() ? -1.0f : 1.0f;
            if (e->hi - e->lo > 1e-5f)
                AddQuad(m, P(e->t, e->lo, -h), P(e->t, e->hi, -h), P(e->t, e->hi, h), P(e->t, e->lo, h), N(out, 0, 0));
        }
    }
    return m;
}

// A toothed disc facing z.
Mesh GearMesh(Vector2 c, float rOut, float rIn, int teeth, float depth) {
    Mesh m = EmptyMesh();
    const float h = depth * 0.5f;
    std::vector<Vector2> ring;
    for (int i = 0; i < teeth * 2; ++i) {
        float a = static_cast<float>(i) * kPi / static_cast<float>(teeth);
        float r = i % 2 == 0 ? rOut : rIn;
        ring.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    for (size_t i = 0; i < ring.size(); ++i) {
        Vector2 p = ring[i], q = ring[(i + 1) % ring.size()];
        for (float side : {-1.0f, 1.0f}) AddTri(m, {c.x, c.y, side * h}, {p.x, p.y, side * h}, {q.x, q.y, side * h}, {0, 0, side});
        Vector2 mid = (p + q) * 0.5f - c;
        Vector3 n = Vector3{mid.x, mid.y, 0}.Normalized();
        AddQuad(m, {p.x, p.y, -h}, {q.x, q.y, -h}, {q.x, q.y, h}, {p.x, p.y, h}, n);
    }
    return m;
}

// A tool under construction: its mesh and its flat picture grow together.
struct Design {
    std::string material;            // the model's single material, also the picture's head colour
    std::string handle = "handle";   // picture colours of the other roles
    std::string accent;              // empty: the head colour, darkened
    Mesh mesh = RoleMesh();          // one submesh a role: head, handle, accent
    std::vector<Piece> picture;

    static Mesh RoleMesh() {
        Mesh m;
        m.submeshes.resize(3);
        return m;
    }
    void Add(const Mesh& part, Vector3 offset = {}, Role r = Role::Accent) {
        const auto base = static_cast<uint32_t>(mesh.vertices.size());
        for (size_t i = 0; i < part.vertices.size(); ++i) {
            mesh.vertices.push_back(part.vertices[i] + offset);
            mesh.normals.push_back(i < part.normals.size() ? part.normals[i] : Vector3{0, 1, 0});
            mesh.uv.push_back(i < part.uv.size() ? part.uv[i] : Vector2{});
        }
        auto& tris = mesh.submeshes[static_cast<size_t>(r)];
        for (const auto& sub : part.submeshes)
            for (uint32_t i : sub) tris.push_back(i + base);
    }
    void Rect(float x0, float y0, float x1, float y1, Role r) {
        picture.push_back({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), r});
    }
    void RodY(float x, float y0, float y1, float radius, Role r, float z = 0) {
        Add(Mesh::Cylinder(radius, y1 - y0, 14), {x, (y0 + y1) * 0.5f, z}, r);
        Rect(x - radius, y0, x + radius, y1, r);
    }
    void RodX(float y, float x0, float x1, float radius, Role r, float z = 0) {
        Add(Turned(Mesh::Cylinder(radius, x1 - x0, 14), {0, 0, 90}), {(x0 + x1) * 0.5f, y, z}, r);
        Rect(x0, y - radius, x1, y + radius, r);
    }
    void Block(Vector3 c, Vector3 size, Role r) {
        Add(Mesh::Box(size), c, r);
        Rect(c.x - size.x * 0.5f, c.y - size.y * 0.5f, c.x + size.x * 0.5f, c.y + size.y * 0.5f, r);
    }
    void Round(Vector2 c, float radius, Role r) {
        const int strips = 5;
        for (int i = 0; i < strips; ++i) {
            float y0 = -radius + 2 * radius * static_cast<float>(i) / strips;
            float y1 = y0 + 2 * radius / strips;
            float mid = (y0 + y1) * 0.5f;
            float half = std::sqrt(std::max(0.0f, radius * radius - mid * mid)) * 1.05f;
            Rect(c.x - half, c.y + y0, c.x + half, c.y + y1, r);
        }
    }
    void Ball(Vector3 c, float radius, Role r) {
        Add(Mesh::Sphere(radius, 16, 12), c, r);
        Round({c.x, c.y}, radius, r);
    }
    void Gear(Vector2 c, float rOut, float rIn, int teeth, float depth, Role r) {
        Add(GearMesh(c, rOut, rIn, teeth, depth), {}, r);
        Round(c, (rOut + rIn) * 0.5f, r);
    }
    void Band(const std::vector<Sample>& s, float depth, Role r, bool vertical = false, float z = 0) {
        Add(BandMesh(s, depth, vertical, z), {}, r);
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            float lo = (s[i].lo + s[i + 1].lo) * 0.5f, hi = (s[i].hi + s[i + 1].hi) * 0.5f;
            if (vertical) Rect(lo, s[i].t, hi, s[i + 1].t, r);
            else Rect(s[i].t, lo, s[i + 1].t, hi, r);
        }
    }
    // Grows the tool about the origin.
    void Scale(float s) {
        for (auto& v : mesh.vertices) v *= s;
        for (auto& p : picture) p = {p.x0 * s, p.y0 * s, p.x1 * s, p.y1 * s, p.role};
    }
    // Centres the tool on its bounds, so the model sits on its mount point.
    void Centre() {
        Bounds b = mesh.bounds();
        for (auto& v : mesh.vertices) v -= b.center;
        for (auto& p : picture) {
            p.x0 -= b.center.x, p.x1 -= b.center.x;
            p.y0 -= b.center.y, p.y1 -= b.center.y;
        }
    }
};

// The in-run tools' head materials by tool number: the menu's tool n wears the same.
const char* const kHeadMaterials[] = {"steel", "darkSteel", "gold", "chinaBlue", "heart", "star"};

float Step(int n, int period, float step) { return step * static_cast<float>(n % period); }

// Axes, hammers, pickaxes and breakers follow the in-run tool n: the handle grows with
// n % 4, the head with n % 4 or n % 3, the colour cycles with n % 6; the menu adds a
// shape family by n / 4.
float HandleLength(int n) { return 0.9f + Step(n, 4, 0.03f); }

void HandleWithGrip(Design& d, int n, float top) {
    d.RodY(0, 0, top, 0.042f, Role::Handle);
    d.Ball({0, 0.01f, 0}, 0.055f, Role::Accent);
    if (n / 4 >= 1) d.RodY(0, 0.05f, 0.32f, 0.05f, Role::Accent);
}

Design Axe(int n) {
    Design d{kHeadMaterials[n % 6]};
    const float L = HandleLength(n), reach = 0.34f + Step(n, 4, 0.02f), y = L;
    HandleWithGrip(d, n, L + 0.06f);
    std::vector<Sample> head;
    switch (n / 4) {
        case 0:  // single bit
            head = {{-0.09f, y - 0.09f, y + 0.09f}, {0.05f, y - 0.08f, y + 0.08f}, {reach * 0.6f, y - 0.13f, y + 0.13f},
                    {reach, y - 0.21f, y + 0.21f}};
            break;
        case 1:  // bearded, with a back spike
            head = {{-0.22f, y - 0.01f, y + 0.01f}, {-0.06f, y - 0.07f, y + 0.07f}, {0.05f, y - 0.08f, y + 0.08f},
                    {reach * 0.6f, y - 0.14f, y + 0.11f}, {reach, y - 0.30f, y + 0.17f}};
            break;
        default:  // double bit
            head = {{-reach, y - 0.21f, y + 0.21f}, {-reach * 0.5f, y - 0.12f, y + 0.12f}, {0, y - 0.08f, y + 0.08f},
                    {reach * 0.5f, y - 0.12f, y + 0.12f}, {reach, y - 0.21f, y + 0.21f}};
            break;
    }
    d.Band(head, 0.1f, Role::Head);
    return d;
}

Design Hammer(int n) {
    Design d{kHeadMaterials[n % 6]};
    const float L = HandleLength(n), hh = 0.2f + Step(n, 3, 0.01f), y = L;
    HandleWithGrip(d, n, L);
    switch (n / 4) {
        case 0:  // sledge
            d.Block({0, y, 0}, {0.46f, hh, 0.2f}, Role::Head);
            d.RodX(y, -0.26f, -0.22f, hh * 0.42f, Role::Accent);
            d.RodX(y, 0.22f, 0.26f, hh * 0.42f, Role::Accent);
            break;
        case 1:  // claw
            d.Block({0, y, 0}, {0.12f, hh + 0.04f, 0.16f}, Role::Head);
            d.RodX(y, 0.05f, 0.22f, hh * 0.4f, Role::Head);
            d.RodX(y, 0.2f, 0.27f, hh * 0.55f, Role::Accent);
            d.Band({{-0.3f, y - 0.09f, y - 0.05f}, {-0.2f, y - 0.03f, y + 0.03f}, {-0.1f, y - 0.01f, y + 0.07f},
                    {-0.05f, y - hh * 0.4f, y + hh * 0.45f}},
                   0.14f, Role::Head);
            break;
        default:  // double-faced mallet
            d.Block({0, y, 0}, {0.3f, hh, 0.18f}, Role::Head);
            d.RodX(y, -0.28f, -0.15f, hh * 0.62f, Role::Head);
            d.RodX(y, 0.15f, 0.28f, hh * 0.62f, Role::Head);
            d.RodX(y, -0.17f, -0.14f, hh * 0.7f, Role::Accent);
            d.RodX(y, 0.14f, 0.17f, hh * 0.7f, Role::Accent);
            break;
    }
    return d;
}

Design Pickaxe(int n) {
    Design d{kHeadMaterials[n % 6]};
    const float L = HandleLength(n), len = 0.8f + Step(n, 3, 0.03f), y = L, half = len * 0.5f;
    HandleWithGrip(d, n, L + 0.04f);
    std::vector<Sample> head;
    const int steps = 8;
    for (int i = 0; i <= steps; ++i) {
        float u = -1 + 2 * static_cast<float>(i) / steps;  // -1 .. 1 across the head
        float x = u * half;
        float droop = 0, thick = 0.1f * (1 - u * u) + 0.012f;
        if (n / 4 == 1) droop = -0.18f * u * u;               // a crescent
        if (n / 4 == 2) droop = u < 0 ? -0.14f * u * u : 0;   // pick and adze
        float lo = y + droop - thick * 0.5f, hi = y + droop + thick * 0.5f;
        if (n / 4 == 2 && u > 0) lo = y - 0.05f - 0.09f * u * u, hi = y + 0.05f - 0.04f * u;
        head.push_back({x, lo, hi});
    }
    d.Band(head, 0.08f, Role::Head);
    d.Block({0, y, 0}, {0.12f, 0.16f, 0.12f}, Role::Accent);
    return d;
}

Design Breaker(int n) {
    Design d{kHeadMaterials[n % 6]};
    const float L = HandleLength(n), r = 0.16f + Step(n, 4, 0.01f), y = L;
    d.RodY(0, 0, L, 0.045f, Role::Handle);
    d.Ball({0, y, 0}, r, Role::Head);
    if (n / 4 >= 1) {
        d.RodY(0, y - r - 0.05f, y - r + 0.04f, 0.07f, Role::Accent);  // a collar under the head
        d.Ball({0, 0.01f, 0}, 0.07f, Role::Accent);
    }
    if (n / 4 == 2) {
        d.RodX(y, r - 0.02f, r + 0.1f, 0.028f, Role::Accent);
        d.RodX(y, -r - 0.1f, -r + 0.02f, 0.028f, Role::Accent);
        d.RodY(0, y + r - 0.02f, y + r + 0.1f, 0.028f, Role::Accent);
        d.Add(Turned(Mesh::Cylinder(0.028f, 0.12f, 10), {90, 0, 0}), {0, y, r + 0.04f});
        d.Add(Turned(Mesh::Cylinder(0.028f, 0.12f, 10), {90, 0, 0}), {0, y, -r - 0.04f});
    }
    return d;
}

// ---- saws: a blade rising from its handle, teeth on the right edge --------------------------

struct SawSpec {
    const char* material;
    const char* handle;
    float length, baseWidth, tipWidth, tooth;
    bool bothSides;
    float bend;  // sideways curve of the tip
    enum Kind { HandSaw, BackSaw, BowSaw, Hacksaw, TwoMan, Chainsaw, Circular } kind;
};

const SawSpec kSaws[] = {
    {"steel", "handle", 0.75f, 0.24f, 0.12f, 0.025f, false, 0, SawSpec::HandSaw},
    {"darkSteel", "wood", 0.7f, 0.17f, 0.13f, 0.015f, false, 0, SawSpec::HandSaw},
    {"steel", "gold", 0.68f, 0.2f, 0.2f, 0.015f, false, 0, SawSpec::BackSaw},
    {"wood", "handle", 0.8f, 0.04f, 0.04f, 0.012f, false, 0, SawSpec::BowSaw},
    {"heart", "darkSteel", 0.6f, 0.03f, 0.03f, 0.01f, false, 0, SawSpec::Hacksaw},
    {"chinaBlue", "darkSteel", 0.7f, 0.14f, 0.05f, 0.03f, false, 0.14f, SawSpec::HandSaw},
    {"star", "wood", 1.0f, 0.2f, 0.2f, 0.04f, false, 0, SawSpec::TwoMan},
    {"violet", "darkSteel", 0.75f, 0.26f, 0.14f, 0.022f, true, 0, SawSpec::HandSaw},
    {"orange", "darkSteel", 0.62f, 0.12f, 0.12f, 0.02f, true, 0, SawSpec::Chainsaw},
    {"gold", "handle", 0.3f, 0, 0, 0.04f, false, 0, SawSpec::Circular},
};

// Teeth: the right edge (and the left when both) zigzags at the tooth pitch.
std::vector<Sample> SawBlade(const SawSpec& s, float y0) {
    std::vector<Sample> out;
    const float pitch = std::max(s.tooth * 1.6f, 0.015f);
    const int count = std::max(2, static_cast<int>(s.length / pitch));
    for (int i = 0; i <= count; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(count);
        float w = s.baseWidth + (s.tipWidth - s.baseWidth) * u;
        float shift = s.bend * u * u;
        float tooth = i % 2 == 0 ? s.tooth : 0;
        float lo = shift - w * 0.5f - (s.bothSides ? tooth : 0);
        float hi = shift + w * 0.5f + tooth;
        out.push_back({y0 + u * s.length, lo, hi});
    }
    return out;
}

// A closed D grip: four bars around a hole.
void DGrip(Design& d, float top) {
    d.Block({0, top - 0.02f, 0}, {0.16f, 0.05f, 0.05f}, Role::Handle);
    d.Block({0, top - 0.24f, 0}, {0.16f, 0.05f, 0.05f}, Role::Handle);
    d.Block({-0.06f, top - 0.13f, 0}, {0.05f, 0.24f, 0.05f}, Role::Handle);
    d.Block({0.06f, top - 0.13f, 0}, {0.05f, 0.24f, 0.05f}, Role::Handle);
}

Design Saw(int n) {
    const SawSpec& s = kSaws[n];
    Design d{s.material, s.handle};
    const float y0 = 0.3f;
    switch (s.kind) {
        case SawSpec::HandSaw:
            if (n % 2 == 0) DGrip(d, y0 + 0.02f);
            else d.RodY(0, 0, y0 + 0.02f, 0.045f, Role::Handle);
            d.Band(SawBlade(s, y0), 0.02f, Role::Head, true);
            break;
        case SawSpec::BackSaw:
            DGrip(d, y0 + 0.02f);
            d.Band(SawBlade(s, y0), 0.02f, Role::Head, true);
            d.Block({-s.baseWidth * 0.5f, y0 + s.length * 0.5f, 0}, {0.05f, s.length, 0.05f}, Role::Handle);
            break;
        case SawSpec::BowSaw: {
            d.RodY(0.2f, 0, y0, 0.045f, Role::Handle);
            d.Band(SawBlade(s, y0), 0.015f, Role::Accent, true);
            // The bow arcs out to the left and meets the blade at both ends.
            std::vector<Sample> bow;
            for (int i = 0; i <= 10; ++i) {
                float u = static_cast<float>(i) / 10;
                float x = -0.32f * std::sin(u * kPi);
                bow.push_back({y0 + u * s.length, x - 0.035f, x + 0.035f});
            }
            d.Band(bow, 0.05f, Role::Head, true);
            d.Block({0.1f, y0, 0}, {0.22f, 0.05f, 0.05f}, Role::Head);
            break;
        }
        case SawSpec::Hacksaw: {
            const float top = y0 + s.length;
            d.Band({{0, 0.06f, 0.14f}, {y0, -0.02f, 0.08f}}, 0.06f, Role::Handle, true);  // pistol grip
            d.Band(SawBlade(s, y0), 0.015f, Role::Accent, true);
            d.Block({-0.09f, y0, 0}, {0.22f, 0.05f, 0.05f}, Role::Head);
            d.Block({-0.09f, top, 0}, {0.22f, 0.05f, 0.05f}, Role::Head);
            d.Block({-0.2f, y0 + s.length * 0.5f, 0}, {0.05f, s.length + 0.05f, 0.05f}, Role::Head);
            break;
        }
        case SawSpec::TwoMan: {
            std::vector<Sample> blade = SawBlade(s, 0.12f);
            for (size_t i = 0; i < blade.size(); ++i) {  // a bellied edge
                float u = static_cast<float>(i) / static_cast<float>(blade.size() - 1);
                blade[i].hi += 0.06f * std::sin(u * kPi);
            }
            d.Band(blade, 0.02f, Role::Head, true);
            d.RodX(0.06f, -0.16f, 0.16f, 0.04f, Role::Handle);
            d.RodX(0.12f + s.length + 0.06f, -0.16f, 0.16f, 0.04f, Role::Handle);
            d.Block({0, 0.09f, 0}, {0.06f, 0.08f, 0.04f}, Role::Accent);
            d.Block({0, 0.12f + s.length + 0.03f, 0}, {0.06f, 0.08f, 0.04f}, Role::Accent);
            break;
        }
        case SawSpec::Chainsaw: {
            d.Block({0, 0.16f, 0}, {0.3f, 0.26f, 0.2f}, Role::Head);       // the engine
            d.Block({-0.1f, 0.36f, 0}, {0.06f, 0.14f, 0.06f}, Role::Handle);
            d.Block({0, 0.43f, 0}, {0.26f, 0.05f, 0.06f}, Role::Handle);   // the top grip
            std::vector<Sample> bar = SawBlade(s, 0.29f);
            bar.back().lo = bar.back().hi = 0;  // a rounded-off nose
            d.Band(bar, 0.03f, Role::Accent, true, 0.02f);
            d.RodY(0, -0.12f, 0.03f, 0.04f, Role::Handle);
            break;
        }
        case SawSpec::Circular:
            d.RodY(0, 0, 0.36f, 0.05f, Role::Handle);
            d.Block({0, 0.38f, 0}, {0.16f, 0.12f, 0.1f}, Role::Handle);  // the motor
            d.Gear({0, 0.7f}, s.length + s.tooth, s.length, 18, 0.025f, Role::Head);
            d.RodX(0.7f, -0.05f, 0.05f, 0.06f, Role::Accent);
            d.Add(Turned(Mesh::Cylinder(0.07f, 0.08f, 16), {90, 0, 0}), {0, 0.7f, 0});
            break;
    }
    return d;
}

// ---- shoes: 0.6 long, the toe along +x ----------------------------------------------------

struct ShoeSpec {
    const char* material;
    const char* sole;
    const char* accent;  // toe cap, laces, stripe, heel tab
    float heel;   // upper height at the heel
    float soleT;  // sole thickness
    bool bubble;  // a visible air cushion
    bool wing;    // a crest on the heel
};

const ShoeSpec kShoes[] = {
    {"heart", "china", "china", 0.16f, 0.06f, false, false},
    {"chinaBlue", "china", "china", 0.3f, 0.06f, false, false},
    {"china", "darkSteel", "chinaBlue", 0.14f, 0.07f, false, false},
    {"darkSteel", "wood", "gold", 0.42f, 0.07f, false, false},
    {"violet", "china", "china", 0.17f, 0.09f, true, false},
    {"gold", "darkSteel", "darkSteel", 0.3f, 0.07f, false, true},
};

Design Shoe(int n) {
    const ShoeSpec& s = kShoes[n];
    Design d{s.material, s.sole, s.accent};
    const float t = s.soleT, h = s.heel;
    // The upper's top line, heel to toe.
    const std::vector<Sample> upper = {{-0.29f, t, t + h},
                                       {-0.2f, t, t + h},
                                       {-0.08f, t, t + h * 0.8f},
                                       {0.02f, t, t + std::min(h, 0.2f) * 0.6f},
                                       {0.14f, t, t + 0.1f},
                                       {0.24f, t, t + 0.075f},
                                       {0.29f, t + 0.015f, t + 0.05f}};
    auto topAt = [&](float x) {
        for (size_t i = 0; i + 1 < upper.size(); ++i)
            if (x <= upper[i + 1].t) {
                float k = (x - upper[i].t) / (upper[i + 1].t - upper[i].t);
                return upper[i].hi + (upper[i + 1].hi - upper[i].hi) * std::clamp(k, 0.0f, 1.0f);
            }
        return upper.back().hi;
    };
    // Narrower towards the toe and towards the top: a foot, not a brick.
    auto taper = [&](float x, float y) {
        float toe = std::clamp((x - 0.1f) / 0.2f, 0.0f, 1.0f);
        float up = std::clamp((y - t) / std::max(h, 0.1f), 0.0f, 1.0f);
        return (1.0f - 0.3f * toe * toe) * (1.0f - 0.25f * up);
    };
    // The sole: a thick midsole whose toe curls up, on a tread of lugs along both edges.
    d.Band({{-0.3f, 0.012f, t}, {0.2f, 0.008f, t}, {0.27f, 0.022f, t + 0.01f}, {0.3f, 0.04f, t + 0.015f}}, 0.24f,
           Role::Handle);
    d.Band({{-0.29f, 0, 0.014f}, {0.22f, 0, 0.012f}}, 0.225f, Role::Handle);
    for (int i = 0; i < 9; ++i)
        d.Add(Mesh::Box({0.022f, 0.016f, 0.25f}), {-0.26f + 0.055f * static_cast<float>(i), 0.012f, 0}, Role::Handle);
    Mesh up = BandMesh(upper, 0.22f, false, 0);
    for (auto& v : up.vertices) v.z *= taper(v.x, v.y);
    models::SmoothNormals(up);
    d.Add(up, {}, Role::Head);
    for (size_t i = 0; i + 1 < upper.size(); ++i)
        d.Rect(upper[i].t, (upper[i].lo + upper[i + 1].lo) * 0.5f, upper[i + 1].t, (upper[i].hi + upper[i + 1].hi) * 0.5f,
               Role::Head);
    // The toe cap over the front of the upper.
    {
        Mesh cap = Mesh::Sphere(1.0f, 14, 8);
        const Vector3 r{0.1f, 0.07f, 0.115f};
        for (auto& v : cap.vertices) v = Vector3::Scale(v, r);
        for (auto& nr : cap.normals) nr = Vector3{nr.x / r.x, nr.y / r.y, nr.z / r.z}.Normalized();
        d.Add(cap, {0.2f, t + 0.015f, 0}, Role::Accent);
        d.Rect(0.17f, t, 0.3f, t + 0.055f, Role::Accent);
    }
    // The tongue rises out of the throat, leaning back.
    d.Add(Turned(Mesh::Box({0.05f, 0.11f, 0.13f}), {0, 0, 28}), {-0.06f, topAt(-0.06f) + 0.015f, 0}, Role::Head);
    d.Rect(-0.1f, topAt(-0.06f) - 0.03f, -0.03f, topAt(-0.06f) + 0.06f, Role::Head);
    // Laces across the instep, following its slope.
    for (int i = 0; i < 4; ++i) {
        float x = -0.02f + 0.045f * static_cast<float>(i);
        float slope = (topAt(x + 0.01f) - topAt(x - 0.01f)) / 0.02f;
        float y = topAt(x) + 0.006f;
        d.Add(Turned(Mesh::Box({0.016f, 0.016f, 0.16f * taper(x, y) + 0.01f}), {0, 0, std::atan(slope) * kRad2Deg}),
              {x, y, 0}, Role::Accent);
        d.Rect(x - 0.01f, y - 0.01f, x + 0.01f, y + 0.01f, Role::Accent);
    }
    // The heel tab, and a swoosh down each side, standing proud of the upper.
    d.Block({-0.285f, t + h + 0.012f, 0}, {0.03f, 0.05f, 0.07f}, Role::Accent);
    d.Band({{-0.22f, t + 0.025f, t + 0.04f},
            {-0.12f, t + 0.025f, t + 0.065f},
            {-0.02f, t + 0.04f, t + 0.08f},
            {0.08f, t + 0.075f, t + 0.09f}},
           0.226f, Role::Accent);
    if (s.bubble) d.Block({-0.2f, t * 0.5f, 0}, {0.12f, t * 0.6f, 0.245f}, Role::Accent);
    if (s.wing)
        d.Band({{-0.36f, t + h * 0.5f, t + h + 0.14f}, {-0.3f, t + h * 0.45f, t + h * 0.95f},
                {-0.24f, t + h * 0.55f, t + h * 0.7f}},
               0.24f, Role::Accent);
    return d;
}

// ---- guns: the muzzle along +x ------------------------------------------------------------

Design Gun(int n) {
    static const char* const kMaterials[] = {"darkSteel", "steel", "violet", "wood", "ground", "gold"};
    Design d{kMaterials[n], "wood", "darkSteel"};
    auto grip = [&](float x, float top, float length) {
        d.Band({{top - length, x - 0.07f, x + 0.03f}, {top, x - 0.01f, x + 0.09f}}, 0.07f, Role::Handle, true);
    };
    auto trigger = [&](float x, float y) {
        d.Block({x, y - 0.06f, 0}, {0.14f, 0.02f, 0.04f}, Role::Accent);
        d.Block({x - 0.01f, y - 0.02f, 0}, {0.02f, 0.06f, 0.03f}, Role::Accent);
    };
    auto stock = [&](float x, float y) {
        d.Band({{x - 0.4f, y - 0.14f, y + 0.04f}, {x - 0.3f, y - 0.12f, y + 0.04f}, {x, y - 0.05f, y + 0.04f}}, 0.07f,
               Role::Handle);
    };
    switch (n) {
        case 0:  // pistol
            d.Block({0, 0.3f, 0}, {0.5f, 0.13f, 0.08f}, Role::Head);
            d.RodX(0.31f, 0.25f, 0.3f, 0.03f, Role::Accent);
            grip(-0.17f, 0.24f, 0.3f);
            trigger(-0.04f, 0.24f);
            break;
        case 1:  // revolver
            d.RodX(0.34f, 0.0f, 0.5f, 0.035f, Role::Head);
            d.Block({-0.04f, 0.32f, 0}, {0.2f, 0.12f, 0.08f}, Role::Head);
            d.RodX(0.31f, -0.02f, 0.1f, 0.075f, Role::Accent);  // the drum
            d.Block({0.45f, 0.385f, 0}, {0.02f, 0.03f, 0.02f}, Role::Accent);
            grip(-0.2f, 0.28f, 0.3f);
            trigger(-0.06f, 0.27f);
            break;
        case 2:  // submachine gun
            d.Block({0, 0.3f, 0}, {0.55f, 0.14f, 0.09f}, Role::Head);
            d.RodX(0.31f, 0.27f, 0.45f, 0.03f, Role::Accent);
            d.Band({{0.26f, 0.08f, 0.16f}, {0.0f, 0.12f, 0.2f}}, 0.06f, Role::Accent, true);  // the magazine
            grip(-0.16f, 0.24f, 0.24f);
            trigger(-0.04f, 0.24f);
            d.Block({-0.42f, 0.3f, 0}, {0.3f, 0.03f, 0.03f}, Role::Accent);
            d.Block({-0.56f, 0.26f, 0}, {0.03f, 0.14f, 0.05f}, Role::Accent);
            break;
        case 3:  // shotgun
            d.RodX(0.36f, 0.0f, 0.75f, 0.035f, Role::Accent);
            d.RodX(0.3f, 0.22f, 0.48f, 0.045f, Role::Head);  // the pump
            d.Block({0, 0.33f, 0}, {0.26f, 0.12f, 0.08f}, Role::Accent);
            stock(-0.13f, 0.31f);
            trigger(-0.05f, 0.27f);
            break;
        case 4:  // sniper rifle
            d.RodX(0.34f, 0.1f, 0.8f, 0.025f, Role::Accent);
            d.Band({{-0.15f, 0.28f, 0.38f}, {0.35f, 0.28f, 0.38f}, {0.45f, 0.31f, 0.37f}}, 0.08f, Role::Head);
            d.RodX(0.45f, -0.08f, 0.26f, 0.035f, Role::Accent);  // the scope
            d.RodX(0.45f, -0.1f, -0.05f, 0.045f, Role::Accent);
            d.RodX(0.45f, 0.21f, 0.28f, 0.05f, Role::Accent);
            d.Block({0.05f, 0.22f, 0}, {0.07f, 0.12f, 0.05f}, Role::Accent);
            stock(-0.15f, 0.32f);
            trigger(-0.07f, 0.28f);
            break;
        default:  // blaster
            d.Band({{-0.2f, 0.22f, 0.4f}, {0.0f, 0.18f, 0.44f}, {0.2f, 0.24f, 0.4f}, {0.3f, 0.28f, 0.36f}}, 0.14f,
                   Role::Head);
            for (float x : {0.32f, 0.38f, 0.44f}) d.RodX(0.32f, x, x + 0.03f, 0.06f, Role::Accent);
            d.RodX(0.32f, 0.3f, 0.5f, 0.03f, Role::Head);
            d.Band({{-0.15f, 0.44f, 0.52f}, {0.05f, 0.44f, 0.47f}}, 0.03f, Role::Accent);  // the fin
            grip(-0.12f, 0.22f, 0.24f);
            trigger(0.0f, 0.22f);
            break;
    }
    return d;
}

// The tool as it is held: the grip at the origin, the handle up y.
Design HeldDesign(int mode, int n) {
    Design d;
    switch (mode) {
        case 0: d = Axe(n); break;
        case 1: d = Hammer(n); break;
        case 2: d = Pickaxe(n); break;
        case 3: d = Saw(n); break;
        case 4: d = Breaker(n); break;
        case 5: d = Shoe(n); break;
        default: {
            d = Gun(n);
            // Handguns are drawn large, so every gun fills the menu's window alike.
            Vector3 size = d.mesh.bounds().size();
            d.Scale(std::max(1.0f, 0.95f / std::max({size.x, size.y, size.z})));
            break;
        }
    }
    return d;
}

Design DesignOf(int mode, int n) {
    Design d = HeldDesign(mode, n);
    d.Centre();
    return d;
}

Color Darker(Color c) { return {c.r * 0.65f, c.g * 0.65f, c.b * 0.65f, c.a}; }

// Head, handle and accent materials; an accent left open is the head's, darkened.
std::vector<MaterialPtr> DesignMaterials(const Design& d) {
    static std::map<std::string, MaterialPtr> darkened;
    MaterialPtr head = Mat(d.material), accent;
    if (!d.accent.empty()) {
        accent = Mat(d.accent);
    } else {
        MaterialPtr& dark = darkened[d.material];
        if (!dark) dark = MakeMaterial(d.material + "Dark", Darker(head->color), head->texture);
        accent = dark;
    }
    return {head, Mat(d.handle), accent};
}

// ---- the models ----------------------------------------------------------------------------

// How each mode's model stands in the menu: leaning, turned a third towards the viewer.
Quaternion ModelPose(int mode) {
    switch (mode) {
        case 5: return Quaternion::Euler(0, -30, 0);
        case 6: return Quaternion::Euler(0, -30, 8);
        default: return Quaternion::Euler(0, -30, -20);
    }
}

// Built when first shown: the launch builds only the tools the menu shows.
void RegisterToolModels(Runtime& rt) {
    for (int m = 0; m < kModeCount; ++m) {
        for (int n = 0; n < ToolCount(m); ++n) {
            rt.RegisterModel(menu_content::ToolModelPath(m, n), Runtime::ModelMaker([m, n] {
                Design d = DesignOf(m, n);
                auto model = std::make_shared<ModelAsset>();
                // Hundredths of a unit under the menu's 0.01 root; the first shoe of the pair
                // sits up and left so the pair centres on the mount.
                model->position = m == 5 ? Vector3{-20, 15, 0} : Vector3{};
                model->rotation = ModelPose(m);
                model->localScale = {100, 100, 100};
                model->materials = DesignMaterials(d);
                model->material = model->materials[0];
                model->mesh = std::make_shared<const Mesh>(std::move(d.mesh));
                return std::shared_ptr<const ModelAsset>(std::move(model));
            }));
        }
    }
}

// ---- the store pages -------------------------------------------------------------------------

const Color kBackground{0.12f, 0.14f, 0.26f, 1};
const Color kHeader{0.17f, 0.2f, 0.36f, 1};
const Color kCard{0.22f, 0.27f, 0.46f, 1};
const Color kBuy{0.98f, 0.62f, 0.12f, 1};
const Color kEquip{0.3f, 0.75f, 0.35f, 1};
const Color kArrow{1, 1, 1, 0.92f};
const Color kGhost{1, 1, 1, 0};
const Color kTitle{1, 0.86f, 0.3f, 1};
const Color kHint{0.75f, 0.8f, 0.95f, 1};

const char* const kShopTitles[kModeCount] = {"斧头商店", "锤子商店", "镐子商店", "锯子商店",
                                             "碎盘锤商店", "球鞋商店", "枪械商店"};

Color RoleColour(const Design& d, Role r) {
    switch (r) {
        case Role::Head: return Mat(d.material)->color;
        case Role::Handle: return Mat(d.handle)->color;
        default: return d.accent.empty() ? Darker(Mat(d.material)->color) : Mat(d.accent)->color;
    }
}

// The tool's flat picture, fitted into `area` canvas units under `parent`.
void DrawPicture(Runtime& rt, GameObject* parent, const Design& d, Vector2 area) {
    if (d.picture.empty()) return;
    float x0 = d.picture[0].x0, x1 = d.picture[0].x1, y0 = d.picture[0].y0, y1 = d.picture[0].y1;
    for (const Piece& p : d.picture) {
        x0 = std::min(x0, p.x0), x1 = std::max(x1, p.x1);
        y0 = std::min(y0, p.y0), y1 = std::max(y1, p.y1);
    }
    const float s = std::min(area.x / std::max(x1 - x0, 0.01f), area.y / std::max(y1 - y0, 0.01f));
    const Vector2 mid{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
    // A dark outline under the whole tool, then each part rounded with a gloss down its lit
    // side, so the pieces read as one solid, shaded tool; a later part hides the glosses of
    // those it lies over.
    constexpr float kOutline = 5;
    int k = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const Piece& p : d.picture)
            for (int layer = pass == 0 ? 0 : 1; layer <= pass * 2; ++layer) {
            const Vector2 c{(p.x0 + p.x1) * 0.5f, (p.y0 + p.y1) * 0.5f};
            // Thin parts keep a few units so a blade seen edge-on still shows.
            const float w = std::max((p.x1 - p.x0) * s, 5.0f), h = std::max((p.y1 - p.y0) * s, 5.0f);
            const bool rod = std::max(w, h) > 2.5f * std::min(w, h);
            const float thin = std::min(w, h), radius = thin * (rod ? 0.5f : 0.12f);
            const Color colour = RoleColour(d, p.role);
            Vector2 at = (c - mid) * s, size{w, h};
            Color tint = colour;
            float round = radius;
            if (layer == 1) {
                size += Vector2{3, 3};  // neighbours overlap, so no outline seeps between them
            } else if (layer == 0) {
                size += Vector2{2 * kOutline, 2 * kOutline};
                round += kOutline;
                tint = {colour.r * 0.35f, colour.g * 0.35f, colour.b * 0.4f, 1};
            } else if (layer == 2) {
                if (thin < 16) continue;  // too small to carry a gloss
                // Along the long side: the upper strip of a lying part, the left of a standing one.
                const bool standing = h > w;
                size = standing ? Vector2{w * 0.26f, h - w * 0.4f} : Vector2{w - h * 0.4f, h * 0.26f};
                at += standing ? Vector2{-w * 0.22f, 0} : Vector2{0, h * 0.22f};
                round = std::min(size.x, size.y) * 0.5f;
                tint = {1, 1, 1, 0.32f};
            }
            GameObject* o = rt.CreateObject("Part_" + std::to_string(k++), parent);
            Place(o, {0.5f, 0.5f}, at, size);
            auto* img = o->AddComponent<Image>();
            img->color = tint;
            img->cornerRadius = round;
            img->raycastTarget = false;
        }
}

// The centred page's picture pulses gently while "IsChange" holds.
AnimatorControllerPtr PagePulse() {
    static AnimatorControllerPtr machine = [] {
        auto rest = std::make_shared<AnimationClip>();
        rest->name = "Rest";
        rest->tracks = {Track(AnimatedProperty::LocalScaleX, {{0, 1}}, "Picture"),
                        Track(AnimatedProperty::LocalScaleY, {{0, 1}}, "Picture")};
        auto pulse = std::make_shared<AnimationClip>();
        pulse->name = "Pulse";
        pulse->length = 1.2f;
        pulse->loop = true;
        const std::vector<Keyframe> keys = {{0, 1}, {0.6f, 1.07f}, {1.2f, 1}};
        pulse->tracks = {Track(AnimatedProperty::LocalScaleX, keys, "Picture"),
                         Track(AnimatedProperty::LocalScaleY, keys, "Picture")};
        auto c = std::make_shared<AnimatorController>();
        c->name = "StoreItem";
        c->parameters = {{"IsChange", AnimatorParameter::Type::Bool, 0}};
        c->states = {{"Rest", rest, 1}, {"Pulse", pulse, 1}};
        c->defaultState = "Rest";
        c->transitions = {{"Rest", "Pulse", {{"IsChange", AnimatorCondition::Mode::If, 0}}, false, 1},
                          {"Pulse", "Rest", {{"IsChange", AnimatorCondition::Mode::IfNot, 0}}, false, 1}};
        return AnimatorControllerPtr(c);
    }();
    return machine;
}

const Color kStage{0.30f, 0.36f, 0.58f, 1};
const Color kEquipped{1, 1, 1, 0.95f};

// A picture that takes no touch: an icon or a glow.
GameObject* Icon(Runtime& rt, const std::string& name, GameObject* parent, const std::string& sprite, Vector2 at,
                 Vector2 size, Color color) {
    return kit::Icon(rt, name, parent, {0.5f, 0.5f}, at, size, sprite, color);
}

// A held button keeps the menu's swipes off until it is let go.
void HoldsSwipes(Runtime& rt, Button* b) {
    Runtime* r = &rt;
    b->onPress.AddListener([r] {
        if (auto* d = r->FindObjectOfType<PressedSwipeDisabler>()) d->ButtonPressed(true);
    });
    b->onRelease.AddListener([r] {
        if (auto* d = r->FindObjectOfType<PressedSwipeDisabler>()) d->ButtonPressed(false);
    });
}

// A downward arrow: the hint that a swipe down closes the store.
void SwipeArrow(Runtime& rt, GameObject* parent, Vector2 at) {
    GameObject* arrow = Icon(rt, "SwipeArrow", parent, "Icon/Arrow", {}, {64, 64}, kHint);
    Place(arrow, {0.5f, 1}, at, {64, 64});
    arrow->transform().localRotation = Quaternion::Euler(0, 0, -90);
}

GameObject* BuildShop(Runtime& rt, int m) {
    const int count = ToolCount(m);
    GameObject* root = rt.CreateObject("shop_" + std::to_string(m));
    root->AddComponent<RectTransform>()->Stretch();
    auto* background = root->AddComponent<Image>();
    background->color = kBackground;
    auto* panel = root->AddComponent<CurrentStorePanel>();
    root->AddComponent<SwipeController>();
    auto* items = root->AddComponent<ItemsInStoreAnimController>();
    panel->nameOfLevelForWhichTheElement = SceneForMode(m);
    Runtime* r = &rt;

    // The header is the page's swipe area; the top 200 units stay clear for the balance bar.
    GameObject* header = Panel(rt, "Header", root, {0.5f, 1}, {0, -210}, {1080, 300}, kHeader);
    Label(rt, "ShopTitle", header, {0.5f, 1}, {0, -30}, {760, 130}, kShopTitles[m], 92, kTitle);
    Label(rt, "SwipeHint", header, {0.5f, 1}, {30, -190}, {400, 70}, "下滑关闭", 46, kHint);
    SwipeArrow(rt, header, {-150, -196});
    Button* close = MakeButton(rt, "CloseStoreButton", header, {1, 1}, {-30, -30}, {110, 110}, kBuy);
    close->gameObject().GetComponent<Image>()->cornerRadius = 55;
    Icon(rt, "CloseStoreIcon", &close->gameObject(), "Icon/Close", {}, {56, 56}, {1, 1, 1, 1});
    HoldsSwipes(rt, close);
    close->onClick.AddListener([r] {
        GameObject* o = r->Find("StorePanelController");
        auto* store = o ? o->GetComponent<StorePanelController>() : nullptr;
        if (store) store->CloseTheNecessaryStoreButton();
        else Log("Магазин инструментов: нет StorePanelController, закрыть некому");
    });

    // The pager, 530 to 1630 units from the top of a 9:16 screen; placed from the middle,
    // it stays between the header and the hint on a taller one.
    GameObject* scrollObj = rt.CreateObject("ToolScroll", root);
    Place(scrollObj, {0.5f, 0.5f}, {0, -120}, {1080, 1100});
    scrollObj->AddComponent<Image>()->color = kGhost;
    auto* scroll = scrollObj->AddComponent<ScrollRect>();
    scroll->horizontal = true;
    scroll->vertical = false;
    GameObject* content = rt.CreateObject("ToolContent", scrollObj);
    scroll->content = Place(content, {0.5f, 0.5f}, {}, {0, 0});

    Ref<CurrentStorePanel> owner = panel;
    auto* mark = root->AddComponent<EquippedMark>();
    mark->key = keys::Tool(SceneForMode(m));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const Design d = DesignOf(m, i);
        GameObject* page = Panel(rt, "ToolPage_" + n, content, {0.5f, 0.5f}, {}, {460, 960}, kCard);
        page->GetComponent<Image>()->cornerRadius = 48;
        page->GetComponent<Image>()->shadow = true;
        // The tool stands on a lit stage at the top of its card.
        GameObject* stage = Panel(rt, "ToolStage_" + n, page, {0.5f, 0.5f}, {0, 175}, {410, 560}, kStage);
        stage->GetComponent<Image>()->cornerRadius = 36;
        stage->GetComponent<Image>()->raycastTarget = false;
        Icon(rt, "ToolGlow_" + n, page, "Glow", {0, 175}, {460, 520}, {1, 1, 1, 0.22f});
        GameObject* picture = rt.CreateObject("Picture", page);
        Place(picture, {0.5f, 0.5f}, {0, 175}, {380, 520});
        DrawPicture(rt, picture, d, {330, 480});
        Label(rt, "ToolName_" + n, page, {0.5f, 0.5f}, {0, -170}, {440, 80}, ToolName(m, i), 54);
        GameObject* equipped = Panel(rt, "EquippedMark_" + n, page, {0.5f, 0.5f}, {0, -250}, {250, 62}, kEquipped);
        equipped->GetComponent<Image>()->cornerRadius = 31;
        equipped->GetComponent<Image>()->raycastTarget = false;
        Icon(rt, "EquippedCheck_" + n, equipped, "Icon/Check", {-88, 0}, {40, 40}, kEquip);
        Label(rt, "EquippedText_" + n, equipped, {0.5f, 0.5f}, {22, 0}, {180, 62}, "已装备", 38, kEquip);
        equipped->SetActive(false);
        mark->marks.emplace_back(equipped);

        const int price = ToolPrice(m, i);
        Button* buy = MakeButton(rt, "BuyToolButton_" + n, page, {0.5f, 0.5f}, {0, -380}, {340, 130}, kBuy,
                                 price == 0 ? "免费" : std::to_string(price), 60);
        if (price > 0) {
            // The star drawn before the price, the caption moved aside for it.
            for (Transform* c : buy->transform().children()) {
                auto* r = c->gameObject().GetComponent<RectTransform>();
                r->anchoredPosition = {30, 0};
                r->sizeDelta = {240, 130};
            }
            Icon(rt, "BuyToolStar_" + n, &buy->gameObject(), "Icon/Star", {-95, 3}, {70, 70}, kTitle);
        }
        Button* select = MakeButton(rt, "SelectToolButton_" + n, page, {0.5f, 0.5f}, {0, -380}, {340, 130}, kEquip,
                                    "装备", 60);
        // Until the page checks the stored ownership: only the free tool is owned.
        buy->gameObject().SetActive(i != 0);
        select->gameObject().SetActive(i == 0);
        for (Button* b : {buy, select}) HoldsSwipes(rt, b);
        buy->onClick.AddListener([owner, i] { if (owner) owner->Buy(i); });
        select->onClick.AddListener([owner, i] { if (owner) owner->EquipTool(i); });

        auto* anim = page->AddComponent<Animator>();
        anim->runtimeAnimatorController = PagePulse();
        items->itemsAnim.emplace_back(anim);
        panel->buyToolButton.emplace_back(&buy->gameObject());
        panel->selectToolButton.emplace_back(&select->gameObject());
        panel->toolCcost.push_back(price);
    }

    // Above the pages, so they stay put while the pages slide beneath.
    // Under the pages, beside the hint: clear of every tool's picture.
    Button* previous = MakeButton(rt, "PreviousToolButton", root, {0.5f, 0}, {-400, 200}, {110, 110}, kArrow);
    Button* next = MakeButton(rt, "NextToolButton", root, {0.5f, 0}, {400, 200}, {110, 110}, kArrow);
    for (Button* b : {previous, next}) b->gameObject().GetComponent<Image>()->cornerRadius = 55;
    Icon(rt, "PreviousToolArrow", &previous->gameObject(), "Icon/Arrow", {}, {-64, 64}, kBackground);
    Icon(rt, "NextToolArrow", &next->gameObject(), "Icon/Arrow", {}, {64, 64}, kBackground);
    auto* pager = scrollObj->AddComponent<ScrollStore>();
    pager->_scrollRectComponent = scroll;
    pager->Arrows = {&previous->gameObject(), &next->gameObject()};
    pager->itemsInStore = items;
    items->scrollStore = pager;
    Ref<ScrollStore> glide = pager;
    for (Button* b : {previous, next}) HoldsSwipes(rt, b);
    previous->onClick.AddListener([glide] { if (glide) glide->PreviousScreen(); });
    next->onClick.AddListener([glide] { if (glide) glide->NextScreen(); });

    Label(rt, "ScrollHint", root, {0.5f, 0}, {0, 200}, {560, 70}, "左右滑动挑选工具", 44, kHint);
    return root;
}

}  // namespace

menu_content::HeldTool menu_content::HeldToolModel(int mode, int tool) {
    static std::map<std::pair<int, int>, HeldTool> made;
    auto it = made.find({mode, tool});
    if (it != made.end()) return it->second;
    if (!KnownTool(mode, tool, "модель в руке")) return {};
    Design d = HeldDesign(mode, tool);
    HeldTool held{DesignMaterials(d), std::make_shared<const Mesh>(std::move(d.mesh))};
    return made[{mode, tool}] = held;
}

void RegisterMenuTemplates(Runtime& rt) {
    RegisterToolModels(rt);
    for (int m = 0; m < kModeCount; ++m)
        rt.RegisterTemplate(StorePanelController::ShopPath(m), [m](Runtime& r) { return BuildShop(r, m); });
}

}  // namespace bs
