// What a player sees in the real level: at the start of every level of both groups, the road
// ahead shows over the tractor in the chase view (over tractor and trailer once hitched); the bay
// shows over the tractor while it lines up with it and around it once parked; the hood and wheel
// views look down the road, not into the tractor. "Hidden" means behind one of the tractor's
// drawn parts (the box round each).
#include <algorithm>
#include <cmath>
#include <string>

#include "core/time.h"
#include "packages/vehicle/autopilot.h"
#include "packages/vehicle/steering_wheel.h"
#include "packages/vehicle/trailer.h"
#include "tests/cameras/camera_fixture.h"

namespace furrow::test {
namespace {

// The landscape screen the pictures are checked on.
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

bool InView(const Camera& eye, Vec3 p) {
    const Vec3 v = eye.WorldToViewportPoint(p);
    return v.z > eye.nearClip && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

// Whether the segment from `a` to `b` passes through `box` (slab test).
bool Crosses(Vec3 a, Vec3 b, const Bounds& box) {
    float enter = 0, leave = 1;
    const Vec3 lo = box.Min(), hi = box.Max();
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    const float min[3] = {lo.x, lo.y, lo.z}, max[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        const float d = to[i] - from[i];
        if (std::fabs(d) < 1e-6f) {
            if (from[i] < min[i] || from[i] > max[i]) return false;
            continue;
        }
        float t0 = (min[i] - from[i]) / d, t1 = (max[i] - from[i]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

class LevelView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGameTypes(); }

    // Level `level` of the group (LevelType 0 hauls the trailer) with tractor `truck`, 4 s in:
    // the camera has fitted itself to the tractor.
    void Play(int level, int levelType, int truck) {
        GameConfig config;
        config.screenWidth = kScreenWidth;
        config.screenHeight = kScreenHeight;
        game.reset();  // one engine at a time
        game = std::make_unique<Game>(config);
        Engine& e = game->GetEngine();
        e.Store().SetInt("TruckLevelID", level);
        e.Store().SetInt("LevelType", levelType);
        e.Store().SetInt("TruckID", truck);
        e.Store().SetInt("TruckLevelNum", 5);
        ASSERT_TRUE(game->Start("MainLevel"));
        Run(4);
        player = e.FindWithTag("Player");
        eye = Camera::Main();
        ASSERT_TRUE(player && eye);
        cam = e.FindObjectOfType<Drivo_Camera>();
        ASSERT_TRUE(cam);
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) game->Frame(1.0f / 60);
    }
    Bounds Box(const SceneObject& o) const {
        Bounds box;
        EXPECT_TRUE(vehicle::BoundsBox(o.GetTransform(), box));
        return box;
    }
    // The ground `ahead` metres past the front of the tractor's box, on its centre line.
    Vec3 GroundAhead(float ahead) const {
        const Transform& t = player->GetTransform();
        Vec3 forward = t.Forward();
        forward.y = 0;
        forward = forward.Normalized();
        const Bounds box = Box(*player);
        const float front = Dot(box.extents, {std::fabs(forward.x), 0, std::fabs(forward.z)});
        Vec3 p = box.center + forward * (front + ahead);
        p.y = t.Position().y;
        return p;
    }
    // The world box of each drawn part of `o`.
    static void AddParts(const SceneObject& o, std::vector<Bounds>& parts) {
        if (!o.IsActiveInHierarchy()) return;
        for (const MeshRenderer* r : o.GetComponents<MeshRenderer>())
            if (r->IsEnabled()) parts.push_back(r->WorldBounds());
        for (const Transform* child : o.GetTransform().Children()) AddParts(child->Object(), parts);
    }
    std::vector<Bounds> Parts(const SceneObject& o) const {
        std::vector<Bounds> parts;
        AddParts(o, parts);
        EXPECT_FALSE(parts.empty());
        return parts;
    }
    // Seen: inside the view and not behind any of `boxes`. A box round the eye hides nothing: its
    // faces turn their backs on an eye inside it, and back faces are not drawn (the cab's walls
    // seen from the driver's seat).
    ::testing::AssertionResult Sees(Vec3 p, const std::vector<Bounds>& boxes) const {
        const Vec3 from = eye->GetTransform().Position();
        if (!InView(*eye, p)) return ::testing::AssertionFailure() << "out of the view";
        for (const Bounds& b : boxes)
            if (!b.Contains(from) && Crosses(from, p, b))
                return ::testing::AssertionFailure() << "behind the tractor";
        return ::testing::AssertionSuccess();
    }
    SceneObject* Bay() const {
        const char* group =
            game->GetEngine().Store().GetInt("LevelType") == 0 ? "TrailerLevels" : "Levels";
        return game->GetEngine().ActiveScene().FindPath(
            std::string(group) + "/Level" +
            std::to_string(game->GetEngine().Store().GetInt("TruckLevelID")) + "/Bay");
    }
    // Points of the bay in its own axes: its centre at zero, the corners of its marking at
    // x ±1.6, z ±3 on the ground, its kerbs' tops at x ±1.95, y 0.16.
    std::vector<Vec3> BayPoints(std::initializer_list<Vec3> local) const {
        const Transform& bay = Bay()->GetTransform();
        std::vector<Vec3> points;
        for (Vec3 p : local) points.push_back(bay.TransformPoint(p));
        return points;
    }
    // The tractor at rest `back` metres before the bay's centre, facing along it.
    void StandBefore(float back) {
        const Transform& bay = Bay()->GetTransform();
        const Vec3 at = bay.TransformPoint({0, 0, -back}) + Vec3(0, 0.6f, 0);
        float heading = bay.EulerAngles().y;
        vehicle::Teleport(*player, at, &heading);
        Run(3);  // the view swings round behind it
    }

    std::unique_ptr<Game> game;
    SceneObject* player = nullptr;
    Camera* eye = nullptr;
    Drivo_Camera* cam = nullptr;
};

struct Start {
    int level, levelType, truck;
};
// Every level of both groups, each tractor twice.
const Start kStarts[] = {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 1, 4},
                         {0, 0, 4}, {1, 0, 3}, {2, 0, 2}, {3, 0, 1}, {4, 0, 0}};

std::string Name(const Start& s) {
    return (s.levelType == 0 ? "trailer level " : "level ") + std::to_string(s.level) +
           ", tractor " + std::to_string(s.truck);
}

TEST_F(LevelView, TheRoadAheadShowsOverTheTractorAtEveryLevelStart) {
    for (const Start& s : kStarts) {
        SCOPED_TRACE(Name(s));
        Play(s.level, s.levelType, s.truck);
        if (HasFatalFailure()) return;
        const Bounds tractor = Box(*player);
        const std::vector<Bounds> parts = Parts(*player);
        // The road from 15 m past the tractor's front on, and the tractor itself below it.
        for (float ahead : {15.0f, 25.0f, 40.0f})
            EXPECT_TRUE(Sees(GroundAhead(ahead), parts)) << ahead;
        EXPECT_TRUE(InView(*eye, tractor.center));
        EXPECT_LT(eye->WorldToViewportPoint(tractor.center).y,
                  eye->WorldToViewportPoint(GroundAhead(15)).y);
    }
}

TEST_F(LevelView, TheBayShowsOverTheTractorWhileLiningUpAndAroundItWhenParked) {
    for (const Start& s : kStarts) {
        SCOPED_TRACE(Name(s));
        Play(s.level, s.levelType, s.truck);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Bay());
        StandBefore(16);
        const std::vector<Bounds> parts = Parts(*player);
        for (Vec3 p :
             BayPoints({{0, 0, 0}, {-1.6f, 0, -3}, {1.6f, 0, -3}, {-1.6f, 0, 3}, {1.6f, 0, 3}}))
            EXPECT_TRUE(Sees(p, parts)) << "lining up, at " << p.x << " " << p.z;
        // Parked in it: the kerbs show beside the tractor, the front corners are in the picture.
        StandBefore(0);
        const std::vector<Bounds> parked = Parts(*player);
        for (Vec3 p : BayPoints({{-1.95f, 0.16f, 0}, {1.95f, 0.16f, 0}}))
            EXPECT_TRUE(Sees(p, parked)) << "parked, at " << p.x << " " << p.z;
        for (Vec3 p : BayPoints({{-1.6f, 0, 3}, {1.6f, 0, 3}}))
            EXPECT_TRUE(InView(*eye, p)) << "parked, at " << p.x << " " << p.z;
    }
}

TEST_F(LevelView, WithTheTrailerHitchedTheRoadShowsOverBoth) {
    Play(0, 0, 0);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(vehicle::Autopilot::SetForActiveLevel(true));
    auto* trailer = game->GetEngine().FindObjectOfType<vehicle::Trailer>();
    ASSERT_TRUE(trailer);
    for (int i = 0; i < 60 * 30 && !trailer->IsAttached(); ++i) game->Frame(1.0f / 60);
    ASSERT_TRUE(trailer->IsAttached());
    Run(4);  // the fit to both
    std::vector<Bounds> both = Parts(*player);
    AddParts(trailer->Object(), both);
    for (float ahead : {15.0f, 25.0f, 40.0f}) EXPECT_TRUE(Sees(GroundAhead(ahead), both));
    EXPECT_TRUE(InView(*eye, Box(trailer->Object()).center));
}

// The hood and wheel views: the ray through the middle of the picture meets the ground ahead of
// the tractor (not the tractor, not the sky), and most of the picture below the horizon is
// ground in front of the tractor.
TEST_F(LevelView, HoodAndWheelViewsLookDownTheRoad) {
    for (int truck = 0; truck < 5; ++truck) {
        SCOPED_TRACE("tractor " + std::to_string(truck));
        Play(0, 1, truck);
        if (HasFatalFailure()) return;
        for (CameraMode mode : {CameraMode::FPS, CameraMode::WHEEL}) {
            SCOPED_TRACE(mode == CameraMode::FPS ? "hood" : "wheel");
            cam->ChangeCamera(mode);
            Run(1);
            const Transform& view = eye->GetTransform();
            const Vec3 from = view.Position(), dir = view.Forward();
            ASSERT_LT(dir.y, -0.05f) << "the middle of the picture is above the horizon";
            const float groundY = player->GetTransform().Position().y;
            const Vec3 hit = from + dir * ((groundY - from.y) / dir.y);
            const Bounds tractor = Box(*player);
            const std::vector<Bounds> parts = Parts(*player);
            EXPECT_TRUE(Sees(hit, parts)) << "the middle of the picture";
            const float ahead = Dot(hit - tractor.center, player->GetTransform().Forward());
            EXPECT_GT(ahead, tractor.extents.z);
            EXPECT_LT(ahead, 40);
            // Rays through a grid over the picture: at least half of them meet the ground in
            // front of the tractor without crossing it.
            int ground = 0, total = 0;
            const Mat4 toWorld = eye->ViewProjectionMatrix().Inverse();
            for (float x = 0.05f; x < 1; x += 0.1f)
                for (float y = 0.05f; y < 1; y += 0.1f) {
                    ++total;
                    const Vec3 far = toWorld.MultiplyPoint({2 * x - 1, 2 * y - 1, 1});
                    const Vec3 d = (far - from).Normalized();
                    if (d.y >= 0) continue;
                    const Vec3 p = from + d * ((groundY - from.y) / d.y);
                    if (Sees(p, parts)) ++ground;
                }
            EXPECT_GE(ground * 2, total) << ground << " of " << total;
            if (mode == CameraMode::FPS) {
                // A driver's view: the top of the steering wheel's rim in the picture's lower half.
                const auto* wheel = player->GetComponentInChildren<vehicle::SteeringWheel>(true);
                ASSERT_TRUE(wheel);
                const Transform& w = wheel->GetTransform();
                const Vec3 rimTop = w.Position() + w.Up() * 0.17f;
                EXPECT_TRUE(InView(*eye, rimTop));
                EXPECT_LT(eye->WorldToViewportPoint(rimTop).y, 0.5f);
            }
            cam->ChangeCamera(CameraMode::TPS);
            Run(0.5f);
        }
    }
}

}  // namespace
}  // namespace furrow::test
