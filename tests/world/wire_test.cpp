// The wire generators against hand-computed vertices, the ring, the pairing of pole connectors,
// and the degenerate inputs that must give empty or finite meshes.
#include <cmath>

#include "tests/world/world_fixture.h"
#include "world/connection.h"
#include "world/serviceline.h"
#include "world/wire.h"

namespace furrow::test {
namespace {

// Covers positions and normals but not uv. An empty mesh passes, so a caller that expects geometry
// has to check the vertex count first.
bool AllFinite(const Mesh& m) {
    for (const auto* list : {&m.positions, &m.normals})
        for (Vec3 v : *list)
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    return true;
}

// A level span from (0, 0, 0) to (10, 0, 0), 2 bands, r = 0.1, h = 1, the ring at 30°, 150°,
// 270°. Ring 0 faces +x: local x → (0, 0, −1), y → (0, 1, 0). Ring 1 (centre (5, −0.5, 0))
// faces (5, −0.5, 0): x → (0, 0, −1), y → (0.0995037, 0.995037, 0). Ring 2 faces (5, 0.5, 0).
TEST(WireGeometry, LevelSpanMatchesHandComputedVertices) {
    Wire w = MakeWire(2, 0.1f, 1);
    auto m = w.GenerateMesh(Vec3{0, 0, 0}, Vec3{10, 0, 0});
    // The ring has three distinct points plus a closing copy of the first, so 4 entries. Two bands
    // need 3 rings, giving 3 · 4 = 12 vertices, and 2 bands · 3 quads · 6 indices gives 36.
    ASSERT_EQ(m->positions.size(), 12u);
    ASSERT_EQ(m->uv.size(), 12u);
    ASSERT_EQ(m->indices.size(), 36u);
    struct Case {
        size_t vertex;
        Vec3 want;
    };
    // Vertex = ring · 4 + entry, so 4 and 8 are the 30° points of rings 1 and 2, and 3 is the
    // closing copy of 0. Vertex 4 is (5, −0.5, 0) + 0.05 · (0.0995037, 0.995037, 0) + 0.0866025 ·
    // (0, 0, −1).
    for (Case c :
         {Case{0, {0, 0.05f, -0.0866025f}}, Case{1, {0, 0.05f, 0.0866025f}}, Case{2, {0, -0.1f, 0}},
          Case{3, {0, 0.05f, -0.0866025f}}, Case{4, {5.004975f, -0.450248f, -0.0866025f}},
          Case{8, {9.995025f, 0.049752f, -0.0866025f}}})
        ExpectNear(m->positions[c.vertex], c.want, 1e-5f, "vertex " + std::to_string(c.vertex));
    ExpectNear(RingCenter(*m, w, 0, 1), {5, -0.5f, 0}, 1e-5f, "middle ring h/2 below the chord");
    // Vertex 9 is entry 1 of ring 2: U is 10 · 2 / 2 = 10, and V is one of the three steps round
    // the ring.
    EXPECT_FLOAT_EQ(m->uv[9].x, 10);  // U · i / s with U the end-to-end distance
    EXPECT_FLOAT_EQ(m->uv[9].y, 1.0f / 3);
    // Vertices 0 and 1 belong to ring 0, 4 and 5 to ring 1. The two triangles share the diagonal
    // 0–5, and their order sets which side is the front.
    const uint32_t firstQuad[6] = {0, 5, 4, 0, 1, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m->indices[i], firstQuad[i]);
    // Every triangle's front faces away from the centre line of its band (6 triangles a band).
    for (size_t t = 0; t < m->indices.size(); t += 3) {
        Vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]],
             c = m->positions[m->indices[t + 2]];
        int band = static_cast<int>(t / 18);
        Vec3 c0 = RingCenter(*m, w, 0, band), dir = RingCenter(*m, w, 0, band + 1) - c0;
        Vec3 out = (a + b + c) * (1.0f / 3) - c0;
        // The centroid also lies some way along the band. Taking out that part leaves the
        // direction straight out from the axis, which the winding is tested against. It needs
        // neighbouring ring centres to differ, or the division is by zero.
        out = out - dir * (Dot(out, dir) / Dot(dir, dir));
        EXPECT_GT(Dot(Cross(b - a, c - a), out), 0) << "triangle " << t / 3;
    }
}

// A span rising along +y and +z: (0, 0, 0) to (0, 3, 4), r = 0.5. The chord direction is
// (0, 0.6, 0.8): local x → (1, 0, 0), y → (0, 0.8, −0.6), so the 270° point lies at
// −y · r = (0, −0.4, 0.3) from each end.
TEST(WireGeometry, SlopedSpanMatchesHandComputedVertices) {
    Wire w = MakeWire(2, 0.5f, 1);
    auto m = w.GenerateMesh(Vec3{0, 0, 0}, Vec3{0, 3, 4});
    ExpectNear(m->positions[0], {0.4330127f, 0.2f, -0.15f}, 1e-5f, "ring 0, 30°");
    ExpectNear(m->positions[2], {0, -0.4f, 0.3f}, 1e-5f, "ring 0, 270°");
    ExpectNear(RingCenter(*m, w, 0, 0), {0, 0, 0}, 1e-5f, "ring 0 on the start");
    // The chord's midpoint is (0, 1.5, 2). The sag of h/2 = 0.5 goes straight down in world y, not
    // at right angles to the chord.
    ExpectNear(RingCenter(*m, w, 0, 1), {0, 1, 2}, 1e-5f, "middle ring");
    ExpectNear(RingCenter(*m, w, 0, 2), {0, 3, 4}, 1e-5f, "last ring on the end");
    // Vertex 8 starts the last ring, where U is the straight distance √(3² + 4²) = 5, not the
    // length along the sag.
    EXPECT_FLOAT_EQ(m->uv[8].x, 5);
}

// The counts fix the defaults: 11 rings of 4 entries make 44 vertices, and 10 bands of 3 quads
// make 180 indices. Vertex 43 is on the last ring, so its U is the span's length, 20 − 3 = 17, or
// 1 whatever the length once hasAnimatedShader is set.
TEST(WireGeometry, DefaultWireSizesAndAnimatedU) {
    Wire w;
    w.UpdateBase();
    auto m = w.GenerateMesh(Vec3{1, 2, 3}, Vec3{1, 2, 20});
    EXPECT_EQ(m->positions.size(), 44u);
    EXPECT_EQ(m->uv.size(), 44u);
    EXPECT_EQ(m->indices.size(), 180u);
    ExpectNear(RingCenter(*m, w, 0, 0), {1, 2, 3}, 1e-5f, "ring 0");
    ExpectNear(RingCenter(*m, w, 0, 10), {1, 2, 20}, 1e-5f, "ring 10");
    EXPECT_FLOAT_EQ(m->uv[43].x, 17);
    w.hasAnimatedShader = true;
    EXPECT_FLOAT_EQ(w.GenerateMesh(Vec3{1, 2, 3}, Vec3{1, 2, 20})->uv[43].x, 1);
}

// Out-of-range fields are written back clamped, not just clamped for the calculation. The ring has
// one entry per started step plus the closing one: 360 / 10 + 1 = 37, while 175° gives points at
// 0°, 175° and 350° past the offset and then the closing entry, 4 in all.
TEST(WireGeometry, UpdateBaseClampsAndBuildsTheRing) {
    struct Case {
        float angleDelta, offset;
        size_t entries;
        float clampedDelta;
    };
    // Floats near 1e9 are 64 apart, so a 90° step added to that offset would be rounded. The ring
    // must still get 360 / 90 + 1 = 5 entries.
    for (Case c : {Case{5, 0, 37, 10}, Case{200, 30, 4, 175}, Case{120, 30, 4, 120},
                   Case{90, 1e9f, 5, 90}}) {
        Wire w;
        w.angleDelta = c.angleDelta;
        w.angleOffset = c.offset;
        w.radius = -1;
        w.segments = 0;
        w.h = 0;
        w.UpdateBase();
        EXPECT_EQ(w.Base.size(), c.entries) << "angleDelta " << c.angleDelta;
        EXPECT_FLOAT_EQ(w.angleDelta, c.clampedDelta);
        // RingCenter depends on this closing copy: it leaves the last entry out of its mean so
        // that no point counts twice.
        EXPECT_EQ(w.Base.front(), w.Base.back());
        EXPECT_FLOAT_EQ(w.radius, 0.01f);
        EXPECT_EQ(w.segments, 1);
        EXPECT_FLOAT_EQ(w.h, 0.1f);
    }
    Wire fine;
    fine.angleDelta = 5;
    fine.angleOffset = 0;
    fine.UpdateBase();
    ExpectNear(fine.Base[0], {1, 0, 0}, 1e-6f, "offset 0 starts on local x");
}

// The seam's two copies of a ring point would each see one side's faces only; both must point
// straight out from the axis.
TEST(WireGeometry, SeamNormalsAreRadialOnBothCopies) {
    Wire w = MakeWire(4, 0.2f, 0.5f);
    auto m = w.GenerateMesh(Vec3{0, 0, 0}, Vec3{0, 0, 8});
    for (int i = 0; i <= 4; ++i) {
        size_t first = static_cast<size_t>(i) * 4, last = first + 3;
        Vec3 radial = (m->positions[first] - RingCenter(*m, w, 0, i)).Normalized();
        // On a three-sided ring each face's normal is about 60° from the corner's radial, so a
        // copy that saw only its own side would score about 0.5. The 0.95 limit rejects that but
        // leaves room for the tilt the sag gives.
        EXPECT_GT(Dot(m->normals[first], radial), 0.95f) << "ring " << i;
        EXPECT_GT(Dot(m->normals[last], radial), 0.95f) << "ring " << i;
    }
}

// Base and segments can be changed after UpdateBase has clamped them, so GenerateMesh has to cope
// with values that UpdateBase would not leave behind.
TEST(WireGeometry, DegenerateInputsGiveEmptyOrFiniteMeshes) {
    Wire empty;  // no UpdateBase: Base is empty
    EXPECT_TRUE(empty.GenerateMesh(Vec3{}, Vec3{1, 0, 0})->positions.empty());
    Wire single = MakeWire(3, 0.1f, 1);
    single.Base.resize(1);
    EXPECT_TRUE(single.GenerateMesh(Vec3{}, Vec3{1, 0, 0})->indices.empty());
    Wire noBands = MakeWire(3, 0.1f, 1);
    noBands.segments = 0;
    EXPECT_TRUE(noBands.GenerateMesh(Vec3{}, Vec3{1, 0, 0})->positions.empty());

    // A vertical chord and one whose ends coincide: the look rotation keeps every ring round.
    Wire w = MakeWire(4, 0.1f, 1);
    for (auto [a, b] : {std::pair{Vec3{0, 0, 0}, Vec3{0, 5, 0}},
                        {Vec3{1, 2, 3}, Vec3{1, 2, 3}},
                        {Vec3{0, 5, 0}, Vec3{0, 0, 0}}}) {
        auto m = w.GenerateMesh(a, b);
        // 5 rings of 4 entries. This has to hold before AllFinite means anything, since that
        // accepts an empty mesh.
        ASSERT_EQ(m->positions.size(), 20u);
        EXPECT_TRUE(AllFinite(*m));
        for (int i = 0; i <= 4; ++i)
            EXPECT_NEAR(
                (m->positions[static_cast<size_t>(i) * 4] - RingCenter(*m, w, 0, i)).Length(), 0.1f,
                1e-4f);
    }
}

// Distance is to the segment, not the endless line: (−3, 4, 0) is √(3² + 4²) = 5 from a, where the
// endless line would give 4.
TEST(WireGeometry, LineDistance) {
    Line l({0, 0, 0}, {10, 0, 0});
    EXPECT_FLOAT_EQ(l.Distance({-3, 4, 0}), 5);                          // before a
    EXPECT_FLOAT_EQ(l.Distance({13, 0, 4}), 5);                          // past b
    EXPECT_FLOAT_EQ(l.Distance({5, 0, 2}), 2);                           // beside
    EXPECT_FLOAT_EQ(Line({1, 1, 1}, {1, 1, 1}).Distance({1, 4, 5}), 5);  // a point, not NaN
}

// With 2 wires on a pole of 4 the outer connectors 0 and 3 are used, but 3 wires on a pole of 5
// simply take 0, 1 and 2.
TEST(WireGeometry, GetIndexPairsTheExamples) {
    struct Case {
        int LA, LB;
        bool reversed;
        std::vector<std::pair<int, int>> pairs;
    };
    for (const Case& c :
         {Case{3, 3, false, {{0, 0}, {1, 1}, {2, 2}}}, Case{3, 3, true, {{2, 0}, {1, 1}, {0, 2}}},
          Case{2, 4, false, {{0, 0}, {1, 3}}}, Case{2, 4, true, {{1, 0}, {0, 3}}},
          Case{4, 2, false, {{0, 0}, {3, 1}}}, Case{4, 2, true, {{3, 0}, {0, 1}}},
          Case{3, 5, false, {{0, 0}, {1, 1}, {2, 2}}}}) {
        int n = std::min(c.LA, c.LB), mx = std::max(c.LA, c.LB);
        for (int w = 0; w < n; ++w) {
            // Only A's end is given the reversed flag. Reversing both ends would pair the same
            // connectors again and bring back the crossing.
            std::pair<int, int> got{Wire::GetIndex(w, n, mx, c.LA, c.reversed),
                                    Wire::GetIndex(w, n, mx, c.LB, false)};
            EXPECT_EQ(got, c.pairs[static_cast<size_t>(w)])
                << c.LA << " and " << c.LB << (c.reversed ? " reversed" : "") << ", wire " << w;
        }
    }
}

using PoleGeometry = WorldTest;

// Poles 10 m apart along +z. Facing each other, the flag is set and both use their out points;
// wire 0 joins A's connector 2 to B's connector 0, which lie side by side (x = 1), so no wires
// cross. Facing the same way, the flag is clear and the wires enter B at its in points.
TEST_F(PoleGeometry, SpansPairConnectorsWithoutCrossing) {
    Wire w = MakeWire(2, 0.05f, 1);
    struct Case {
        float headingB;
        bool bIn;
    };
    for (Case c : {Case{180, false}, Case{0, true}}) {
        PowerPole* a = MakePole({0, 0, 0}, 0, 3, 0.4f, true);
        PowerPole* b = MakePole({0, 0, 10}, c.headingB, 3, 0.4f, true);
        auto m = w.GenerateMesh(Connection(Ref<PowerPole>(a), Ref<PowerPole>(b), nullptr));
        // The three wires lie one after another in a single mesh, VerticesPerWire apart, which is
        // how RingCenter finds wire i.
        ASSERT_EQ(m->positions.size(), 3 * w.VerticesPerWire());
        for (size_t i = 0; i < 3; ++i) {
            Vec3 start = RingCenter(*m, w, i, 0), end = RingCenter(*m, w, i, 2);
            EXPECT_NEAR(start.x, end.x, 1e-4f) << "heading " << c.headingB << ", wire " << i;
            EXPECT_NEAR(start.z, 0.4f, 1e-4f) << "A's out points face B";
            // The near side is 10 − 0.4 = 9.6 for both headings: turning B by 180° brings its out
            // points there, and unturned its mirrored in points are there already.
            EXPECT_NEAR(end.z, c.bIn ? 9.6f : 9.6f, 1e-4f) << "B's near side";
        }
        if (c.headingB == 180)
            ExpectNear(RingCenter(*m, w, 0, 0), a->GetOutPoint(2), 1e-4f, "wire 0 from A's 2");
        else
            ExpectNear(RingCenter(*m, w, 0, 2), b->GetInPoint(0), 1e-4f, "wire 0 into B's in 0");
    }
}

// Facing poles reverse A's order, so wire 0 runs from A's 1 to B's 0 and wire 1 from A's 0 to B's
// 3. B's inner connectors 1 and 2 stay unused.
TEST_F(PoleGeometry, TwoAndFourConnectorsMeetTheOuterConnectors) {
    Wire w = MakeWire(2, 0.05f, 1);
    PowerPole* a = MakePole({0, 0, 0}, 0, 2);
    PowerPole* b = MakePole({0, 0, 10}, 180, 4);
    auto m = w.GenerateMesh(Connection(Ref<PowerPole>(a), Ref<PowerPole>(b), nullptr));
    ASSERT_EQ(m->positions.size(), 2 * w.VerticesPerWire());
    ExpectNear(RingCenter(*m, w, 0, 2), b->GetOutPoint(0), 1e-4f, "wire 0");
    ExpectNear(RingCenter(*m, w, 1, 2), b->GetOutPoint(3), 1e-4f, "wire 1");
}

// The pole and service line cases share one wire with 2 bands and h = 1, so ring 1 is the middle
// of a span and ring 2 its end.
TEST_F(PoleGeometry, PolesJumpersAndServiceLineEnds) {
    Wire w = MakeWire(2, 0.05f, 1);
    PowerPole* bare = MakePole({3, 0, 4}, 0, 0);
    EXPECT_TRUE(w.GenerateMesh(*bare)->positions.empty());
    ExpectNear(bare->center(), {3, 0, 4}, 1e-6f, "a pole without connectors centres on itself");
    EXPECT_TRUE(
        w.GenerateMesh(Connection(Ref<PowerPole>(bare), nullptr, nullptr))->positions.empty());

    PowerPole* plain = MakePole({0, 0, 0}, 90, 2, 0.5f);
    ExpectNear(plain->GetInPoint(1), plain->GetOutPoint(1), 1e-6f, "no mirror: one side");
    PowerPole* mirrored = MakePole({0, 0, 0}, 0, 2, 0.5f, true);
    mirrored->connectionBetween = true;
    mirrored->betweenWire = std::make_shared<Wire>(w);
    // The mirror, the connectionBetween flag and a wire are not enough; the jumper counts only
    // once its wire has a material too.
    EXPECT_FALSE(mirrored->HasInPointToOutPointConnection()) << "the jumper has no material";
    mirrored->betweenWire->material = AssetRef<Material>("Lit", std::make_shared<Material>());
    EXPECT_TRUE(mirrored->HasInPointToOutPointConnection());
    auto jumpers = w.GenerateMesh(*mirrored);
    // Connector 1 of 2 sits at x = 0.5, y = 8. The mirror puts its in point at z = −0.5, opposite
    // the out point at 0.5.
    ExpectNear(RingCenter(*jumpers, w, 1, 0), {0.5f, 8, -0.5f}, 1e-5f, "jumper 1 from in point");
    ExpectNear(RingCenter(*jumpers, w, 1, 2), {0.5f, 8, 0.5f}, 1e-5f, "to out point");

    Serviceline s;
    s.wire = std::make_shared<Wire>(w);
    s.aP = {1, 2, 3};
    s.bTran = Ref<SceneObject>(&mirrored->Object());
    // With bTran set, bP is an offset in the anchor's own space, so moving the pole to (10, 0, 0)
    // below carries this end to (10, 1, 0).
    s.bP = {0, 1, 0};
    ExpectNear(s.aWorldPosition(), {1, 2, 3}, 0, "an end without an anchor is a world point");
    s.SetAWorldPosition({4, 5, 6});
    ExpectNear(s.aP, {4, 5, 6}, 0, "and is written as one");
    mirrored->GetTransform().SetPosition({10, 0, 0});
    ExpectNear(s.bWorldPosition(), {10, 1, 0}, 1e-6f, "an anchored end follows its anchor");
    // The ends (4, 5, 6) and (10, 1, 0) have their midpoint at (7, 3, 3), and h/2 = 0.5 comes off
    // y.
    ExpectNear(s.abCenterWorldPosition(), {7, 2.5f, 3}, 1e-5f, "midpoint lowered by h/2");
    // The centre the line reports and the mesh drawn for it must apply the same sag, or the two
    // would drift apart.
    ExpectNear(RingCenter(*w.GenerateMesh(s), w, 0, 1), s.abCenterWorldPosition(), 1e-5f,
               "the mesh's middle ring");
}

}  // namespace
}  // namespace furrow::test
