// The static facades over the current engine: Time, Screen, Application.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

#include "core/engine.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/time.h"

extern char** environ;

namespace furrow {

float Time::GameTime() { return static_cast<float>(Engine::Current().TimeData().gameTime); }
double Time::GameTimeExact() { return Engine::Current().TimeData().gameTime; }
float Time::UnscaledTime() { return static_cast<float>(Engine::Current().TimeData().unscaledTime); }
float Time::Delta() { return Engine::Current().TimeData().delta; }
float Time::UnscaledDelta() { return Engine::Current().TimeData().unscaledDelta; }
float Time::FixedDelta() { return Engine::Current().TimeData().fixedDelta; }
void Time::SetFixedDelta(float seconds) {
    if (seconds > 0.0001f && seconds < 1.0f) Engine::Current().TimeData().fixedDelta = seconds;
}
float Time::Scale() { return Engine::Current().TimeData().scale; }
void Time::SetScale(float scale) {
    if (!(scale >= 0)) scale = 0;
    Engine::Current().TimeData().scale = std::min(scale, 100.0f);
}
int64_t Time::FrameCount() { return Engine::Current().TimeData().frameCount; }
bool Time::InPhysicsStep() { return Engine::Current().TimeData().inPhysicsStep; }

int Screen::Width() { return Engine::Current().ScreenWidth(); }
int Screen::Height() { return Engine::Current().ScreenHeight(); }
bool Screen::FullScreen() { return Engine::Current().FullScreen(); }
void Screen::SetResolution(int width, int height, bool fullScreen) {
    Engine::Current().SetResolution(width, height, fullScreen);
}

namespace {
// Spawns the desktop's opener directly (no shell), and reaps it so no zombie is left.
bool SpawnOpener(const std::string& url) {
    const char* opener = "xdg-open";
    char* argv[] = {const_cast<char*>(opener), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("No program to open " + url + " was found.");
        return false;
    }
    int status = 0;
    waitpid(pid, &status, WNOHANG);
    return true;
}
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener = SpawnOpener;
    return opener;
}
}  // namespace

void Application::Quit() { Engine::Current().RequestQuit(); }

bool Application::IsSafeUrl(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        std::string p = prefix;
        if (url.size() <= p.size()) return false;
        return std::equal(p.begin(), p.end(), url.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

bool Application::OpenURL(const std::string& url) {
    if (!IsSafeUrl(url)) {
        Log::Warning("Refused to open \"" + url + "\": only http and https addresses are opened.");
        return false;
    }
    return Opener()(url);
}

void Application::SetUrlOpener(std::function<bool(const std::string&)> opener) {
    Opener() = opener ? std::move(opener) : std::function<bool(const std::string&)>(SpawnOpener);
}

bool Application::IsDeveloperMode() { return Engine::HasCurrent() && Engine::Current().Options().developerMode; }

}  // namespace furrow
