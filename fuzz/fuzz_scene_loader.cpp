// Scene, template and scene-index files of arbitrary bytes, loaded by the real engine.
// The first byte picks the file the rest becomes: 0 a scene, 1 a template (copied by
// Instantiate, as scripts do), 2 the scene index. Each load must end in a scene or a logged fault.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core_types.h"
#include "core/engine.h"
#include "core/reflection.h"
#include "core/scene_file.h"
#include "core/ui.h"
#include "fuzz/fuzz_support.h"

namespace furrow {
namespace {

enum class FuzzMode { Slow, Fast };
FURROW_ENUM(FuzzMode, "Slow", "Fast")

// A field of every kind scene data can set.
class FuzzHolder : public Component {
public:
    bool flag = true;
    int32_t count = 7;
    float speed = 1.5f;
    std::string title;
    Vec3 offset;
    Quat turn;
    Color tint;
    FuzzMode mode = FuzzMode::Fast;
    Ref<SceneObject> target;
    Ref<Button> button;
    AssetRef<Template> prefab;
    std::vector<int32_t> steps;
    std::vector<Ref<SceneObject>> targets;
};

void Register() {
    RegisterCoreTypes();
    RegisterType<FuzzHolder>("FuzzHolder")
        .Field("flag", &FuzzHolder::flag)
        .Field("count", &FuzzHolder::count)
        .Field("speed", &FuzzHolder::speed)
        .Field("title", &FuzzHolder::title)
        .Field("offset", &FuzzHolder::offset)
        .Field("turn", &FuzzHolder::turn)
        .Field("tint", &FuzzHolder::tint)
        .Field("mode", &FuzzHolder::mode)
        .Field("target", &FuzzHolder::target)
        .Field("button", &FuzzHolder::button)
        .Field("prefab", &FuzzHolder::prefab)
        .Field("steps", &FuzzHolder::steps)
        .Field("targets", &FuzzHolder::targets);
}

const char* kIndex = R"({"scenes": {"S": "s.json"}})";
// Templates loaded by name stay cached for the process, so the fuzzed template is read past the
// cache (mode 1) and the scenes name the fixed one.
const char* kScene = R"({"name": "S", "objects": [{"name": "A", "template": "Fixed"},
    {"name": "B", "components": [{"type": "FuzzHolder", "fields": {"target": "A", "prefab": "Fixed"}}]}]})";
const char* kTemplate = R"({"objects": [{"name": "T", "components": [{"type": "Button"}]}]})";

}  // namespace
}  // namespace furrow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace furrow;
    static bool ready = (fuzz::SilenceLog(), Register(), true);
    (void)ready;
    if (size < 1) return 0;
    const std::string& dir = fuzz::ScratchDir();
    fuzz::ClearScratch();
    std::filesystem::create_directories(dir + "/scenes");
    std::filesystem::create_directories(dir + "/templates");
    int mode = data[0] % 3;
    const uint8_t* body = data + 1;
    size_t length = size - 1;
    auto put = [&](const std::string& file, const char* fixed, int ownMode) {
        if (mode == ownMode)
            fuzz::WriteFile(dir + "/" + file, body, length);
        else
            fuzz::WriteFile(dir + "/" + file, fixed, std::string(fixed).size());
    };
    put("scenes/s.json", kScene, 0);
    put("templates/Fuzz.json", kTemplate, 1);
    fuzz::WriteFile(dir + "/templates/Fixed.json", kTemplate, std::string(kTemplate).size());
    put("scenes/index.json", kIndex, 2);

    EngineOptions options;
    options.contentDir = dir;
    Engine engine(options, nullptr);
    SetContentDir(dir);
    if (engine.LoadSceneNow("S")) engine.RunFrame(0.02f);
    if (mode == 1) {
        // Straight from the file, past the name cache: the copy a script's Instantiate makes.
        std::string error;
        if (auto source = AssetTraits<Template>::Load("Fuzz", error)) engine.Instantiate(*source);
        engine.RunFrame(0.02f);
    }
    return 0;
}
