/*
 * Converts a service line's ends between anchor space and world space, finds the middle of its
 * sag, and reads and prints the record.
 */
#include "world/serviceline.h"

#include "core/transform.h"

namespace furrow {

Vec3 Serviceline::WorldOf(const Ref<SceneObject>& anchor, Vec3 p) {
    SceneObject* o = anchor.Get();
    // When the handle yields no object, p counts as a world position already and passes through
    // unchanged.
    return o ? o->GetTransform().TransformPoint(p) : p;
}

Vec3 Serviceline::LocalOf(const Ref<SceneObject>& anchor, Vec3 world) {
    SceneObject* o = anchor.Get();
    return o ? o->GetTransform().InverseTransformPoint(world) : world;
}

Vec3 Serviceline::abCenterWorldPosition() const {
    // A missing wire counts as no sag, giving the chord midpoint. With h = 2 and both ends at
    // height 10, the middle lies at 9.
    return Wire::Sag(aWorldPosition(), bWorldPosition(), wire ? wire->h : 0, 0.5f);
}

std::string FieldTraits<Serviceline>::FromJson(const Json& j, Serviceline& v,
                                               const LoadContext& ctx) {
    // Reading into a scratch value leaves v untouched on failure, and gives absent keys their
    // defaults.
    Serviceline s;
    std::string error = ReadRecordFields(
        j, "service line",
        [&](const std::string& key, const Json& value) -> std::string {
            if (key == "wire")
                return FieldTraits<std::shared_ptr<Wire>>::FromJson(value, s.wire, ctx);
            if (key == "aTran") return FieldTraits<Ref<SceneObject>>::FromJson(value, s.aTran, ctx);
            if (key == "bTran") return FieldTraits<Ref<SceneObject>>::FromJson(value, s.bTran, ctx);
            if (key == "aP") return FieldTraits<Vec3>::FromJson(value, s.aP, ctx);
            if (key == "bP") return FieldTraits<Vec3>::FromJson(value, s.bP, ctx);
            return "?";
        },
        "wire, aTran, bTran, aP or bP");
    if (error.empty()) v = std::move(s);
    return error;
}

std::string FieldTraits<Serviceline>::Format(const Serviceline& v) {
    return "serviceline(" + FieldTraits<Vec3>::Format(v.aWorldPosition()) + ", " +
           FieldTraits<Vec3>::Format(v.bWorldPosition()) + ")";
}

}  // namespace furrow
