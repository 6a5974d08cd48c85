/*
 * Records a level drive as a stream of per-frame input, writes it to a checksummed binary file,
 * reads it back, and plays it again in an engine. ReplayRecorder snapshots the store, clocks and
 * physics accumulator when a scene activates, then appends each recorded frame's events at the
 * frame's beginning, closed by an end tag carrying or repeating the frame time. PlayReplay
 * restores that snapshot, feeds the same events back in the same order and runs the same frame
 * times. Both sides sample the vehicle at the same frames, and FirstReplayDifference compares
 * those samples and the results. StoreReplay ranks a finished drive against the best of its level,
 * and BestGhostTrack takes the ghost's poses from that best file.
 */
#include "app/replay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/engine_internal.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/store_keys.h"
#include "core/time.h"
#include "core/ui.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "missions/parking_manager.h"
#include "packages/vehicle/autopilot.h"

#include "build_id.h"

namespace furrow {
namespace {

constexpr char kMagic[4] = {'F', 'R', 'R', 'P'};
constexpr size_t kMaxText = 4096;
// Bounds the store entry count read from a file, so a damaged number is refused before the loop
// over the entries starts.
constexpr uint32_t kMaxStoreEntries = 100000;
// Recorder and player share this number, so check i belongs to frame 60 * i on both sides: 0, 60,
// 120. Changing it makes replays already on disk differ from their playback.
constexpr uint32_t kCheckEvery = 60;  // frames between two pose checks
// Room for ten minutes at 60 frames a second of keys and pad changes; a longer drive grows it.
constexpr size_t kStreamReserve = 512 * 1024;
// Ten minutes of poses.
constexpr size_t kPoseReserve = 6000;

// These values are stored in files, so an existing number must keep its meaning. A frame is any
// number of event tags followed by one of the two end tags. A new tag needs a case in NextEvent,
// which refuses unknown ones, and one in PlayReplay, whose default branch takes whatever is left
// as the end of a frame.
enum Tag : uint8_t {
    kEndSameDelta = 0x00,
    kEndNewDelta = 0x01,
    kKey = 0x10,
    kPointer = 0x11,
    kScroll = 0x12,
    kTouch = 0x13,
    kText = 0x14,
    kPad = 0x15,
    kDrive = 0x16,
    kDriveClear = 0x17,
    kAutopilot = 0x18,
    kClick = 0x19,
    kPref = 0x1a,  // key, then a value as an int, a float or a text
};

// Xor, then multiply, byte by byte, wrapping in 64 bits. The result is stored at the end of each
// replay, so changing either constant makes existing files fail their check.
uint64_t Fnv1a(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// Builds the file image by appending raw bytes in the machine's own byte order. The static type
// handed to Put decides how many bytes go out, so the reader must ask for exactly the same type;
// hence the casts to uint8_t and uint32_t at the calls.
class Writer {
public:
    std::vector<uint8_t> bytes;
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    template <class T>
    void Put(T v) {
        Raw(&v, sizeof v);
    }
    // A 32-bit byte count, then the bytes without a terminator: "abc" takes 7 bytes.
    void Text(const std::string& s) {
        Put(static_cast<uint32_t>(s.size()));
        Raw(s.data(), s.size());
    }
    void Vec(Vec3 v) { Put(v.x), Put(v.y), Put(v.z); }
    void Rotation(Quat q) { Put(q.x), Put(q.y), Put(q.z), Put(q.w); }
};

// Every read checks that the bytes are there; the first failure sticks.
class Reader {
public:
    Reader(const uint8_t* d, size_t n) : data_(d), size_(n) {}
    bool ok = true;
    // pos_ does not pass size_, so this cannot wrap. Comparing a wanted length with what is left
    // also avoids the overflow that pos_ + n could meet with a huge count from a bad file.
    size_t Left() const { return size_ - pos_; }
    bool Raw(void* out, size_t n) {
        if (!ok || n > Left()) return ok = false;
        // An empty read may come with no buffer at all (an empty table's data()).
        if (n == 0) return true;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    template <class T>
    T Get() {
        // Raw leaves its target untouched on failure, so a failed read gives zeroes. Callers can
        // therefore read a whole group of values and test ok once, but a zero means nothing until
        // ok has been looked at.
        T v{};
        Raw(&v, sizeof v);
        return v;
    }
    // NaN and infinities count as damage here. Values that may legitimately be non-finite, such as
    // stored preferences, are read with Get<float>() instead.
    float Float() {
        float v = Get<float>();
        if (!std::isfinite(v)) ok = false;
        return v;
    }
    std::string Text(size_t limit = kMaxText) {
        uint32_t n = Get<uint32_t>();
        // The length is tested against both the limit and the remaining bytes before the string is
        // built, so a bad count cannot cause a large allocation.
        if (!ok || n > limit || n > Left()) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    Vec3 Vec() {
        Vec3 v;
        v.x = Float(), v.y = Float(), v.z = Float();
        return v;
    }
    Quat Rotation() {
        Quat q;
        q.x = Float(), q.y = Float(), q.z = Float(), q.w = Float();
        return q;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// One event of the frame stream, as read back.
struct Event {
    uint8_t tag = 0;
    // Shared by the tags: a pad's steer, throttle, brake and orbit x, y; a drive's throttle,
    // steer, brake and handbrake; a position's x, y; or a single scroll or frame time in f[0].
    // NextEvent fills just the fields of the current tag, so with a reused Event the others still
    // hold values of earlier events.
    float f[5] = {};
    int32_t i = 0;
    uint8_t b[2] = {};
    std::string text;
    std::string value;
};

// Reads the next event; false on bad data.
bool NextEvent(Reader& r, Event& e) {
    e.tag = r.Get<uint8_t>();
    // Needed before the switch: a failed read yields 0, which is also kEndSameDelta and would pass
    // as a good end of frame.
    if (!r.ok) return false;
    switch (e.tag) {
        case kEndSameDelta:
        case kDriveClear:
            return true;
        case kEndNewDelta:
        case kScroll:
            e.f[0] = r.Float();
            // Scrolling may go either way, but a frame cannot take negative time.
            return r.ok && (e.tag != kEndNewDelta || e.f[0] >= 0);
        case kKey:
            e.b[0] = r.Get<uint8_t>(), e.b[1] = r.Get<uint8_t>();
            // Key value 0 and anything from Key::Count up are refused, which is what makes the
            // cast to Key in PlayReplay valid.
            return r.ok && e.b[0] > 0 && e.b[0] < static_cast<uint8_t>(Key::Count) && e.b[1] <= 1;
        case kPointer:
            e.f[0] = r.Float(), e.f[1] = r.Float();
            return r.ok;
        case kTouch:
            e.i = r.Get<int32_t>(), e.b[0] = r.Get<uint8_t>();
            e.f[0] = r.Float(), e.f[1] = r.Float();
            return r.ok && e.b[0] <= static_cast<uint8_t>(TouchPhase::Canceled);
        case kText:
        case kClick:
            e.text = r.Text();
            return r.ok;
        case kPref:
            e.text = r.Text();
            // The type byte is the index of the value in PrefValue: 0 for int, 1 for float, 2 for
            // text. A larger one reads no value and fails on the return line.
            e.b[0] = r.Get<uint8_t>();
            if (e.b[0] == 0) e.i = r.Get<int32_t>();
            if (e.b[0] == 1) e.f[0] = r.Get<float>();
            if (e.b[0] == 2) e.value = r.Text();
            return r.ok && e.b[0] <= 2;
        case kPad:
            e.b[0] = r.Get<uint8_t>();
            for (float& v : e.f) v = r.Float();
            return r.ok;
        case kDrive:
            for (int k = 0; k < 4; ++k) e.f[k] = r.Float();
            return r.ok;
        case kAutopilot:
            e.b[0] = r.Get<uint8_t>();
            return r.ok && e.b[0] <= 1;
        default:
            return false;
    }
}

// Undoes the bit packing of FrameBegin: flags of 5 (1 + 4) mean connected with changeCamera held,
// and the rest released. Bits above 16 are ignored.
vehicle::GamepadInput PadOf(const Event& e) {
    vehicle::GamepadInput p;
    p.connected = e.b[0] & 1, p.handbrake = e.b[0] & 2, p.changeCamera = e.b[0] & 4;
    p.lookBack = e.b[0] & 8, p.reset = e.b[0] & 16;
    p.steer = e.f[0], p.throttle = e.f[1], p.brake = e.f[2], p.orbit = {e.f[3], e.f[4]};
    return p;
}

// Exact comparison, so the slightest stick movement counts as a change and is recorded. A field
// added to GamepadInput has to be added here, in PadOf and in the packing in FrameBegin, or its
// changes are lost in playback.
bool SamePad(const vehicle::GamepadInput& a, const vehicle::GamepadInput& b) {
    return a.connected == b.connected && a.handbrake == b.handbrake &&
           a.changeCamera == b.changeCamera && a.lookBack == b.lookBack && a.reset == b.reset &&
           a.steer == b.steer && a.throttle == b.throttle && a.brake == b.brake &&
           a.orbit.x == b.orbit.x && a.orbit.y == b.orbit.y;
}

// The player's vehicle as simulated: its centre of mass and orientation (between frames its
// object may show a blend of two steps, which depends on when it is read).
bool VehiclePose(Engine& engine, Vec3& position, Quat& rotation) {
    SceneObject* v = engine.FindWithTag("Player");
    RigidBody* body = v ? v->GetComponent<RigidBody>() : nullptr;
    // Without a tagged vehicle or its body the outputs are left as the caller set them; CheckAt
    // and CurrentResult rely on this and ignore the return value.
    if (!body) return false;
    position = body->WorldCenterOfMass();
    rotation = body->SimulatedRotation();
    return true;
}

// With no vehicle in the scene the position keeps its initial value. Recording and playback both
// do so, and such checks compare equal.
ReplayCheck CheckAt(Engine& engine, uint32_t frame) {
    ReplayCheck check{frame, {}};
    Quat rotation;
    VehiclePose(engine, check.position, rotation);
    return check;
}

ReplayResult CurrentResult(Engine& engine) {
    ReplayResult r;
    if (ParkingManager* m = ParkingManager::Find()) {
        auto outcome = m->GetOutcome();
        r.outcome = outcome == ParkingManager::Outcome::Passed   ? 1
                    : outcome == ParkingManager::Outcome::Failed ? 2
                                                                 : 0;
        r.collisions = m->CollisionCount;
        // A pass loses one star per collision: 0 gives 3 stars, 1 gives 2, 2 gives 1, and 3 or
        // more give none. Any other outcome has no stars.
        r.stars = r.outcome == 1 && r.collisions < 3 ? 3 - r.collisions : 0;
    }
    r.time = Time::SinceLevelLoad();
    VehiclePose(engine, r.position, r.rotation);
    return r;
}

std::string VecText(Vec3 v) {
    char buffer[96];
    // Nine significant digits are enough to tell any two different floats apart, so a difference
    // in the last bit still shows in the message.
    std::snprintf(buffer, sizeof buffer, "[%.9g, %.9g, %.9g]", v.x, v.y, v.z);
    return buffer;
}

}  // namespace

// StoreReplay uses this to decide whether two drives can be ranked against each other: a best
// drive from another build is not a rival.
const std::string& ReplayBuildId() {
    static const std::string id = FURROW_BUILD_ID;
    return id;
}

// The order and types of these writes are the file format, and ReadReplay mirrors them one by one.
// A change here needs a new version number and a branch on it in the reader, as the level type and
// the poses have.
std::vector<uint8_t> WriteReplay(const Replay& replay) {
    Writer w;
    w.Raw(kMagic, 4);
    // The current version goes out even for a replay read from an older format, since its contents
    // are written in the new layout. Such a replay keeps level type -1, which ReadReplay accepts.
    w.Put(Replay::kVersion);
    w.Text(replay.buildId);
    w.Text(replay.scene);
    w.Put(replay.gameTime), w.Put(replay.unscaledTime), w.Put(replay.frameCount);
    w.Put(replay.accumulator);
    w.Text(replay.date);
    w.Put(replay.levelId);
    w.Put(replay.levelType);
    w.Put(static_cast<uint32_t>(replay.store.size()));
    for (const auto& [key, value] : replay.store) {
        w.Text(key);
        w.Put(static_cast<uint8_t>(value.index()));
        if (auto* i = std::get_if<int32_t>(&value)) w.Put(*i);
        if (auto* f = std::get_if<float>(&value)) w.Put(*f);
        if (auto* s = std::get_if<std::string>(&value)) w.Text(*s);
    }
    const ReplayResult& r = replay.result;
    w.Put(r.outcome), w.Put(r.stars), w.Put(r.collisions), w.Put(r.time);
    w.Vec(r.position);
    w.Rotation(r.rotation);
    w.Put(static_cast<uint32_t>(replay.checks.size()));
    for (const ReplayCheck& c : replay.checks) w.Put(c.frame), w.Vec(c.position);
    w.Put(static_cast<uint32_t>(replay.poses.poses.size()));
    for (const GhostPose& p : replay.poses.poses) {
        w.Put(p.time);
        w.Put(static_cast<uint8_t>(p.hasTrailer ? 1 : 0));
        w.Vec(p.tractorPosition), w.Rotation(p.tractorRotation);
        // The flag written before decides whether these seven floats follow, so a pose takes 33
        // bytes without a trailer and 61 with one.
        if (p.hasTrailer) w.Vec(p.trailerPosition), w.Rotation(p.trailerRotation);
    }
    w.Put(replay.frames);
    w.Put(static_cast<uint32_t>(replay.stream.size()));
    w.Raw(replay.stream.data(), replay.stream.size());
    // The sum is computed before Put appends it, so it covers everything ahead of the last 8
    // bytes.
    w.Put(Fnv1a(w.bytes.data(), w.bytes.size()));
    // bytes is a member rather than a local variable, so without the move it would be copied.
    return std::move(w.bytes);
}

// On failure the error is set and out may be partly filled, so its contents count only when this
// returns true.
bool ReadReplay(const uint8_t* data, size_t size, Replay& out, std::string& error) {
    out = Replay{};
    // The shortest input worth looking at holds the magic (4), the version (2) and the checksum
    // (8). This also keeps size - 8 below from wrapping.
    if (size < 4 + 2 + 8 || std::memcmp(data, kMagic, 4) != 0) {
        error = "not a replay file";
        return false;
    }
    uint64_t sum = 0;
    std::memcpy(&sum, data + size - 8, 8);
    // Stops ahead of the checksum, so that at the end the bytes left must be exactly the stream.
    Reader r(data, size - 8);
    char magic[4];
    r.Raw(magic, 4);
    uint16_t version = r.Get<uint16_t>();
    // Tested ahead of the checksum, so that a file of another format is reported as such and not
    // as damaged.
    if (version < Replay::kOldestVersion || version > Replay::kVersion) {
        error = "replay format " + std::to_string(version) + ", this build reads formats " +
                std::to_string(Replay::kOldestVersion) + " to " + std::to_string(Replay::kVersion);
        return false;
    }
    if (Fnv1a(data, size - 8) != sum) {
        error = "the replay file is damaged or cut short (its checksum does not match)";
        return false;
    }
    out.version = version;
    out.buildId = r.Text(256);
    out.scene = r.Text(256);
    out.gameTime = r.Get<double>(), out.unscaledTime = r.Get<double>();
    out.frameCount = r.Get<int64_t>();
    out.accumulator = r.Float();
    out.date = r.Text(16);
    out.levelId = r.Get<int32_t>();
    // Format 1 kept no level type: the stored one the drive started with stands in.
    out.levelType = version >= 2 ? r.Get<int32_t>() : -1;
    if (out.levelType < -1 || out.levelType > 1) r.ok = false;
    // From here on a bad value just clears ok. The loops stop on it, later reads give nothing, and
    // one test before the stream reports the damage.
    uint32_t entries = r.Get<uint32_t>();
    if (!std::isfinite(out.gameTime) || !std::isfinite(out.unscaledTime) || out.gameTime < 0 ||
        out.unscaledTime < 0 || out.frameCount < 0 || out.accumulator < 0 || out.accumulator > 1 ||
        entries > kMaxStoreEntries || (!out.date.empty() && !Application::IsValidDate(out.date)))
        r.ok = false;
    for (uint32_t i = 0; r.ok && i < entries; ++i) {
        std::string key = r.Text();
        // Written in key order, each once.
        if (!out.store.empty() && key <= out.store.rbegin()->first) r.ok = false;
        uint8_t type = r.Get<uint8_t>();
        if (type == 0)
            out.store[key] = r.Get<int32_t>();
        else if (type == 1)
            out.store[key] = r.Get<float>();
        else if (type == 2)
            out.store[key] = r.Text();
        else
            r.ok = false;
    }
    ReplayResult& res = out.result;
    res.outcome = r.Get<int32_t>(), res.stars = r.Get<int32_t>();
    res.collisions = r.Get<int32_t>(), res.time = r.Float();
    res.position = r.Vec();
    res.rotation = r.Rotation();
    uint32_t checks = r.Get<uint32_t>();
    // A check is a 4-byte frame and three 4-byte floats. With 160 bytes left at most 10 checks can
    // follow, so a larger count is refused before anything is stored.
    if (checks > r.Left() / 16) r.ok = false;
    for (uint32_t i = 0; r.ok && i < checks; ++i) {
        ReplayCheck c;
        c.frame = r.Get<uint32_t>();
        c.position = r.Vec();
        out.checks.push_back(c);
    }
    uint32_t poses = version >= 2 ? r.Get<uint32_t>() : 0;
    // The smallest pose is a time, a flag and the tractor's seven numbers.
    if (poses > r.Left() / 33) r.ok = false;
    // The count is known to fit the file by now, so a damaged number cannot reserve a huge block.
    if (r.ok) out.poses.poses.reserve(poses);
    for (uint32_t i = 0; r.ok && i < poses; ++i) {
        GhostPose p;
        // An unset ok after any of these reads ends the loop, so a half-read pose may be appended
        // but the file is then refused.
        p.time = r.Float();
        uint8_t flags = r.Get<uint8_t>();
        p.hasTrailer = flags == 1;
        p.tractorPosition = r.Vec(), p.tractorRotation = r.Rotation();
        if (p.hasTrailer) p.trailerPosition = r.Vec(), p.trailerRotation = r.Rotation();
        // In rising time from the level's start.
        if (flags > 1 || p.time < 0 ||
            (!out.poses.poses.empty() && p.time < out.poses.poses.back().time))
            r.ok = false;
        out.poses.poses.push_back(p);
    }
    out.frames = r.Get<uint32_t>();
    uint32_t streamSize = r.Get<uint32_t>();
    // Equality, not just enough bytes: anything extra between the stream and the checksum is an
    // error too.
    if (!r.ok || streamSize != r.Left()) {
        error = "the replay file is damaged (its parts do not add up)";
        return false;
    }
    out.stream.resize(streamSize);
    r.Raw(out.stream.data(), streamSize);
    // The whole stream is checked now, so playing it meets no surprise.
    Reader s(out.stream.data(), out.stream.size());
    uint32_t frames = 0;
    Event e;
    while (s.Left() > 0) {
        if (!NextEvent(s, e)) {
            error =
                "the replay file is damaged (a bad event in frame " + std::to_string(frames) + ")";
            return false;
        }
        // Just the end tags advance the count, so it is also the number of the frame the next
        // event belongs to, as the error text above uses it.
        if (e.tag == kEndSameDelta || e.tag == kEndNewDelta) ++frames;
    }
    if (frames != out.frames) {
        error = "the replay file is damaged (" + std::to_string(frames) + " frames of " +
                std::to_string(out.frames) + ")";
        return false;
    }
    return true;
}

bool ReadReplayFile(const std::string& path, Replay& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return ReadReplay(bytes.data(), bytes.size(), out, error);
}

// ---- recording ---------------------------------------------------------------------------------

ReplayRecorder::ReplayRecorder(Engine& engine) : engine_(engine) {
    hookScene_ =
        engine_.AddSceneActivatedHook([this](const std::string& name) { SceneActivated(name); });
    hookFrame_ = engine_.AddFrameBeginHook([this](float seconds) { FrameBegin(seconds); });
    between_.reserve(4096);
    // The game reads the pad from pad_, which FrameBegin refreshes once per frame, and not from
    // the device. What the vehicle sees is thus the very state that gets recorded, even when the
    // device changes in mid-frame.
    vehicle::InputManager::SetGamepadSource([this] { return pad_; });
}

ReplayRecorder::~ReplayRecorder() {
    // A run that stops right after the outcome (the end of a sim script) keeps its drive too.
    if (recording_) Finish();
    // The source and both hooks capture this, so they have to be gone before the recorder is; for
    // the same reason the engine must outlive it.
    vehicle::InputManager::SetGamepadSource(nullptr);
    engine_.RemoveFrameBeginHook(hookFrame_);
    engine_.RemoveSceneActivatedHook(hookScene_);
}

// Appends straight to the frame stream. Things that happen between frames go through between_
// instead, and FrameBegin moves them here.
void ReplayRecorder::Put(const void* bytes, size_t n) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    replay_.stream.insert(replay_.stream.end(), b, b + n);
}

namespace {

void PutBetween(std::vector<uint8_t>& to, const void* bytes, size_t n) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    to.insert(to.end(), b, b + n);
}

void PutBetween(std::vector<uint8_t>& to, const std::string& text) {
    // NextEvent refuses text longer than kMaxText and with it the whole file, so a 5000-byte text
    // is cut to 4096 here.
    uint32_t n = static_cast<uint32_t>(std::min(text.size(), kMaxText));
    PutBetween(to, &n, sizeof n);
    PutBetween(to, text.data(), n);
}

}  // namespace

// Held in between_ until the next frame begins, like the other notes below. The order throttle,
// steer, brake, handbrake is the one PlayReplay passes on to SetScriptedInput.
void ReplayRecorder::NoteDrive(float throttle, float steer, float brake, float handbrake) {
    between_.push_back(kDrive);
    for (float v : {throttle, steer, brake, handbrake}) PutBetween(between_, &v, sizeof v);
}

void ReplayRecorder::NoteDriveCleared() {
    between_.push_back(kDriveClear);
}

void ReplayRecorder::NoteAutopilot(bool on) {
    between_.push_back(kAutopilot);
    between_.push_back(on ? 1 : 0);
}

void ReplayRecorder::NoteClick(const std::string& path) {
    between_.push_back(kClick);
    PutBetween(between_, path);
}

void ReplayRecorder::NotePref(const std::string& key, const PrefValue& value) {
    between_.push_back(kPref);
    PutBetween(between_, key);
    between_.push_back(static_cast<uint8_t>(value.index()));
    if (auto* i = std::get_if<int32_t>(&value)) PutBetween(between_, i, sizeof *i);
    if (auto* f = std::get_if<float>(&value)) PutBetween(between_, f, sizeof *f);
    if (auto* s = std::get_if<std::string>(&value)) PutBetween(between_, *s);
}

void ReplayRecorder::SceneActivated(const std::string& name) {
    // The previous scene's drive has to be handed over before replay_ is reset below.
    if (recording_) Finish();
    // What the level will read: the store and the clock as they stand before its first hook.
    replay_ = Replay{};
    replay_.buildId = ReplayBuildId();
    replay_.scene = name;
    const TimeState& t = engine_.TimeData();
    // PlayReplay puts these clocks and the accumulator back before it loads the scene, so physics
    // steps fall in the same frames as they did while recording.
    replay_.gameTime = t.gameTime;
    replay_.unscaledTime = t.unscaledTime;
    replay_.frameCount = t.frameCount;
    replay_.accumulator = EngineInternal(engine_).PhysicsAccumulator();
    replay_.date = Application::LocalDate();
    replay_.store = engine_.Store().All();
    replay_.stream.reserve(kStreamReserve);
    replay_.checks.reserve(kStreamReserve / 64);
    replay_.poses.poses.reserve(kPoseReserve);
    // No frame time is negative, so the first frame cannot match this and stores its time in full.
    // PlayReplay starts with a delta of 0 and depends on that.
    lastDelta_ = -1;
    // The same state PlayReplay starts from: a pad still at its defaults needs no event, and any
    // other is written in the first frame.
    recordedPad_ = vehicle::GamepadInput{};
    // Every scene records from its start; only one that turns out to be a level is kept (its
    // manager may wake a few frames in).
    recording_ = true;
    isLevel_ = false;
}

void ReplayRecorder::FrameBegin(float seconds) {
    if (padReader_) pad_ = padReader_();
    if (!recording_) {
        // Notes made while nothing is recorded are dropped, or they would turn up in the first
        // frame of a later recording.
        between_.clear();
        return;
    }
    ParkingManager* manager = ParkingManager::Find();
    if (manager && !isLevel_) {
        isLevel_ = true;
        replay_.levelId = manager->LevelId();
        replay_.levelType = engine_.Store().GetInt(keys::kLevelType) == 1 ? 1 : 0;
    }
    // The drive ends at the first frame start where the outcome is known or the manager is gone.
    // The frame about to run is not part of it.
    if (isLevel_ && (!manager || manager->GetOutcome() != ParkingManager::Outcome::None)) {
        Finish();
        between_.clear();
        return;
    }
    if (replay_.frames % kCheckEvery == 0)
        replay_.checks.push_back(CheckAt(engine_, replay_.frames));
    SamplePose();
    // Notes go ahead of the queued input because they happened before this frame; playback applies
    // events in stream order.
    Put(between_.data(), between_.size());
    between_.clear();
    const InputState& in = engine_.InputData();
    for (const InputState::KeyEvent& k : in.QueuedKeys()) {
        uint8_t bytes[3] = {kKey, static_cast<uint8_t>(k.key), static_cast<uint8_t>(k.down)};
        Put(bytes, 3);
    }
    Vec2 pointer;
    if (in.QueuedPointerMove(pointer)) {
        PutTag(kPointer);
        Put(&pointer.x, 4), Put(&pointer.y, 4);
    }
    if (float scroll = in.QueuedScroll(); scroll != 0) {
        PutTag(kScroll);
        Put(&scroll, 4);
    }
    for (const InputState::TouchEvent& t : in.QueuedTouches()) {
        PutTag(kTouch);
        uint8_t phase = static_cast<uint8_t>(t.phase);
        Put(&t.fingerId, 4), Put(&phase, 1), Put(&t.position.x, 4), Put(&t.position.y, 4);
    }
    if (const std::string& text = in.QueuedText(); !text.empty()) {
        PutTag(kText);
        uint32_t n = static_cast<uint32_t>(text.size());
        Put(&n, 4), Put(text.data(), n);
    }
    // A pad event is written just on a change, and PlayReplay holds the last state until the next
    // one.
    if (!SamePad(pad_, recordedPad_)) {
        recordedPad_ = pad_;
        PutTag(kPad);
        uint8_t flags = (pad_.connected ? 1 : 0) | (pad_.handbrake ? 2 : 0) |
                        (pad_.changeCamera ? 4 : 0) | (pad_.lookBack ? 8 : 0) |
                        (pad_.reset ? 16 : 0);
        Put(&flags, 1);
        for (float v : {pad_.steer, pad_.throttle, pad_.brake, pad_.orbit.x, pad_.orbit.y})
            Put(&v, 4);
    }
    // Exact equality keeps the playback bit for bit the same. At a steady 1/60 s the first frame
    // spends 5 bytes on its end (tag and float) and each following one a single byte.
    if (seconds == lastDelta_) {
        PutTag(kEndSameDelta);
    } else {
        PutTag(kEndNewDelta);
        Put(&seconds, 4);
        lastDelta_ = seconds;
    }
    ++replay_.frames;
}

// The simulated pose of the tractor and trailer (what their transforms hold at a frame's start),
// stamped with the physics clock since the level's start. Their bodies are drawn blended one
// fixed step behind the frame's time, which is where a ghost shows the track.
void ReplayRecorder::SamplePose() {
    const TimeState& t = engine_.TimeData();
    const PhysicsWorld* world = PhysicsWorld::Current();
    // Without a physics world the game clock stands in.
    const double clock = world ? world->SimulatedTime() : t.gameTime;
    // Subtracted as doubles and narrowed afterwards, so a long session before the level costs no
    // precision. A negative result is skipped below, since ReadReplay refuses a pose with a
    // negative time.
    const float since = static_cast<float>(clock - t.levelLoadTime);
    std::vector<GhostPose>& poses = replay_.poses.poses;
    // A little slack, so that steps of 0.02 s sample every fifth step despite rounding.
    if (since < 0 || (!poses.empty() && since < poses.back().time + GhostTrack::kInterval - 1e-4f))
        return;
    GhostPose pose;
    // When there is no pose to take, nothing is appended and the next frame tries again.
    if (CurrentGhostPose(since, pose)) poses.push_back(pose);
}

void ReplayRecorder::Finish() {
    recording_ = false;
    replay_.result = CurrentResult(engine_);
    // Scenes without a level manager and drives of no frames are dropped here. The receiver gets a
    // reference to replay_, which is reset right afterwards, so it must copy whatever it wants to
    // keep.
    if (onFinished && isLevel_ && replay_.frames > 0) onFinished(replay_);
    replay_ = Replay{};
}

// ---- keeping -----------------------------------------------------------------------------------

int ReplayLevelType(const Replay& replay) {
    // An unknown type (-1, from format 1) falls back to the preference saved with the drive; a
    // missing one, one that is not an int or any value but 1 counts as 0.
    if (replay.levelType == 0 || replay.levelType == 1) return replay.levelType;
    auto it = replay.store.find(keys::kLevelType);
    const int32_t* type = it == replay.store.end() ? nullptr : std::get_if<int32_t>(&it->second);
    return type && *type == 1 ? 1 : 0;
}

std::string BestReplayName(int level, int type) {
    // Level 3 gives "best-level3.replay" for type 1 and "best-trailer-level3.replay" for any other
    // type.
    return (type == 1 ? "best-level" : "best-trailer-level") + std::to_string(level) + ".replay";
}

namespace {

// Better: a pass over a fail over a drive left, then more stars, then less time.
bool Better(const ReplayResult& a, const ReplayResult& b) {
    // Outcome numbers are not in order of merit (1 passed, 2 failed, 0 undecided), so they are
    // mapped to 2, 1 and 0 first. A complete tie returns false, which leaves the existing best in
    // place.
    auto rank = [](int outcome) { return outcome == 1 ? 2 : outcome == 2 ? 1 : 0; };
    if (rank(a.outcome) != rank(b.outcome)) return rank(a.outcome) > rank(b.outcome);
    if (a.stars != b.stars) return a.stars > b.stars;
    return a.time < b.time;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Written beside the target and renamed over it, so a write that fails partway leaves the
    // previous file whole. The block closes the stream before the rename.
    std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves the stream in a failed state, so this one test covers them
        // as well.
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

}  // namespace

namespace {

// A drive that is not the best of its level; the oldest go beyond `keep`.
std::string StoreDrive(const std::vector<uint8_t>& bytes, const std::string& folder, int keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string path = folder + "/drive-" + stamp;
    // A second drive stored within the same second gets the suffix "-2", the next "-3", instead of
    // overwriting the first.
    for (int n = 2; fs::exists(path + ".replay", ec); ++n)
        path = folder + "/drive-" + stamp + "-" + std::to_string(n);
    path += ".replay";
    if (!WriteFile(path, bytes)) return {};
    std::vector<fs::path> drives;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // Only names beginning with "drive-" and ending in ".replay" are candidates for removal,
        // so the best files and unfinished ".part" files are left alone.
        std::string name = entry.path().filename().string();
        if (name.rfind("drive-", 0) == 0 && entry.path().extension() == ".replay")
            drives.push_back(entry.path());
    }
    // The names sort by time.
    std::sort(drives.begin(), drives.end());
    // With 12 drives and keep 10, i = 0 and 1 are removed, the two first in order. Adding keep on
    // the left avoids the wrap that size() - keep would have with fewer drives than that. A failed
    // removal is ignored.
    for (size_t i = 0; i + keep < drives.size(); ++i) fs::remove(drives[i], ec);
    return path;
}

}  // namespace

std::string StoreReplay(const Replay& replay, const std::string& folder, int keep) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::vector<uint8_t> bytes = WriteReplay(replay);
    const std::string best = folder + "/" + BestReplayName(replay.levelId, ReplayLevelType(replay));
    Replay old;
    std::string error;
    // A best file that is missing, unreadable or from another build does not count: the new drive
    // then takes its place whatever its result, and the old one is not kept among the drives.
    const bool hasBest = ReadReplayFile(best, old, error) && old.buildId == replay.buildId;
    std::string path;
    if (!hasBest || Better(replay.result, old.result)) {
        // The old best is already in memory, so it can be stored under a drive name once the new
        // file has replaced it. If the write fails, path stays empty and the old best stays where
        // it is.
        if (WriteFile(best, bytes)) path = best;
        // The best one until now stays as one of the drives.
        if (!path.empty() && hasBest) StoreDrive(WriteReplay(old), folder, keep);
    } else {
        path = StoreDrive(bytes, folder, keep);
    }
    if (path.empty()) Log::Warning("Could not keep the replay in " + folder);
    return path;
}

std::shared_ptr<const GhostTrack> BestGhostTrack(const std::string& folder, int level, int type) {
    const std::string path = folder + "/" + BestReplayName(level, type);
    std::error_code ec;
    // A level not driven yet is normal, so this case logs nothing, unlike a file that cannot be
    // read.
    if (!std::filesystem::exists(path, ec)) return nullptr;
    Replay best;
    std::string error;
    if (!ReadReplayFile(path, best, error)) {
        Log::Warning("No ghost: " + path + ": " + error);
        return nullptr;
    }
    // Format 1 files read with an empty pose list. Their input can still be played, but there is
    // no track to show. The build id is not compared here, since poses are shown without
    // simulating anything.
    if (best.poses.Empty()) {
        Log::Info("No ghost: " + path + " was kept before drives recorded their poses");
        return nullptr;
    }
    return std::make_shared<GhostTrack>(std::move(best.poses));
}

// ---- playing -----------------------------------------------------------------------------------

bool PlayReplay(Engine& engine, const Replay& replay, ReplayRun& run, std::string& error,
                const std::function<void(uint32_t)>& onFrame) {
    Prefs& store = engine.Store();
    // Everything in the engine's store is replaced by the recorded values, so the engine must be
    // one whose store may be lost. Without the clearing, keys unknown to the recording could
    // influence the level.
    store.DeleteAll();
    for (const auto& [key, value] : replay.store) {
        if (auto* i = std::get_if<int32_t>(&value)) store.SetInt(key, *i);
        if (auto* f = std::get_if<float>(&value)) store.SetFloat(key, *f);
        if (auto* s = std::get_if<std::string>(&value)) store.SetString(key, *s);
    }
    Application::SetLocalDate(replay.date);
    EngineInternal internal(engine);
    TimeState& t = internal.TimeData();
    // Set before the scene loads, because the recorder took them as the scene became active and
    // the level may read them on starting.
    t.gameTime = replay.gameTime;
    t.unscaledTime = replay.unscaledTime;
    t.frameCount = replay.frameCount;
    internal.PhysicsAccumulator() = replay.accumulator;
    if (!engine.LoadSceneNow(replay.scene)) {
        error = "cannot load the scene \"" + replay.scene + "\"";
        return false;
    }
    vehicle::GamepadInput pad;
    // The source refers to the local pad, so it has to be cleared before this function returns;
    // the failed load above returns before it is set.
    vehicle::InputManager::SetGamepadSource([&pad] { return pad; });
    Reader r(replay.stream.data(), replay.stream.size());
    Event e;
    float delta = 0;
    uint32_t frame = 0;
    InputState& in = engine.InputData();
    // A bad event would end the playback quietly here. Streams that came through ReadReplay have
    // had every event checked.
    while (r.Left() > 0 && NextEvent(r, e)) {
        switch (e.tag) {
            case kKey:
                in.QueueKey(static_cast<Key>(e.b[0]), e.b[1] != 0);
                break;
            case kPointer:
                in.QueuePointerMove({e.f[0], e.f[1]});
                break;
            case kScroll:
                in.QueueScroll(e.f[0]);
                break;
            case kTouch:
                in.QueueTouch(e.i, static_cast<TouchPhase>(e.b[0]), {e.f[0], e.f[1]});
                break;
            case kText:
                in.QueueText(e.text);
                break;
            case kPad:
                pad = PadOf(e);
                break;
            case kDrive:
                vehicle::InputManager::Instance().SetScriptedInput(e.f[0], e.f[1], e.f[2], e.f[3]);
                break;
            case kPref:
                if (e.b[0] == 0) store.SetInt(e.text, e.i);
                if (e.b[0] == 1) store.SetFloat(e.text, e.f[0]);
                if (e.b[0] == 2) store.SetString(e.text, e.value);
                break;
            case kDriveClear:
                vehicle::InputManager::Instance().ClearScriptedInput();
                break;
            case kAutopilot:
                vehicle::Autopilot::SetForActiveLevel(e.b[0] != 0);
                break;
            case kClick:
                // An object that is not found, or has no button, is skipped; a playback that has
                // drifted then shows up in the checks or the result.
                if (SceneObject* o = engine.ActiveScene().FindPath(e.text))
                    if (Button* b = o->GetComponent<Button>()) b->Click();
                break;
            default:  // the end of a frame
                if (e.tag == kEndNewDelta) delta = e.f[0];
                // Taken before the frame runs, as the recorder does at the frame's beginning, so
                // check 0 is the state before any recorded frame.
                if (frame % kCheckEvery == 0) run.checks.push_back(CheckAt(engine, frame));
                engine.RunFrame(delta);
                if (onFrame) onFrame(frame);
                ++frame;
                break;
        }
    }
    vehicle::InputManager::SetGamepadSource(nullptr);
    run.framesRun = frame;
    run.result = CurrentResult(engine);
    return true;
}

// Checks are compared first and in order, so the earliest drift is named rather than its
// consequences in the result. An empty string means no difference was found.
std::string FirstReplayDifference(const Replay& recorded, const ReplayRun& replayed) {
    for (size_t i = 0; i < recorded.checks.size() && i < replayed.checks.size(); ++i) {
        const ReplayCheck& a = recorded.checks[i];
        const ReplayCheck& b = replayed.checks[i];
        // Compared by bytes, with no tolerance: a replay should repeat exactly. If the checks at 0
        // and 60 agree and the one at 120 does not, the runs parted somewhere in frames 60 to 119,
        // hence "by frame".
        if (a.frame != b.frame || std::memcmp(&a.position, &b.position, sizeof(Vec3)) != 0) {
            return "first difference by frame " + std::to_string(a.frame) + ": the vehicle at " +
                   VecText(b.position) + ", recorded " + VecText(a.position);
        }
    }
    const ReplayResult& a = recorded.result;
    const ReplayResult& b = replayed.result;
    auto num = [](auto v) { return std::to_string(v); };
    if (a.outcome != b.outcome) return "outcome " + num(b.outcome) + ", recorded " + num(a.outcome);
    if (a.stars != b.stars) return "stars " + num(b.stars) + ", recorded " + num(a.stars);
    if (a.collisions != b.collisions)
        return "collisions " + num(b.collisions) + ", recorded " + num(a.collisions);
    if (a.time != b.time) return "time " + num(b.time) + " s, recorded " + num(a.time) + " s";
    if (std::memcmp(&a.position, &b.position, sizeof(Vec3)) != 0)
        return "end position " + VecText(b.position) + ", recorded " + VecText(a.position);
    if (std::memcmp(&a.rotation, &b.rotation, sizeof(Quat)) != 0) return "end rotation differs";
    // The loop above covers just the checks both runs have, so a playback that ended early or ran
    // on is caught here.
    if (recorded.checks.size() != replayed.checks.size()) return "the drive's length differs";
    return {};
}

}  // namespace furrow
