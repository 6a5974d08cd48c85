// The level's autopilot drive rendered offscreen on the software rasteriser, as a player sees it:
// every frame drawn and finished (a window's present waits the same way), at 1280×720 and
// 640×360 at quality 3 (the default), and at 1280×720 at quality 2.
//   LP_NUM_THREADS=2 furrow_bench --benchmark_filter=LevelDrive
// Reports frame time percentiles and the share of frames over 50 ms, the renderer's main-thread
// submit time, draw calls and triangles per frame, allocations per frame (whole frame and
// renderer), and — when glmark2-es2 is installed — its phong scene's frames per second measured
// in this same run, with our median frame rate as a share of it. FURROW_DRIVE_FRAMES=N cuts the
// drive short after N frames (for quick comparisons while working); FURROW_DRIVE_HIDE=PATH switches
// that object of the scene off for the drive (FURROW_DRIVE_HIDE=Meadow: the frame without the
// herd).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/level_run.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/offscreen_context.h"
#include "engine/render/quality_settings.h"
#include "packages/vehicle/autopilot.h"
#include "tests/support/alloc_counter.h"

extern char** environ;

namespace furrow {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Times and counts the renderer's own part of each frame.
class TimedRenderer : public RenderBackend {
public:
    explicit TimedRenderer(GlRenderer& gl) : gl_(gl) {}
    void Render() override {
        auto start = Clock::now();
        allocations += test::CountAllocations([&] { gl_.Render(); });
        submitMs = Ms(Clock::now() - start);
    }
    double submitMs = 0;
    long allocations = 0;

private:
    GlRenderer& gl_;
};

// Runs `argv` without a shell and returns what it wrote on standard output (empty on failure).
std::string Capture(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(out[0]);
    return text;
}

bool OnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string file = dirs.substr(start, end - start) + "/" + name;
        if (access(file.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// glmark2-es2's phong scene at 1280×720 offscreen, frames per second; 0 when it is not
// installed or gave no figure. Measured once per run, under this process's LP_NUM_THREADS.
double PhongAnchorFps() {
    static double fps = -1;
    if (fps >= 0) return fps;
    fps = 0;
    if (!OnPath("glmark2-es2")) return fps;
    std::vector<std::string> args = {
        "glmark2-es2", "--off-screen", "-s", "1280x720", "-b", "shading:shading=phong:duration=8"};
    bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!display) {
        if (!OnPath("xvfb-run")) return fps;
        args.insert(args.begin(), {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"});
    }
    // "[shading] duration=8:shading=phong: FPS: 108 FrameTime: 9.281 ms"
    std::string out = Capture(args);
    size_t at = out.find("FPS:");
    if (at != std::string::npos) fps = std::max(0.0, std::strtod(out.c_str() + at + 4, nullptr));
    return fps;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

void BM_LevelDrive(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int quality = static_cast<int>(state.range(2));
    const double anchor = PhongAnchorFps();
    const char* cap = std::getenv("FURROW_DRIVE_FRAMES");
    const int maxFrames = cap ? std::max(1, std::atoi(cap)) : 60 * 240;
    QualitySettings::SetQualityLevel(quality);
    std::vector<double> frameMs, submitMs;
    long frameAllocs = 0, allocatingFrames = 0, drawCalls = 0, triangles = 0;
    long renderAllocs = 0;
    for (auto _ : state) {
        OffscreenContext context;
        if (!context.Create()) {
            state.SkipWithError(context.Error().c_str());
            return;
        }
        bench::LevelRun run(3, 0, width, height);
        Engine& engine = run.game->GetEngine();
        GlRenderer gl(engine);
        if (!gl.IsReady()) {
            state.SkipWithError(gl.Error().c_str());
            return;
        }
        TimedRenderer timed(gl);
        engine.SetRenderer(&timed);
        if (const char* hide = std::getenv("FURROW_DRIVE_HIDE"); hide && *hide) {
            SceneObject* hidden = engine.ActiveScene().FindPath(hide);
            if (!hidden) {
                state.SkipWithError((std::string("no object ") + hide + " to hide").c_str());
                return;
            }
            hidden->SetActive(false);
        }
        for (int i = 0; i < 30; ++i) run.game->Frame(1.0f / 60);
        gl.Finish();
        vehicle::Autopilot::SetForActiveLevel(true);
        timed.allocations = 0;
        while (!run.Finished() && static_cast<int>(frameMs.size()) < maxFrames) {
            auto start = Clock::now();
            long allocations = test::CountAllocations([&] { run.game->Frame(1.0f / 60); });
            frameAllocs += allocations;
            if (allocations) ++allocatingFrames;
            gl.Finish();
            frameMs.push_back(Ms(Clock::now() - start));
            submitMs.push_back(timed.submitMs);
            drawCalls += gl.Stats().drawCalls;
            triangles += gl.Stats().triangles;
        }
        renderAllocs = timed.allocations;
        engine.SetRenderer(nullptr);
        if (!run.Finished() && !cap) state.SkipWithError("the autopilot did not finish the level");
    }
    const double frames = std::max<double>(1, static_cast<double>(frameMs.size()));
    const double p50 = Percentile(frameMs, 0.5);
    state.counters["frames"] = frames;
    state.counters["p50_ms"] = p50;
    state.counters["p95_ms"] = Percentile(frameMs, 0.95);
    state.counters["p99_ms"] = Percentile(frameMs, 0.99);
    state.counters["over_50ms"] =
        static_cast<double>(
            std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > 50; })) /
        frames;
    state.counters["submit_p50_ms"] = Percentile(submitMs, 0.5);
    state.counters["draw_calls"] = static_cast<double>(drawCalls) / frames;
    state.counters["triangles"] = static_cast<double>(triangles) / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(frameAllocs) / frames;
    state.counters["render_allocs_per_frame"] = static_cast<double>(renderAllocs) / frames;
    // llvmpipe compiles a shader variant with LLVM (operator new too) inside the draw that first
    // needs it: such a frame allocates thousands at once, our steady-state code none.
    state.counters["allocating_frames"] = static_cast<double>(allocatingFrames);
    if (anchor > 0) {
        state.counters["phong_fps"] = anchor;
        state.counters["share_of_phong"] = p50 > 0 ? 1000.0 / p50 / anchor : 0;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("quality ") + QualitySettings::Current().name + ", LP_NUM_THREADS=" +
                   (threads ? threads : "default") + (anchor > 0 ? "" : ", no glmark2-es2"));
}
// Width, height, quality: the default quality at both sizes, and the software rasteriser's
// first-run quality (shell/settings.cpp) at the larger.
BENCHMARK(BM_LevelDrive)
    ->Args({1280, 720, 3})
    ->Args({640, 360, 3})
    ->Args({1280, 720, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace furrow
