/*
 * Stores named material properties, maps shader names to kinds, and turns a name from scene data
 * into a material. Loading asks the registered builders first and, if they give nothing, reads the
 * name as a shader with an optional hex colour. Properties are looked up by string view, and a
 * string key is built only for a new name.
 */
#include "engine/render/material.h"

#include <cstdlib>

#include "core/log.h"

namespace furrow {

namespace {
struct KindName {
    const char* name;
    ShaderKind kind;
};
// A kind without an entry here can't be reached by name: SetShader would fall back to Lit and
// loading would fail.
constexpr KindName kKinds[] = {
    {"Lit", ShaderKind::Lit},         {"VertexColor", ShaderKind::VertexColor},
    {"Unlit", ShaderKind::Unlit},     {"Transparent", ShaderKind::Transparent},
    {"Terrain", ShaderKind::Terrain}, {"Mirror", ShaderKind::Mirror},
    {"Foliage", ShaderKind::Foliage}, {"Skybox", ShaderKind::Skybox}};

// Reads two digits per channel, starting after the '#'. "#c23b22" gives 194, 59, 34 and keeps the
// preset alpha of 255; nine characters fill alpha too. The output is written only on success.
bool ParseHexColor(std::string_view hex, Color& out) {
    if (hex.empty() || hex[0] != '#' || (hex.size() != 7 && hex.size() != 9)) return false;
    uint8_t ch[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        char buf[3] = {hex[i + 1], hex[i + 2], 0};
        char* end = nullptr;
        long v = std::strtol(buf, &end, 16);
        // Parsing must consume both characters: "1g" stops after the first and is rejected.
        if (end != buf + 2) return false;
        ch[i / 2] = static_cast<uint8_t>(v);
    }
    out = ToColor(Color32{ch[0], ch[1], ch[2], ch[3]});
    return true;
}

// Built on first use, so registering from another file's static initialiser works whatever the
// initialisation order.
std::map<std::string, MaterialLibrary::Builder>& Builders() {
    static std::map<std::string, MaterialLibrary::Builder> builders;
    return builders;
}
}  // namespace

bool ShaderKindFromName(std::string_view name, ShaderKind& out) {
    for (auto& k : kKinds) {
        if (name == k.name) {
            out = k.kind;
            return true;
        }
    }
    return false;
}

void MaterialProperties::SetFloat(std::string_view name, float value) {
    auto it = floats_.find(name);
    if (it != floats_.end())
        it->second = value;
    else
        floats_.emplace(std::string(name), value);
}

void MaterialProperties::SetVector(std::string_view name, Vec4 value) {
    auto it = vectors_.find(name);
    if (it != vectors_.end())
        it->second = value;
    else
        vectors_.emplace(std::string(name), value);
}

void MaterialProperties::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    auto it = textures_.find(name);
    if (it != textures_.end())
        it->second = std::move(texture);
    else
        textures_.emplace(std::string(name), std::move(texture));
}

bool MaterialProperties::GetFloat(std::string_view name, float& out) const {
    auto it = floats_.find(name);
    if (it == floats_.end()) return false;
    out = it->second;
    return true;
}

bool MaterialProperties::GetVector(std::string_view name, Vec4& out) const {
    auto it = vectors_.find(name);
    if (it == vectors_.end()) return false;
    out = it->second;
    return true;
}

// The map keeps ownership, so the pointer may dangle once the property is replaced or cleared.
// Null means either an unset name or a stored null texture; HasProperty tells them apart.
Texture* MaterialProperties::GetTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

bool MaterialProperties::HasProperty(std::string_view name) const {
    return floats_.count(name) || vectors_.count(name) || textures_.count(name);
}

void MaterialProperties::Clear() {
    floats_.clear();
    vectors_.clear();
    textures_.clear();
}

Material::Material(std::string shaderName, Color c) : color(c) {
    SetShader(shaderName);
}

void Material::SetShader(const std::string& shaderName) {
    ShaderKind kind;
    if (!ShaderKindFromName(shaderName, kind)) {
        Log::Warning("material \"" + name + "\": no shader named \"" + shaderName +
                     "\", using Lit");
        shader_ = "Lit";
        kind_ = ShaderKind::Lit;
        return;
    }
    shader_ = shaderName;
    kind_ = kind;
}

// Hides the base method rather than overriding it, so a call through a MaterialProperties
// reference skips the Mirror rule.
bool Material::HasProperty(std::string_view name) const {
    if (MaterialProperties::HasProperty(name)) return true;
    return kind_ == ShaderKind::Mirror && name == "_ReflectionTex";
}

void MaterialLibrary::Register(const std::string& name, Builder builder) {
    Builders()[name] = std::move(builder);
}

// Runs the builder on every call and caches nothing here. A name the builder set itself is kept.
std::shared_ptr<Material> MaterialLibrary::Build(const std::string& name) {
    auto it = Builders().find(name);
    if (it == Builders().end()) return nullptr;
    auto m = it->second();
    if (m && m->name.empty()) m->name = name;
    return m;
}

// For "Lit:#c23b22" the colon is at 3, so the shader is "Lit" and the colour starts at 4. Without
// a colon the whole text is the shader and the colour stays white, while "Lit:" fails on its empty
// colour. A registered name wins over an equal shader name.
std::shared_ptr<Material> AssetTraits<Material>::Load(const std::string& name, std::string& error) {
    if (auto m = MaterialLibrary::Build(name)) return m;
    std::string_view text = name;
    std::string_view shader = text.substr(0, text.find(':'));
    ShaderKind kind;
    if (!ShaderKindFromName(shader, kind)) {
        error = "no material named \"" + name + "\" (nor a shader name such as \"Lit:#rrggbb\")";
        return nullptr;
    }
    auto m = std::make_shared<Material>(std::string(shader));
    m->name = name;
    if (shader.size() < text.size()) {
        Color c;
        if (!ParseHexColor(text.substr(shader.size() + 1), c)) {
            error = "expected \"" + std::string(shader) +
                    ":#rrggbb\" or \":#rrggbbaa\" in material \"" + name + "\"";
            return nullptr;
        }
        m->color = c;
    }
    return m;
}

}  // namespace furrow
