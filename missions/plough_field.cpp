/*
 * Measures digging by comparing terrain heights with a snapshot taken at the start. OnStart maps
 * each height sample inside the field to a grid cell and keeps its starting height; OnFrame then
 * compares those samples with the live heights whenever the terrain's version number changes. A
 * cell, once marked, stays marked, so progress only grows. Finish ends the stage and shows the
 * bay, either when enough cells are ploughed or straight away when the field has no usable cells.
 */
#include "missions/plough_field.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/reflection.h"
#include "core/transform.h"
#include "engine/physics/terrain.h"
#include "missions/stage_flags.h"

namespace furrow {

int PloughField::NeededCells() const {
    // A share that is not finite counts as 1, and others are clamped to 0..1.
    const float s = std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 1.0f;
    // The small subtraction keeps a rounding error just above a whole number from demanding an
    // extra cell: 0.6 of 20 cells needs 12. The minimum of 1 also keeps Percent from dividing by
    // zero.
    return std::max(1, static_cast<int>(std::ceil(s * static_cast<float>(cellCount_) - 1e-4f)));
}

int PloughField::Percent() const {
    if (done_) return 100;
    // Rounds down, so 7 ploughed of 12 needed gives 58; 100 is kept for a finished stage.
    return std::min(99, ploughed_ * 100 / NeededCells());
}

bool PloughField::IsPloughed(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return false;
    const size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns) + column;
    // cells_ is empty until OnStart fills it, and stays empty without a usable field, so the index
    // is checked against its size too.
    return i < cells_.size() && cells_[i] != 0;
}

void PloughField::OnStart() {
    Terrain* t = terrain.Get();
    // Settings that fail these tests leave cellCount_ at 0, which finishes the stage at the end of
    // this method.
    const bool shaped = columns > 0 && rows > 0 && columns * rows <= 4096 &&
                        std::isfinite(size.x) && std::isfinite(size.y) && size.x > 0 &&
                        size.y > 0 && std::isfinite(depth) && depth > 0;
    if (t && shaped) {
        data_ = t->SharedData();
        const TerrainData& data = *data_;
        const int res = data.HeightmapResolution();
        const Vec3 origin = t->GetTransform().Position(), extent = data.Size();
        const Transform& me = GetTransform();
        // Heights are stored as fractions of the terrain's height: 0.05 m on a terrain 100 m high
        // is 0.0005.
        threshold_ = depth / extent.y;
        // The samples under the field's bounding square, kept when they fall inside it.
        const float reach = 0.5f * std::hypot(size.x, size.y);
        // Half the diagonal reaches the corners however the field is turned about the vertical:
        // about 19.2 m for 24 by 30 m.
        const Vec3 c = me.Position();
        const float step = static_cast<float>(res - 1);
        auto sample = [&](float world, float o, float e) { return (world - o) / e * step; };
        const int x0 =
            std::max(0, static_cast<int>(std::floor(sample(c.x - reach, origin.x, extent.x))));
        const int x1 =
            std::min(res - 1, static_cast<int>(std::ceil(sample(c.x + reach, origin.x, extent.x))));
        const int z0 =
            std::max(0, static_cast<int>(std::floor(sample(c.z - reach, origin.z, extent.z))));
        const int z1 =
            std::min(res - 1, static_cast<int>(std::ceil(sample(c.z + reach, origin.z, extent.z))));
        std::vector<uint8_t> used(static_cast<size_t>(columns) * rows, 0);
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                const Vec3 world{origin.x + static_cast<float>(x) / step * extent.x, c.y,
                                 origin.z + static_cast<float>(z) / step * extent.z};
                const Vec3 local = me.InverseTransformPoint(world);
                // Puts the field's centre at 0.5. With a width of 24 and 4 columns, a local x of 6
                // gives u = 0.75 and column 3; an x of 12 gives 1 and falls outside.
                const float u = local.x / size.x + 0.5f, v = local.z / size.y + 0.5f;
                if (u < 0 || v < 0 || u >= 1 || v >= 1) continue;
                const int col = std::min(columns - 1, static_cast<int>(u * columns));
                const int row = std::min(rows - 1, static_cast<int>(v * rows));
                const int cell = row * columns + col;
                const int index = z * res + x;
                samples_.push_back({index, cell, data.Heights()[static_cast<size_t>(index)]});
                used[static_cast<size_t>(cell)] = 1;
            }
        }
        cellCount_ = static_cast<int>(std::count(used.begin(), used.end(), 1));
        // Cells without a sample can never be ploughed: they start as not counted.
        cells_.assign(used.size(), 0);
        seenHeights_ = data.HeightsVersion();
    }
    if (cellCount_ == 0) {
        Log::Warning("PloughField on \"" + Object().Path() +
                     "\": no terrain under the field; the bay shows at once.");
        Finish();
    }
}

void PloughField::OnFrame() {
    if (done_ || !data_ || data_->HeightsVersion() == seenHeights_) return;
    seenHeights_ = data_->HeightsVersion();
    const std::vector<float>& heights = data_->Heights();
    for (const Sample& s : samples_) {
        uint8_t& cell = cells_[static_cast<size_t>(s.cell)];
        // One sample that is deep enough marks its whole cell. Marked cells are skipped, so they
        // are counted once and refilling them takes nothing back.
        if (cell || s.start - heights[static_cast<size_t>(s.index)] < threshold_) continue;
        cell = 1;
        ++ploughed_;
    }
    if (ploughed_ >= NeededCells()) Finish();
}

void PloughField::Finish() {
    done_ = true;
    SetShown(Parkingpoint, true);
}

void PloughField::Register() {
    RegisterType<PloughField>("PloughField")
        .Field("terrain", &PloughField::terrain)
        .Field("size", &PloughField::size)
        .Field("columns", &PloughField::columns)
        .Field("rows", &PloughField::rows)
        .Field("depth", &PloughField::depth)
        .Field("share", &PloughField::share)
        .Field("Parkingpoint", &PloughField::Parkingpoint);
}

}  // namespace furrow
