#pragma once
// The interface skin's pictures, made on the CPU: an atlas of icons drawn from distance
// fields (white shapes with grey detail, tinted by the image's colour when drawn), the
// small textures of rounded rects, drop shadows and glows, and the nine-slice quads
// that stretch them over a rect. No GL here.
#include <cstdint>
#include <string_view>
#include <vector>

namespace bs::uishapes {

enum class Shape {
    None,  // a plain rect
    Star,
    Heart,
    Pause,
    Play,
    Sound,
    SoundOff,
    Music,
    MusicOff,
    Leaderboard,
    Settings,
    Lock,
    Video,
    Hand,
    Arrow,  // points right
    Check,
    Close,
    Clock,
    Plus,
    Gift,
    // The modes' tools, for the island cards.
    Axe,
    Hammer,
    Pickaxe,
    Saw,
    Plate,
    Sneaker,
    Gun,
    Logo,  // a title ribbon, twice as wide as high
    EdgeGlow,
    Glow,
};

// The shape a sprite name stands for, the older names included; None when unknown.
Shape ShapeFor(std::string_view spriteName);
// Shapes drawn from the icon atlas (the rest are nine-slices or plain).
bool InAtlas(Shape s);

struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows bottom-up, so v grows with y
};

// Where a shape lies in the atlas, in texture coordinates, and its width over height.
struct Cell {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float aspect = 1;
};

// Symmetric 64 x 64 tiles for the nine-slices: their quarter is one corner.
enum class Tile { Disc, Shadow, Edge, Glow };
constexpr int kTilePixels = 64;
Bitmap BuildTile(Tile t);

// The icons and, in one cell, the four tiles: everything the skin draws comes from one
// texture, so the interface's pieces go out in few draw calls.
constexpr int kCellPixels = 128;
Bitmap BuildIconAtlas();
Cell CellOf(Shape s);   // an empty cell for shapes outside the atlas
Cell TileCell(Tile t);  // inset half a texel, so neighbours never bleed in

struct Quad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// Covers the rect with corners of `radius` (clamped to half the shorter side) cut from a
// symmetric tile: corner quads take a quarter of it, the edges its middle line, the
// centre its middle texel. Without the centre (skipCentre) the quads form a frame.
void NineSlice(float x0, float y0, float x1, float y1, float radius, bool skipCentre, std::vector<Quad>& out);

}  // namespace bs::uishapes
