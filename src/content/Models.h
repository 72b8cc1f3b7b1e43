#pragma once
// Procedural models: the builders (lathe profiles, outlines, roughened solids, parts merged
// into submeshes) and the game's items, belt and scenery made from them. Every mesh has
// uvs and outward normals; submesh i is drawn with material i.
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/runtime.h"

namespace bs::models {

// ---- builders

// A mesh growing from parts: each part goes into one submesh (its material slot).
class Builder {
public:
    explicit Builder(int slots = 1);
    // Appends every triangle of `part`, scaled, turned by `euler` and then moved by `offset`.
    Builder& Add(const Mesh& part, int slot, Vector3 offset = {}, Vector3 euler = {},
                 Vector3 scale = Vector3::One());
    // Appends `part` as it stands, its submesh i into slot i (past the last slot: the last).
    Builder& AddKeepingSlots(const Mesh& part);
    Mesh Take() { return std::move(mesh_); }

private:
    template <typename SlotOf>
    void Append(const Mesh& part, SlotOf slotOf, Vector3 offset, Vector3 euler, Vector3 scale);
    Mesh mesh_;
};

// A surface of revolution about y through `profile` (x the radius, y the height), walked so
// the outside lies to its right (top to bottom down an outer wall); a point of radius 0 is a
// pole. Corners sharper than 40 degrees stay sharp, gentler ones are smoothed.
Mesh Lathe(const std::vector<Vector2>& profile, int segments);
// A closed outline in the x-y plane extruded along z by `depth`, centred; `dome` raises the
// middle of each face by that much (0 for flat faces), for a cushioned star or heart.
Mesh Extrude(const std::vector<Vector2>& outline, float depth, float dome = 0);
// Moves each vertex along its normal by smooth noise (the same for copies of one corner, so
// no crack opens), `amount` at most, features about 1 / `frequency` apart; normals follow.
void Roughen(Mesh& m, float amount, float frequency, int seed);
// Normals from the faces, shared by copies of a corner (a roughened solid shades smooth).
void SmoothNormals(Mesh& m);
// Drops the triangles that face away from every point of the box `eyes` (world or mesh
// space, as the mesh): for static meshes seen from a camera that stays in that box, the
// hidden far sides then cost the rasteriser nothing.
void KeepFacing(Mesh& m, Bounds eyes);
// Where the run's and the menu's cameras look from, with room for their moves and shakes.
Bounds CameraRoom();
// A box whose uvs run one unit of texture per `tile` world units, for tiling textures.
Mesh TiledBox(Vector3 size, float tile);
// A round wire of `radius` along `path`, open at both ends: legs, feelers, handles.
Mesh Wire(const std::vector<Vector3>& path, float radius, int sides);
// Smooth value noise in [-1, 1].
float Noise(Vector3 p, int seed);

// ---- items (local sizes as the rules read them)

// Lying along y: bark round the side (submesh 0), growth rings on both ends (submesh 1).
// The very cylinder of that radius and height, so colliders cut from it keep their shape.
Mesh Stump(float radius, float height, int sides);
Mesh Nail();                                    // head at the top, shank and point down y
Mesh Rock(float radius, int variant);           // an irregular, slightly flattened stone
Mesh Chunk(float size, int variant);            // a broken shard for debris
Mesh Plate(int segments = 32);                  // r 0.42, 0.08 thick, axis y
Mesh PlateRim();                                // the coloured band on the plate's rim
Mesh Bowl();                                    // r 0.3, axis y
Mesh Cup();                                     // r 0.18, 0.42 tall, with its handle
Mesh CupHandle();
Mesh Waffle(Vector3 size);                      // the golden slab, standing in x-y
Mesh WaffleGrid(Vector3 size);                  // its raised grid on both faces
Mesh Clock();                                   // dial facing +y (submesh 0 face, 1 hands and marks)
Mesh ClockBezel();                              // the ring round the dial and the two bells
Mesh Star(float outer, float inner, float depth);  // cushioned five-point star in x-y
Mesh Heart(float size, float depth);               // cushioned heart in x-y

// ---- the belt and the world around it

// A belt segment's tread: the slab (one texture tile a unit) and its cleats, one mesh.
Mesh BeltSegment(float width, float length);
// The frame of a belt: side rails, rollers at the joints and legs, centred on the origin with
// its top at y = 0 (submesh 0 painted frame, 1 dark steel rollers and legs).
Mesh BeltFrame(float width, float length);

// The scenery of a mode ("Level_1".. "Level_7", or "Menu"): everything that stands around
// the belt, in at most four submeshes; `materials` names their palette entries in order.
struct Scenery {
    Mesh mesh;
    std::vector<std::string> materials;
    std::string ground;  // the ground's palette entry
    // Where everything rides the belt the ground beside it shows no shadows: a lookup on
    // nearly half the screen for a glimpse of the tool's. Where things stand on it, it does.
    bool groundShadows = false;
};
Scenery SceneryOf(const std::string& scene);
// Puts the scene's scenery in place as one object, "Scenery" (made once a scene, then
// shared), with the ground's slab (`ground`, world space) as its last submesh: drawn after
// all that stands on it, the hidden ground fails the depth test instead of being shaded.
GameObject* PlaceScenery(Runtime& rt, const std::string& scene, Bounds ground);

}  // namespace bs::models
