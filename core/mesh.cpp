/*
 * Derives normals and bounds from a mesh's CPU arrays, and keeps the shared table of named
 * builders through which mesh assets are made.
 */
#include "core/mesh.h"

namespace furrow {

void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vec3{});
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Clockwise from the front in a left-handed world: (b - a) × (c - a) faces the viewer.
        // Its length is twice the area, which weights the sum.
        Vec3 n = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // Unused positions, and sums shorter than kEpsilon, end with a zero normal: a lone right
    // triangle with legs of 0.003 sums to 9e-6, below 1e-5.
    for (auto& n : normals) n = n.Normalized();
    MarkChanged();
}

Bounds Mesh::GetBounds() const {
    if (positions.empty()) return {};
    // Seeding from a real position keeps the origin out of the box: x values 2 and 6 give centre
    // 4, extent 2.
    Vec3 lo = positions[0], hi = positions[0];
    for (auto& p : positions) {
        lo = Min(lo, p);
        hi = Max(hi, p);
    }
    return Bounds::FromMinMax(lo, hi);
}

namespace {
std::map<std::string, MeshLibrary::Builder>& Builders() {
    // Constructed on first call, so registration from another file's static initialiser still
    // finds a live map.
    static std::map<std::string, MeshLibrary::Builder> builders;
    return builders;
}
}  // namespace

void MeshLibrary::Register(const std::string& name, Builder builder) {
    // Registering a name again replaces its builder.
    Builders()[name] = std::move(builder);
}

std::shared_ptr<Mesh> MeshLibrary::Build(const std::string& name) {
    auto it = Builders().find(name);
    if (it == Builders().end()) return nullptr;
    // Runs the builder on every call; nothing is cached here.
    auto mesh = it->second();
    if (mesh && mesh->name.empty()) mesh->name = name;
    return mesh;
}

bool MeshLibrary::Has(const std::string& name) {
    return Builders().count(name) != 0;
}

}  // namespace furrow
