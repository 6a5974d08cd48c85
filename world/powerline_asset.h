// PowerlineAsset: the stored meshes and tables of one power-line network, and its binary file.
//
// File layout (little-endian): "FPLM", u32 version, u64 payload size, u64 FNV-1a checksum of the
// payload, then the payload: u32 flags (bit 0: levels of detail), u32 item count, the material
// names (u32 count, each u32 length + bytes), u32 material index per item, the segments (u32
// count, six floats each), the groups (u32 count; per group u32 mesh count, and per mesh u32
// vertex count, u32 index count, positions, normals, uv, indices). Writing is deterministic: the
// same tables give the same bytes. Reading checks every count against the bytes left and every
// index against its table before anything is kept, so a damaged file is an error, never a crash.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/mesh.h"
#include "world/wire.h"

namespace furrow {

struct PowerlineAsset {
    static constexpr uint32_t kVersion = 1;

    bool useLODTechnique = false;
    int32_t meshCount = 0;
    std::vector<std::string> materials;  // material names as scene data writes them
    std::vector<int32_t> materialIndex;
    std::vector<Line> meshLines;
    std::vector<std::vector<std::shared_ptr<Mesh>>> groups;

    std::string Write() const;
    // "" or why the bytes are not a usable network (the tables' invariants included).
    [[nodiscard]] static std::string Read(const std::string& bytes, PowerlineAsset& out);
    // A payload under its header (magic, version, size, checksum): what Write puts round it.
    static std::string WrapPayload(const std::string& payload);
    // The tables' invariants: item counts, group sizes, material and vertex indices.
    [[nodiscard]] std::string Check() const;
};

template <>
struct AssetTraits<PowerlineAsset> {
    static constexpr const char* kKind = "power-line mesh file";
    // `name` is a path under the content folder.
    static std::shared_ptr<PowerlineAsset> Load(const std::string& name, std::string& error);
};

}  // namespace furrow
