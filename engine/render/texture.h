// Textures the renderer samples or draws into: CPU-side images and render textures.
//
// Both are plain data held by shared_ptr; the GL renderer uploads (or allocates) them on first
// use and again after their Version() changes, and frees its copy once the last shared_ptr goes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"

namespace furrow {

enum class FilterMode { Point, Bilinear };

class Texture : public std::enable_shared_from_this<Texture> {
public:
    virtual ~Texture() = default;
    int Width() const { return width_; }
    int Height() const { return height_; }
    FilterMode filterMode = FilterMode::Bilinear;
    std::string name;  // for logs and tools only
    uint32_t Version() const { return version_; }

protected:
    int width_ = 0;
    int height_ = 0;
    uint32_t version_ = 1;
};

// An RGBA8 image; rows bottom-up (row 0 is v = 0).
class Texture2D : public Texture {
public:
    Texture2D(int width, int height);
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);
    void Fill(Color32 c);
    const std::vector<Color32>& Pixels() const { return pixels_; }
    // Call after changing pixels so the renderer uploads them again.
    void Apply() { ++version_; }

private:
    std::vector<Color32> pixels_;
};

// A colour target with an optional depth buffer (bits 0, 16 or 24) that a camera draws into.
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depthBits = 24);
    int DepthBits() const { return depthBits_; }
    // Sizes below 1 are clamped to 1. Contents are undefined after a resize.
    void Resize(int width, int height);
    // The largest side the GL can attach as colour and depth (the GL renderer sets it at start;
    // 2048, the least any GLES 3 driver offers, until then).
    static int MaxSize();
    static void SetMaxSize(int size);

    // Sampled through a copy the GL renderer takes at the start of each frame after one that
    // drew into it: whatever samples it shows the previous frame's picture. A software
    // rasteriser otherwise waits for all the rasterising queued so far before a draw that
    // samples a drawn-into texture, so a HUD map sampled after the scene costs the main thread
    // the whole scene's fill.
    bool sampledFrameLate = false;

private:
    int depthBits_;
};

}  // namespace furrow
