// Content checks: every scene and template in content/ loaded through the real engine (Bullet
// and the renderer's mesh bounds), held against what the player sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "core/reflection.h"
#include "core/scene_file.h"
#include "core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"

namespace furrow::test {
namespace {

namespace fs = std::filesystem;

// Bullet's convex margin and the mesh's own rounding stay well inside this.
constexpr float kTolerance = 0.03f;

std::string Describe(const Bounds& b) {
    std::ostringstream s;
    Vec3 lo = b.Min(), hi = b.Max();
    s << "[" << lo.x << ", " << lo.y << ", " << lo.z << "] .. [" << hi.x << ", " << hi.y << ", "
      << hi.z << "]";
    return s.str();
}

bool HasSolidCollider(const SceneObject& o) {
    for (Collider* c : o.GetComponents<Collider>()) {
        if (c->IsEnabled() && !c->isTrigger) return true;
    }
    return false;
}

bool HasAnyCollider(const SceneObject& o) {
    return !o.GetComponents<Collider>().empty();
}

void AddRenderers(const SceneObject& o, Bounds& into, bool& any) {
    for (MeshRenderer* r : o.GetComponents<MeshRenderer>()) {
        if (!r->GetMesh()) continue;
        Bounds b = r->WorldBounds();
        if (any)
            into.Encapsulate(b);
        else
            into = b;
        any = true;
    }
}

// What an object with colliders draws: its own mesh renderers, or when it has none, those of
// its descendants that bring no collider of their own (a compound drawn by its parts, such as a
// cabin or a parked car). Nothing drawn: an invisible volume, not checked.
bool DrawnBounds(const SceneObject& o, Bounds& out) {
    bool any = false;
    AddRenderers(o, out, any);
    if (any) return true;
    std::vector<const Transform*> open;
    for (const Transform* c : o.GetTransform().Children()) open.push_back(c);
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        if (HasAnyCollider(t->Object())) continue;
        AddRenderers(t->Object(), out, any);
        for (const Transform* c : t->Children()) open.push_back(c);
    }
    return any;
}

// Every solid collider of an object against what it draws; one line per mismatch.
void CheckObject(const SceneObject& o, const std::string& where, std::vector<std::string>& faults,
                 int& checked) {
    if (!HasSolidCollider(o)) return;
    Bounds drawn;
    if (!DrawnBounds(o, drawn)) return;
    Bounds solid;
    bool any = false;
    for (Collider* c : o.GetComponents<Collider>()) {
        if (!c->IsEnabled() || c->isTrigger) continue;
        if (!c->IsSimulated()) {
            faults.push_back(where + " " + o.Path() + ": collider is not in the physics world");
            return;
        }
        Bounds b = c->GetBounds();
        if (any)
            solid.Encapsulate(b);
        else
            solid = b;
        any = true;
    }
    ++checked;
    Vec3 d1 = solid.Min() - drawn.Min(), d2 = solid.Max() - drawn.Max();
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d1[i]) > kTolerance || std::fabs(d2[i]) > kTolerance) {
            faults.push_back(where + " " + o.Path() + ": collider " + Describe(solid) + ", drawn " +
                             Describe(drawn));
            return;
        }
    }
}

void CheckTree(const Transform& t, const std::string& where, std::vector<std::string>& faults,
               int& checked) {
    CheckObject(t.Object(), where, faults, checked);
    for (const Transform* c : t.Children()) CheckTree(*c, where, faults, checked);
}

// Colliders join the world at its next step or query.
void Settle() {
    RaycastHit hit;
    PhysicsWorld::Current()->Linecast({0, 1e4f, 0}, {0, 1e4f + 1, 0}, hit);
}

// Scene names of content/scenes/index.json, one per file.
std::vector<std::string> SceneNames() {
    std::ifstream in(std::string(FURROW_CONTENT_DIR) + "/scenes/index.json");
    std::stringstream text;
    text << in.rdbuf();
    Json index = Json::parse(text.str());
    std::vector<std::string> names;
    std::set<std::string> files;
    for (auto& [name, file] : index.at("scenes").items()) {
        if (files.insert(file.get<std::string>()).second) names.push_back(name);
    }
    return names;
}

std::vector<std::string> TemplateNames() {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(std::string(FURROW_CONTENT_DIR) + "/templates")) {
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    }
    return names;
}

class ContentCheck : public ::testing::Test {
protected:
    ContentCheck() : game(GameConfig{}) {}
    Game game;
};

TEST_F(ContentCheck, EveryColliderMatchesWhatIsDrawn) {
    std::vector<std::string> faults;
    int checked = 0;
    std::vector<std::string> scenes = SceneNames();
    ASSERT_GE(scenes.size(), 4u);
    Engine& engine = game.GetEngine();
    for (const std::string& name : scenes) {
        ASSERT_TRUE(engine.LoadSceneNow(name)) << name;
        // Level groups and other parts switched off at load are checked too.
        std::vector<Ref<SceneObject>> off;
        engine.ForEachObject([&](SceneObject& o) {
            if (!o.IsActiveSelf()) off.emplace_back(&o);
        });
        for (auto& o : off) {
            if (SceneObject* p = o.Get()) p->SetActive(true);
        }
        Settle();
        for (const Transform* root : engine.ActiveScene().Roots())
            CheckTree(*root, "scene " + name, faults, checked);
    }
    for (const std::string& name : TemplateNames()) {
        ASSERT_TRUE(engine.LoadSceneNow(scenes.front()));
        std::string error;
        auto t = LoadAsset<Template>(name, error);
        ASSERT_TRUE(t) << error;
        // Away from the scene's own objects, so a template's bodies do not land on them.
        SceneObject* o = engine.Instantiate(*t, {500, 50, 500}, Quat::Euler(0, 30, 0));
        ASSERT_NE(o, nullptr) << name;
        Settle();
        CheckTree(o->GetTransform(), "template " + name, faults, checked);
    }
    std::string all;
    for (auto& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
    // The check must have reached the obstacles, buildings and vehicles.
    EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace furrow::test
