// `furrow play` in a window: opens it, runs the game's frames and presents them.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace furrow {

// Options: those of ParsePlayOptions (app/command_line.h). `draw(w, h)` draws one frame into the
// bound screen framebuffer of w × h render pixels; without it frames are cleared to one colour.
// Returns the process exit code (2 for a bad option).
int RunWindowed(const std::vector<std::string>& args, std::function<void(int w, int h)> draw = {});

}  // namespace furrow
