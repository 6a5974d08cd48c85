// PloughField: the stage of a ploughing level, a marked field to dig before parking.
//
// The field is the rectangle `size` (across its object's x, along its z) centred on its object,
// split into `columns` × `rows` cells. A cell counts as ploughed once a terrain sample inside it
// lies `depth` metres or more below where it lay when the stage began; the stage is done once
// `share` of the cells are ploughed, and then the bay (`Parkingpoint`) shows. It reads the live
// height map, so only real digging counts: driving across the field or waiting does not. Cells
// with no sample inside are left out of the count. Checks run only when the heights change.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "core/scene_object.h"
#include "core/script.h"

namespace furrow {

class Terrain;
class TerrainData;

class PloughField : public Script {
public:
    Ref<Terrain> terrain;
    Vec2 size{24, 30};  // metres
    int32_t columns = 4;
    int32_t rows = 5;
    float depth = 0.05f;  // metres below the starting height
    float share = 0.6f;   // of the cells
    Ref<SceneObject> Parkingpoint;

    void OnStart() override;
    void OnFrame() override;

    int CellCount() const { return cellCount_; }
    int PloughedCells() const { return ploughed_; }
    // Cells the stage needs: `share` of them rounded up, at least one.
    int NeededCells() const;
    bool IsDone() const { return done_; }
    // How far the stage has come, 0..100 (100 once done).
    int Percent() const;
    // Whether cell (column, row) is ploughed (false outside the grid).
    bool IsPloughed(int column, int row) const;
    static void Register();

private:
    struct Sample {
        int32_t index;  // in the height map
        int32_t cell;
        float start;  // its normalised height when the stage began
    };
    void Finish();
    std::shared_ptr<TerrainData> data_;
    std::vector<Sample> samples_;
    std::vector<uint8_t> cells_;  // 1 once ploughed
    int cellCount_ = 0;
    int ploughed_ = 0;
    uint32_t seenHeights_ = 0;
    float threshold_ = 0;  // `depth` in normalised units
    bool done_ = false;
};

}  // namespace furrow
