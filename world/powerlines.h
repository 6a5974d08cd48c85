// Powerlines: the description of one power-line network (wire kinds, poles, spans, service
// lines) and the authoring-time builds of its mesh groups. Play never calls GenerateMeshs; the
// network's meshes are written by `furrow author powerlines` and read by PowerlinesRenderer.
#pragma once
#include <memory>
#include <vector>

#include "core/handle.h"
#include "core/script.h"
#include "world/connection.h"
#include "world/mesh_group.h"
#include "world/power_pole.h"
#include "world/powerline_asset.h"
#include "world/serviceline.h"
#include "world/wire.h"

namespace furrow {

class PowerlinesRenderer;

class Powerlines : public Script {
public:
    Ref<PowerlinesRenderer> _Renderer;
    bool useLODTechnique = false;
    std::vector<std::shared_ptr<Wire>> wires;
    std::vector<std::shared_ptr<Wire>> LODWires;
    std::vector<Ref<PowerPole>> poles;
    std::vector<Connection> connections;
    std::vector<Serviceline> servicelines;

    // Full detail into `e`, and the renderer's material table and per-item material index. A
    // span whose wire kind's material is missing from `wires` adds it to the table, so every
    // index is valid.
    void GenerateMeshs(MeshGroup& e);
    // A coarser level with `wire` as the template: each item keeps its own wire's radius, sag and
    // animated flag, and takes the smaller band count and ring. The template is not changed.
    void GenerateMeshs(MeshGroup& e, const Wire& wire);

    // The authoring step: full detail, and with `useLODTechnique` groups 1 and 2 from LODWires[0]
    // and LODWires[1] (the last one serves both when there is one); the renderer's tables are
    // filled on the way. "" or why the network cannot be built (no renderer, no wire kinds).
    [[nodiscard]] std::string Author(PowerlineAsset& out);

    int ItemCount() const;
    // The segment each item is measured by: a span between its poles' centres, a service line
    // end to end, a pole's jumpers at its centre.
    std::vector<Line> ItemLines() const;
    int connectionsBetweenCount() const { return connectionsBetweenCount_; }

    static void Register();

private:
    // The poles with jumpers, in `poles` order; updates connectionsBetweenCount_.
    std::vector<const PowerPole*> JumperPoles();
    // Every item's own wire kind, in item order (null for a span without one).
    std::vector<const Wire*> ItemWires();
    std::shared_ptr<Mesh> Generate(const Wire& wire, size_t item,
                                   const std::vector<const PowerPole*>& jumpers) const;
    int connectionsBetweenCount_ = 0;
};

}  // namespace furrow
