// The keys the game keeps in the store, in one list. Scenes hand nothing to each other but these
// values, so every writer and reader of a key must spell it alike: they take it from here.
//
// The spellings and the meaning of the values are stored data, kept by every saved game: never
// rename a key or renumber a value. Composite keys join fixed words and decimal indices with no
// separator and no leading zeros ("Truck" and vehicle 2 give "Truck2"; vehicle 12, "Exhaust" and
// item 3 give "12Exhaust3").
#pragma once
#include <cstdint>
#include <string>

#include "core/prefs.h"

namespace furrow::keys {

// Progress and level choice (int): levels open (level L is open when L < it), the level to play,
// 0 to play with a trailer and 1 without; stars earned on a level (3, 2 or 1).
inline constexpr char kTruckLevelNum[] = "TruckLevelNum";
inline constexpr char kTruckLevelID[] = "TruckLevelID";
inline constexpr char kLevelType[] = "LevelType";
inline std::string Star(int level) {
    return "Star" + std::to_string(level);
}
// float: the best time left on a timed level, as minutes and seconds.
inline std::string TruckMinutes(int level) {
    return "TruckMinutes" + std::to_string(level);
}
inline std::string TruckSeconds(int level) {
    return "TruckSeconds" + std::to_string(level);
}
// float: the shortest drive of a pass of a level, in seconds (the level list shows it).
inline std::string BestTime(int level) {
    return "BestTime" + std::to_string(level);
}

// Advertising state: the PostAdAction below (int); rewarded unlocks used on the date in
// LastAdDate (int); that date, "yyyyMMdd" (string); the game clock from which the next rewarded
// unlock is allowed (float, seconds).
inline constexpr char kAdtypee[] = "adtypee";
inline constexpr char kDailyAdCount[] = "DailyAdCount";
inline constexpr char kLastAdDate[] = "LastAdDate";
inline constexpr char kNextAdAvailableTime[] = "NextAdAvailableTime";

// Vehicle choice and customisation (int): the chosen vehicle; 3 when a vehicle may be chosen;
// a vehicle's upgrade step of each kind (an index into its engine, top-speed and brake tables);
// its paint 0 to 7.
inline constexpr char kTruckID[] = "TruckID";
inline std::string Truck(int vehicle) {
    return "Truck" + std::to_string(vehicle);
}
inline constexpr char kEngine[] = "Engine";
inline constexpr char kSpeed[] = "Speed";
inline constexpr char kBrake[] = "Brake";
inline std::string UpgradeStep(const char* kind, int vehicle) {
    return kind + std::to_string(vehicle);
}
inline std::string TruckColor(const std::string& vehicle) {
    return "TruckColor" + vehicle;  // the paint loader names its vehicle as text
}
inline std::string TruckColor(int vehicle) {
    return TruckColor(std::to_string(vehicle));
}
// Accessory kinds: the accessory shown on a vehicle ("2ExhaustID"), and 3 when an item of a kind
// was bought for a vehicle ("2Exhaust4").
inline constexpr char kExhaust[] = "Exhaust";
inline constexpr char kFlag[] = "Flag";
inline constexpr char kGuard[] = "Guard";
inline constexpr char kHorn[] = "Horn";
inline constexpr char kRing[] = "Ring";
inline constexpr char kRoof[] = "Roof";
inline std::string AccessoryShown(int vehicle, const char* kind) {
    return std::to_string(vehicle) + kind + "ID";
}
inline std::string AccessoryBought(int vehicle, const char* kind, int item) {
    return std::to_string(vehicle) + kind + std::to_string(item);
}

// Statistics and results (int).
inline constexpr char kTotalPassed[] = "TotalPassed";
inline constexpr char kPassedLevels[] = "PassedLevels";
inline constexpr char kTotalFailed[] = "TotalFailed";
inline constexpr char kTotalCollisions[] = "TotalCollisions";
inline constexpr char kCoins[] = "Coins";
inline constexpr char kLevelXP[] = "LevelXP";

// Graphics and display (int): quality level 0 to 5; render resolution step (0 30 %, 1 50 %,
// 2 70 %, 3 100 % of the native size); the native screen size in pixels; 0 shows the camera
// buttons; 3 switches colour grading on. The sun's brightness (float).
inline constexpr char kQuality[] = "Quality";
inline constexpr char kResQuality[] = "ResQuality";
inline constexpr char kOriginalX[] = "OriginalX";
inline constexpr char kOriginalY[] = "OriginalY";
inline constexpr char kCameraMode[] = "cameramode";
inline constexpr char kAmplifyColor[] = "amplifyColor";
inline constexpr char kDirectionalLightBrightness[] = "directionalLightBrightness";
// Shadows on (3) or off (0); with no stored choice the light's own setting stands (int).
inline constexpr char kShadows[] = "Shadows";
// Full screen (3) or windowed (0); with no stored choice the window stays as it opened (int).
inline constexpr char kFullScreen[] = "FullScreen";
// The ghost of a level's best drive shown (3) or not (0); missing, or any other value, shows it
// (int).
inline constexpr char kGhost[] = "Ghost";
// Volumes 0 to 1 (float): all sound, the music group, the effects group.
inline constexpr char kMasterVolume[] = "MasterVolume";
inline constexpr char kMusicVolume[] = "MusicVolume";
inline constexpr char kEffectsVolume[] = "EffectsVolume";
// The chase view's settings (float).
inline constexpr char kTPSDistance[] = "TPSDistance";
inline constexpr char kTPSHeight[] = "TPSHeight";
inline constexpr char kTPSPitch[] = "TPSPitch";
inline constexpr char kTPSOffsetX[] = "TPSOffsetX";
inline constexpr char kTPSOffsetY[] = "TPSOffsetY";
inline constexpr char kTPSOffsetZ[] = "TPSOffsetZ";

// The player's profile: name (string, at most 20 characters of UTF-8), age (int, 1 to 120; 0 or
// missing when not given), the avatar picture (int, an index into the page's pictures).
inline constexpr char kProfileName[] = "ProfileName";
inline constexpr char kProfileAge[] = "ProfileAge";
inline constexpr char kProfileAvatar[] = "ProfileAvatar";

// The first run (int, 3 once done), and the keys it writes that nothing reads.
inline constexpr char kFirstRun[] = "FirstRun";
inline constexpr char kAccelSensibility[] = "accelSensibility";
inline constexpr char kAmbientSound[] = "AmbientSound";
inline constexpr char kSea[] = "Sea";
inline constexpr char kCar0[] = "Car0";
inline constexpr char kBus0[] = "Bus0";
inline constexpr char kCarLevelNum[] = "CarLevelNum";
inline constexpr char kBusLevelNum[] = "BusLevelNum";
inline constexpr char kStartMenu[] = "StartMenu";

}  // namespace furrow::keys

namespace furrow {

// The scene change that follows the next interstitial, stored under keys::kAdtypee. It is never
// cleared: it keeps its last value until a screen writes the next one.
enum class PostAdAction : int32_t {
    None = 0,            // no scene change (also any value the table does not list)
    StartLevel = 1,      // a vehicle was chosen: the level scene
    NextLevel = 2,       // the success screen's continue: the active scene again
    RetryLevel = 3,      // the success screen's retry: the active scene again
    RetryFromPause = 4,  // the pause menu's retry: the active scene again
    ExitToGarage = 5,    // the success screen's or the pause menu's exit: the garage
};

inline bool IsGhostOn(const Prefs& store) {
    return store.GetInt(keys::kGhost, 3) != 0;
}

// Whatever is stored, unchecked: a value outside the table reads as an action the controller does
// not know, and does nothing for.
inline PostAdAction GetPostAdAction(const Prefs& store) {
    return static_cast<PostAdAction>(store.GetInt(keys::kAdtypee));
}
inline void SetPostAdAction(Prefs& store, PostAdAction action) {
    store.SetInt(keys::kAdtypee, static_cast<int32_t>(action));
}

}  // namespace furrow
