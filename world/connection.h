// Connection: one span of wires between two poles.
#pragma once
#include <memory>

#include "core/handle.h"
#include "core/reflection.h"
#include "world/power_pole.h"
#include "world/wire.h"

namespace furrow {

struct Connection {
    std::shared_ptr<Wire> wire;
    Ref<PowerPole> a;
    Ref<PowerPole> b;
    Connection() = default;
    Connection(Ref<PowerPole> a_, Ref<PowerPole> b_, std::shared_ptr<Wire> wire_)
        : wire(std::move(wire_)), a(a_), b(b_) {}
};

// Scene data: {"a": "path:PowerPole", "b": "path:PowerPole", "wire": {...}}.
template <>
struct FieldTraits<Connection> {
    static constexpr FieldKind kKind = FieldKind::Asset;
    [[nodiscard]] static std::string FromJson(const Json& j, Connection& v, const LoadContext& ctx);
    static std::string Format(const Connection& v);
};

}  // namespace furrow
