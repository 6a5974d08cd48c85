/*
 * Keeps sizes at 1 or more and pixel access in bounds, and raises a render texture's version when
 * its size really changes.
 */
#include "engine/render/texture.h"

#include <algorithm>

namespace furrow {

Texture2D::Texture2D(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    pixels_.assign(static_cast<size_t>(width_) * height_, Color32{255, 255, 255, 255});
}

// Outside coordinates read the nearest edge pixel, whereas SetPixel drops them. The clamp needs a
// size of at least 1, which the constructor ensures.
Color32 Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

// Leaves the version alone, as SetPixel does; the caller runs Apply once after a batch of changes.
void Texture2D::Fill(Color32 c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
}

RenderTexture::RenderTexture(int width, int height, int depthBits) : depthBits_(depthBits) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void RenderTexture::Resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // Compared after clamping, so asking for 0 × 0 on a 1 × 1 target changes nothing and causes no
    // new allocation.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    ++version_;
}

namespace {
int& MaxRenderTextureSize() {
    static int size = 2048;
    return size;
}
}  // namespace

int RenderTexture::MaxSize() {
    return MaxRenderTextureSize();
}

void RenderTexture::SetMaxSize(int size) {
    MaxRenderTextureSize() = std::max(1, size);
}

}  // namespace furrow
