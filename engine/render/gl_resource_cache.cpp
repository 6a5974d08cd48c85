/*
 * Uploads meshes and textures to the GPU when they are first asked for and hands back the cached
 * copy while the source's version stays the same. A mesh goes through one shared staging array,
 * which turns its separate attribute arrays into interleaved vertices, then into its buffers; a
 * later in-place update takes the same path into the existing buffer. Textures are rebuilt whole,
 * and render textures also get a framebuffer and, on request, a second texture that is sampled one
 * frame late. Because entries are keyed by address, a weak pointer to the source tells a live
 * entry from one left behind by a freed object. Init must run before the fallback textures are
 * used, and Release needs the context still current.
 */
#include "engine/render/gl_resource_cache_internal.h"

#include <string>

#include "core/log.h"

namespace furrow {

namespace gl {

// Leaves the new texture bound to the active unit. Only level 0 is filled, so the minifying filter
// has to be one without mipmaps: with GL's default the texture would be incomplete and could not
// be sampled properly.
GLuint MakeTexture(int w, int h, const void* rgba, bool linear) {
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

GLuint MakeDepthTexture(int size) {
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of the comparison instead of the depth: with GL_LEQUAL a
    // reference of 0.4 against a stored 0.5 passes, 0.6 fails. Linear filtering of this sized
    // depth format is allowed only while comparison is on, so the two settings belong together.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return t;
}

}  // namespace gl

namespace {

void FreeMesh(GpuMesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    // Resetting the whole entry zeroes the names and drops the owner, so the next resolve sees no
    // vertex array and builds everything again.
    m = {};
}

void FreeTexture(GpuTexture& t) {
    if (t.tex) glDeleteTextures(1, &t.tex);
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    if (t.late) glDeleteTextures(1, &t.late);
    t = {};
}

}  // namespace

// White leaves a colour it is multiplied with unchanged. The depth texture is given no data, so
// only its format and compare mode can be relied on, not its contents.
void GlResourceCache::Init() {
    const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
    whiteTex_ = gl::MakeTexture(1, 1, white, false);
    blackTex_ = gl::MakeTexture(1, 1, black, false);
    dummyDepthTex_ = gl::MakeDepthTexture(1);
}

void GlResourceCache::Release() {
    for (auto& [_, m] : meshes_) FreeMesh(m);
    for (auto& [_, t] : textures_) FreeTexture(t);
    meshes_.clear();
    textures_.clear();
    // The names are zeroed after deletion, which makes a second Release harmless.
    for (GLuint* t : {&whiteTex_, &blackTex_, &dummyDepthTex_}) {
        if (*t) glDeleteTextures(1, t);
        *t = 0;
    }
}

GpuMesh* GlResourceCache::ResolveMesh(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh) return nullptr;
    GpuMesh& g = meshes_[mesh.get()];
    // An unchanged mesh ends here without any GL call. The owner test comes before the version is
    // trusted, since a new mesh at a reused address could carry the same version number.
    if (g.vao && !g.owner.expired() && g.version == mesh->Version())
        return g.indexCount ? &g : nullptr;
    if (g.owner.expired() && g.vao) FreeMesh(g);  // a new mesh at a freed one's address
    g.owner = mesh;
    g.version = mesh->Version();
    const Mesh& m = *mesh;
    size_t n = m.positions.size();
    // One bad index refuses the whole mesh, because drawing it would read past the vertex buffer.
    // With 4 vertices, indices 0 to 3 pass and 4 is refused.
    for (uint32_t i : m.indices) {
        if (i >= n) {
            Log::Warning("mesh \"" + m.name + "\": index " + std::to_string(i) +
                         " out of range; not drawn");
            g.indexCount = 0;
            return nullptr;
        }
    }
    Stage(m, 0, n);
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex),
                              reinterpret_cast<void*>(offsetof(SceneVertex, px)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(SceneVertex),
                              reinterpret_cast<void*>(offsetof(SceneVertex, nx)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SceneVertex),
                              reinterpret_cast<void*>(offsetof(SceneVertex, u)));
        glEnableVertexAttribArray(3);
        // Normalised, so the shader receives colour bytes 0 to 255 as 0.0 to 1.0.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SceneVertex),
                              reinterpret_cast<void*>(offsetof(SceneVertex, c)));
    } else {
        // The vertex array remembers its index buffer but not the GL_ARRAY_BUFFER binding, so only
        // the vertex buffer has to be bound again before the uploads below.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(SceneVertex)), staging_.data(),
                 GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                 GL_DYNAMIC_DRAW);
    // Unbound so that a later index buffer binding cannot replace the one recorded in this vertex
    // array.
    glBindVertexArray(0);
    g.vertexCount = n;
    // Rounded down to whole triangles: 8 indices draw 6, and 2 draw none, which makes the mesh
    // count as empty.
    g.indexCount = static_cast<GLsizei>(m.indices.size() / 3 * 3);
    g.bounds = m.GetBounds();
    return g.indexCount ? &g : nullptr;
}

void GlResourceCache::Stage(const Mesh& m, size_t first, size_t count) {
    const size_t n = m.positions.size();
    staging_.resize(count);
    // An attribute counts only when it has one value per position. Otherwise every vertex gets the
    // default: an upward normal, zero texture coordinates or opaque white.
    bool hasN = m.normals.size() == n, hasUv = m.uv.size() == n, hasC = m.colors.size() == n;
    for (size_t k = 0; k < count; ++k) {
        const size_t i = first + k;
        SceneVertex& v = staging_[k];
        v.px = m.positions[i].x;
        v.py = m.positions[i].y;
        v.pz = m.positions[i].z;
        Vec3 nn = hasN ? m.normals[i] : Vec3::Up();
        v.nx = nn.x;
        v.ny = nn.y;
        v.nz = nn.z;
        v.u = hasUv ? m.uv[i].x : 0;
        v.v = hasUv ? m.uv[i].y : 0;
        Color32 c = hasC ? m.colors[i] : Color32{255, 255, 255, 255};
        v.c[0] = c.r;
        v.c[1] = c.g;
        v.c[2] = c.b;
        v.c[3] = c.a;
    }
}

// The entry's version is left alone, so if the mesh's version has moved on, the next ResolveMesh
// still uploads all of it. Offsets are in whole vertices: at 36 bytes each, first 10 and count 5
// rewrite bytes 360 to 539.
bool GlResourceCache::UpdateVertices(const Mesh& mesh, size_t first, size_t count) {
    auto it = meshes_.find(&mesh);
    if (it == meshes_.end() || !it->second.vbo || it->second.vertexCount != mesh.positions.size() ||
        first + count > mesh.positions.size())
        return false;
    if (count == 0) return true;
    Stage(mesh, first, count);
    glBindBuffer(GL_ARRAY_BUFFER, it->second.vbo);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(SceneVertex)),
                    static_cast<GLsizeiptr>(count * sizeof(SceneVertex)), staging_.data());
    return true;
}

GpuTexture* GlResourceCache::ResolveTexture(const Texture* texture) {
    if (!texture) return nullptr;
    GpuTexture& g = textures_[texture];
    // A texture not held by a shared_ptr has a weak pointer that is expired from the start;
    // `unowned` keeps that from being taken for a freed source and rebuilding the texture on every
    // call.
    bool stale = !g.unowned && g.tex && g.owner.expired();
    auto* rt = dynamic_cast<const RenderTexture*>(texture);
    const bool late = rt && rt->sampledFrameLate;
    // Switching `sampledFrameLate` on or off also forces a rebuild, as the second texture exists
    // only in the late form. Rebuilding a render texture discards the picture it held.
    if (g.tex && !stale && g.version == texture->Version() && (g.late != 0) == late) return &g;
    if (g.tex) FreeTexture(g);
    g.owner = const_cast<Texture*>(texture)->weak_from_this();
    g.unowned = g.owner.expired();
    g.version = texture->Version();
    g.width = texture->Width();
    g.height = texture->Height();
    bool linear = texture->filterMode == FilterMode::Bilinear;
    if (auto* t2 = dynamic_cast<const Texture2D*>(texture)) {
        g.tex = gl::MakeTexture(g.width, g.height, t2->Pixels().data(), linear);
    } else if (rt) {
        g.tex = gl::MakeTexture(g.width, g.height, nullptr, linear);
        glGenFramebuffers(1, &g.fbo);
        // Creating a render texture leaves its framebuffer bound, so a caller must bind its own
        // target again before drawing elsewhere.
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
        if (rt->DepthBits() > 0) {
            glGenRenderbuffers(1, &g.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
            glRenderbufferStorage(
                GL_RENDERBUFFER, rt->DepthBits() > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                g.width, g.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      g.depth);
        }
        // Storage made from null data is undefined, so the picture starts as opaque black. This
        // also changes the context's clear colour.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (late) {
            g.late = gl::MakeTexture(g.width, g.height, nullptr, linear);
            g.drawnSinceCopy = true;  // the cleared picture, so the copy is never undefined
        }
    }
    return &g;
}

void GlResourceCache::PurgeExpired() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            FreeMesh(it->second);
            // erase returns the following element, so the iterator advances only in the other
            // branch. The same pattern serves the textures, where unowned entries are passed over
            // and stay until Release.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (!it->second.unowned && it->second.owner.expired()) {
            FreeTexture(it->second);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

GLuint GlResourceCache::TextureId(Texture* t, GLuint fallback) {
    if (!t) return fallback;
    GpuTexture* g = ResolveTexture(t);
    // What is drawn into `tex` this frame therefore shows only after the next copy, and a pass
    // drawing into `tex` can sample the copy without reading its own target.
    if (g && g->late) return g->late;
    return g && g->tex ? g->tex : fallback;
}

void GlResourceCache::CopyFrameLateTextures() {
    for (auto& [_, g] : textures_) {
        if (!g.late || !g.drawnSinceCopy) continue;
        // An unscaled copy of the same format is a plain memory copy on a software
        // rasteriser; nothing is queued at the start of a frame, so it waits for nothing.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
        // The copy reads from the read framebuffer and writes to the texture bound here, so both
        // bindings must come first. Both textures were created with the same width and height, so
        // the full rectangle fits.
        glBindTexture(GL_TEXTURE_2D, g.late);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, g.width, g.height);
        g.drawnSinceCopy = false;
    }
}

}  // namespace furrow
