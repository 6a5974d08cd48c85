// The shader variants a scene draws with (and its trees' far stand-ins), built as the scene
// starts: a variant built mid-drive (a trailer's cargo first seen, the first shadowed tree up
// close) costs a long frame and hundreds of allocations in the GL's compiler.
#include "core/engine.h"
#include "core/scene_object.h"
#include "engine/render/gl_renderer_internal.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"

namespace furrow {

namespace {

// [kind][instanced][textured]
using Wanted = bool[kKindCount][2][2];

void Want(Wanted& wanted, const Material* m, bool instanced, const Texture* blockTexture) {
    if (!m) return;
    int kind = static_cast<int>(m->Kind());
    if (kind >= kMergedFoliageKind) kind = static_cast<int>(ShaderKind::Unlit);
    const bool textured = blockTexture || m->mainTexture;
    wanted[kind][instanced][textured] = true;
    // A camera that sends no will-render hooks draws mirrors in their tint.
    if (m->Kind() == ShaderKind::Mirror)
        wanted[static_cast<int>(ShaderKind::Unlit)][instanced][textured] = true;
    // Static batches: vertex colours merge under the lit shader with no texture, and untextured
    // foliage into world space with its own program.
    if (m->Kind() == ShaderKind::VertexColor)
        wanted[static_cast<int>(ShaderKind::Lit)][0][0] = true;
    if (m->Kind() == ShaderKind::Foliage && !m->mainTexture)
        wanted[kMergedFoliageKind][0][0] = true;
}

}  // namespace

void GlRenderer::Impl::PrebuildSceneVariants() {
    // A scene built in code (the engine's first, unnamed one) was not loaded up front: what it
    // draws is built as it is first drawn.
    if (engine.ActiveSceneName().empty()) return;
    const Light* sun = Light::Sun();
    const QualityLevel& q = QualitySettings::Current();
    int shadowed = 0;
    if (sun && sun->shadows != LightShadows::None && q.shadowResolution > 0 &&
        sun->shadowStrength > 0)
        shadowed = sun->shadows == LightShadows::Soft && q.softShadows ? 2 : 1;
    const PrebuildKey key{&engine.ActiveScene(), FogVariant(), shadowed};
    if (key.scene == prebuilt.scene && key.fog == prebuilt.fog && key.shadows == prebuilt.shadows)
        return;
    prebuilt = key;

    Wanted wanted = {};
    engine.ForEachObject([&](SceneObject& o) {
        for (const auto& c : o.Components()) {
            if (auto* r = dynamic_cast<const MeshRenderer*>(c.get())) {
                const Texture* block = r->PropertyBlock().GetTexture("_MainTex");
                for (const auto& m : r->materials) Want(wanted, m.Get(), false, block);
                // Repeated props are drawn instanced.
                const Material* only = r->materials.size() == 1 ? r->materials[0].Get() : nullptr;
                if (only && InstanceableKind(only->Kind()) && r->PropertyBlock().Empty())
                    Want(wanted, only, true, nullptr);
            } else if (auto* t = dynamic_cast<const TerrainRenderer*>(c.get())) {
                Want(wanted, t->material ? t->material.Get() : defaultTerrainMaterial.get(), false,
                     nullptr);
                for (const TreePrototype& p : t->treePrototypes) {
                    Want(wanted, p.material.get(), true, nullptr);
                    // The far trees' stand-in, first needed when the view opens up.
                    if (p.mesh) resources.ResolveMesh(BillboardFor(p.mesh));
                }
                for (const DetailLayer& d : t->detailLayers)
                    Want(wanted, d.material.get(), true, nullptr);
            }
        }
    });
    // Passes without the sun's shadow (a map, a reflection, a renderer that receives none) use
    // the unshadowed variant.
    for (int kind = 0; kind < kKindCount; ++kind)
        for (int inst = 0; inst < 2; ++inst)
            for (int textured = 0; textured < 2; ++textured) {
                if (!wanted[kind][inst][textured]) continue;
                SceneVariant(kind, inst, 0, key.fog, textured);
                if (shadowed) SceneVariant(kind, inst, shadowed, key.fog, textured);
            }
}

}  // namespace furrow
