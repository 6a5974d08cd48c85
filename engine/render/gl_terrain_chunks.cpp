// The terrain's surface in chunks: only the chunks in view are drawn, and distant ones with every
// second or fourth sample, since on a software rasteriser every vertex of a whole-terrain mesh
// costs main-thread time each frame. Chunks of different detail meet with a gap along their
// edges; a skirt hanging below each inner edge closes it.
#include <algorithm>
#include <cmath>

#include "core/scene_object.h"
#include "engine/render/gl_renderer_internal.h"

namespace furrow {

namespace {

constexpr int kChunkQuads = 32;  // samples along a chunk's side, less one

// The sample indices from `first` to `last` (inclusive) every `step`, the last always included.
void Samples(int first, int last, int step, std::vector<int>& out) {
    out.clear();
    for (int i = first; i < last; i += step) out.push_back(i);
    out.push_back(last);
}

std::shared_ptr<Mesh> BuildChunk(const Mesh& surface, int n, int x0, int x1, int z0, int z1,
                                 int step, float skirtDepth, std::vector<uint32_t>& sources,
                                 std::vector<float>& drops, size_t& gridVertices) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "terrain chunk";
    std::vector<int> xs, zs;
    Samples(x0, x1, step, xs);
    Samples(z0, z1, step, zs);
    const bool hasN = surface.normals.size() == surface.positions.size(),
               hasUv = surface.uv.size() == surface.positions.size(),
               hasC = surface.colors.size() == surface.positions.size();
    auto add = [&](int x, int z, float drop) {
        size_t i = static_cast<size_t>(z) * n + x;
        sources.push_back(static_cast<uint32_t>(i));
        drops.push_back(drop);
        mesh->positions.push_back(surface.positions[i] - Vec3{0, drop, 0});
        mesh->normals.push_back(hasN ? surface.normals[i] : Vec3::Up());
        mesh->uv.push_back(hasUv ? surface.uv[i] : Vec2{0, 0});
        mesh->colors.push_back(hasC ? surface.colors[i] : Color32{255, 255, 255, 255});
        return static_cast<uint32_t>(mesh->positions.size() - 1);
    };
    const int w = static_cast<int>(xs.size());
    for (int z : zs)
        for (int x : xs) add(x, z, 0);
    gridVertices = mesh->positions.size();
    for (int r = 0; r + 1 < static_cast<int>(zs.size()); ++r) {
        for (int c = 0; c + 1 < w; ++c) {
            uint32_t a = r * w + c, b = a + 1, cc = a + w, d = cc + 1;
            // The surface's own winding: clockwise seen from above.
            mesh->indices.insert(mesh->indices.end(), {a, cc, b, b, cc, d});
        }
    }
    // Skirts along the edges another chunk meets (not the terrain's outer border), both sides.
    auto skirt = [&](const std::vector<int>& along, bool alongX, int fixed) {
        for (size_t k = 0; k + 1 < along.size(); ++k) {
            int xa = alongX ? along[k] : fixed, za = alongX ? fixed : along[k];
            int xb = alongX ? along[k + 1] : fixed, zb = alongX ? fixed : along[k + 1];
            uint32_t a = add(xa, za, 0), b = add(xb, zb, 0), a2 = add(xa, za, skirtDepth),
                     b2 = add(xb, zb, skirtDepth);
            mesh->indices.insert(mesh->indices.end(), {a, b, a2, b, b2, a2, a, a2, b, b, a2, b2});
        }
    };
    if (z0 > 0) skirt(xs, true, z0);
    if (z1 < n - 1) skirt(xs, true, z1);
    if (x0 > 0) skirt(zs, false, x0);
    if (x1 < n - 1) skirt(zs, false, x1);
    return mesh;
}

// Notes an edit of samples [x0, x1] × [z0, z1] on every level of the chunk, and widens its
// bounds to the edited heights (a dent only deepens the box; it is never shrunk).
void MarkStale(const Mesh& surface, int n, TerrainChunk& chunk, int x0, int z0, int x1, int z1) {
    x0 = std::max(x0, chunk.x0);
    z0 = std::max(z0, chunk.z0);
    x1 = std::min(x1, chunk.x1);
    z1 = std::min(z1, chunk.z1);
    if (x0 > x1 || z0 > z1) return;
    for (TerrainChunk::Stale& s : chunk.stale) {
        const bool none = s.x0 > s.x1;
        s = {none ? x0 : std::min(s.x0, x0), none ? z0 : std::min(s.z0, z0),
             none ? x1 : std::max(s.x1, x1), none ? z1 : std::max(s.z1, z1)};
    }
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            chunk.bounds.Encapsulate(surface.positions[static_cast<size_t>(z) * n + x]);
}

bool Overlaps(const TerrainChunk& c, const TerrainRenderer::HeightEdit& e) {
    return e.x0 <= c.x1 && e.x1 >= c.x0 && e.z0 <= c.z1 && e.z1 >= c.z0;
}

}  // namespace

// Copies the surface's heights and normals into the vertices of one level that copy a stale
// sample, and sends just those (the grid's rows, the skirts) to its GPU copy.
void GlRenderer::Impl::CatchUpChunkLevel(const Mesh& surface, int n, TerrainChunk& chunk,
                                         int level) {
    TerrainChunk::Stale& s = chunk.stale[level];
    if (s.x0 > s.x1) return;
    Mesh& m = *chunk.levels[level];
    const auto& src = chunk.sources[level];
    const bool hasN = surface.normals.size() == surface.positions.size();
    const size_t grid = chunk.gridVertices[level];
    size_t lo[2] = {src.size(), src.size()}, hi[2] = {0, 0};  // grid, skirts
    for (size_t v = 0; v < src.size(); ++v) {
        const int x = static_cast<int>(src[v] % n), z = static_cast<int>(src[v] / n);
        if (x < s.x0 || x > s.x1 || z < s.z0 || z > s.z1) continue;
        m.positions[v] = surface.positions[src[v]] - Vec3{0, chunk.drops[level][v], 0};
        if (hasN) m.normals[v] = surface.normals[src[v]];
        const int part = v < grid ? 0 : 1;
        lo[part] = std::min(lo[part], v);
        hi[part] = std::max(hi[part], v + 1);
    }
    for (int part = 0; part < 2; ++part)
        if (lo[part] < hi[part]) resources.UpdateVertices(m, lo[part], hi[part] - lo[part]);
    s = {};
}

TerrainCache& GlRenderer::Impl::ChunksFor(TerrainRenderer& t) {
    TerrainCache& c = terrainCaches[t.Id()];
    const auto& surface = t.SurfaceMesh();
    const int n = t.Resolution();
    if (c.owner && c.surface == surface.get() && surface &&
        c.surfaceVersion == surface->Version()) {
        // Height edits (a plough's dent) touch a few samples: refresh only the chunks they cover.
        while (c.editVersion != t.EditVersion()) {
            const TerrainRenderer::HeightEdit* e = t.EditAt(c.editVersion + 1);
            if (!e) {
                for (TerrainChunk& chunk : c.chunks)
                    MarkStale(*surface, n, chunk, chunk.x0, chunk.z0, chunk.x1, chunk.z1);
                c.editVersion = t.EditVersion();
                break;
            }
            for (TerrainChunk& chunk : c.chunks)
                if (Overlaps(chunk, *e)) MarkStale(*surface, n, chunk, e->x0, e->z0, e->x1, e->z1);
            c.editVersion = e->version;
        }
        return c;
    }
    if (!c.owner) c.owner = Ref<TerrainRenderer>(&t);
    c.surface = surface.get();
    c.surfaceVersion = surface ? surface->Version() : 0;
    c.editVersion = t.EditVersion();
    c.chunks.clear();
    if (!surface || n < 2 || surface->positions.size() != static_cast<size_t>(n) * n) return c;
    const Vec3 size = t.Size();
    const float spacing = size.x / static_cast<float>(n - 1);
    c.chunkSize = spacing * kChunkQuads;
    for (int z0 = 0; z0 < n - 1; z0 += kChunkQuads) {
        for (int x0 = 0; x0 < n - 1; x0 += kChunkQuads) {
            int x1 = std::min(x0 + kChunkQuads, n - 1), z1 = std::min(z0 + kChunkQuads, n - 1);
            TerrainChunk chunk;
            chunk.x0 = x0;
            chunk.x1 = x1;
            chunk.z0 = z0;
            chunk.z1 = z1;
            for (int l = 0; l < TerrainChunk::kLevels; ++l)
                chunk.levels[l] = BuildChunk(*surface, n, x0, x1, z0, z1, 1 << l,
                                             spacing * static_cast<float>(2 << l), chunk.sources[l],
                                             chunk.drops[l], chunk.gridVertices[l]);
            chunk.bounds = chunk.levels[0]->GetBounds();
            // Uploaded now, every level: a level first seen later (driving on, or in a mirror)
            // would add to the cache mid-drive.
            for (const auto& level : chunk.levels) resources.ResolveMesh(level);
            c.chunks.push_back(std::move(chunk));
        }
    }
    return c;
}

void GlRenderer::Impl::CollectTerrainSurface(TerrainRenderer& t, PassLists& lists,
                                             const Frustum& frustum) {
    TerrainCache& cache = ChunksFor(t);
    const Mesh* surface = t.SurfaceMesh().get();
    const Vec3 origin = t.GetTransform().Position();
    const Mat4 model = Mat4::Translate(origin);
    const auto& mat = t.material ? t.material.Shared() : defaultTerrainMaterial;
    for (TerrainChunk& chunk : cache.chunks) {
        Bounds b{chunk.bounds.center + origin, chunk.bounds.extents};
        if (!frustum.Visible(b)) continue;
        // Nearest distance from the camera to the chunk's box, in chunk sizes.
        Vec3 d = cameraPos - b.center;
        Vec3 out{std::max(std::fabs(d.x) - b.extents.x, 0.0f),
                 std::max(std::fabs(d.y) - b.extents.y, 0.0f),
                 std::max(std::fabs(d.z) - b.extents.z, 0.0f)};
        float away = out.Length() / std::max(cache.chunkSize, 1e-3f);
        int level = away < 0.75f ? 0 : away < 2.0f ? 1 : 2;
        if (surface) CatchUpChunkLevel(*surface, t.Resolution(), chunk, level);
        if (GpuMesh* gpu = resources.ResolveMesh(chunk.levels[level]))
            AddItem(lists, gpu, model, mat, nullptr, b, false, true, true);
    }
}

}  // namespace furrow
