/*
 * Holds the GLSL ES sources for the scene, depth and sky passes, and turns a vertex and fragment
 * pair into a linked GL program. The scene sources are written once and specialised by
 * preprocessor defines, so each variant is a separate program with its unused branches compiled
 * out. BuildProgram compiles both stages through Compile, then links them. A failure at any stage
 * deletes what was created so far and comes back as 0 with the GL's log in the error string.
 */
#include "engine/render/gl_shaders_internal.h"

#include <vector>

namespace furrow::gl {

// An instance carries three matrix rows; GLSL builds matrices from columns, hence the transpose.
// The MERGED branch reads height and phase from aUV because merged vertices are already in world
// space, where the plant's own origin is lost; its 1.9 must match the other branch, and the 0.37,
// 0.23 and 0.5 there must match those baked in by AppendWorld. Sway grows with the square of the
// height: at height 2 the wind is scaled by 0.05 * 4 = 0.2 before the gust, at height 1 by 0.05.
// vViewDepth is positive in front of the camera.
const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
#ifdef INSTANCED
layout(location = 4) in vec4 aRow0;
layout(location = 5) in vec4 aRow1;
layout(location = 6) in vec4 aRow2;
layout(location = 7) in vec4 aInstanceColor;
#endif
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform mat4 uShadowMatrix;
uniform vec4 uWind;
uniform float uTime;
uniform float uExactNormals;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vShadowPos;
out float vViewDepth;
void main() {
#ifdef INSTANCED
    mat4 model = transpose(mat4(aRow0, aRow1, aRow2, vec4(0.0, 0.0, 0.0, 1.0)));
    mat3 normalMatrix = mat3(model);
    if (uExactNormals > 0.5) {
        // Props of any scale: the inverse transpose, as the cofactors over the determinant's sign
        // (the length does not matter).
        mat3 m = normalMatrix;
        mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
        normalMatrix = cof * sign(dot(m[0], cof[0]));
    }
    vColor = aColor * aInstanceColor;
#else
    mat4 model = uModel;
    mat3 normalMatrix = uNormalMatrix;
    vColor = aColor;
#endif
    vec4 world = model * vec4(aPosition, 1.0);
#if defined(FOLIAGE) && defined(MERGED)
    // Merged into world space: the height and the plant's phase were kept per vertex.
    float height = max(aUV.x, 0.0);
    float phase = uTime * 1.9 + aUV.y;
#elif defined(FOLIAGE)
    // Sway grows with height above the mesh origin; each plant has its own phase. The wind's
    // xyz is its direction times its strength.
    float height = max(aPosition.y, 0.0);
    float phase = uTime * 1.9 + model[3].x * 0.37 + model[3].z * 0.23 + aPosition.x * 0.5;
#endif
#ifdef FOLIAGE
    float gust = sin(phase) * 0.6 + sin(phase * 2.3) * 0.25 + 0.35;
    world.xyz += uWind.xyz * (0.05 * height * height * gust);
#endif
    vWorldPos = world.xyz;
    vNormal = normalize(normalMatrix * aNormal);
    vUV = aUV;
    vShadowPos = uShadowMatrix * world;
    vViewDepth = -(uView * world).z;
    gl_Position = uViewProj * world;
}
)";

// SHADOWS and FOG_MODE need a value in the defines, since GLSL ES rejects an undefined name in
// #if. Points outside the shadow box or beyond its distance count as lit. The fade covers the last
// 15% of that distance: with 100, it starts at depth 85 and is half gone at 92.5. The bias grows
// up to threefold as the surface turns edge-on to the sun. Linear fog from 50 to 150 leaves half
// the colour at depth 100. Surfaces facing away from the sun skip the shadow lookup, as their
// sunlight is zero anyway.
const char* const kSceneFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vShadowPos;
in float vViewDepth;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform sampler2D uReflectionTex;
uniform sampler2DShadow uShadowMap;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec4 uShadowParams;  // strength (0: off), texel size, soft, distance
uniform float uShadowBias;
uniform vec4 uFogParams;     // mode (0 off, 1 linear, 2 exp, 3 exp2), density, start, end
uniform vec3 uFogColor;
uniform vec4 uViewport;      // x, y, width, height in pixels
uniform vec4 uRockColor;
out vec4 fragColor;

float ShadowAt(vec2 uv, float depth) {
    return texture(uShadowMap, vec3(uv, depth));
}

// SHADOWS is 0 (none), 1 (hard) or 2 (soft) and FOG_MODE 0 (none), 1 (linear), 2 (exponential)
// or 3 (squared), compiled in per variant.
float Shadow(vec3 n) {
    if (vViewDepth > uShadowParams.w) return 1.0;
    vec3 p = vShadowPos.xyz / vShadowPos.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float slope = 1.0 - clamp(dot(n, -uSunDir), 0.0, 1.0);
    float depth = p.z - uShadowBias * (1.0 + 2.0 * slope);
#if SHADOWS == 2
    // Four bilinear comparisons cover a 3 × 3 texel footprint.
    float t = uShadowParams.y;
    float lit = (ShadowAt(p.xy + vec2(-t, -t), depth) + ShadowAt(p.xy + vec2(t, -t), depth) +
                 ShadowAt(p.xy + vec2(-t, t), depth) + ShadowAt(p.xy + vec2(t, t), depth)) * 0.25;
#else
    float lit = ShadowAt(p.xy, depth);
#endif
    // Fade out towards the end of the shadow distance.
    float fade = clamp((uShadowParams.w - vViewDepth) / (uShadowParams.w * 0.15), 0.0, 1.0);
    return mix(1.0, mix(1.0 - uShadowParams.x, 1.0, lit), fade);
}

vec3 Fog(vec3 color) {
    float d = vViewDepth;
#if FOG_MODE == 3
    float k = uFogParams.y * d;
    return mix(uFogColor, color, exp(-k * k));
#elif FOG_MODE == 2
    return mix(uFogColor, color, exp(-uFogParams.y * d));
#elif FOG_MODE == 1
    return mix(uFogColor, color, clamp((uFogParams.w - d) / max(uFogParams.w - uFogParams.z, 0.001), 0.0, 1.0));
#else
    return color;
#endif
}

void main() {
    vec4 albedo = uColor * vColor;
#if defined(MIRROR)
    vec2 screen = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
    vec4 reflection = texture(uReflectionTex, screen);
    fragColor = vec4(Fog(reflection.rgb * albedo.rgb), 1.0);
#elif defined(UNLIT)
#ifndef NO_TEXTURE
    albedo *= texture(uMainTex, vUV);
#endif
    fragColor = vec4(Fog(albedo.rgb), albedo.a);
#else
#if !defined(VERTEXCOLOR) && !defined(NO_TEXTURE)
    albedo *= texture(uMainTex, vUV);
#endif
    vec3 n = normalize(vNormal);
#ifdef FOLIAGE
    if (!gl_FrontFacing) n = -n;
    if (albedo.a < 0.4) discard;
#endif
#ifdef TERRAIN
    float steep = smoothstep(0.2, 0.55, 1.0 - n.y);
    albedo.rgb = mix(albedo.rgb, uRockColor.rgb, steep);
#endif
    float ndl = max(dot(n, -uSunDir), 0.0);
#if SHADOWS > 0
    float shadow = ndl > 0.0 ? Shadow(n) : 1.0;
#else
    float shadow = 1.0;
#endif
    vec3 light = uAmbient + uSunColor * (ndl * shadow);
    fragColor = vec4(Fog(albedo.rgb * light), albedo.a);
#endif
}
)";

// The colour is a constant; the depth comes from rasterisation. No texture is sampled and nothing
// is discarded, so whole triangles are written.
const char* const kDepthFragment = R"(
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Needs no vertex attributes: vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one triangle
// that covers the screen. Depth lands on the far plane, so against a depth buffer cleared to 1 the
// test has to accept equal values.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects the pixel on the far plane to get its view ray. Below the horizon the ground colour
// is fully reached at dir.y = -1/6. The sun adds a tight disc (power 600) and a wide, faint glow
// (power 12); uSunDir points away from the sun, hence the negation.
const char* const kSkyFragment = R"(
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec4 uTopColor;
uniform vec4 uHorizonColor;
uniform vec4 uGroundColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    vec3 sky = dir.y >= 0.0 ? mix(uHorizonColor.rgb, uTopColor.rgb, pow(dir.y, 0.6))
                            : mix(uHorizonColor.rgb, uGroundColor.rgb, clamp(-dir.y * 6.0, 0.0, 1.0));
    float sun = max(dot(dir, -uSunDir), 0.0);
    sky += uSunColor * (pow(sun, 600.0) * 1.5 + pow(sun, 12.0) * 0.12);
    fragColor = vec4(sky, 1.0);
}
)";

namespace {
GLuint Compile(GLenum type, const char* source, const std::string& defines, std::string& error) {
    // GLSL ES requires #version before anything else, so the defines go after it and the sources
    // carry no version line.
    std::string text = "#version 300 es\n" + defines + source;
    GLuint shader = glCreateShader(type);
    const char* src = text.c_str();
    // The null length array means the string is null-terminated. GL copies the text, so the local
    // string may go out of scope afterwards.
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
        // The extra zeroed byte keeps the log a valid string even when the driver reports a length
        // of 0.
        std::vector<char> log(static_cast<size_t>(len) + 1);
        glGetShaderInfoLog(shader, len, nullptr, log.data());
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader [" +
                defines + "]: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

// Both stages get the same defines, so their conditional code agrees. The caller owns the returned
// program; `error` is left untouched on success.
GLuint BuildProgram(const char* vertex, const char* fragment, const std::string& defines,
                    std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, defines, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, defines, error);
    if (!fs) {
        // The vertex shader has already compiled and would leak here.
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it once the program goes. Doing so
    // before the link check covers both outcomes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len) + 1);
        glGetProgramInfoLog(program, len, nullptr, log.data());
        error = "link [" + defines + "]: " + log.data();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace furrow::gl
