// FurrowTrail: the ploughed strip behind a plough, so a dug row reads as furrows (the terrain's
// samples lie metres apart: a dent alone is a wide, soft trough).
//
// While the TerrainDeformerWithDetection on its object digs, the ground point it dug at becomes a
// new point of the strip every `spacing` metres. The strip is `width` wide across the plough,
// striped into `furrows` grooves between ridges by vertex colour, and lies `lift` metres above
// the live terrain: points within `settle` metres of the plough follow the dent as it deepens,
// older ones keep their heights. Digging switched off ends a strip, and so does a jump of more than
// kJump metres in a frame (a reset); the next dig starts another.
// It is drawn in pieces of kPiecePoints points, so a frame rebuilds only the newest one or two;
// a fixed pool of `maxPieces` pieces, the oldest reused, bounds its memory however long one
// ploughs. The pieces are objects of their own at the scene's root (the mesh is in world space)
// and go with the trail.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/assets.h"
#include "core/handle.h"
#include "core/math.h"
#include "core/script.h"
#include "engine/render/material.h"

namespace furrow {

class Mesh;
class SceneObject;
class TerrainDeformerWithDetection;

class FurrowTrail : public Script {
public:
    float width = 2.4f;
    int32_t furrows = 4;  // used within 1..kMaxFurrows
    float spacing = 0.5f;
    float lift = 0.04f;
    float settle = 7;
    int32_t maxPieces = 48;  // used within 1..256
    Color ridgeColor{0.52f, 0.4f, 0.27f, 1};
    Color grooveColor{0.22f, 0.15f, 0.09f, 1};
    AssetRef<Material> material;  // a vertex-colour material

    static constexpr int kPiecePoints = 48;
    static constexpr int kMaxFurrows = 8;
    static constexpr float kJump = 4;  // metres in one frame: a new strip

    void OnStart() override;
    void OnAfterFrame() override;
    void OnDestroy() override;

    // Pieces made so far (at most maxPieces) and the mesh of one (nullptr out of range).
    int PieceCount() const { return static_cast<int>(pieces_.size()); }
    const Mesh* PieceMesh(int i) const;
    static void Register();

private:
    struct Piece {
        Ref<SceneObject> object;
        std::shared_ptr<Mesh> mesh;
        std::array<Vec3, kPiecePoints> points{};
        std::array<Vec3, kPiecePoints> sides{};  // half-width across the strip at each point
        int count = 0;
    };
    Piece& NewPiece();
    void Rebuild(Piece& piece, Vec3 plough);
    TerrainDeformerWithDetection* deformer_ = nullptr;
    std::vector<Piece> pieces_;
    int current_ = -1;   // the piece the strip grows in, -1 between strips
    int previous_ = -1;  // the piece before it in the same strip, -1 if none
    int oldest_ = 0;     // the piece reused next once the pool is full
};

}  // namespace furrow
