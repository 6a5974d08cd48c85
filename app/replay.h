// Replays: a level drive as the input the game consumed, frame by frame, with everything the
// level read at its start, so that running it again gives the same drive bit for bit.
//
// File layout (little-endian): "FRRP", u16 format version, the build's identity, the scene, the
// clock and physics leftover at the level's start, the local date, every stored value, the
// result (outcome, stars, collisions, time, the vehicle's end pose), a pose check every second,
// (from format 2) the drawn pose of the tractor and its trailer about ten times a second for the
// ghost and the success panel's replay, the frame stream, then an FNV-1a checksum of everything
// before it. The frame stream holds, per frame, its events (keys, pointer, scroll, touches, text,
// game pad, scripted driving, the autopilot switch, button clicks) and an end mark that carries the
// frame time when it changed.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"
#include "core/prefs.h"
#include "missions/ghost_track.h"
#include "packages/vehicle/input_manager.h"

namespace furrow {

class Engine;

// This build's identity: a replay of another build may play differently and is refused.
const std::string& ReplayBuildId();

struct ReplayResult {
    int32_t outcome = 0;  // 0 none (the level was left), 1 passed, 2 failed
    int32_t stars = 0;
    int32_t collisions = 0;
    float time = 0;  // game seconds from the level's start to its outcome
    Vec3 position;
    Quat rotation;
};

struct ReplayCheck {  // the vehicle's position at a frame
    uint32_t frame = 0;
    Vec3 position;
};

struct Replay {
    static constexpr uint16_t kVersion = 2;
    // Format 1 files still read, with no poses (so with no ghost).
    static constexpr uint16_t kOldestVersion = 1;
    uint16_t version = kVersion;  // the format the file was written in
    std::string buildId;
    std::string scene;
    double gameTime = 0, unscaledTime = 0;
    int64_t frameCount = 0;
    float accumulator = 0;
    std::string date;  // the local date the game saw (empty: none pinned)
    int32_t levelId = 0;
    int32_t levelType = -1;  // 0 with a trailer, 1 without, as the level woke; -1 unknown
    std::map<std::string, PrefValue> store;
    ReplayResult result;
    std::vector<ReplayCheck> checks;
    GhostTrack poses;
    uint32_t frames = 0;
    std::vector<uint8_t> stream;
};

// The whole file's bytes.
std::vector<uint8_t> WriteReplay(const Replay& replay);
// False with `error` set (a sentence) for anything that is not a whole, intact replay of a known
// version; another build's replay reads, and the caller decides.
bool ReadReplay(const uint8_t* data, size_t size, Replay& out, std::string& error);
bool ReadReplayFile(const std::string& path, Replay& out, std::string& error);

// Records every level drive of an engine: starts when a scene with a level manager becomes
// active, stops when the level's outcome is decided or the scene goes, and hands the finished
// replay to `onFinished`. The frame stream is reserved at the start, so a drive records without
// allocating.
class ReplayRecorder {
public:
    explicit ReplayRecorder(Engine& engine);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Between frames: input that does not pass through the input state (`furrow sim`).
    void NoteDrive(float throttle, float steer, float brake, float handbrake);
    void NoteDriveCleared();
    void NoteAutopilot(bool on);
    void NoteClick(const std::string& path);
    void NotePref(const std::string& key, const PrefValue& value);
    // Where the game pad is read once a frame (the window); the input manager sees that value.
    void SetPadReader(std::function<vehicle::GamepadInput()> reader) {
        padReader_ = std::move(reader);
    }

    bool IsRecording() const { return recording_; }
    std::function<void(Replay&)> onFinished;

private:
    void SceneActivated(const std::string& name);
    void FrameBegin(float seconds);
    void SamplePose();
    void Finish();
    void Put(const void* bytes, size_t n);
    void PutTag(uint8_t tag) { Put(&tag, 1); }

    Engine& engine_;
    int hookFrame_ = 0, hookScene_ = 0;
    bool recording_ = false;
    bool isLevel_ = false;
    Replay replay_;
    float lastDelta_ = -1;
    vehicle::GamepadInput pad_, recordedPad_;
    std::function<vehicle::GamepadInput()> padReader_;
    std::vector<uint8_t> between_;  // events noted since the last frame
};

// The level type the drive was played in (as its level woke; for a format 1 file the stored
// "LevelType" it started with): 0 with a trailer, 1 without.
int ReplayLevelType(const Replay& replay);
// The file name of the best drive of a level: best-level<N>.replay for a tractor-only level,
// best-trailer-level<N>.replay for a trailer level (the two groups number their levels alike).
std::string BestReplayName(int level, int type);
// Keeps a finished drive in `folder`: the best drive of each level under BestReplayName (a
// pass beats a fail, then more stars, then less time), every other as drive-<time>.replay, the
// oldest removed beyond `keep`. Returns the path written, empty (logged) when writing failed.
std::string StoreReplay(const Replay& replay, const std::string& folder, int keep = 20);

// The poses of the best drive of a level kept in `folder`, for its ghost; null (logged when the
// file is there but unreadable or holds no poses) when there is none.
std::shared_ptr<const GhostTrack> BestGhostTrack(const std::string& folder, int level, int type);

// Plays a replay on `engine` (a fresh one, made for it): restores the store, the clock and the
// scene, then runs its frames. `onFrame` runs after each frame with its index.
struct ReplayRun {
    ReplayResult result;
    std::vector<ReplayCheck> checks;
    uint32_t framesRun = 0;
};
bool PlayReplay(Engine& engine, const Replay& replay, ReplayRun& run, std::string& error,
                const std::function<void(uint32_t)>& onFrame = {});
// The first difference between a recorded and a replayed result, or empty when they are equal.
std::string FirstReplayDifference(const Replay& recorded, const ReplayRun& replayed);

}  // namespace furrow
