// Where a game's frames go: nowhere (headless), an offscreen GL target (pictures for `furrow sim
// --render` and the demo), or a window. Owns the GL renderer and, offscreen, its context.
#pragma once
#include <memory>
#include <string>

namespace furrow {

class Engine;

// The folder F12 pictures go to: the one holding the store at `prefsPath`, or the current folder
// when the path names no folder (`--prefs prefs.sqlite`), never the root.
std::string ScreenshotFolder(const std::string& prefsPath);

class FrameOutput {
public:
    FrameOutput();
    ~FrameOutput();

    // Headless: a renderer that draws nothing.
    void UseNull(Engine& engine);
    // Offscreen GL; false (with Error()) when no GL context can be made here.
    bool UseOffscreen(Engine& engine);
    // The GL context of a window is current; frames are scaled into `framebuffer`.
    bool UseCurrentContext(Engine& engine, int width, int height, unsigned framebuffer);
    void SetPresentTarget(int width, int height, unsigned framebuffer);

    // Offscreen or in a window: frames go to the null renderer while drawing is off (a drive
    // between two pictures runs at headless speed); the GL renderer draws again once it is on.
    void SetDrawing(bool on);
    // Writes the last frame as a PNG; false when there is no GL output or the write failed.
    bool Screenshot(const std::string& path) const;
    bool HasPictures() const;
    // Waits until the GL has drawn everything asked of it so far (for timing).
    void Finish() const;
    int DrawCalls() const;
    const std::string& Error() const { return error_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace furrow
