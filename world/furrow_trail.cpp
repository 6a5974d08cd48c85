/*
 * Lays a striped ribbon mesh over the ground where the plough digs. After a frame with digging,
 * OnAfterFrame compares the dig point with the last stored one, extends the strip or opens a piece
 * through NewPiece when needed, then has Rebuild turn stored points into vertices at the terrain's
 * present height. Points and side vectors are kept apart from the mesh, so heights can be sampled
 * again as the ground changes. The indices current_ and previous_ link the pieces of one strip,
 * and both are -1 between strips.
 */
#include "world/furrow_trail.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/mesh.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "engine/physics/terrain.h"
#include "engine/render/mesh_renderer.h"
#include "world/terrain_deformer_with_detection.h"

namespace furrow {

namespace {
// Each furrow adds a groove and a ridge, plus one ridge to close the far edge: 4 furrows give 9
// columns, 5 ridges and 4 grooves.
int Columns(int32_t furrows) {
    return 2 * std::clamp<int32_t>(furrows, 1, FurrowTrail::kMaxFurrows) + 1;
}
}  // namespace

const Mesh* FurrowTrail::PieceMesh(int i) const {
    return i >= 0 && i < PieceCount() ? pieces_[static_cast<size_t>(i)].mesh.get() : nullptr;
}

void FurrowTrail::OnStart() {
    deformer_ = Object().GetComponent<TerrainDeformerWithDetection>();
    // Room for the whole pool up front, so adding pieces does not move the existing ones.
    pieces_.reserve(static_cast<size_t>(std::clamp<int32_t>(maxPieces, 1, 256)));
}

void FurrowTrail::OnDestroy() {
    for (Piece& p : pieces_)
        if (SceneObject* o = p.object.Get()) Engine::Current().Destroy(o);
    pieces_.clear();
}

FurrowTrail::Piece& FurrowTrail::NewPiece() {
    const int cap = std::clamp<int32_t>(maxPieces, 1, 256);
    int index;
    if (PieceCount() < cap) {
        index = PieceCount();
        Piece& p = pieces_.emplace_back();
        p.mesh = std::make_shared<Mesh>();
        p.mesh->name = "Furrows";
        // Buffers are sized for the most furrows, 48 points by 17 columns or 816 vertices, so a
        // later change of furrows still fits.
        const size_t vertices = static_cast<size_t>(kPiecePoints) * Columns(kMaxFurrows);
        p.mesh->positions.reserve(vertices);
        p.mesh->normals.reserve(vertices);
        p.mesh->colors.reserve(vertices);
        p.mesh->indices.reserve(static_cast<size_t>(kPiecePoints - 1) * (Columns(kMaxFurrows) - 1) *
                                6);
        SceneObject* o = Engine::Current().CreateObject("Furrows");
        o->AddComponent<MeshFilter>()->sharedMesh = p.mesh;
        MeshRenderer* r = o->AddComponent<MeshRenderer>();
        r->materials.push_back(material);
        r->castShadows = false;
        p.object = Ref<SceneObject>(o);
    } else {
        // The oldest piece goes; a strip running through it loses its start.
        index = oldest_;
        // Pieces are reused in the order they were made: with a cap of 48 the index runs 0, 1, ...
        // 47 and back to 0.
        oldest_ = (oldest_ + 1) % cap;
        if (previous_ == index) previous_ = -1;
    }
    Piece& p = pieces_[static_cast<size_t>(index)];
    p.count = 0;
    current_ = index;
    return p;
}

void FurrowTrail::OnAfterFrame() {
    if (!deformer_ || !deformer_->HasDug()) {
        // Forgetting both indices ends the strip but leaves its pieces drawn; they stay until the
        // pool reuses them.
        current_ = previous_ = -1;
        return;
    }
    const Vec3 at = deformer_->LastDigPoint();
    Vec3 right = GetTransform().Right();
    // Flattened so that a tilted plough does not narrow the strip; heights come from the terrain
    // instead.
    right.y = 0;
    right = right.Normalized() * (0.5f * std::max(width, 0.01f));
    Piece* piece = current_ >= 0 ? &pieces_[static_cast<size_t>(current_)] : nullptr;
    const float step = std::max(spacing, 0.05f);
    if (piece && piece->count > 0) {
        const Vec3 last = piece->points[static_cast<size_t>(piece->count - 1)];
        // A plough moved far in one frame (a reset) starts a new strip rather than a long sheet.
        if (std::hypot(at.x - last.x, at.z - last.z) > kJump) piece = nullptr;
    }
    if (piece && piece->count > 0) {
        const Vec3 last = piece->points[static_cast<size_t>(piece->count - 1)];
        if (std::hypot(at.x - last.x, at.z - last.z) >= step) {
            if (piece->count == kPiecePoints) {
                // A full piece hands its last point on, so the strip has no gap.
                const Vec3 side = piece->sides[kPiecePoints - 1];
                previous_ = current_;
                piece = &NewPiece();
                piece->points[0] = last;
                piece->sides[0] = side;
                piece->count = 1;
            }
            piece->points[static_cast<size_t>(piece->count)] = at;
            piece->sides[static_cast<size_t>(piece->count)] = right;
            ++piece->count;
        }
    } else {
        // Cleared before NewPiece, so the new strip is not tied to the one before it.
        previous_ = -1;
        piece = &NewPiece();
        piece->points[0] = at;
        piece->sides[0] = right;
        piece->count = 1;
    }
    // The dent deepens for a while behind the plough: the strip's newest stretch follows it.
    Rebuild(*piece, at);
    if (previous_ >= 0) Rebuild(pieces_[static_cast<size_t>(previous_)], at);
}

void FurrowTrail::Rebuild(Piece& piece, Vec3 plough) {
    Mesh& m = *piece.mesh;
    const int columns = Columns(furrows);
    // A vertex count that no longer matches means a point was added or furrows changed, so the
    // mesh is rebuilt at any distance. With 9 columns, going from 3 to 4 points expects 36
    // vertices where 27 exist.
    const bool fresh = m.positions.size() != static_cast<size_t>(piece.count) * columns;
    if (!fresh) {
        const Vec3 last = piece.points[static_cast<size_t>(piece.count - 1)];
        // Nothing of a finished piece is near the plough any more.
        if (std::hypot(last.x - plough.x, last.z - plough.z) > settle + width) return;
    }
    Terrain* terrain = deformer_->terrain.Get();
    // Sampled heights are relative to the terrain object, so its own height is added. With no
    // terrain the dig point's height serves the whole row.
    const float base = terrain ? terrain->GetTransform().Position().y : 0;
    m.positions.clear();
    m.normals.clear();
    m.colors.clear();
    m.indices.clear();
    for (int i = 0; i < piece.count; ++i) {
        const Vec3 p = piece.points[static_cast<size_t>(i)];
        const Vec3 side = piece.sides[static_cast<size_t>(i)];
        for (int c = 0; c < columns; ++c) {
            // Runs from -1 at the left edge to 1 at the right: with 9 columns, column 4 lies on
            // the dig point and column 8 a full side vector away.
            const float t = 2.0f * static_cast<float>(c) / static_cast<float>(columns - 1) - 1;
            Vec3 v = p + side * t;
            v.y = (terrain ? base + terrain->SampleHeight(v) : p.y) + lift;
            m.positions.push_back(v);
            m.normals.push_back(Vec3::Up());
            // Even columns are ridges, odd ones the grooves between.
            m.colors.push_back(ToColor32(c % 2 == 0 ? ridgeColor : grooveColor));
        }
    }
    // A piece with a single point has vertices but no triangles, so nothing shows until a second
    // point arrives.
    for (int i = 0; i + 1 < piece.count; ++i) {
        for (int c = 0; c + 1 < columns; ++c) {
            const uint32_t a = static_cast<uint32_t>(i * columns + c), b = a + 1,
                           d = a + static_cast<uint32_t>(columns), e = d + 1;
            // Clockwise seen from above, whichever way the plough goes: the side vector is the
            // plough's right, so a → b runs right and a → d forwards.
            m.indices.insert(m.indices.end(), {a, d, b, b, d, e});
        }
    }
    m.MarkChanged();
}

void FurrowTrail::Register() {
    RegisterType<FurrowTrail>("FurrowTrail")
        .Field("width", &FurrowTrail::width)
        .Field("furrows", &FurrowTrail::furrows)
        .Field("spacing", &FurrowTrail::spacing)
        .Field("lift", &FurrowTrail::lift)
        .Field("settle", &FurrowTrail::settle)
        .Field("maxPieces", &FurrowTrail::maxPieces)
        .Field("ridgeColor", &FurrowTrail::ridgeColor)
        .Field("grooveColor", &FurrowTrail::grooveColor)
        .Field("material", &FurrowTrail::material);
}

}  // namespace furrow
