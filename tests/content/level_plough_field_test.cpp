// The fields to plough are bare ground: the furrow strip lies a few centimetres over the dug
// terrain, so anything drawn flat on a field (a soil-coloured cover, a road's surface, a pond)
// hides the rows the player ploughs.
#include <gtest/gtest.h>

#include <string>

#include "core/scene_object.h"
#include "engine/render/mesh_renderer.h"
#include "missions/plough_field.h"
#include "tests/content/level_scene.h"

namespace furrow::test {
namespace {

TEST(LevelPloughField, NothingIsDrawnOnAFieldToPloughButItsOwnMarks) {
    LevelScene level;
    ASSERT_TRUE(level.Start());
    Engine& e = level.e;
    int fields = 0;
    for (const PloughField* field : e.FindObjectsOfType<PloughField>(true)) {
        const Transform& t = field->GetTransform();
        Bounds area{t.Position(), {}};
        for (float sx : {-0.5f, 0.5f})
            for (float sz : {-0.5f, 0.5f})
                area.Encapsulate(t.TransformPoint({sx * field->size.x, 0, sz * field->size.y}));
        // Its inside: the tape and pegs on its edges are its own.
        const Vec3 lo = area.Min() + Vec3(1, 0, 1), hi = area.Max() - Vec3(1, 0, 1);
        for (const MeshRenderer* r : e.FindObjectsOfType<MeshRenderer>(true)) {
            const Bounds b = r->WorldBounds();
            const Vec3 blo = b.Min(), bhi = b.Max();
            const bool over = blo.x < hi.x && lo.x < bhi.x && blo.z < hi.z && lo.z < bhi.z;
            // Lying on the ground there, under where the furrows are drawn.
            const bool low = blo.y < t.Position().y + 0.3f;
            if (over && low && !r->GetTransform().IsChildOf(t))
                ADD_FAILURE() << r->Object().Path() << " lies on the field "
                              << field->Object().Path();
        }
        ++fields;
    }
    EXPECT_GE(fields, 2) << "the fields of the ploughing levels";
}

}  // namespace
}  // namespace furrow::test
