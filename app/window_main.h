// `furrow play` in a window: opens it, runs the game's frames and presents them.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace furrow {

// Options: --windowed (default) | --fullscreen, --resolution WxH (render size, stretched to the
// window), --render-scale P (render at P × the window, P in (0, 2] or a percentage "50%"),
// --vsync off|on|adaptive, --prefs FILE, --dev, --frames N (stop after N frames; for checks).
// `draw(w, h)` draws one frame into the bound screen framebuffer of w × h render pixels; without
// it frames are cleared to one colour. Returns the process exit code (2 for a bad option).
int RunWindowed(const std::vector<std::string>& args, std::function<void(int w, int h)> draw = {});

}  // namespace furrow
