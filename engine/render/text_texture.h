// Text drawn into a texture on the CPU, with the UI's font (DejaVu Sans Bold): number plates,
// signs and labels in the world, made at run time with no picture files.
#pragma once
#include <string_view>

#include "core/math.h"
#include "engine/render/texture.h"

namespace furrow {

// Fills `texture` with `paper` and writes `text` (UTF-8) on it in `ink`, centred on one line, as
// large as fits inside `margin` pixels of each edge. Characters the font lacks show as its
// placeholder, malformed bytes too. Bumps the texture's version. False (paper only) when the
// font cannot be loaded.
bool DrawTextIntoTexture(Texture2D& texture, std::string_view text, Color32 ink, Color32 paper,
                         int margin = 4);

}  // namespace furrow
