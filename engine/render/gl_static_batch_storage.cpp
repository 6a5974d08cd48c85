// The static batches' storage kept between groupings: a batch broken mid-drive (a cow starts
// grazing, the trailer moves off) hands its mesh and member list to the spares, and the next
// grouping takes them back, so breaking and regrouping allocate nothing once the level's first
// grouping has sized everything.
#include <algorithm>

#include "engine/render/gl_renderer_internal.h"

namespace furrow {

void ClearGeometry(Mesh& m) {
    m.positions.clear();
    m.normals.clear();
    m.uv.clear();
    m.colors.clear();
    m.indices.clear();
    m.MarkChanged();
}

void StaticBatches::Retire(StaticBatch& batch) {
    StaticBatch& kept = spare.emplace_back();
    kept.mesh = std::move(batch.mesh);
    kept.members = std::move(batch.members);
    kept.members.clear();
    kept.runs = std::move(batch.runs);
    kept.runs.clear();
    kept.baked = std::move(batch.baked);
    if (batch.farMesh) spareFar.push_back(std::move(batch.farMesh));
    batch = {};
}

StaticBatch StaticBatches::TakeSpare(size_t vertices) {
    // The smallest spare that fits, else the largest.
    size_t best = spare.size();
    for (size_t i = 0; i < spare.size(); ++i) {
        if (best == spare.size()) {
            best = i;
            continue;
        }
        const size_t room = spare[i].mesh->positions.capacity();
        const size_t bestRoom = spare[best].mesh->positions.capacity();
        const bool fits = room >= vertices, bestFits = bestRoom >= vertices;
        if (fits ? !bestFits || room < bestRoom : !bestFits && room > bestRoom) best = i;
    }
    StaticBatch batch;
    if (best == spare.size()) {
        batch.mesh = std::make_shared<Mesh>();
        batch.mesh->name = "static batch";
        return batch;
    }
    batch = std::move(spare[best]);
    if (best + 1 != spare.size()) spare[best] = std::move(spare.back());
    spare.pop_back();
    ClearGeometry(*batch.mesh);
    return batch;
}

void StaticBatches::Reserve() {
    // Headroom over what the level holds now: renderers switched on later and batches broken
    // later fit without a rehash or a reallocation.
    auto room = [](auto& map, size_t least) {
        const size_t want = std::max(least, 2 * map.size());
        if (static_cast<float>(map.bucket_count()) * map.max_load_factor() <
            static_cast<float>(want))
            map.reserve(2 * want);
    };
    room(slot, 1024);
    room(changed, 256);
    const size_t batchRoom = 2 * (batches.size() + spare.size()) + 16;
    if (batches.capacity() < batchRoom) batches.reserve(batchRoom);
    if (spare.capacity() < batchRoom) spare.reserve(batchRoom);
    if (spareFar.capacity() < batchRoom) spareFar.reserve(batchRoom);
}

}  // namespace furrow
