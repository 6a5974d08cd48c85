/*
 * Stores a chosen paint index per vehicle and tints the matching renderers. ColorPicker writes the
 * index and paints at once through the player's ColorLoader; when a loader starts, it reads the
 * same key and paints itself.
 */
#include "shell/color_picker.h"

#include "core/engine.h"
#include "core/log.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engine/render/mesh_renderer.h"

namespace furrow {

void ColorPicker::SetColor(int id) {
    if (id < 0 || id >= static_cast<int>(Colors.size())) {
        Log::Warning("ColorPicker has no paint " + std::to_string(id) + ".");
        return;
    }
    ColorLoader* loader = nullptr;
    if (SceneObject* player = Engine::Current().FindWithTag("Player"))
        loader = player->GetComponentInChildren<ColorLoader>(true);
    // Keyed by the vehicle on display: a stored "TruckID" past the list shows the first vehicle,
    // whose loader reads its own key.
    std::string car = loader ? loader->CarID : std::to_string(Store().GetInt(keys::kTruckID));
    Store().SetInt(keys::TruckColor(car), id);
    // The colour comes from the picker's palette here but from the loader's own palette in
    // OnStart, so both lists need the same order for a paint to look the same later.
    if (loader) loader->SetPaint(Colors[static_cast<size_t>(id)]);
    Store().Flush();
}

void ColorPicker::Register() {
    RegisterType<ColorPicker>("ColorPicker")
        .Field("Colors", &ColorPicker::Colors)
        .Op("SetColor", &ColorPicker::SetColor);
}

void ColorLoader::OnStart() {
    // Starts from the authored colour, which stays on record if the stored index is out of range.
    if (const Material* m = mat.Get()) shownColor = m->color;
    int value = Store().GetInt(keys::TruckColor(CarID));
    if (value >= 0 && value < static_cast<int>(Colors.size()))
        SetPaint(Colors[static_cast<size_t>(value)]);
    Store().Flush();
}

void ColorLoader::SetPaint(Color color) {
    const Material* paint = mat.Get();
    if (!paint) return;
    shownColor = color;
    for (MeshRenderer* r : Object().GetComponentsInChildren<MeshRenderer>(true)) {
        for (const AssetRef<Material>& m : r->materials) {
            // One matching slot is enough, since the property block is fetched from the renderer
            // and not from the slot.
            if (m.Get() == paint) {
                r->EditPropertyBlock().SetMainColor(color);
                break;
            }
        }
    }
}

void ColorLoader::Register() {
    RegisterType<ColorLoader>("ColorLoader")
        .Field("Colors", &ColorLoader::Colors)
        .Field("mat", &ColorLoader::mat)
        .Field("CarID", &ColorLoader::CarID)
        .Field("shownColor", &ColorLoader::shownColor);
}

}  // namespace furrow
