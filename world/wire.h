// Wire: one kind of overhead wire (material, cross-section ring, bands, radius, sag) and the
// generators that sweep it into tube meshes; Line: the segment an item is measured by.
//
// Authoring-time code: the generators allocate each mesh once at its final size and the caller
// owns what they return. Play never calls them. Every generator takes bad input gently: a ring
// of fewer than two entries or fewer than one band gives an empty mesh, never a negative size or
// a division by zero, and a vertical or zero-length span keeps a finite ring rotation.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/math.h"
#include "core/mesh.h"
#include "core/reflection.h"
#include "engine/render/material.h"

namespace furrow {

class PowerPole;
struct Serviceline;
struct Connection;

struct Line {
    Vec3 a, b;
    Line() = default;
    Line(Vec3 a_, Vec3 b_) : a(a_), b(b_) {}
    // Distance from `position` to the segment; a segment whose ends coincide measures to a.
    float Distance(Vec3 position) const;
};

class Wire {
public:
    static constexpr int32_t kMaxSegments = 10000;  // what scene data may ask for

    AssetRef<Material> material;
    bool hasAnimatedShader = false;
    std::vector<Vec3> Base;
    int32_t segments = 10;
    float radius = 0.01f;
    float h = 1;
    float angleDelta = 120;
    float angleOffset = 30;

    // Clamps the parameters and rebuilds Base (at least 4 entries afterwards).
    void UpdateBase();

    static float AngleXZ(Vec3 v);
    static int32_t GetIndex(int32_t i, int32_t min, int32_t max, int32_t L, bool reverse);
    // Wrapped difference of two headings in degrees, in (−180, 180].
    static float DeltaAngle(float x, float y);
    // The sag curve from p0 to p2 at t (clamped): the control point lies h below the midpoint.
    static Vec3 Sag(Vec3 p0, Vec3 p2, float h, float t);

    std::shared_ptr<Mesh> GenerateMesh(Vec3 a, Vec3 b) const;
    std::shared_ptr<Mesh> GenerateMesh(const Serviceline& sline) const;
    // All wires of a span; a missing pole gives an empty mesh.
    std::shared_ptr<Mesh> GenerateMesh(const Connection& connection) const;
    // The jumpers of a pole (in point i to out point i); no connectors give an empty mesh.
    std::shared_ptr<Mesh> GenerateMesh(const PowerPole& pole) const;

    // Vertices and indices one wire takes with this ring and band count (0 when either is
    // unusable).
    size_t VerticesPerWire() const;
    size_t IndicesPerWire() const;

private:
    struct Span {
        Vec3 p0, p2;
    };
    std::shared_ptr<Mesh> Build(const Span* spans, size_t count) const;
};

// Reads the keys of a record object of scene data, each through `read` (which returns "" or the
// fault, and "?" for a key it does not know); `keys` lists the known ones for the message.
[[nodiscard]] std::string ReadRecordFields(
    const Json& j, const char* what,
    const std::function<std::string(const std::string&, const Json&)>& read, const char* keys);

// Scene data of a wire kind: an object {"material", "hasAnimatedShader", "segments", "radius",
// "h", "angleDelta", "angleOffset"} (each optional) and optionally "Base" (a list of [x, y, z]);
// without "Base" the ring is built from the angles, as authoring does when a parameter changes.
template <>
struct FieldTraits<std::shared_ptr<Wire>> {
    static constexpr FieldKind kKind = FieldKind::Asset;
    [[nodiscard]] static std::string FromJson(const Json& j, std::shared_ptr<Wire>& v,
                                              const LoadContext& ctx);
    static std::string Format(const std::shared_ptr<Wire>& v);
};

}  // namespace furrow
