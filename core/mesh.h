// Mesh: triangle geometry shared by the renderer and the physics colliders.
//
// Plain data on the CPU; the renderer uploads it and re-uploads after MarkChanged() (dynamic
// updates bump Version()). Indices are 32-bit, three per triangle, clockwise seen from the front
// (the left-handed world's convention), so a triangle's front normal is (b − a) × (c − a).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/math.h"

namespace furrow {

class Mesh {
public:
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uv;
    std::vector<Color32> colors;
    std::vector<uint32_t> indices;

    // Smooth normals from the triangles (area-weighted), one per position.
    void RecalculateNormals();
    Bounds GetBounds() const;
    void MarkChanged() { ++version_; }
    uint32_t Version() const { return version_; }
    size_t TriangleCount() const { return indices.size() / 3; }

private:
    uint32_t version_ = 1;
};

// Named mesh builders ("box", "cylinder", "wheel", ...): registered by content at start-up,
// used by mesh asset references in scene data.
class MeshLibrary {
public:
    using Builder = std::function<std::shared_ptr<Mesh>()>;
    static void Register(const std::string& name, Builder builder);
    static std::shared_ptr<Mesh> Build(const std::string& name);
    static bool Has(const std::string& name);
};

template <>
struct AssetTraits<Mesh> {
    static constexpr const char* kKind = "mesh";
    static std::shared_ptr<Mesh> Load(const std::string& name, std::string& error) {
        auto mesh = MeshLibrary::Build(name);
        if (!mesh) error = "no mesh named \"" + name + "\"";
        return mesh;
    }
};

}  // namespace furrow
