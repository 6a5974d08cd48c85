// The ploughing stage on real digging: the plough's probe hits the terrain's collider and its dents
// go into the live height map, which the field reads; the bay shows at the field's share, not
// before.
#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/terrain.h"
#include "missions/plough_field.h"
#include "tests/support/log_capture.h"
#include "tests/world/world_fixture.h"
#include "world/terrain_deformer_with_detection.h"

namespace furrow::test {
namespace {

// A 65×65 terrain over 64 m × 64 m (samples one metre apart), flat at 5 m of its 10 m range; a
// plough 1 m above it with a dent of two samples; a field of 4 × 3 cells of 4 m, x 24..40 and
// z 26..38, whose cell centres lie on samples, so a dent dug there stays in its cell.
class PloughFieldTest : public PloughTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        MakeRig(65, {64, 10, 64}, 0.001f);  // 1 cm a frame at the centre, half that one sample out
        bay = engine->CreateObject("Bay");
        bay->SetActive(false);
        fieldObject = engine->CreateObject("Field");
        fieldObject->GetTransform().SetPosition({32, 5, 32});
        field = fieldObject->AddComponent<PloughField>();
        field->terrain = Ref<Terrain>(terrain);
        field->size = {16, 12};
        field->columns = 4;
        field->rows = 3;
        field->depth = 0.05f;
        field->share = 0.5f;
        field->Parkingpoint = Ref<SceneObject>(bay);
    }
    // The plough over (x, z) for `frames` frames of 1/60 s, digging or not.
    void Plough(float x, float z, int frames, bool digging = true) {
        plough->GetTransform().SetPosition({x, 6, z});
        deformer->SetDigging(digging);
        for (int i = 0; i < frames; ++i) engine->RunFrame(1.0f / 60);
    }
    void Cell(int column, int row, int frames) {
        Plough(26.0f + 4 * column, 28.0f + 4 * row, frames);
    }

    SceneObject* bay = nullptr;
    SceneObject* fieldObject = nullptr;
    PloughField* field = nullptr;
};

TEST_F(PloughFieldTest, TheBayShowsOnceTheShareOfCellsIsDugAndNotBefore) {
    Plough(0, 0, 2, false);
    ASSERT_EQ(field->CellCount(), 12);
    EXPECT_EQ(field->NeededCells(), 6);
    // Across the whole field with the plough up, and digging beside the field: nothing counts.
    for (int step = 0; step <= 16; ++step) Plough(24.0f + step, 32, 3, false);
    Plough(10, 10, 30);
    Plough(50, 32, 30);
    EXPECT_EQ(field->PloughedCells(), 0);
    EXPECT_EQ(field->Percent(), 0);
    // A scratch shallower than the field's depth does not count; deeper, the cell does.
    Cell(0, 0, 3);
    EXPECT_EQ(field->PloughedCells(), 0);
    Cell(0, 0, 8);
    EXPECT_EQ(field->PloughedCells(), 1);
    EXPECT_TRUE(field->IsPloughed(0, 0));
    EXPECT_FALSE(field->IsPloughed(1, 0));
    // Digging the same cell again counts it once.
    Cell(0, 0, 10);
    EXPECT_EQ(field->PloughedCells(), 1);
    const int cells[][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 2}};
    for (const auto& c : cells) Cell(c[0], c[1], 12);
    EXPECT_EQ(field->PloughedCells(), 5);
    EXPECT_EQ(field->Percent(), 83);
    EXPECT_FALSE(field->IsDone());
    EXPECT_FALSE(bay->IsActiveInHierarchy()) << "one cell short";
    Cell(3, 0, 12);
    EXPECT_TRUE(field->IsDone());
    EXPECT_EQ(field->Percent(), 100);
    EXPECT_TRUE(bay->IsActiveInHierarchy());
    EXPECT_TRUE(field->IsPloughed(3, 0) && field->IsPloughed(2, 1) && field->IsPloughed(0, 2));
    EXPECT_FALSE(field->IsPloughed(1, 1));
}

TEST_F(PloughFieldTest, ATurnedFieldCountsInItsOwnAxes) {
    // Turned a quarter: its 16 m now run along z and its 12 m along x, so a dent 9 m off the
    // centre along x is outside it and one 6 m along z is inside.
    fieldObject->GetTransform().SetEulerAngles({0, 90, 0});
    Plough(41, 32, 12);
    EXPECT_EQ(field->PloughedCells(), 0);
    Plough(32, 38, 12);
    EXPECT_EQ(field->PloughedCells(), 1);
}

TEST_F(PloughFieldTest, AFieldThatCannotBeDugShowsTheBayAtOnceAndSaysWhy) {
    struct Case {
        const char* name;
        void (*spoil)(PloughField&, SceneObject&);
    };
    const Case cases[] = {
        {"no terrain", [](PloughField& f, SceneObject&) { f.terrain = {}; }},
        {"off the terrain",
         [](PloughField&, SceneObject& o) {
             o.GetTransform().SetPosition({300, 0, 300});
         }},
        {"no cells", [](PloughField& f, SceneObject&) { f.columns = 0; }},
        {"no depth", [](PloughField& f, SceneObject&) { f.depth = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = engine->CreateObject("Broken");
        SceneObject* shown = engine->CreateObject("BrokenBay");
        shown->SetActive(false);
        auto* f = o->AddComponent<PloughField>();
        f->terrain = Ref<Terrain>(terrain);
        f->Parkingpoint = Ref<SceneObject>(shown);
        o->GetTransform().SetPosition({32, 5, 32});
        c.spoil(*f, *o);
        LogCapture log(LogLevel::Warning);
        engine->RunFrame(1.0f / 60);
        EXPECT_TRUE(f->IsDone());
        EXPECT_TRUE(shown->IsActiveInHierarchy());
        EXPECT_TRUE(log.Contains("no terrain under the field; the bay shows at once"));
        engine->DestroyNow(o);
    }
}

}  // namespace
}  // namespace furrow::test
