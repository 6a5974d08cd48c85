/*
 * Reads a span from scene JSON by handing each key to the reader of that field's own type, and
 * prints one as its two poles.
 */
#include "world/connection.h"

namespace furrow {

std::string FieldTraits<Connection>::FromJson(const Json& j, Connection& v,
                                              const LoadContext& ctx) {
    // Fields go into a local value first, so an error in a later key leaves v untouched even when
    // earlier keys were read.
    Connection c;
    std::string error = ReadRecordFields(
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
    // The wire is left out, so two spans between the same poles print alike.
    return "connection(" + FormatReferencedComponent(v.a.Get()) + ", " +
           FormatReferencedComponent(v.b.Get()) + ")";
}

}  // namespace furrow
