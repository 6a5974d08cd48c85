/*
 * Builds a network's meshes, material table and segments from its wire kinds, poles, spans and
 * service lines. Everything rests on one item order: connections, then service lines, then poles
 * with jumpers. ItemWires, ItemLines and Generate all follow it, so a change to one needs the same
 * change in the others. Author runs the full-detail build first because that fills the renderer's
 * material table and index, which it then copies; coarser levels, segments and material names
 * follow, and Check has the last word.
 */
#include "world/powerlines.h"

#include <algorithm>

#include "world/powerlines_renderer.h"

namespace furrow {

// Poles whose handle yields nothing are skipped. The result holds raw pointers, so it is only good
// while the poles live and is gathered afresh for each build.
std::vector<const PowerPole*> Powerlines::JumperPoles() {
    std::vector<const PowerPole*> out;
    for (const Ref<PowerPole>& ref : poles)
        if (const PowerPole* p = ref.Get(); p && p->HasInPointToOutPointConnection())
            out.push_back(p);
    connectionsBetweenCount_ = static_cast<int>(out.size());
    return out;
}

// Counts the jumpers itself because JumperPoles updates a member and cannot be called from a const
// method.
int Powerlines::ItemCount() const {
    int jumpers = 0;
    for (const Ref<PowerPole>& ref : poles)
        if (const PowerPole* p = ref.Get(); p && p->HasInPointToOutPointConnection()) ++jumpers;
    return static_cast<int>(connections.size() + servicelines.size()) + jumpers;
}

std::vector<const Wire*> Powerlines::ItemWires() {
    std::vector<const Wire*> out;
    for (const Connection& c : connections) out.push_back(c.wire.get());
    for (const Serviceline& s : servicelines) out.push_back(s.wire.get());
    // Never null here: a pole is listed only if it has a betweenWire.
    for (const PowerPole* p : JumperPoles()) out.push_back(p->betweenWire.get());
    return out;
}

std::vector<Line> Powerlines::ItemLines() const {
    std::vector<Line> out;
    for (const Connection& c : connections) {
        const PowerPole* a = c.a.Get();
        const PowerPole* b = c.b.Get();
        // A missing pole shrinks the segment to the other pole's centre, and with both missing to
        // the default point. Leaving the span out instead would shift the segments of all later
        // items.
        Vec3 pa = a ? a->center() : Vec3{}, pb = b ? b->center() : pa;
        out.emplace_back(a ? pa : pb, pb);
    }
    for (const Serviceline& s : servicelines)
        out.emplace_back(s.aWorldPosition(), s.bWorldPosition());
    for (const Ref<PowerPole>& ref : poles)
        if (const PowerPole* p = ref.Get(); p && p->HasInPointToOutPointConnection())
            out.emplace_back(p->center(), p->center());
    return out;
}

// Finds an item's source by subtracting list lengths: with 5 connections and 2 service lines, item
// 6 is servicelines[1] and item 7 is jumpers[0]. `jumpers` must come from the same state of the
// network, and `item` must be below the item count, as the last access is not tested.
std::shared_ptr<Mesh> Powerlines::Generate(const Wire& wire, size_t item,
                                           const std::vector<const PowerPole*>& jumpers) const {
    if (item < connections.size()) return wire.GenerateMesh(connections[item]);
    item -= connections.size();
    if (item < servicelines.size()) return wire.GenerateMesh(servicelines[item]);
    return wire.GenerateMesh(*jumpers[item - servicelines.size()]);
}

// With no wire kinds it returns early and leaves both `e` and the renderer's tables as they were.
// Without a renderer the meshes are still built and the material table is dropped.
void Powerlines::GenerateMeshs(MeshGroup& e) {
    if (wires.empty()) return;
    std::vector<const PowerPole*> jumpers = JumperPoles();
    std::vector<const Wire*> kinds = ItemWires();
    std::vector<std::shared_ptr<Material>> table;
    // Compares materials by pointer, so wires sharing one material share one entry, while two
    // separate materials with equal settings get one each.
    auto indexOf = [&table](const std::shared_ptr<Material>& m) {
        auto it = std::find(table.begin(), table.end(), m);
        if (it != table.end()) return static_cast<int32_t>(it - table.begin());
        table.push_back(m);
        return static_cast<int32_t>(table.size() - 1);
    };
    // Seeds the table in `wires` order; materials found only on spans, service lines or jumpers
    // are appended after these.
    for (const auto& w : wires)
        if (w && w->material) indexOf(w->material.Shared());
    std::vector<int32_t> index(kinds.size(), 0);
    e.Meshes.assign(kinds.size(), nullptr);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const Wire* kind = kinds[i];
        // A span without a wire kind (or without a material) still gets an (empty) mesh and a
        // valid index, so the tables keep their shape.
        index[i] = kind && kind->material ? indexOf(kind->material.Shared()) : 0;
        e.Meshes[i] = kind ? Generate(*kind, i, jumpers) : std::make_shared<Mesh>();
    }
    // Items without a material point at entry 0, so an empty table gets one entry to make that
    // index valid.
    if (table.empty()) table.push_back(std::make_shared<Material>("Lit"));
    if (PowerlinesRenderer* r = _Renderer.Get()) {
        r->materials = std::move(table);
        r->materialIndex = std::move(index);
    }
}

// Leaves the renderer's material tables alone: the item order is the same at every level, so one
// index table serves them all.
void Powerlines::GenerateMeshs(MeshGroup& e, const Wire& wire) {
    if (wires.empty()) return;
    std::vector<const PowerPole*> jumpers = JumperPoles();
    std::vector<const Wire*> kinds = ItemWires();
    e.Meshes.assign(kinds.size(), nullptr);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const Wire* kind = kinds[i];
        if (!kind) {
            e.Meshes[i] = std::make_shared<Mesh>();
            continue;
        }
        // A copy: the template's own radius, sag and animated flag stay as they were.
        Wire coarse = wire;
        coarse.hasAnimatedShader = kind->hasAnimatedShader;
        // The smaller value wins so that a coarse level never has more bands than the full one: a
        // template of 8 over a wire of 5 gives 5. The ring below follows the same rule.
        coarse.segments = std::min(wire.segments, kind->segments);
        if (kind->Base.size() < wire.Base.size()) coarse.Base = kind->Base;
        coarse.radius = kind->radius;
        coarse.h = kind->h;
        e.Meshes[i] = Generate(coarse, i, jumpers);
    }
}

// `out` changes only on success, but the renderer's material tables are already replaced by the
// time an empty LODWires entry or a failed Check is reported.
std::string Powerlines::Author(PowerlineAsset& out) {
    PowerlinesRenderer* r = _Renderer.Get();
    if (!r) return "no _Renderer";
    if (wires.empty()) return "no wire kinds";
    PowerlineAsset a;
    MeshGroup full;
    GenerateMeshs(full);
    a.groups.push_back(full.Meshes);
    // With the option on but no LODWires, only the full level is built, and the flag ends up false
    // in both the asset and the renderer, since levels need three groups.
    if (useLODTechnique && !LODWires.empty()) {
        for (size_t level = 0; level < 2; ++level) {
            const Wire* t = LODWires[std::min(level, LODWires.size() - 1)].get();
            if (!t) return "LODWires entry " + std::to_string(level) + " is empty";
            MeshGroup coarse;
            GenerateMeshs(coarse, *t);
            a.groups.push_back(coarse.Meshes);
        }
        a.useLODTechnique = true;
    }
    a.meshCount = static_cast<int32_t>(full.Meshes.size());
    a.materialIndex = r->materialIndex;
    a.meshLines = ItemLines();
    // The table holds the materials by identity; the file names them as scene data does.
    auto nameOf = [this](const Material* m) -> std::string {
        // An empty string stands for no match, so a wire whose material reference has no name is
        // passed over and the search goes on.
        auto match = [m](const std::shared_ptr<Wire>& w) {
            return w && w->material.Get() == m ? w->material.Name() : std::string();
        };
        for (const auto& w : wires)
            if (auto n = match(w); !n.empty()) return n;
        for (const Connection& c : connections)
            if (auto n = match(c.wire); !n.empty()) return n;
        for (const Serviceline& s : servicelines)
            if (auto n = match(s.wire); !n.empty()) return n;
        for (const Ref<PowerPole>& p : poles)
            if (p)
                if (auto n = match(p->betweenWire); !n.empty()) return n;
        // The default material that GenerateMeshs puts into an empty table ends here, as no wire
        // holds it.
        return "Lit";
    };
    for (const auto& m : r->materials) a.materials.push_back(nameOf(m.get()));
    r->meshGroups.clear();
    for (const auto& g : a.groups) r->meshGroups.push_back(MeshGroup{g});
    r->meshLines = a.meshLines;
    r->useLODTechnique = a.useLODTechnique;
    r->meshCount = a.meshCount;
    if (std::string error = a.Check(); !error.empty()) return error;
    out = std::move(a);
    return "";
}

void Powerlines::Register() {
    RegisterType<Powerlines>("Powerlines")
        .Field("_Renderer", &Powerlines::_Renderer)
        .Field("useLODTechnique", &Powerlines::useLODTechnique)
        .Field("wires", &Powerlines::wires)
        .Field("LODWires", &Powerlines::LODWires)
        .Field("poles", &Powerlines::poles)
        .Field("connections", &Powerlines::connections)
        .Field("servicelines", &Powerlines::servicelines);
}

}  // namespace furrow
