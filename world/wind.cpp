#include "world/wind.h"

#include <cmath>

#include "core/reflection.h"
#include "core/scene_object.h"
#include "engine/render/material.h"

namespace furrow {

namespace {
// A turn of less than about 0.16° since the last send changes nothing worth a material write.
constexpr float kSameRotation = 0.999999f;
constexpr const char* kWindDirection = "_WindDirection";
}  // namespace

void Wind::OnFrame() {
    Quat r = GetTransform().Rotation();
    if (Dot(r, prevRotation) > kSameRotation || animatedMaterials.empty()) return;
    prevRotation = r;
    Vec3 f = GetTransform().Forward();
    // A bad number from scene data would make every tree's vertices not a number: no wind then.
    float k = std::isfinite(Factor) ? Factor : 0.0f;
    Vec4 wind{f.x * k, 0, f.z * k, 0};
    for (const AssetRef<Material>& m : animatedMaterials)
        if (Material* material = m.Get()) material->SetVector(kWindDirection, wind);
    ++sendCount_;
}

void Wind::Register() {
    RegisterType<Wind>("Wind")
        .Field("animatedMaterials", &Wind::animatedMaterials)
        .Field("Factor", &Wind::Factor);
}

}  // namespace furrow
