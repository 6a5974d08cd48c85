// Quality levels 0 (fastest) to 5 (best): shadow map size and distance, per-pixel lights and
// multisampling of the screen target. The GL renderer reads Current() every frame. Terrain
// distances are the terrain's own settings, which the game sets per level.
#pragma once

namespace furrow {

struct QualityLevel {
    const char* name;
    int shadowResolution;  // texels per side; 0 draws no shadows
    float shadowDistance;  // metres from the camera that receive shadows
    int pixelLightCount;
    int antiAliasing;  // MSAA samples on the screen target (0, 2, 4), when supported
    // A soft light filters four shadow-map taps instead of one (each a 2 × 2 compare): below
    // this level the software rasteriser cannot afford the fill.
    bool softShadows = false;
};

class QualitySettings {
public:
    static constexpr int kLevelCount = 6;
    static int GetQualityLevel();
    // Clamped to 0..5.
    static void SetQualityLevel(int level);
    static const QualityLevel& Current();
    static const QualityLevel& Level(int level);

    // Whether the GL driver rasterises on the CPU (llvmpipe, softpipe, swrast): the GL renderer
    // says so while it exists, and the game's first-run defaults read it.
    static void SetSoftwareRasteriser(bool on);
    static bool SoftwareRasteriser();
    // True for the GL_RENDERER strings of Mesa's software drivers.
    static bool IsSoftwareRendererName(const char* glRenderer);
};

}  // namespace furrow
