#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmar::gamedev::engine::playback {

// Where an effect's sample points lie around its centre, by the effect's own float steps:
// - tunnel: point (x, y) of a width x height picture at nx = (x - cx) / scale_x + offset_x,
//   ny = (y - cy) / scale_y + offset_y;
// - quarter_samples: four points a pixel of a picture half as wide and high as the table, column
//   2x + i at nx = (x + 0.25 + 0.5 i - cx) / scale_x, row 2y + j likewise (offsets unused).
struct polar_view {
    enum class layout : std::uint8_t { tunnel, quarter_samples };
    layout kind = layout::tunnel;
    int width = 0;   // table columns
    int height = 0;  // table rows
    float cx = 0.0f;
    float cy = 0.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;

    bool operator==(const polar_view& other) const;
};

// The radius sqrt(nx^2 + ny^2) and the angle atan2(ny, nx) of every sample point of one view,
// worked out the first time a row is asked for and kept: they do not change with time, so an
// effect playing on takes no arctangent and no root a point. Rows are filled by the threads that
// first ask for them; a row another thread is filling is worked out into the asker's own room
// instead of waited for.
class effect_polar_table {
public:
    explicit effect_polar_table(const polar_view& view);

    const polar_view& view() const { return view_; }

    // Row y's radii and angles (width floats each): the kept ones, or `scratch` (two rows' room,
    // grown as needed) while another thread fills them.
    struct row_values {
        const float* radius;
        const float* angle;
    };
    row_values row(int y, std::vector<float>& scratch);

    // The table kept for `view`: made (and kept, with up to five others) on first use; null for
    // views of more than max_points points, whose rows are worked out with fill_row each time.
    // The pointer keeps the table alive while in use.
    static std::shared_ptr<effect_polar_table> for_view(const polar_view& view);
    static constexpr std::int64_t max_points = std::int64_t{4} << 20;

    // Row y's radii and angles worked out into `radius` and `angle` (width floats each).
    static void fill_row(const polar_view& view, int y, float* radius, float* angle);

    // A row's radii and angles: the table's where there is one, else worked out into `room`.
    static row_values row_of(effect_polar_table* table, const polar_view& view, int y, std::vector<float>& room);

private:
    polar_view view_;
    std::vector<float> radius_;
    std::vector<float> angle_;
    std::unique_ptr<std::atomic<std::uint8_t>[]> state_;  // per row: 0 empty, 1 filling, 2 ready
};

}  // namespace velmar::gamedev::engine::playback
