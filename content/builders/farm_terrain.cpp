/*
 * Computes a height grid once, when the object is created, and hands the same grid to the physics
 * terrain and to the renderer. For each sample, layered noise plus mounds give the hill height,
 * RoadHeight gives the level of the flat ground, HillMask blends from one to the other, and
 * RiverCut then lowers the result. Trees are scattered last, using the same mask to stay off the
 * flat ground. Noise and tree placement both derive from the seed, so equal settings on an equal
 * terrain give the same landscape.
 */
#include "content/builders/farm_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/mesh.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "engine/physics/terrain.h"
#include "engine/render/material.h"
#include "engine/render/terrain_renderer.h"

namespace furrow {
namespace {
// Smooth value noise on a lattice, deterministic for a seed.
float Hash(int x, int z, int seed) {
    // Unsigned arithmetic wraps by definition, so negative lattice coordinates and large products
    // are well defined here.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Only 24 bits are kept because a float holds those exactly; the result runs from 0 to 1, both
    // included.
    return static_cast<float>((h ^ (h >> 16)) & 0xffffff) / static_cast<float>(0xffffff);
}
// Lattice coordinates stay well inside the int range (a far terrain or a huge one would overflow
// the conversion); not a number counts as 0.
float Lattice(float v) {
    // The limit leaves room for the + 1 in ValueNoise within an int. The NaN test is needed
    // because clamp would pass a NaN through.
    constexpr float kLimit = 1e9f;
    return std::isnan(v) ? 0.0f : std::clamp(v, -kLimit, kLimit);
}
float ValueNoise(float x, float z, int seed) {
    x = Lattice(x);
    z = Lattice(z);
    // Floor, not a plain cast, which rounds towards zero: x = -0.25 must fall in cell -1 with fx =
    // 0.75, or the cells on both sides of 0 would share a corner.
    int x0 = static_cast<int>(std::floor(x)), z0 = static_cast<int>(std::floor(z));
    float fx = x - x0, fz = z - z0;
    // The eased fractions have zero slope at the cell borders, so neighbouring cells join without
    // a crease; fx = 0.25 becomes about 0.156.
    float u = fx * fx * (3 - 2 * fx), v = fz * fz * (3 - 2 * fz);
    float a = Hash(x0, z0, seed), b = Hash(x0 + 1, z0, seed), c = Hash(x0, z0 + 1, seed),
          d = Hash(x0 + 1, z0 + 1, seed);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}
// Distance from p to the segment a-b, and where along it (0 at a, 1 at b) the nearest point is.
float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b, float* along = nullptr) {
    Vec2 ab = b - a;
    float len2 = Dot(ab, ab);
    // A segment whose ends coincide has no direction; t stays 0 and the distance is measured to
    // that point.
    float t = len2 > 0 ? Mathf::Clamp01(Dot(p - a, ab) / len2) : 0;
    if (along) *along = t;
    return Distance(p, a + ab * t);
}
}  // namespace

float FarmTerrain::MoundProfile(float distance, float height, float radius) {
    // The negated comparisons also return 0 for NaN. Inside the radius the cosine gives the full
    // height at the top, half of it at half the radius, and 0 with a level slope at the foot.
    if (!(radius > 0) || !(distance < radius)) return 0;
    return height * 0.5f * (1 + std::cos(kPi * std::max(distance, 0.0f) / radius));
}

float FarmTerrain::RoadHeight(float x, float z) const {
    // Each road and spot weighs by how close its edge is, steeply, so the road under the wheels
    // sets the height and two roads at different heights meet in a smooth slope between them.
    Vec2 p{x, z};
    // A point inside a road or spot has a negative gap, which counts as 0 and weighs 1. A gap of 1
    // m weighs 1/16 and one of 9 m only 0.0001.
    auto weight = [](float gap) {
        float w = 1 / (1 + std::max(gap, 0.0f));
        return w * w * w * w;
    };
    float sum = 0, total = 0;
    // Spots add weight but no height, which pulls the average towards 0. On a road at height 10
    // with a spot's edge 1 m away, the result is 10 / 1.0625, about 9.4.
    for (const Vec3& s : flatSpots) total += weight(Distance(p, Vec2{s.x, s.z}) - s.y);
    // Testing i + 1 skips an unpaired last point and is also right for an empty list, where size()
    // - 1 would wrap.
    for (size_t i = 0; i + 1 < roads.size(); i += 2) {
        float t = 0;
        float d =
            DistanceToSegment(p, {roads[i].x, roads[i].z}, {roads[i + 1].x, roads[i + 1].z}, &t);
        float w = weight(d - roadWidth * 0.5f);
        sum += w * (roads[i].y + (roads[i + 1].y - roads[i].y) * t);
        total += w;
    }
    return total > 0 && std::isfinite(sum / total) ? sum / total : 0;
}

void FarmTerrain::RiverCut(float x, float z, float& depth, float& weight) const {
    depth = weight = 0;
    Vec2 p{x, z};
    // The minimum keeps the division by bank below valid for a zero or negative setting.
    const float bank = std::max(riverBank, 0.1f);
    for (size_t i = 0; i + 1 < rivers.size(); i += 2) {
        float t = 0;
        float d = DistanceToSegment(p, {rivers[i].x, rivers[i].z},
                                    {rivers[i + 1].x, rivers[i + 1].z}, &t);
        // With width 14 and bank 6 the cut is full up to 4 m from the centre line, half at 7 m and
        // gone at 10 m.
        float w =
            1 - Mathf::SmoothStep(0, 1, Mathf::Clamp01((d - (riverWidth - bank) * 0.5f) / bank));
        // The segment with the strongest cut sets the depth, not the deepest one; on a tie the
        // first listed wins.
        if (w > weight) {
            weight = w;
            depth = rivers[i].y + (rivers[i + 1].y - rivers[i].y) * t;
        }
    }
}

float FarmTerrain::HillMask(float x, float z) const {
    float nearest = 1e9f;
    Vec2 p{x, z};
    for (const Vec3& s : flatSpots) nearest = std::min(nearest, Distance(p, Vec2{s.x, s.z}) - s.y);
    for (size_t i = 0; i + 1 < roads.size(); i += 2) {
        nearest = std::min(nearest, DistanceToSegment(p, {roads[i].x, roads[i].z},
                                                      {roads[i + 1].x, roads[i + 1].z}) -
                                        roadWidth * 0.5f);
    }
    // With neither a spot nor a complete road there is nothing to keep flat, so hills cover
    // everything.
    if (flatSpots.empty() && roads.size() < 2) return 1;
    // Points on a road or spot have a negative distance and clamp to 0. With margin 18, a point 9
    // m from the edge is halfway into the hills.
    return Mathf::SmoothStep(0, 1, Mathf::Clamp01(nearest / std::max(1.0f, margin)));
}

void FarmTerrain::OnCreate() {
    auto* terrain = GetComponent<Terrain>();
    auto* view = GetComponent<TerrainRenderer>();
    if (!terrain && !view) return;
    int resolution = terrain ? terrain->Data().HeightmapResolution() : 129;
    Vec3 size = terrain ? terrain->Data().Size() : Vec3{400, 40, 400};
    Vec3 origin = GetTransform().Position();
    std::vector<float> heights(static_cast<size_t>(resolution) * resolution);
    for (int z = 0; z < resolution; ++z) {
        for (int x = 0; x < resolution; ++x) {
            // Dividing by resolution - 1 puts the last sample on the far edge: 129 samples over
            // 400 m lie 3.125 m apart.
            float wx = origin.x + size.x * x / (resolution - 1);
            float wz = origin.z + size.z * z / (resolution - 1);
            float n = 0, amplitude = 1, total = 0, frequency = 1 / std::max(1.0f, hillScale);
            for (int octave = 0; octave < 4; ++octave) {
                n += ValueNoise(wx * frequency, wz * frequency, seed + octave * 31) * amplitude;
                total += amplitude;
                amplitude *= 0.45f;
                frequency *= 2.1f;
            }
            // Dividing by the summed amplitudes brings the noise back to 0..1. The ground is level
            // at 0.35; with hillHeight 14, a noise of 0.6 gives a hill of 5.6 m.
            n /= total;
            // Hills rise out of the flat ground; a little negative noise makes hollows.
            float hill = (n - 0.35f) * hillHeight * 1.6f;
            for (const Vec3& m : mounds)
                hill += MoundProfile(Distance(Vec2{wx, wz}, Vec2{m.x, m.z}), m.y, moundRadius);
            // The sum below runs from the road level at mask 0 to the hill height at mask 1.
            // Hollows stop at 0.8 of flatHeight: with 6 they reach 4.8 m down, which leaves 1.2 m
            // above the terrain's origin.
            float base = roads.empty() ? 0 : RoadHeight(wx, wz);
            float metres =
                flatHeight + base + HillMask(wx, wz) * (std::max(hill, -flatHeight * 0.8f) - base);
            if (!rivers.empty()) {
                float depth = 0, weight = 0;
                RiverCut(wx, wz, depth, weight);
                // The min keeps a river from raising ground that already lies below its bed. With
                // flat height 6 and depth 3, ground at 10 m drops to 3 m in the bed and to 6.5 m
                // at half weight.
                metres = std::min(metres, metres + weight * (flatHeight - depth - metres));
            }
            // Heights are stored row by row along x as fractions of size.y, so anything below the
            // origin or above size.y is levelled off at that limit.
            heights[static_cast<size_t>(z) * resolution + x] = Mathf::Clamp01(metres / size.y);
        }
    }
    if (terrain) {
        HeightWindow window{resolution, resolution, heights};
        terrain->Data().SetHeights(0, 0, window);
    }
    if (view) {
        view->SetHeights(resolution, size, heights);
        // Must come before the planting loop, which adds through view->Trees(), so that the new
        // trees land in the terrain data's list.
        if (terrain) view->SetTrees(terrain->Data().Trees());
        if (view->treePrototypes.empty()) {
            std::string error;
            view->treePrototypes.push_back(
                {MeshLibrary::Build("tree"), LoadAsset<Material>(kTreeMaterial, error)});
        }
        // Trees on the hills, each tinted a little differently.
        uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
        // Each call advances one shared sequence, so adding, removing or reordering calls changes
        // every later tree. The upper 24 bits are used, as the low bits of such a generator repeat
        // quickly; the result stays below 1.
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        };
        // The clamp also bounds trees * 20 at 400000, well within an int.
        const int trees = std::clamp(treeCount, 0, kMaxTrees);
        // The limit on tries ends the loop when little or no ground is hilly enough, and fewer
        // trees are then planted.
        for (int placed = 0, tries = 0; placed < trees && tries < trees * 20; ++tries) {
            float u = next(), v = next();
            float wx = origin.x + size.x * u, wz = origin.z + size.z * v;
            // With margin 18 this keeps trees roughly 14.5 m from the edge of a road or spot.
            if (HillMask(wx, wz) < 0.9f) continue;
            TreeInstance tree;
            tree.position = {u, 0, v};
            // Green stays within 170..254 and so fits the byte; red and blue are fixed shares of
            // it, so the trees differ in brightness but not in hue.
            uint8_t g = static_cast<uint8_t>(170 + next() * 85);
            tree.color = {static_cast<uint8_t>(g * 0.8f), g, static_cast<uint8_t>(g * 0.7f), 255};
            tree.widthScale = tree.heightScale = 2.2f + next() * 1.6f;
            tree.rotation = next() * 360;
            view->Trees().Add(tree);
            ++placed;
        }
        view->MarkInstancesChanged();
    }
}

void FarmTerrain::Register() {
    RegisterType<FarmTerrain>("FarmTerrain")
        .Field("seed", &FarmTerrain::seed)
        .Field("flatHeight", &FarmTerrain::flatHeight)
        .Field("hillHeight", &FarmTerrain::hillHeight)
        .Field("hillScale", &FarmTerrain::hillScale)
        .Field("margin", &FarmTerrain::margin)
        .Field("roadWidth", &FarmTerrain::roadWidth)
        .Field("flatSpots", &FarmTerrain::flatSpots)
        .Field("roads", &FarmTerrain::roads)
        .Field("mounds", &FarmTerrain::mounds)
        .Field("moundRadius", &FarmTerrain::moundRadius)
        .Field("rivers", &FarmTerrain::rivers)
        .Field("riverWidth", &FarmTerrain::riverWidth)
        .Field("riverBank", &FarmTerrain::riverBank)
        .Field("treeCount", &FarmTerrain::treeCount);
}

void RegisterContentTypes() {
    FarmTerrain::Register();
}

}  // namespace furrow
