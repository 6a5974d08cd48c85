// NullRenderer: the headless render backend. Draws nothing; drops the frame's immediate draws.
#pragma once
#include "core/engine.h"
#include "engine/render/graphics.h"

namespace furrow {

class NullRenderer : public RenderBackend {
public:
    void Render() override { Graphics::ClearQueue(); }
};

}  // namespace furrow
