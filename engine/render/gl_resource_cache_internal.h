// Internal to the GL renderer: GPU copies of meshes and textures, kept by the address of their
// source and refreshed when its version changes.
//
// Everything here needs the renderer's context current. A cached entry holds a weak pointer to
// its source; entries whose source is gone are freed by PurgeExpired (a new source at a freed
// one's address replaces the stale entry at once). Pointers returned stay valid until the next
// Resolve* or PurgeExpired call.
#pragma once
#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/math.h"
#include "core/mesh.h"
#include "engine/render/texture.h"

namespace furrow {

struct SceneVertex {
    float px, py, pz, nx, ny, nz, u, v;
    uint8_t c[4];
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    size_t vertexCount = 0;
    uint32_t version = 0;
    std::weak_ptr<Mesh> owner;
    Bounds bounds;
};

struct GpuTexture {
    GLuint tex = 0, fbo = 0, depth = 0;
    // A render texture sampled a frame late: the copy that is sampled, and whether a camera
    // drew into `tex` since it was taken.
    GLuint late = 0;
    bool drawnSinceCopy = false;
    int width = 0, height = 0;
    uint32_t version = 0;
    std::weak_ptr<Texture> owner;
    bool unowned = false;
};

namespace gl {
// An RGBA8 texture, clamped at the edges; `rgba` may be null (contents undefined).
GLuint MakeTexture(int w, int h, const void* rgba, bool linear);
// A square depth texture that compares (for shadow lookups).
GLuint MakeDepthTexture(int size);
}  // namespace gl

class GlResourceCache {
public:
    // The 1×1 fallbacks; call once with the context current.
    void Init();
    void Release();

    // nullptr for no mesh, an empty one, or one whose indices run past its vertices (logged).
    GpuMesh* ResolveMesh(const std::shared_ptr<Mesh>& mesh);
    // Copies vertices [first, first + count) of a mesh already on the GPU (same vertex count,
    // same indices) into its buffer in place; nothing is allocated and the copy's bounds stay
    // as they were. False when the mesh has no GPU copy of that size.
    bool UpdateVertices(const Mesh& mesh, size_t first, size_t count);
    GpuTexture* ResolveTexture(const Texture* texture);
    // The GL name to sample the texture by (a frame-late render texture's copy), or `fallback`
    // when there is none.
    GLuint TextureId(Texture* texture, GLuint fallback);
    // At the start of a frame: refreshes the copies of the frame-late render textures drawn
    // into since their last copy. Leaves the framebuffer binding changed.
    void CopyFrameLateTextures();
    void PurgeExpired();

    GLuint White() const { return whiteTex_; }
    GLuint Black() const { return blackTex_; }
    GLuint DummyDepth() const { return dummyDepthTex_; }

private:
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Texture*, GpuTexture> textures_;
    // Mesh vertices [first, first + count) into staging_[0, count).
    void Stage(const Mesh& m, size_t first, size_t count);
    std::vector<SceneVertex> staging_;
    GLuint whiteTex_ = 0, blackTex_ = 0, dummyDepthTex_ = 0;
};

}  // namespace furrow
