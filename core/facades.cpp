// The static facades over the current engine: Time, Screen, Application.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <thread>

#include "core/engine_internal.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/time.h"

extern char** environ;

namespace furrow {

float Time::GameTime() {
    return static_cast<float>(Engine::Current().TimeData().gameTime);
}
float Time::SinceLevelLoad() {
    const TimeState& t = Engine::Current().TimeData();
    return static_cast<float>(t.gameTime - t.levelLoadTime);
}
double Time::GameTimeExact() {
    return Engine::Current().TimeData().gameTime;
}
float Time::UnscaledTime() {
    return static_cast<float>(Engine::Current().TimeData().unscaledTime);
}
float Time::Delta() {
    return Engine::Current().TimeData().delta;
}
float Time::UnscaledDelta() {
    return Engine::Current().TimeData().unscaledDelta;
}
float Time::FixedDelta() {
    return Engine::Current().TimeData().fixedDelta;
}
void Time::SetFixedDelta(float seconds) {
    if (seconds > 0.0001f && seconds < 1.0f)
        EngineInternal::Current().TimeData().fixedDelta = seconds;
}
float Time::Scale() {
    return Engine::Current().TimeData().scale;
}
void Time::SetScale(float scale) {
    if (!(scale >= 0)) scale = 0;
    EngineInternal::Current().TimeData().scale = std::min(scale, 100.0f);
}
int64_t Time::FrameCount() {
    return Engine::Current().TimeData().frameCount;
}
bool Time::InPhysicsStep() {
    return Engine::Current().TimeData().inPhysicsStep;
}

int Screen::Width() {
    return Engine::Current().ScreenWidth();
}
int Screen::Height() {
    return Engine::Current().ScreenHeight();
}
bool Screen::FullScreen() {
    return Engine::Current().FullScreen();
}
void Screen::SetResolution(int width, int height, bool fullScreen) {
    Engine::Current().SetResolution(width, height, fullScreen);
}

namespace {
// Spawns the desktop's opener directly (no shell). The opener may run for as long as the page
// is open, so a thread of its own waits for that one child and reaps it when it ends: the game
// never blocks on it, no child is left defunct, and no signal disposition is touched (a SIGCHLD
// handler would take other children's exits too).
bool SpawnOpener(const std::string& url) {
    // The system caps one argument far below what a string can hold; say so rather than
    // blaming a missing program.
    constexpr size_t kMaxUrlBytes = 32 * 1024;
    if (url.size() > kMaxUrlBytes) {
        Log::Warning("Refused to open an address of " + std::to_string(url.size()) +
                     " bytes: it is too long (at most " + std::to_string(kMaxUrlBytes) + ").");
        return false;
    }
    const char* opener = "xdg-open";
    char* argv[] = {const_cast<char*>(opener), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("No program to open " + url + " was found.");
        return false;
    }
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: reap now if it is done already, else it stays until the game ends.
        int status = 0;
        waitpid(pid, &status, WNOHANG);
    }
    return true;
}
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener = SpawnOpener;
    return opener;
}
}  // namespace

void Application::Quit() {
    Engine::Current().RequestQuit();
}

bool Application::IsSafeUrl(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        std::string p = prefix;
        if (url.size() <= p.size()) return false;
        // Schemes are case-insensitive: "HTTPS://" and "Http://" are web addresses too.
        return std::equal(p.begin(), p.end(), url.begin(), [](char lower, char c) {
            return std::tolower(static_cast<unsigned char>(c)) == lower;
        });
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

namespace {
std::string& DateOverride() {
    static std::string date;
    return date;
}
}  // namespace

std::string Application::LocalDate() {
    if (!DateOverride().empty()) return DateOverride();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y%m%d", &local);
    return buffer;
}

int Application::LocalMinutes() {
    if (!DateOverride().empty())
        return (12 * 60 + static_cast<int>(std::max(Time::UnscaledTime(), 0.0f) / 60)) % 1440;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 60 + local.tm_min;
}

bool Application::IsValidDate(const std::string& d) {
    if (d.size() != 8 ||
        !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int year = std::stoi(d.substr(0, 4)), month = std::stoi(d.substr(4, 2)),
        day = std::stoi(d.substr(6, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool Application::SetLocalDate(const std::string& yyyymmdd) {
    if (!yyyymmdd.empty() && !IsValidDate(yyyymmdd)) return false;
    DateOverride() = yyyymmdd;
    return true;
}

bool Application::IsDeveloperMode() {
    return Engine::HasCurrent() && Engine::Current().Options().developerMode;
}

}  // namespace furrow
