// Serviceline: a wire between two free points, each optionally anchored to an object (a farm
// building's wall).
#pragma once
#include <memory>

#include "core/handle.h"
#include "core/math.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "world/wire.h"

namespace furrow {

struct Serviceline {
    std::shared_ptr<Wire> wire;
    Ref<SceneObject> aTran;
    Ref<SceneObject> bTran;
    Vec3 aP;
    Vec3 bP;

    Vec3 aWorldPosition() const { return WorldOf(aTran, aP); }
    Vec3 bWorldPosition() const { return WorldOf(bTran, bP); }
    // Writing keeps the point where it is in the world: without an anchor it is stored as a
    // world position, so an unanchored end can be moved too.
    void SetAWorldPosition(Vec3 world) { aP = LocalOf(aTran, world); }
    void SetBWorldPosition(Vec3 world) { bP = LocalOf(bTran, world); }
    // The sag curve's middle: the chord midpoint lowered by half the wire's sag.
    Vec3 abCenterWorldPosition() const;

private:
    static Vec3 WorldOf(const Ref<SceneObject>& anchor, Vec3 p);
    static Vec3 LocalOf(const Ref<SceneObject>& anchor, Vec3 world);
};

// Scene data: {"wire": {...}, "aTran": "path" or null, "bTran", "aP": [x, y, z], "bP"}.
template <>
struct FieldTraits<Serviceline> {
    static constexpr FieldKind kKind = FieldKind::Asset;
    [[nodiscard]] static std::string FromJson(const Json& j, Serviceline& v,
                                              const LoadContext& ctx);
    static std::string Format(const Serviceline& v);
};

}  // namespace furrow
