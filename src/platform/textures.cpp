#include "platform/textures.h"

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace bs::textures {
namespace {

constexpr float kTau = 6.2831853f;

// Tileable noise over the unit square: frequencies are powers of two, so stb's wrap closes
// the seam. About -1 … 1.
float Noise(float u, float v, int fu, int fv, int seed) {
    return stb_perlin_noise3_seed(u * static_cast<float>(fu), v * static_cast<float>(fv), 0.37f * static_cast<float>(seed), fu,
                                  fv, 0, seed);
}

// A few octaves of it, normalised back to about -1 … 1.
float Fbm(float u, float v, int fu, int fv, int octaves, int seed) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise(u, v, std::min(fu << o, 256), std::min(fv << o, 256), seed + o);
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

float Smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Distance to the nearest whole multiple of 1/n, in units of that pitch (0 on a line, 0.5 between).
float Lines(float x, int n) {
    const float f = x * static_cast<float>(n);
    return std::fabs(f - std::round(f));
}

struct Pixel {
    float value = 1;  // brightness, the tint multiplies it
    float alpha = 1;
};
using Shader = std::function<Pixel(float u, float v)>;

Pixel Wood(float u, float v) {
    // Side grain: long streaks along v, bent by a slow wobble.
    const float wobble = Fbm(u, v, 4, 2, 2, 1) * 0.08f;
    const float streak = std::sin((u + wobble) * kTau * 16) * 0.5f + 0.5f;
    const float fine = Fbm(u, v, 64, 4, 2, 2);
    return {0.78f + 0.14f * streak * streak + 0.07f * fine};
}

Pixel Bark(float u, float v) {
    // Deep furrows along v between rough plates.
    const float ridge = 1 - std::fabs(Fbm(u, v, 16, 4, 3, 3));
    const float plates = Fbm(u, v, 8, 8, 3, 4);
    const float furrow = Smooth(0.35f, 0.9f, ridge);
    return {0.5f + 0.45f * furrow + 0.08f * plates};
}

Pixel Rings(float u, float v) {
    // End grain around the pith at the centre: each year light wood darkening to a thin late
    // line; the outermost band darkens towards the bark.
    const float du = u - 0.5f, dv = v - 0.5f;
    const float r = std::sqrt(du * du + dv * dv) * 2;
    const float angle = std::atan2(dv, du);
    const float jitter = 0.006f * std::sin(angle * 3 + 1.3f) + 0.012f * Noise(u, v, 4, 4, 5) * r;
    const float year = (r + jitter) * 8;
    const float phase = year - std::floor(year);
    const float late = Smooth(0.7f, 0.95f, phase) * (1 - Smooth(0.95f, 1.0f, phase));
    const float pith = 1 - Smooth(0.0f, 0.05f, r);
    const float edge = Smooth(0.88f, 1.0f, r);
    return {0.97f - 0.1f * phase - 0.25f * late - 0.2f * pith - 0.3f * edge};
}

Pixel Stone(float u, float v) {
    const float big = Fbm(u, v, 4, 4, 4, 6);
    const float speck = Noise(u, v, 128, 128, 7);
    const float crack = Smooth(0.0f, 0.05f, std::fabs(Fbm(u, v, 8, 8, 2, 8)));
    return {0.8f + 0.14f * big + 0.06f * speck - 0.16f * (1 - crack)};
}

Pixel Metal(float u, float v) {
    // Brushed: fine streaks along u.
    const float streak = Fbm(u, v, 2, 128, 2, 9);
    const float blotch = Fbm(u, v, 4, 4, 2, 10);
    return {0.86f + 0.1f * streak + 0.05f * blotch};
}

Pixel Grass(float u, float v) {
    const float patches = Fbm(u, v, 4, 4, 3, 11);
    const float blades = Noise(u, v, 128, 64, 12);
    return {0.84f + 0.12f * patches + 0.08f * blades};
}

Pixel Sand(float u, float v) {
    const float ripple = std::sin((v + 0.05f * Fbm(u, v, 4, 4, 2, 13)) * kTau * 8) * 0.5f + 0.5f;
    const float grain = Noise(u, v, 256, 256, 14);
    return {0.86f + 0.06f * ripple + 0.07f * grain};
}

Pixel Fabric(float u, float v) {
    // Plain weave: over-under threads in a checker.
    const int n = 32;
    const float fu = u * n, fv = v * n;
    const bool across = (static_cast<int>(std::floor(fu)) + static_cast<int>(std::floor(fv))) % 2 == 0;
    const float thread = std::sin((across ? fv : fu) * kTau) * 0.5f + 0.5f;
    return {0.78f + 0.14f * thread + 0.05f * Noise(u, v, 16, 16, 15)};
}

Pixel Waffle(float u, float v) {
    // Four by four pockets between raised ridges.
    const float ridge = std::max(1 - Smooth(0.0f, 0.16f, Lines(u, 4)), 1 - Smooth(0.0f, 0.16f, Lines(v, 4)));
    return {0.72f + 0.26f * ridge + 0.04f * Noise(u, v, 16, 16, 16)};
}

Pixel Belt(float u, float v) {
    // Rubber tread: ribs across the belt, a little wear.
    const float rib = 1 - Smooth(0.1f, 0.3f, Lines(v, 8));
    const float wear = Fbm(u, v, 8, 8, 3, 17);
    return {0.72f + 0.22f * rib + 0.06f * wear};
}

Pixel China(float u, float v) {
    return {0.96f + 0.03f * Fbm(u, v, 4, 4, 2, 18)};
}

Pixel Planks(float u, float v) {
    // Four boards along u with dark gaps, each with its own grain and shade.
    const float board = std::floor(v * 4);
    const float gap = Smooth(0.02f, 0.06f, Lines(v, 4) / 4);
    const float grain = std::sin((v * 4 + 0.15f * Fbm(u, v, 2, 8, 2, 19)) * kTau * 6) * 0.5f + 0.5f;
    const float shade = 0.05f * std::sin(board * 2.7f);
    return {(0.78f + 0.12f * grain + shade + 0.04f * Noise(u, v, 64, 16, 20)) * (0.45f + 0.55f * gap)};
}

Pixel Water(float u, float v) {
    const float a = Fbm(u, v, 4, 4, 3, 21), b = Fbm(u, v, 8, 8, 2, 22);
    const float caustic = 1 - Smooth(0.0f, 0.12f, std::fabs(a + 0.5f * b));
    return {0.8f + 0.08f * a + 0.14f * caustic};
}

Pixel Tiles(float u, float v) {
    const float grout = std::min(Smooth(0.0f, 0.07f, Lines(u, 4)), Smooth(0.0f, 0.07f, Lines(v, 4)));
    const float tile = Noise(std::floor(u * 4) / 4 + 0.13f, std::floor(v * 4) / 4 + 0.29f, 4, 4, 23);
    return {(0.86f + 0.06f * tile + 0.03f * Noise(u, v, 32, 32, 24)) * (0.6f + 0.4f * grout)};
}

Pixel SoftDisc(float u, float v) {
    const float du = u - 0.5f, dv = v - 0.5f;
    const float r2 = (du * du + dv * dv) * 4;
    const float a = r2 >= 1 ? 0 : (1 - r2) * (1 - r2);
    return {1, a};
}

struct Entry {
    std::string_view name;
    Pixel (*shader)(float, float);
};
constexpr Entry kEntries[] = {{"wood", Wood},     {"bark", Bark},     {"rings", Rings},   {"stone", Stone},
                              {"metal", Metal},   {"grass", Grass},   {"sand", Sand},     {"fabric", Fabric},
                              {"waffle", Waffle}, {"belt", Belt},     {"china", China},   {"planks", Planks},
                              {"water", Water},   {"tiles", Tiles},   {"softDisc", SoftDisc}};

uint8_t Byte(float x) { return static_cast<uint8_t>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255)); }

}  // namespace

const std::vector<std::string_view>& Names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n;
        for (const Entry& e : kEntries) n.push_back(e.name);
        return n;
    }();
    return names;
}

bool Make(std::string_view name, int size, std::vector<uint8_t>& rgba) {
    rgba.clear();
    if (size < 4 || size > 1024) return false;
    const Entry* entry = nullptr;
    for (const Entry& e : kEntries)
        if (e.name == name) entry = &e;
    if (!entry) return false;
    rgba.resize(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres, so a tiled texture's seam falls between two pixels like any other.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            const Pixel p = entry->shader(u, v);
            uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            out[0] = out[1] = out[2] = Byte(p.value);
            out[3] = Byte(p.alpha);
        }
    return true;
}

}  // namespace bs::textures
