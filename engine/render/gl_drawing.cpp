// Programs and drawing: the scene program variants (built on first use), the pass globals, the
// draw of one item, the sky, and the camera pass that ties culling, shadows and drawing together.
#include <algorithm>
#include <string>

#include "core/log.h"
#include "engine/render/gl_renderer_internal.h"
#include "engine/render/gl_shaders_internal.h"
#include "engine/render/light.h"

namespace furrow {

namespace {

// Runs a camera's pass and picks the shader program for each item in it. RenderCameraPass sets the
// view and sun members, collects items, uploads instances, draws the shadow map, then draws opaque
// items, sky and transparent items. DrawSceneItem chooses a variant by kind, instancing, shadows,
// fog and texture, and DrawGeometry issues the call. Nested cameras overwrite the shared members,
// so they are set again after collection, and passSerial tells a program when its pass uniforms
// are stale. The table below is indexed by kind number, so its order must follow ShaderKind, with
// merged foliage last.
const char* KindDefines(int kind) {
    static const char* kDefines[kKindCount] = {
        "",                                   // Lit
        "#define VERTEXCOLOR\n",              // VertexColor
        "#define UNLIT\n",                    // Unlit
        "",                                   // Transparent
        "#define TERRAIN\n",                  // Terrain
        "#define MIRROR\n",                   // Mirror
        "#define FOLIAGE\n",                  // Foliage
        "#define FOLIAGE\n#define MERGED\n",  // foliage merged into a static batch
    };
    return kDefines[kind];
}

}  // namespace

// The result indexes the program table, becomes FOG_MODE in the shader and is the first fog
// parameter. 0 is no fog, and a mode other than linear or exponential gives 3.
int GlRenderer::Impl::FogVariant() {
    if (!RenderSettings::fog) return 0;
    switch (RenderSettings::fogMode) {
        case FogMode::Linear:
            return 1;
        case FogMode::Exponential:
            return 2;
        default:
            return 3;
    }
}

bool GlRenderer::Impl::BuildSceneVariant(int kind, int inst, int shadows, int fog, int textured) {
    SceneProgram& p = scene[kind][inst][shadows][fog][textured];
    // A plain terrain item with shadows 2, fog 1 and no texture gets SHADOWS 2, FOG_MODE 1,
    // NO_TEXTURE and TERRAIN, one define per line.
    std::string defines = std::string(inst ? "#define INSTANCED\n" : "") + "#define SHADOWS " +
                          std::to_string(shadows) + "\n#define FOG_MODE " + std::to_string(fog) +
                          "\n" + (textured ? "" : "#define NO_TEXTURE\n") + KindDefines(kind);
    if (BuildSceneProgram(p, defines, gl::kSceneFragment)) return true;
    // Remembered so that SceneVariant does not compile a broken variant again for each item that
    // wants it.
    p.failed = true;
    return false;
}

// The program for an item, built on first use; nullptr when it cannot be built (logged once).
SceneProgram* GlRenderer::Impl::SceneVariant(int kind, int inst, int shadows, int fog,
                                             int textured) {
    SceneProgram& p = scene[kind][inst][shadows][fog][textured];
    if (p.id) return &p;
    if (p.failed) return nullptr;
    if (BuildSceneVariant(kind, inst, shadows, fog, textured)) return &p;
    Log::Error("renderer: a shader variant does not build; what uses it is not drawn: " + error);
    return nullptr;
}

// Uniforms a variant does not use get location −1, which GL ignores when set; the checks for >= 0
// elsewhere just save work.
bool GlRenderer::Impl::BuildSceneProgram(SceneProgram& p, const std::string& defines,
                                         const char* fragment) {
    p.id = gl::BuildProgram(gl::kSceneVertex, fragment, defines, error);
    if (!p.id) return false;
    auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.uModel = loc("uModel");
    p.uNormalMatrix = loc("uNormalMatrix");
    p.uViewProj = loc("uViewProj");
    p.uView = loc("uView");
    p.uShadowMatrix = loc("uShadowMatrix");
    p.uWind = loc("uWind");
    p.uTime = loc("uTime");
    p.uColor = loc("uColor");
    p.uMainTex = loc("uMainTex");
    p.uReflectionTex = loc("uReflectionTex");
    p.uShadowMap = loc("uShadowMap");
    p.uSunDir = loc("uSunDir");
    p.uSunColor = loc("uSunColor");
    p.uAmbient = loc("uAmbient");
    p.uShadowParams = loc("uShadowParams");
    p.uShadowBias = loc("uShadowBias");
    p.uFogParams = loc("uFogParams");
    p.uFogColor = loc("uFogColor");
    p.uViewport = loc("uViewport");
    p.uRockColor = loc("uRockColor");
    p.uExactNormals = loc("uExactNormals");
    // Sampler units are program state, so setting them once after linking is enough. Units 0, 1
    // and 2 must match the ones DrawSceneItem binds.
    glUseProgram(p.id);
    if (p.uMainTex >= 0) glUniform1i(p.uMainTex, 0);
    if (p.uReflectionTex >= 0) glUniform1i(p.uReflectionTex, 1);
    if (p.uShadowMap >= 0) glUniform1i(p.uShadowMap, 2);
    return true;
}

void GlRenderer::Impl::UploadInstances(const PassLists& lists) {
    if (lists.instances.empty()) return;
    size_t bytes = lists.instances.size() * sizeof(InstanceData);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Grows to at least double so that slowly rising counts do not reallocate each time: a
    // capacity of 1000 bytes asked for 1200 becomes 2000. The buffer is reused as it is when the
    // data fits.
    if (bytes > instanceCapacity) {
        instanceCapacity = std::max(bytes, instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), lists.instances.data());
}

// Expects the program to be in use with its pass globals set. With depthOnly the normal matrix is
// left out, as depth needs no lighting.
void GlRenderer::Impl::DrawGeometry(SceneProgram& p, const DrawItem& item, bool depthOnly) {
    const Material& mat = *item.material;
    // The block's wind wins over the material's; it starts at zero for items where neither has
    // one.
    Vec4 wind{0, 0, 0, 0};
    if (!(item.block && item.block->GetVector("_WindDirection", wind)))
        mat.GetVector("_WindDirection", wind);
    Uniform(p.uWind, wind);
    glBindVertexArray(item.gpu->vao);
    if (item.instanceCount > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // The item's first instance is reached by offsetting the attribute pointers, so they are
        // set again for every instanced draw.
        size_t base = static_cast<size_t>(item.instanceOffset) * sizeof(InstanceData);
        for (int r = 0; r < 3; ++r) {
            glEnableVertexAttribArray(4 + r);
            glVertexAttribPointer(4 + r, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + r * 16));
            // A divisor of 1 steps the attribute once per instance instead of once per vertex.
            glVertexAttribDivisor(4 + r, 1);
        }
        // The colour sits after twelve floats, 12 · 4 = 48 bytes in, and is normalised, so byte
        // 255 reads as 1.0 in the shader.
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + 48));
        glVertexAttribDivisor(7, 1);
        if (p.uExactNormals >= 0) glUniform1f(p.uExactNormals, item.exactNormals ? 1.0f : 0.0f);
        glDrawElementsInstanced(GL_TRIANGLES, item.gpu->indexCount, GL_UNSIGNED_INT, nullptr,
                                item.instanceCount);
        // Attribute state belongs to the mesh's vertex array. Left enabled, it would make a later
        // plain draw of the same mesh read the instance buffer.
        for (int a = 4; a < 8; ++a) {
            glVertexAttribDivisor(a, 0);
            glDisableVertexAttribArray(a);
        }
        // A mesh of 36 indices drawn 100 times counts 36 / 3 · 100 = 1200 triangles.
        stats.triangles += item.gpu->indexCount / 3 * item.instanceCount;
    } else {
        Uniform(p.uModel, item.model);
        if (!depthOnly && p.uNormalMatrix >= 0) {
            float nm[9];
            NormalMatrix(item.model, nm);
            glUniformMatrix3fv(p.uNormalMatrix, 1, GL_FALSE, nm);
        }
        // An indexCount of 0 means the whole mesh; otherwise only that run is drawn. The offset is
        // in bytes, 4 per index, so firstIndex 300 starts at byte 1200.
        const GLsizei count = item.indexCount > 0 ? item.indexCount : item.gpu->indexCount;
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<size_t>(item.firstIndex) * 4));
        stats.triangles += count / 3;
    }
    ++stats.drawCalls;
}

// Loads what is the same for all items of a pass. DrawSceneItem calls it when the program's serial
// differs from the pass's, so a program pays for this once per pass.
void GlRenderer::Impl::SetPassGlobals(SceneProgram& p) {
    p.globalsSerial = passSerial;
    Uniform(p.uViewProj, viewProj);
    Uniform(p.uView, view);
    Uniform(p.uShadowMatrix, shadowMatrix);
    if (p.uTime >= 0) glUniform1f(p.uTime, static_cast<float>(engine.TimeData().gameTime));
    Uniform(p.uSunDir, sunDir);
    Uniform(p.uSunColor, Vec3{sunColor.r, sunColor.g, sunColor.b});
    Color a = RenderSettings::ambientLight;
    Uniform(p.uAmbient, Vec3{a.r, a.g, a.b});
    // Zeros replace the parameters when the pass has no shadow map, so values from an earlier pass
    // do not linger in the program.
    Uniform(p.uShadowParams, shadowActive ? shadowParams : Vec4{0, 0, 0, 0});
    if (p.uShadowBias >= 0) glUniform1f(p.uShadowBias, shadowBias);
    Uniform(p.uFogParams, Vec4{static_cast<float>(FogVariant()), RenderSettings::fogDensity,
                               RenderSettings::fogStartDistance, RenderSettings::fogEndDistance});
    Color f = RenderSettings::fogColor;
    Uniform(p.uFogColor, Vec3{f.r, f.g, f.b});
    Uniform(p.uViewport, viewport);
}

void GlRenderer::Impl::DrawSceneItem(const DrawItem& item) {
    const Material& mat = *item.material;
    int kind = static_cast<int>(mat.Kind());
    // A mirror whose hook was not sent has no reflection for this camera: it shows its tint.
    // Kinds past the material kinds with programs (the sky's) draw as unlit: the program slot
    // after them is merged foliage's.
    if (kind >= kMergedFoliageKind || (mat.Kind() == ShaderKind::Mirror && !passWillRender))
        kind = static_cast<int>(ShaderKind::Unlit);
    // Comes after the unlit fallback, which would otherwise replace the merged kind too.
    if (item.mergedFoliage) kind = kMergedFoliageKind;
    // An item that receives no shadow uses the variant without shadow code, even while the pass
    // has a shadow map.
    const bool shadowed = shadowActive && item.receiveShadows && shadowParams.x > 0;
    const MaterialPropertyBlock* b = item.block;
    // The block's texture comes before the material's. With neither, the untextured variant is
    // chosen and white is bound below.
    Texture* mainTex = b ? b->GetTexture("_MainTex") : nullptr;
    if (!mainTex) mainTex = mat.mainTexture.get();
    SceneProgram* variant =
        SceneVariant(kind, item.instanceCount > 0, shadowed ? (shadowParams.z > 0.5f ? 2 : 1) : 0,
                     FogVariant(), mainTex ? 1 : 0);
    if (!variant) return;
    SceneProgram& p = *variant;
    glUseProgram(p.id);
    if (p.globalsSerial != passSerial) SetPassGlobals(p);
    Uniform(p.uColor, b && b->hasColor ? b->color : mat.color);
    if (mat.Kind() == ShaderKind::Terrain) {
        Vec4 rock{0.45f, 0.4f, 0.33f, 1};
        if (!(b && b->GetVector("_RockColor", rock))) mat.GetVector("_RockColor", rock);
        Uniform(p.uRockColor, rock);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resources.TextureId(mainTex, resources.White()));
    // Tests the chosen kind, not the material's, so a mirror that fell back to unlit binds no
    // reflection. One without a reflection texture reads black.
    if (kind == static_cast<int>(ShaderKind::Mirror)) {
        Texture* refl = b ? b->GetTexture("_ReflectionTex") : nullptr;
        if (!refl) refl = mat.GetTexture("_ReflectionTex");
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, resources.TextureId(refl, resources.Black()));
    }
    glActiveTexture(GL_TEXTURE2);
    // Unshadowed items still get a depth texture on this unit, in place of whatever was bound
    // there before.
    glBindTexture(GL_TEXTURE_2D, shadowed ? shadowTex : resources.DummyDepth());
    // Leaves are seen from both sides, so culling is off for this draw only; items after it rely
    // on it being on again.
    if (mat.Kind() == ShaderKind::Foliage) glDisable(GL_CULL_FACE);
    DrawGeometry(p, item, false);
    if (mat.Kind() == ShaderKind::Foliage) glEnable(GL_CULL_FACE);
}

void GlRenderer::Impl::DrawSky(const Camera& cam) {
    const Material* sky = RenderSettings::skybox.get();
    if (!sky) return;
    glUseProgram(skyProgram);
    // The sky needs only the direction of each pixel's ray. An oblique near plane (a mirror's
    // reflection camera) tilts the far plane until some rays meet it behind the camera, so a
    // perspective projection gets a plain depth row (near 1, far 2) for this.
    Mat4 rayProj = proj;
    // The lower right element is 0 in a perspective projection and 1 in an orthographic one. With
    // the row (0, 0, −3, −4), z = −1 gives (3 − 4) / 1 = −1 and z = −2 gives (6 − 4) / 2 = 1, the
    // near and far ends of the depth range.
    if (proj.m[3][3] == 0) rayProj.SetRow(2, Vec4{0, 0, -3, -4});
    Uniform(skyInvViewProj, (rayProj * view).Inverse());
    Uniform(skyCameraPos, cameraPos);
    Uniform(skyTop, sky->color);
    Vec4 horizon{0.75f, 0.85f, 0.95f, 1}, ground{0.35f, 0.33f, 0.3f, 1};
    sky->GetVector("_HorizonColor", horizon);
    sky->GetVector("_GroundColor", ground);
    Uniform(skyHorizon, horizon);
    Uniform(skyGround, ground);
    Uniform(skySunDir, sunDir);
    Uniform(skySunColor, Vec3{sunColor.r, sunColor.g, sunColor.b});
    glEnable(GL_DEPTH_TEST);
    // The sky's depth equals the cleared depth, which a strict less-than test would reject.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

// Draws one camera from start to end. It can be entered again from a will-render hook during
// CollectRenderers, so nothing set before collection may be relied on afterwards unless it is
// restored.
void GlRenderer::Impl::RenderCameraPass(Camera& cam) {
    // Stops cameras that render each other, such as facing mirrors, from recursing without end;
    // past the limit the inner camera draws nothing.
    if (nesting >= kMaxCameraNesting) return;
    // Done only for the outermost camera, so the batches are not rechecked while an outer pass is
    // still collecting.
    if (nesting == 0) CheckStaticBatches();
    // Each depth has its own lists, so an inner camera does not clear those its caller is filling.
    PassLists& lists = passes[nesting++];
    lists.Clear();
    ++stats.camerasRendered;

    view = cam.WorldToCameraMatrix();
    proj = cam.ProjectionMatrix();
    viewProj = proj * view;
    cameraPos = cam.GetTransform().Position();
    Light* sun = Light::Sun();
    // Without a sun the direction is straight down and the light black, leaving the ambient.
    sunDir = sun ? sun->GetTransform().Forward().Normalized() : Vec3{0, -1, 0};
    sunColor = sun ? sun->color * sun->intensity : Color{0, 0, 0, 1};
    Frustum frustum = FrustumOf(viewProj);
    // Needs cameraPos for its users and must run before collection, whose size tests read the
    // scale it sets.
    PrepareDetailLevels(cam);
    Frustum shadowFrustum;
    Mat4 lightViewProj;
    // The sun's shadow is the per-pixel light work here: a camera allowed none draws none.
    bool shadows =
        cam.PixelLightCount() > 0 && PrepareShadow(cam, sun, shadowFrustum, lightViewProj);

    CollectRenderers(cam, lists, frustum, shadows ? &shadowFrustum : nullptr);
    CollectTerrains(cam, lists, frustum, shadows ? &shadowFrustum : nullptr);
    // Will-render hooks may have rendered other cameras: this camera's state is set again.
    view = cam.WorldToCameraMatrix();
    proj = cam.ProjectionMatrix();
    viewProj = proj * view;
    cameraPos = cam.GetTransform().Position();
    // An inner camera may have prepared its own shadow, so this one's matrices and parameters are
    // computed again; if that fails, the pass goes on without shadows.
    if (shadows) shadows = PrepareShadow(cam, sun, shadowFrustum, lightViewProj);
    sunDir = sun ? sun->GetTransform().Forward().Normalized() : Vec3{0, -1, 0};
    sunColor = sun ? sun->color * sun->intensity : Color{0, 0, 0, 1};

    // Waits until collection is over, because inner cameras upload to the same buffer. Both the
    // shadow map and the scene read from it.
    UploadInstances(lists);
    // Raised here and again after the shadow map, so programs reload their globals for each of the
    // two stages.
    ++passSerial;
    // With no casters the shadow map is skipped and items use the unshadowed variants.
    shadowActive = shadows && !lists.casters.empty();
    passWillRender = cam.sendWillRender;
    if (shadowActive) DrawShadowMap(lists, lightViewProj);
    ++passSerial;

    // Target
    int w = frame.Width(), h = frame.Height();
    GLuint fbo = frame.DrawFbo();
    if (cam.targetTexture) {
        GpuTexture* g = resources.ResolveTexture(cam.targetTexture.get());
        g->drawnSinceCopy = true;
        fbo = g->fbo;
        w = g->width;
        h = g->height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    viewport = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    // Clears obey the write masks, so both are opened first; a mask left closed would keep old
    // depth or colour.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Color bg = cam.backgroundColor;
    switch (cam.clearFlags) {
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor:
            // The skybox mode clears the colour as well, so the background shows when no skybox
            // material is set.
            glClearColor(bg.r, bg.g, bg.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Front faces wind clockwise on screen (the left-handed world's convention).
    glFrontFace(Camera::invertCulling ? GL_CCW : GL_CW);
    glDisable(GL_BLEND);

    // By shader, then front to back (cheap early depth rejection on a software rasteriser).
    std::sort(lists.opaque.begin(), lists.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material->Kind() != b.material->Kind())
            return a.material->Kind() < b.material->Kind();
        return a.distance < b.distance;
    });
    for (const DrawItem& item : lists.opaque) DrawSceneItem(item);
    // The sky goes after the opaque pass at the far plane, so covered pixels are never shaded.
    if (cam.clearFlags == CameraClearFlags::Skybox) DrawSky(cam);

    // Farthest first, since blending needs what lies behind to be drawn already.
    std::sort(lists.transparent.begin(), lists.transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    if (!lists.transparent.empty()) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so a target stays opaque under glass: 0.5 over 1 gives 0.5 + 1
        // · 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Depth is still tested, so opaque items hide transparent ones, but not written, so
        // transparent ones do not cut each other out.
        glDepthMask(GL_FALSE);
        for (const DrawItem& item : lists.transparent) DrawSceneItem(item);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    // Empties the lists now, so no item keeps its block pointer beyond the pass.
    lists.Clear();
    // Pairs with the increment at the start; the only early return comes before it.
    --nesting;
}

}  // namespace furrow
