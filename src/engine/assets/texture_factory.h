/*
 * Carries a texture's build inputs to its generator and gives generators a shared way to fill and
 * store an image. A build function takes its inputs from the context and calls a create method on
 * the manager's factory; wood grain, for one, then passes a row filler to generate_rows, which
 * goes through generate to the store. The factory itself holds just its owner and the switch for
 * parallel rows.
 */
#pragma once

#include <functional>
#include <string>

#include "core/pixel_data.h"
#include "engine/assets/caustics_pattern.h"
#include "engine/assets/celestial_shading.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine {
// Declared without its definition because the context holds just a pointer to it.
struct texture_asset;
}

namespace velmar::gamedev::engine::assets {

class resource_manager;

// What a texture generator receives; width and height are already at least 1.
struct TextureBuildContext {
    // The context borrows what it points to and owns none of it. The wood grain builder
    // dereferences params and manager without a null check, so both must be set before it is
    // called.
    const parameter_list* params = nullptr;
    resource_manager* manager = nullptr;
    const texture_asset* texture = nullptr;
    int width = 1;
    int height = 1;
};

// Row range [y0, y1) of an image being filled.
using row_fill = std::function<void(core::pixel_data*, int y0, int y1)>;

// The store step shared by every procedural generator, owned by a resource manager.
class texture_factory {
public:
    // The owner is dereferenced when an image is stored, so it must be non-null and outlive the
    // factory.
    explicit texture_factory(resource_manager* owner) : owner_(owner) {}

    // Allocates a zeroed image, runs fill on it once and stores it under name.
    bool generate(const std::string& name, int width, int height, const std::function<void(core::pixel_data*)>& fill);

    // Spreads the generators' rows over the worker pool. The pixels are the same either way.
    void set_row_parallel(bool on) { row_parallel_ = on; }
    bool row_parallel() const { return row_parallel_; }

    // The colour and warp arguments are long runs of floats, so two swapped values still compile.
    // A change to the order here has to be repeated at the callers by hand.
    bool create_checkerboard(const std::string& name, int width, int height, int cells, float a_h, float a_s, float a_v,
                             float b_h, float b_s, float b_v, float rotate_degrees, float twirl_degrees, float pinch);
    bool create_marble_tileable(const std::string& name, int width, int height, float base_scale, float detail_scale,
                                float vein_frequency, float tint_strength, float a_h, float a_s, float a_v, float b_h,
                                float b_s, float b_v, float c_h, float c_s, float c_v, float rotate_degrees,
                                float twirl_degrees, float pinch);
    // The scales are raised to small positive minimums, and knot_strength and color_variation are
    // clamped to 0 to 2, so out-of-range values are adjusted and not refused. The three colours
    // are given as hue, saturation and value and converted to RGB before the pixels are blended.
    bool create_wood_grain(const std::string& name, int width, int height, float grain_scale, float flow_scale,
                           float knot_strength, float color_variation, float a_h, float a_s, float a_v, float b_h,
                           float b_s, float b_v, float c_h, float c_s, float c_v, float rotate_degrees,
                           float twirl_degrees, float pinch);
    bool create_hex_grid(const std::string& name, int width, int height, int hex_size, float line_width, float a_h,
                         float a_s, float a_v, float b_h, float b_s, float b_v, float rotate_degrees,
                         float twirl_degrees, float pinch);
    bool create_plasma(const std::string& name, int width, int height, int plasma_mode, float color_shift,
                       float scale_x, float scale_y, float diagonal_scale, float radial_scale, float a_h, float a_s,
                       float a_v, float b_h, float b_s, float b_v, float c_h, float c_s, float c_v,
                       float rotate_degrees, float twirl_degrees, float pinch);
    bool create_sandstone(const std::string& name, int width, int height, float layer_scale, float grain_scale,
                          float rust_strength, float a_h, float a_s, float a_v, float b_h, float b_s, float b_v,
                          float c_h, float c_s, float c_v, float rotate_degrees, float twirl_degrees, float pinch);
    bool create_granite(const std::string& name, int width, int height, float grain_scale, float crystal_scale,
                        float speckle_strength, float a_h, float a_s, float a_v, float b_h, float b_s, float b_v,
                        float c_h, float c_s, float c_v, float rotate_degrees, float twirl_degrees, float pinch);
    // Unlike the generators declared above, this one takes no colours and no warp values.
    bool create_phong_lut(const std::string& name, int width, int height, float falloff, float center_x,
                          float center_y);
    bool create_caustics(const std::string& name, int width, int height, float bake_time,
                         const caustics::params& params, bool grey_mask, float rotate_degrees, float twirl_degrees,
                         float pinch, int warp_mode);
    bool create_celestial(const std::string& name, int width, int height, float time, const celestial::params& params,
                          int kind, int output_mode, int projection);

private:
    // generate() with the rows handed out in bands, serially or on the pool.
    bool generate_rows(const std::string& name, int width, int height, row_fill fill);

    resource_manager* owner_;
    // Off until set_row_parallel turns it on. generate_rows copies it once at its start, so a
    // change takes effect with the next texture. It is a plain bool without a lock, so it must not
    // be changed while another thread is generating with the same factory.
    bool row_parallel_ = false;
};

}  // namespace velmar::gamedev::engine::assets
