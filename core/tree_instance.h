// One tree on a terrain: shared by the terrain's data (physics side) and its drawing.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "core/math.h"

namespace furrow {

struct TreeInstance {
    Vec3 position;  // normalised to the terrain: x, z in 0..1 across, y 0..1 of the height
    int32_t prototypeIndex = 0;
    Color32 color{255, 255, 255, 255};
    Color32 lightmapColor{255, 255, 255, 255};
    float widthScale = 1;
    float heightScale = 1;
    float rotation = 0;  // heading, degrees
};

// The one list of a terrain's trees: its data holds it and its drawing reads the same list, so
// whatever replaces the instances is what is drawn next frame.
class TreeList {
public:
    const std::vector<TreeInstance>& Instances() const { return instances_; }
    void Set(std::vector<TreeInstance> instances) {
        instances_ = std::move(instances);
        ++version_;
    }
    void Add(const TreeInstance& tree) {
        instances_.push_back(tree);
        ++version_;
    }
    // Bumped by every change, so a drawing rebuilds what it derived from the list.
    uint32_t Version() const { return version_; }

private:
    std::vector<TreeInstance> instances_;
    uint32_t version_ = 1;
};

}  // namespace furrow
