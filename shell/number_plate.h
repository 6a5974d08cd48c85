// NumberPlate: writes the plate text made from the player's name (profile::PlateText) onto the
// vehicle's plates.
//
// On its first frame it draws the text into a texture of its own (`width` × `height` pixels)
// and gives it to every renderer in `plates` (their property block's _MainTex, so the shared
// material is left alone); whenever a profile is saved it draws the new text into the same
// texture. Missing plates are skipped.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"
#include "core/script.h"

namespace furrow {

class MeshRenderer;
class Texture2D;

class NumberPlate : public Script {
public:
    std::vector<Ref<MeshRenderer>> plates;
    int width = 256;
    int height = 64;
    Color ink{0.08f, 0.08f, 0.1f, 1};
    Color paper{0.97f, 0.97f, 0.93f, 1};

    // Read-out: the text on the plates.
    std::string plateText;

    void OnStart() override;
    void OnFrame() override;

    const std::shared_ptr<Texture2D>& Picture() const { return texture_; }

    static void Register();

private:
    void Draw();
    std::shared_ptr<Texture2D> texture_;
    uint32_t drawn_ = 0;
};

}  // namespace furrow
