#include "world/serviceline.h"

#include "core/transform.h"
#include "world/connection.h"

namespace furrow {

Vec3 Serviceline::WorldOf(const Ref<SceneObject>& anchor, Vec3 p) {
    SceneObject* o = anchor.Get();
    return o ? o->GetTransform().TransformPoint(p) : p;
}

Vec3 Serviceline::LocalOf(const Ref<SceneObject>& anchor, Vec3 world) {
    SceneObject* o = anchor.Get();
    return o ? o->GetTransform().InverseTransformPoint(world) : world;
}

Vec3 Serviceline::abCenterWorldPosition() const {
    return Wire::Sag(aWorldPosition(), bWorldPosition(), wire ? wire->h : 0, 0.5f);
}

namespace {

// Reads the keys of a record, each with its own reader; an unknown key is an error naming them.
template <class Readers>
std::string ReadRecord(const Json& j, const char* what, const Readers& readers, const char* keys) {
    if (!j.is_object())
        return std::string("expected a ") + what + " object, got " + FormatJsonForError(j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string error = readers(it.key(), *it);
        if (error == "?") error = std::string("unknown key (expected ") + keys + ")";
        if (!error.empty()) return std::string(what) + " \"" + it.key() + "\": " + error;
    }
    return "";
}

}  // namespace

std::string FieldTraits<Serviceline>::FromJson(const Json& j, Serviceline& v,
                                               const LoadContext& ctx) {
    Serviceline s;
    std::string error = ReadRecord(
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

std::string FieldTraits<Connection>::FromJson(const Json& j, Connection& v,
                                              const LoadContext& ctx) {
    Connection c;
    std::string error = ReadRecord(
        j, "connection",
        [&](const std::string& key, const Json& value) -> std::string {
            if (key == "wire")
                return FieldTraits<std::shared_ptr<Wire>>::FromJson(value, c.wire, ctx);
            if (key == "a") return FieldTraits<Ref<PowerPole>>::FromJson(value, c.a, ctx);
            if (key == "b") return FieldTraits<Ref<PowerPole>>::FromJson(value, c.b, ctx);
            return "?";
        },
        "wire, a or b");
    if (error.empty()) v = std::move(c);
    return error;
}

std::string FieldTraits<Connection>::Format(const Connection& v) {
    return "connection(" + FormatReferencedComponent(v.a.Get()) + ", " +
           FormatReferencedComponent(v.b.Get()) + ")";
}

}  // namespace furrow
