// MeshGroup: one level of detail of a power-line network, a mesh per item in item order
// (connections, then service lines, then the poles with jumpers).
#pragma once
#include <memory>
#include <vector>

#include "core/mesh.h"

namespace furrow {

struct MeshGroup {
    std::vector<std::shared_ptr<Mesh>> Meshes;
};

}  // namespace furrow
