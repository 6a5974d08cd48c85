// The screen and the application around the game.
#pragma once
#include <functional>
#include <string>

namespace furrow {

class Screen {
public:
    // The current render resolution in pixels (the native size until SetResolution is called).
    static int Width();
    static int Height();
    static bool FullScreen();
    // Renders at width × height from now on, scaled to the window (as a phone does). Sizes below
    // 1 are refused (logged) and leave the resolution alone.
    static void SetResolution(int width, int height, bool fullScreen);
};

class Application {
public:
    // Asks the application to end after the current frame.
    static void Quit();
    // Opens an outside page. Only http:// and https:// addresses without spaces or control
    // characters are opened (others are logged and refused); the opener is spawned without a
    // shell. Returns whether the address was handed to the opener.
    static bool OpenURL(const std::string& url);
    // Replaces the opener (tests and `furrow sim` record instead of spawning).
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);
    static bool IsSafeUrl(const std::string& url);
    // Today's local calendar date as "yyyyMMdd" (or the date set for a scenario run).
    static std::string LocalDate();
    // "" goes back to the real clock. Returns false (and changes nothing) for a malformed date.
    static bool SetLocalDate(const std::string& yyyymmdd);
    static bool IsValidDate(const std::string& yyyymmdd);
    // The local time of day in minutes since midnight, 0 to 1439. With a date set for a scenario
    // run it is noon plus the unscaled time the game has run, so such runs repeat exactly.
    static int LocalMinutes();
    // The developer keys that change or wipe saved data act only in developer mode.
    static bool IsDeveloperMode();
};

}  // namespace furrow
