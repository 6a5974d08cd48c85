// Wind: feeds its object's forward direction, scaled by Factor, to the swaying materials as
// "_WindDirection" = (f.x·Factor, 0, f.z·Factor, 0). Sent on the first frame and again only when
// the object has turned (a still wind costs one dot product a frame).
#pragma once
#include <vector>

#include "core/assets.h"
#include "core/math.h"
#include "core/script.h"

namespace furrow {

class Material;

class Wind : public Script {
public:
    std::vector<AssetRef<Material>> animatedMaterials;
    float Factor = 1;

    void OnFrame() override;
    static void Register();

    // For tests: frames in which the vector was sent.
    int SendCount() const { return sendCount_; }

private:
    Quat prevRotation{0, 0, 0, 0};
    int sendCount_ = 0;
};

}  // namespace furrow
