// Paint: the garage's colour buttons (ColorPicker) and, on each vehicle, the loader that puts the
// stored paint on (ColorLoader). The stored paint of vehicle n is "TruckColor" + n, an index into
// the palette.
//
// The paint reaches only the renderers of the loader's own vehicle that draw with `mat`, through
// their per-draw property blocks: `mat` itself is shared by every user of its name and keeps its
// authored colour.
#pragma once
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/math.h"
#include "core/script.h"
#include "engine/render/material.h"

namespace furrow {

class ColorPicker : public Script {
public:
    std::vector<Color> Colors;

    // Stores paint `id` for the vehicle tagged "Player" (under its loader's CarID; "TruckID" when
    // it has none) and paints it. An index outside the palette changes nothing.
    void SetColor(int id);
    static void Register();
};

class ColorLoader : public Script {
public:
    std::vector<Color> Colors;
    AssetRef<Material> mat;
    std::string CarID;
    // The colour the vehicle shows: the paint last put on, or `mat`'s own colour. Read-only (for
    // `furrow sim` prints); setting it paints nothing.
    Color shownColor;

    // Puts the stored paint on; a stored index outside the palette leaves the authored colour.
    void OnStart() override;
    // Paints this vehicle's renderers of `mat` (the loader's object and everything below it).
    void SetPaint(Color color);
    static void Register();
};

}  // namespace furrow
