// Light (the directional sun, or a lamp) and the scene-wide render settings: ambient light, fog,
// sky.
//
// The renderer lights with the brightest enabled directional Light; its rotation's forward is
// the direction the light travels. A point light shades nothing and is never the sun, however
// bright: it shows as its lamp, the MeshRenderer on its own object, drawn exactly while the light
// is enabled and active (a blinking warning light flips the light's enabled state). RenderSettings
// is process-wide; a RenderEnvironment component in scene data writes its fields into it when it is
// enabled.
#pragma once
#include <memory>
#include <vector>

#include "core/assets.h"
#include "core/math.h"
#include "core/reflection.h"
#include "core/script.h"
#include "engine/render/material.h"

namespace furrow {

enum class LightShadows { None, Soft, Hard };
FURROW_ENUM(LightShadows, "None", "Soft", "Hard")

enum class LightType { Directional, Point };
FURROW_ENUM(LightType, "Directional", "Point")

class Light : public Script {
public:
    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.8f;  // 1 leaves only ambient light in full shadow
    float shadowBias = 0.05f;     // metres along the light

    // The brightest enabled light, or nullptr.
    static Light* Sun();
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowLamp(bool on);
};

enum class FogMode { Linear, Exponential, ExponentialSquared };
FURROW_ENUM(FogMode, "Linear", "Exponential", "ExponentialSquared")

struct RenderSettings {
    static Color ambientLight;
    static bool fog;
    static FogMode fogMode;
    static Color fogColor;
    static float fogDensity;
    static float fogStartDistance;
    static float fogEndDistance;
    // Drawn behind everything by cameras that clear to Skybox; nullptr: their background colour.
    static std::shared_ptr<Material> skybox;
    static void Reset();
};

// Scene data's way to set RenderSettings (applied on enable).
class RenderEnvironment : public Script {
public:
    Color ambientLight{0.35f, 0.37f, 0.42f, 1};
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.6f, 0.7f, 0.8f, 1};
    float fogDensity = 0.01f;
    float fogStartDistance = 50;
    float fogEndDistance = 300;
    AssetRef<Material> skybox;
    void OnEnable() override;
};

}  // namespace furrow
