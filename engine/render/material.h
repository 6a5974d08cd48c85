// Materials: a shader by name, a colour, a main texture and named float / vector / texture
// properties; and per-draw property blocks that override them.
//
// Shaders: "Lit" (sun, ambient, shadows, fog; colour × texture × vertex colour), "VertexColor"
// (lit, vertex colour × colour, no texture), "Unlit", "Transparent" (lit, alpha blended, drawn
// after the opaque pass back to front), "Terrain" (lit, slope tint from "_RockColor"),
// "Mirror" (colour × "_ReflectionTex" sampled at the fragment's screen position), "Foliage"
// (lit, two-sided, sways by "_WindDirection": xyz the direction times the strength, w unused) and
// "Skybox" (a gradient from "_HorizonColor" to colour, for RenderSettings::skybox).
//
// Scene data names a material by a registered name (MaterialLibrary) or inline as
// "Shader" / "Shader:#rrggbb" / "Shader:#rrggbbaa" (e.g. "Lit:#c23b22").
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/assets.h"
#include "core/math.h"
#include "engine/render/texture.h"

namespace furrow {

enum class ShaderKind { Lit, VertexColor, Unlit, Transparent, Terrain, Mirror, Foliage, Skybox };
// The kind for a shader name; false for a name no shader has.
bool ShaderKindFromName(std::string_view name, ShaderKind& out);

// Named overrides shared by Material and MaterialPropertyBlock. Lookups take string views and
// never allocate.
class MaterialProperties {
public:
    void SetFloat(std::string_view name, float value);
    void SetVector(std::string_view name, Vec4 value);
    void SetColor(std::string_view name, Color value) {
        SetVector(name, {value.r, value.g, value.b, value.a});
    }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    bool GetFloat(std::string_view name, float& out) const;
    bool GetVector(std::string_view name, Vec4& out) const;
    Texture* GetTexture(std::string_view name) const;
    bool HasProperty(std::string_view name) const;
    void Clear();
    bool Empty() const { return floats_.empty() && vectors_.empty() && textures_.empty(); }

private:
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vec4, std::less<>> vectors_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

class Material : public MaterialProperties {
public:
    Material() = default;
    explicit Material(std::string shaderName, Color c = Color::White());

    std::string name;
    Color color = Color::White();
    std::shared_ptr<Texture> mainTexture;

    const std::string& Shader() const { return shader_; }
    ShaderKind Kind() const { return kind_; }
    // Unknown names are logged and fall back to "Lit".
    void SetShader(const std::string& shaderName);
    bool IsTransparent() const { return kind_ == ShaderKind::Transparent; }
    // Set here, or declared by the shader even while unset: every "Mirror" material has
    // "_ReflectionTex" from the start (black until a reflection is handed to it).
    bool HasProperty(std::string_view name) const;

private:
    std::string shader_ = "Lit";
    ShaderKind kind_ = ShaderKind::Lit;
};

// Per-draw overrides (a renderer's colour or reflection texture without copying its material).
class MaterialPropertyBlock : public MaterialProperties {
public:
    bool hasColor = false;
    Color color;
    void SetMainColor(Color c) {
        hasColor = true;
        color = c;
    }
};

// Materials registered by name for scene data (content registers its own at start-up).
class MaterialLibrary {
public:
    using Builder = std::function<std::shared_ptr<Material>()>;
    static void Register(const std::string& name, Builder builder);
    static std::shared_ptr<Material> Build(const std::string& name);
};

template <>
struct AssetTraits<Material> {
    static constexpr const char* kKind = "material";
    static std::shared_ptr<Material> Load(const std::string& name, std::string& error);
};

}  // namespace furrow
