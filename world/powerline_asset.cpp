/*
 * Turns a network's tables into checksummed bytes and back, and tests the tables' shape. Write
 * builds the payload and WrapPayload puts the header before it. Read goes through the header, the
 * size and the checksum, then parses field by field into a local asset, which Check must accept
 * before the caller's object is replaced. Write does not call Check itself, so a caller that wants
 * a file Read will accept checks first. Load passes a content file through Read and puts the path
 * before any refusal.
 */
#include "world/powerline_asset.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/scene_file.h"

namespace furrow {

namespace {

constexpr char kMagic[4] = {'F', 'P', 'L', 'M'};
// Magic, version, payload size and checksum make 24 bytes, so the payload starts at offset 24.
constexpr size_t kHeader = 4 + 4 + 8 + 8;

// Bytes are taken as unsigned so that values above 127 are not sign-extended, and the product
// wraps modulo 2^64. Both constants are part of the file format: with another value, files already
// written would fail the checksum test.
uint64_t Fnv1a(const char* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// Appends values low byte first by shifting, so the result does not depend on the host's byte
// order: 0x01020304 becomes 04 03 02 01.
class Writer {
public:
    std::string bytes;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
    void F32(float f) {
        uint32_t v;
        // Copies the bit pattern, so the value comes back exactly; a cast would convert it to a
        // whole number.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void V3(Vec3 v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
};

// A cursor over borrowed bytes, which must outlive it. A read that would pass the end fails and
// leaves the cursor where it was, but F32 has already consumed its four bytes when it refuses an
// infinity or a NaN.
class Reader {
public:
    Reader(const char* data, size_t size) : p_(data), end_(data + size) {}
    bool U32(uint32_t& v) {
        if (Left() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(p_[i])) << (8 * i);
        p_ += 4;
        return true;
    }
    bool F32(float& f) {
        uint32_t v;
        if (!U32(v)) return false;
        std::memcpy(&f, &v, 4);
        return std::isfinite(f);
    }
    bool V3(Vec3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
    bool Bytes(std::string& s, size_t n) {
        // Compares lengths instead of forming p_ + n, which for a huge n would point outside the
        // buffer.
        if (Left() < n) return false;
        s.assign(p_, n);
        p_ += n;
        return true;
    }
    // A count of items of `itemSize` bytes that the bytes left can hold (so a damaged count
    // never makes a huge allocation).
    bool Count(uint32_t& n, size_t itemSize) { return U32(n) && n <= Left() / itemSize; }
    size_t Left() const { return static_cast<size_t>(end_ - p_); }

private:
    const char* p_;
    const char* end_;
};

}  // namespace

// Reports the first broken rule as text, or an empty string. Tables longer than the item count are
// accepted, but surplus meshes in a group must still be present and consistent.
std::string PowerlineAsset::Check() const {
    if (meshCount < 0) return "negative item count";
    // A negative count would become a huge size here, hence the test before it.
    size_t n = static_cast<size_t>(meshCount);
    if (materialIndex.size() < n) return "fewer material indices than items";
    if (groups.empty()) return "no mesh group";
    // The renderer picks group 0, 1 or 2 by distance, so all three must exist.
    if (useLODTechnique && groups.size() < 3) return "levels of detail need three mesh groups";
    if (useLODTechnique && meshLines.size() < n) return "fewer segments than items";
    for (size_t i = 0; i < n; ++i)
        if (materialIndex[i] < 0 || static_cast<size_t>(materialIndex[i]) >= materials.size())
            return "item " + std::to_string(i) + " names material " +
                   std::to_string(materialIndex[i]) + " of " + std::to_string(materials.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].size() < n) return "group " + std::to_string(g) + " lacks meshes";
        for (size_t m = 0; m < groups[g].size(); ++m) {
            const Mesh* mesh = groups[g][m].get();
            if (!mesh)
                return "group " + std::to_string(g) + " mesh " + std::to_string(m) + " absent";
            size_t v = mesh->positions.size();
            if (mesh->normals.size() != v || mesh->uv.size() != v || mesh->indices.size() % 3)
                return "group " + std::to_string(g) + " mesh " + std::to_string(m) +
                       ": array lengths disagree";
            for (uint32_t index : mesh->indices)
                if (index >= v)
                    return "group " + std::to_string(g) + " mesh " + std::to_string(m) +
                           ": vertex index " + std::to_string(index) + " of " + std::to_string(v);
        }
    }
    return "";
}

// Fields go out in the order Read takes them, so a change of layout needs the same change there
// and a new kVersion. An absent mesh is written as one with no vertices, and short normals or uv
// are filled up with default values, because Read expects one of each per position.
std::string PowerlineAsset::Write() const {
    Writer w;
    w.U32(useLODTechnique ? 1u : 0u);
    w.U32(static_cast<uint32_t>(meshCount));
    w.U32(static_cast<uint32_t>(materials.size()));
    for (const std::string& name : materials) {
        w.U32(static_cast<uint32_t>(name.size()));
        w.bytes += name;
    }
    w.U32(static_cast<uint32_t>(materialIndex.size()));
    for (int32_t i : materialIndex) w.U32(static_cast<uint32_t>(i));
    w.U32(static_cast<uint32_t>(meshLines.size()));
    for (const Line& l : meshLines) {
        w.V3(l.a);
        w.V3(l.b);
    }
    w.U32(static_cast<uint32_t>(groups.size()));
    for (const auto& group : groups) {
        w.U32(static_cast<uint32_t>(group.size()));
        for (const auto& mesh : group) {
            static const Mesh kEmpty;
            const Mesh& m = mesh ? *mesh : kEmpty;
            w.U32(static_cast<uint32_t>(m.positions.size()));
            w.U32(static_cast<uint32_t>(m.indices.size()));
            for (Vec3 p : m.positions) w.V3(p);
            for (size_t i = 0; i < m.positions.size(); ++i)
                w.V3(i < m.normals.size() ? m.normals[i] : Vec3{});
            for (size_t i = 0; i < m.positions.size(); ++i) {
                Vec2 uv = i < m.uv.size() ? m.uv[i] : Vec2{};
                w.F32(uv.x);
                w.F32(uv.y);
            }
            for (uint32_t index : m.indices) w.U32(index);
        }
    }
    return WrapPayload(w.bytes);
}

std::string PowerlineAsset::WrapPayload(const std::string& payload) {
    Writer file;
    file.bytes.append(kMagic, 4);
    file.U32(kVersion);
    // Read takes this as two 32-bit halves, low half first, which matches the byte order U64
    // writes.
    file.U64(payload.size());
    file.U64(Fnv1a(payload.data(), payload.size()));
    return file.bytes + payload;
}

// `out` is assigned only in the last step, so a refused file leaves it as it was.
std::string PowerlineAsset::Read(const std::string& bytes, PowerlineAsset& out) {
    // The length is tested first because the comparison and the header reads below rely on 24
    // bytes being there.
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return "not a power-line mesh file";
    // After the magic, 20 bytes remain, exactly the five reads below, so their results need no
    // test.
    Reader header(bytes.data() + 4, kHeader - 4);
    uint32_t version = 0, sizeLo = 0, sizeHi = 0, sumLo = 0, sumHi = 0;
    header.U32(version);
    header.U32(sizeLo);
    header.U32(sizeHi);
    header.U32(sumLo);
    header.U32(sumHi);
    if (version != kVersion)
        return "version " + std::to_string(version) + " (this build reads " +
               std::to_string(kVersion) + ")";
    uint64_t size = (static_cast<uint64_t>(sizeHi) << 32) | sizeLo;
    // The size must match exactly: one byte missing or one byte extra is refused.
    if (size != bytes.size() - kHeader) return "cut short or padded";
    const char* payload = bytes.data() + kHeader;
    if (Fnv1a(payload, bytes.size() - kHeader) != ((static_cast<uint64_t>(sumHi) << 32) | sumLo))
        return "checksum mismatch (damaged)";

    PowerlineAsset a;
    Reader r(payload, bytes.size() - kHeader);
    const std::string bad = "malformed payload";
    uint32_t flags = 0, items = 0, n = 0;
    // Unknown flags are refused: a later version's file is not read as if it were this one's.
    if (!r.U32(flags) || (flags & ~1u) != 0 || !r.U32(items) || items > 0x7fffffffu) return bad;
    a.useLODTechnique = (flags & 1u) != 0;
    // Fits an int32_t because counts above 0x7fffffff were refused just above.
    a.meshCount = static_cast<int32_t>(items);
    // A name takes at least its 4-byte length, so with 36 bytes left a count of 10 is refused (36
    // / 4 = 9).
    if (!r.Count(n, 4)) return bad;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t length = 0;
        std::string name;
        if (!r.U32(length) || !r.Bytes(name, length)) return bad;
        a.materials.push_back(std::move(name));
    }
    if (!r.Count(n, 4)) return bad;
    a.materialIndex.resize(n);
    for (auto& i : a.materialIndex) {
        uint32_t v = 0;
        // Cannot run short: Count has made sure that 4 * n bytes are left. A value above
        // 0x7fffffff turns negative in the cast below and is refused by Check if an item uses it.
        r.U32(v);
        i = static_cast<int32_t>(v);
    }
    // A segment is two points of three floats, 24 bytes.
    if (!r.Count(n, 24)) return bad;
    a.meshLines.resize(n);
    for (auto& l : a.meshLines)
        if (!r.V3(l.a) || !r.V3(l.b)) return bad;
    uint32_t groupCount = 0;
    if (!r.Count(groupCount, 4)) return bad;
    a.groups.resize(groupCount);
    for (auto& group : a.groups) {
        uint32_t meshes = 0;
        // A mesh takes at least 8 bytes, its vertex count and index count.
        if (!r.Count(meshes, 8)) return bad;
        group.reserve(meshes);
        for (uint32_t m = 0; m < meshes; ++m) {
            uint32_t vertices = 0, indices = 0;
            // A vertex takes 32 bytes (position 12, normal 12, uv 8). Each count may fit alone
            // while the two together do not: with 96 bytes left after both counts, 2 vertices (64)
            // and 20 indices (80) pass singly but need 144. The sum is made in 64 bits so that it
            // cannot wrap. This has to come before the resizes, which trust the counts.
            if (!r.Count(vertices, 32) || !r.Count(indices, 4) ||
                static_cast<uint64_t>(vertices) * 32 + static_cast<uint64_t>(indices) * 4 >
                    r.Left())
                return bad;
            auto mesh = std::make_shared<Mesh>();
            mesh->positions.resize(vertices);
            mesh->normals.resize(vertices);
            mesh->uv.resize(vertices);
            mesh->indices.resize(indices);
            for (auto& p : mesh->positions)
                if (!r.V3(p)) return bad;
            for (auto& nrm : mesh->normals)
                if (!r.V3(nrm)) return bad;
            for (auto& uv : mesh->uv)
                if (!r.F32(uv.x) || !r.F32(uv.y)) return bad;
            // The combined test above covers these bytes, so the result can be ignored; whether
            // each index names a vertex is left to Check.
            for (auto& index : mesh->indices) r.U32(index);
            group.push_back(std::move(mesh));
        }
    }
    // Bytes left over mean that the counts and the content disagree.
    if (r.Left() != 0) return bad;
    if (std::string error = a.Check(); !error.empty()) return error;
    out = std::move(a);
    return "";
}

std::shared_ptr<PowerlineAsset> AssetTraits<PowerlineAsset>::Load(const std::string& name,
                                                                  std::string& error) {
    std::string path = ContentDir() + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return nullptr;
    }
    std::ostringstream bytes;
    // For an empty file this only sets the fail bit of `bytes`; the string stays empty and Read
    // refuses it for its length.
    bytes << in.rdbuf();
    auto asset = std::make_shared<PowerlineAsset>();
    std::string why = PowerlineAsset::Read(bytes.str(), *asset);
    if (!why.empty()) {
        error = path + ": " + why;
        return nullptr;
    }
    return asset;
}

}  // namespace furrow
