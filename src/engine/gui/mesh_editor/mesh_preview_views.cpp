// Camera model and drawing of the mesh preview.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/channel_byte.h"
#include "core/line_drawing.h"
#include "core/pixel_blend.h"
#include "core/rect_drawing.h"
#include "core/render_target.h"
#include "core/triangle_fill.h"
#include "engine/gui/mesh_editor/affine_textured_fill.h"
#include "engine/gui/mesh_editor/mesh_preview.h"
#include "engine/gui/mesh_editor/preview_geometry.h"
#include "platform/font.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Half the opening angle in radians, about 31.5 degrees, measured across the shorter side of a
// view, since focal_length divides half of that side by its tangent.
constexpr float perspective_half_angle = 0.55f;
// Serves both as the smallest depth project_perspective divides by and as the plane where the
// perspective grid cuts its lines, so no division by zero or by a negative depth can occur there.
constexpr float near_depth = 0.05f;
// The depth of a pixel nothing has been drawn on: no finite depth lies behind it, so a line over
// empty background passes depth_plot.
constexpr float infinity = std::numeric_limits<float>::infinity();

struct rgba {
    std::uint8_t r, g, b, a;
};

// Largest side of the bounds, but at least 1. Scale and camera distance are both built on it, so a
// flat, tiny or single-point mesh neither divides by zero nor puts the camera at distance 0.
float extent_of(const renderer::aabb& b) {
    return std::max({std::fabs(b.size.x), std::fabs(b.size.y), std::fabs(b.size.z), 1.0f});
}

// Pixels a point moves for each unit of x/z or y/z in camera space. A view whose shorter side is
// 400 pixels gives 200 / tan(0.55), about 326.
float focal_length(const mesh_preview::view_rect& r) {
    return std::min(r.w, r.h) * 0.5f / std::tan(perspective_half_angle);
}

// A float clamped to [lo, hi]; NaN gives lo.
float clamp_or_low(float v, float lo, float hi) {
    // Written as a negated comparison because every comparison with NaN is false; v < lo would let
    // NaN through.
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

// Fixed in mesh space: normals are used without the yaw and pitch rotation, so orbiting the camera
// does not change the shading.
core::vec3 light_direction() { return core::normalize({0.35f, 0.75f, 0.55f}); }

// Facing the light gives 0.55 + 0.65 = 1.2, edge-on 0.65, and facing away 0.1, which is raised to
// 0.25 so dark sides stay readable. The upper limit of 1.25 only matters for normals longer than
// 1. Double-sided faces take the absolute value, so both sides are lit alike.
float shading(const core::vec3& n, bool double_sided, bool lighting) {
    if (!lighting) return 1.0f;
    float d = core::dot(n, light_direction());
    if (double_sided) d = std::fabs(d);
    return std::clamp(d * 0.55f + 0.65f, 0.25f, 1.25f);
}

// Shading can exceed 1, so the product can pass 255: 240 * 1.2 is 288. That is why the conversion
// goes through channel_byte and not a plain cast.
std::uint8_t lit(std::uint8_t c, float f) { return core::channel_byte(static_cast<float>(c) * f); }

// A line clipped to the view's inner rectangle, anti-aliased; a line that shrank to a point is one pixel.
void clipped_line(core::pixel_data* s, const mesh_preview::view_rect& r, float ax, float ay, float bx, float by,
                  rgba c) {
    // The margins of 2 and 3 pixels keep lines off the frame draw_view paints around each view.
    // The clip moves the end points in place, so the rounding below sees the shortened line.
    if (!clip_segment_to_rect(ax, ay, bx, by, r.x + 2.0f, r.y + 2.0f, r.x + r.w - 3.0f, r.y + r.h - 3.0f)) return;
    const int x0 = round_pixel(ax), y0 = round_pixel(ay), x1 = round_pixel(bx), y1 = round_pixel(by);
    if (x0 == x1 && y0 == y1)
        core::blend_pixel_coverage(s, x0, y0, c.r, c.g, c.b, c.a, 1.0f);
    else
        core::draw_line_antialiased(s, x0, y0, x1, y1, c.r, c.g, c.b, c.a);
}

// One pixel of a depth-tested line: skipped without coverage, outside the surface or behind the stored
// depth by more than the tolerance.
void depth_plot(core::pixel_data* s, const core::float_data& depth, int x, int y, float d, float tolerance,
                float coverage, rgba c) {
    // An anti-aliased line landing exactly on a pixel row passes coverage 0 for its neighbour,
    // which ends here. NaN is dropped as well.
    if (!(coverage > 0.0f)) return;
    // Surface and depth buffer are checked separately, because the index below is built from the
    // depth buffer's own width.
    if (x < 0 || y < 0 || x >= s->width || y >= s->height || x >= depth.width || y >= depth.height) return;
    const float stored = depth.values[static_cast<std::size_t>(y) * static_cast<std::size_t>(depth.width) +
                                      static_cast<std::size_t>(x)];
    // Larger depth means farther away. The depth buffer is only read, never written, so lines do
    // not hide one another and a later line covers an earlier one.
    if (d > stored + tolerance) return;
    core::blend_pixel_coverage(s, x, y, c.r, c.g, c.b, c.a, coverage);
}

// Edges lie on the very faces that filled the depth buffer, so without slack rounding would break
// them into dashes. The slack is 0.2 percent of the depth, 0.02 at depth 10, and never below
// 0.0025. The absolute value is needed because ortho depths can be negative.
float wire_tolerance(float d) { return std::max(std::fabs(d) * 0.002f, 0.0025f); }

// The hidden-line wireframe's edge: anti-aliased along the major axis, each pixel depth-tested.
void wire_line(core::pixel_data* s, const core::float_data& depth, const mesh_preview::view_rect& r, screen_point a,
               screen_point b, rgba c) {
    if (!clip_segment_to_rect_with_depth(a, b, r.x + 2.0f, r.y + 2.0f, r.x + r.w - 3.0f, r.y + r.h - 3.0f)) return;
    // s is the coordinate along the longer axis and m the one across it, so one loop handles both
    // flat and steep lines without gaps.
    const bool x_major = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
    float s0 = x_major ? a.x : a.y, s1 = x_major ? b.x : b.y;
    float m0 = x_major ? a.y : a.x, m1 = x_major ? b.y : b.x;
    float d0 = a.depth, d1 = b.depth;
    // The loop only counts upwards. All three pairs must be swapped together, or depth and cross
    // position would belong to the wrong end.
    if (s1 < s0) {
        std::swap(s0, s1);
        std::swap(m0, m1);
        std::swap(d0, d1);
    }
    const float span = s1 - s0;
    // s runs along the longer axis, so a span this short means both ends coincide. Drawing one
    // pixel here also avoids dividing by the span below.
    if (span <= 1e-6f) {
        const int px = round_pixel(a.x), py = round_pixel(a.y);
        depth_plot(s, depth, px, py, a.depth, wire_tolerance(a.depth), 1.0f, c);
        return;
    }
    // Only whole pixel positions between the two ends are visited. A line from 10.2 to 10.8 gives
    // first 11 and last 10 and draws nothing.
    const int first = to_pixel(std::ceil(s0)), last = to_pixel(std::floor(s1));
    for (int step = first; step <= last; ++step) {
        const float t = std::clamp((static_cast<float>(step) - s0) / span, 0.0f, 1.0f);
        const float m = m0 + (m1 - m0) * t;
        const float d = d0 + (d1 - d0) * t;
        // The two pixels on either side of the exact position share the coverage: at m = 7.25
        // pixel 7 gets 0.75 and pixel 8 gets 0.25.
        const float fm = std::floor(m);
        const float frac = m - fm;
        const int low = to_pixel(fm);
        const float tol = wire_tolerance(d);
        if (x_major) {
            depth_plot(s, depth, step, low, d, tol, 1.0f - frac, c);
            depth_plot(s, depth, step, low + 1, d, tol, frac, c);
        } else {
            depth_plot(s, depth, low, step, d, tol, 1.0f - frac, c);
            depth_plot(s, depth, low + 1, step, d, tol, frac, c);
        }
    }
}

// Rounding comes before the test so that the tested position is the drawn one. The negated test
// also rejects NaN before it reaches the integer conversion. Only the centre is tested, so the
// square itself may reach over the view's frame.
void vertex_marker(core::pixel_data* s, const mesh_preview::view_rect& r, float fx, float fy) {
    const float rx = std::round(fx), ry = std::round(fy);
    if (!(rx >= r.x + 2.0f && rx <= r.x + r.w - 3.0f && ry >= r.y + 2.0f && ry <= r.y + r.h - 3.0f)) return;
    const int x = to_pixel(rx), y = to_pixel(ry);
    core::fill_rect(s, x - 4, y - 4, x + 5, y + 5, 255, 96, 32, 255);
    core::fill_rect(s, x - 1, y - 1, x + 2, y + 2, 255, 220, 160, 255);
}

// Smaller than the vertex marker and without its light centre, so a selected corner can be told
// from a selected vertex at the same spot.
void corner_marker(core::pixel_data* s, const mesh_preview::view_rect& r, float fx, float fy) {
    const float rx = std::round(fx), ry = std::round(fy);
    if (!(rx >= r.x + 2.0f && rx <= r.x + r.w - 3.0f && ry >= r.y + 2.0f && ry <= r.y + r.h - 3.0f)) return;
    const int x = to_pixel(rx), y = to_pixel(ry);
    core::fill_rect(s, x - 3, y - 3, x + 4, y + 4, 255, 96, 32, 255);
}

// Red sits in the lowest byte and alpha in the highest: 0xff3060c0 unpacks to r 192, g 96, b 48, a
// 255.
rgba unpack(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c & 0xffu), static_cast<std::uint8_t>((c >> 8) & 0xffu),
            static_cast<std::uint8_t>((c >> 16) & 0xffu), static_cast<std::uint8_t>((c >> 24) & 0xffu)};
}

// Indexed by view number. The same order, 0 top, 1 left, 2 front, 3 perspective, is assumed by
// viewport_rects, the projections and the swatches below.
const char* const view_labels[4] = {"TOP X/Z", "LEFT Z/Y", "FRONT X/Y", "PERSPECTIVE XYZ"};
const rgba view_swatches[4] = {{120, 220, 180, 255}, {220, 120, 180, 255}, {220, 180, 120, 255}, {160, 180, 220, 255}};

}  // namespace

// With a maximized view the other three rectangles stay empty, so callers must use only the
// maximized entry then.
void mesh_preview::viewport_rects(view_rect out[4]) const {
    for (int i = 0; i < 4; ++i) out[i] = {};
    if (maximized_view >= 0 && maximized_view <= 3) {
        out[maximized_view] = {x, y, w, h};
        return;
    }
    // Two columns and two rows with a gap of 4 pixels: a width of 404 gives views 200 wide, the
    // right one starting at x + 204.
    const float hw = (w - 4.0f) * 0.5f, hh = (h - 4.0f) * 0.5f;
    out[0] = {x, y, hw, hh};
    out[1] = {x + hw + 4.0f, y, hw, hh};
    out[2] = {x, y + hh + 4.0f, hw, hh};
    out[3] = {x + hw + 4.0f, y + hh + 4.0f, hw, hh};
}

// Returns -1 outside the control and also in the gap between views. Both edges of a rectangle
// count as inside; the gap keeps neighbouring views from claiming the same point.
int mesh_preview::view_at(float px, float py) const {
    if (maximized_view >= 0 && maximized_view <= 3) return contains(px, py) ? maximized_view : -1;
    view_rect r[4];
    viewport_rects(r);
    for (int i = 0; i < 4; ++i)
        if (px >= r[i].x && px <= r[i].x + r[i].w && py >= r[i].y && py <= r[i].y + r[i].h) return i;
    return -1;
}

// At zoom 1 the mesh's largest side covers 40 percent of the view's shorter side. With 500 pixels
// and an extent of 2 that is 500 * 0.4 / 2 = 100 pixels per unit.
float mesh_preview::pixels_per_unit(const view_rect& r) const {
    return std::min(r.w, r.h) * 0.4f * zoom / extent_of(display_mesh.bounds);
}

// The bounds centre plus ortho_pan lands in the middle of the view. Each view drops one axis and
// returns it as depth, signed so that a smaller value is nearer, the same sense as in perspective.
// Unlike there, the depth is a plain coordinate and may be zero or negative.
mesh_preview::projected_vertex mesh_preview::project_ortho(const core::vec3& p, int view, const view_rect& r) const {
    const core::vec3& c = display_mesh.bounds.center;
    const core::vec3& o = ortho_pan;
    const float s = pixels_per_unit(r);
    float u, v, depth;
    if (view == 0) {
        u = p.x - c.x + o.x;
        v = p.z - c.z + o.z;
        depth = -p.y;
    } else if (view == 1) {
        u = p.z - c.z + o.z;
        v = p.y - c.y + o.y;
        depth = p.x;
    } else {
        u = p.x - c.x + o.x;
        v = p.y - c.y + o.y;
        depth = -p.z;
    }
    // v is subtracted because screen y grows downwards while mesh y and z point up.
    return {r.x + r.w * 0.5f + u * s, r.y + r.h * 0.5f - v * s, depth};
}

// Moves the point relative to the bounds centre, adds the pan, turns it by yaw about y and then by
// pitch about x, and finally pushes it away from the camera. The pan is added before the rotation,
// so it is stored along the mesh axes, which pan_view has to allow for.
core::vec3 mesh_preview::to_camera_space(const core::vec3& p) const {
    const core::vec3 q = p - display_mesh.bounds.center + perspective_pan;
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    const float X = q.x * cy - q.z * sy;
    const float rr = q.z * cy + q.x * sy;
    const float Y = q.y * cp - rr * sp;
    // Zooming moves the camera, not the lens: an extent of 2 gives distance 6 at zoom 1 and 3 at
    // zoom 2. The floor of 0.05 keeps the distance finite. pan_view repeats this formula, so the
    // two must change together.
    const float distance = 3.0f * extent_of(display_mesh.bounds) / std::max(zoom, 0.05f);
    const float Z = rr * cp + q.y * sp + distance;
    return {X, Y, Z};
}

// A point closer than near_depth or behind the camera is projected as if it lay at near_depth, so
// the result is not a true clip. The perspective grid therefore clips its long lines in camera
// space instead of calling this.
mesh_preview::projected_vertex mesh_preview::project_perspective(const core::vec3& p, const view_rect& r) const {
    const core::vec3 cam = to_camera_space(p);
    const float depth = std::max(cam.z, near_depth);
    const float f = focal_length(r);
    return {r.x + r.w * 0.5f + cam.x / depth * f, r.y + r.h * 0.5f - cam.y / depth * f, depth};
}

// The output has one entry for each mesh vertex, in the same order, so a vertex index checked
// against the mesh's vertex count is also valid for the projected list. Without a mesh the list
// becomes empty.
void mesh_preview::project_vertices(int view, const view_rect& r, std::vector<projected_vertex>& out) const {
    const std::size_t n = shown_mesh ? shown_mesh->vertices.size() : 0;
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const core::vec3& p = shown_mesh->vertices[i].position;
        out[i] = view == 3 ? project_perspective(p, r) : project_ortho(p, view, r);
    }
}

void mesh_preview::pan_view(int view, float dx, float dy) {
    if (!has_valid_bounds() || view < 0 || view > 3) return;
    view_rect rects[4];
    viewport_rects(rects);
    const view_rect& r = rects[view];
    if (view < 3) {
        // Dividing by the scale makes the mesh follow the pointer: 50 pixels at 100 pixels per
        // unit pan by 0.5. The three ortho views share one ortho_pan, so moving one view also
        // shifts the others along the axis they have in common.
        const float s = pixels_per_unit(r);
        if (!(s > 1e-6f)) return;
        if (view == 0) {
            ortho_pan.x += dx / s;
            ortho_pan.z -= dy / s;
        } else if (view == 1) {
            ortho_pan.y -= dy / s;
            ortho_pan.z += dx / s;
        } else {
            ortho_pan.y -= dy / s;
            ortho_pan.x += dx / s;
        }
        return;
    }
    const float g = focal_length(r);
    if (!(g > 1e-6f)) return;
    const float distance = 3.0f * extent_of(display_mesh.bounds) / std::max(zoom, 0.05f);
    // One pixel is worth distance / g units at the depth of the orbit centre, so a point there
    // follows the pointer exactly, while nearer points move faster and farther ones slower.
    const float m = distance * dx / g, n = -distance * dy / g;
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // Adds m times the camera's right axis and n times its up axis, written in mesh axes. This is
    // the inverse of the rotation in to_camera_space, so camera x grows by m, y by n, and the
    // depth stays the same.
    perspective_pan += core::vec3{m * cy - n * sp * sy, n * cp, -m * sy - n * sp * cy};
}

void mesh_preview::draw(core::pixel_data* surface) {
    if (!surface || !surface->pixels) return;
    core::fill_rect(surface, to_pixel(x), to_pixel(y), to_pixel(x + w) - 1, to_pixel(y + h) - 1, 10, 10, 14, 235);
    view_rect rects[4];
    viewport_rects(rects);
    if (maximized_view >= 0 && maximized_view <= 3) {
        draw_view(surface, rects[maximized_view], maximized_view);
        draw_lock_button(surface);
    } else {
        for (int v = 0; v < 4; ++v) draw_view(surface, rects[v], v);
    }
    // Drawn last so the box lies over all views. Four separate lines work whichever corner the
    // drag started from.
    if (pending_click) {
        const int x0 = round_pixel(box_start[0]), y0 = round_pixel(box_start[1]);
        const int x1 = round_pixel(box_current[0]), y1 = round_pixel(box_current[1]);
        core::draw_line(surface, x0, y0, x1, y0, 80, 180, 255, 255);
        core::draw_line(surface, x1, y0, x1, y1, 80, 180, 255, 255);
        core::draw_line(surface, x1, y1, x0, y1, 80, 180, 255, 255);
        core::draw_line(surface, x0, y1, x0, y0, 80, 180, 255, 255);
    }
}

// draw calls this only for a maximized view, after the view itself, or the view's background would
// cover the button. The tick appears only while view_locked is set.
void mesh_preview::draw_lock_button(core::pixel_data* s) const {
    if (navigation_only) return;
    const int bx = to_pixel(x + w - 26.0f), by = to_pixel(y + 8.0f);
    core::fill_rect(s, bx, by, bx + 18, by + 18, 24, 27, 40, 245);
    core::fill_rect(s, bx, by, bx + 18, by + 1, 105, 125, 190, 255);
    core::fill_rect(s, bx, by + 17, bx + 18, by + 18, 105, 125, 190, 255);
    core::fill_rect(s, bx, by, bx + 1, by + 18, 105, 125, 190, 255);
    core::fill_rect(s, bx + 17, by, bx + 18, by + 18, 105, 125, 190, 255);
    if (view_locked) {
        core::draw_line(s, bx + 4, by + 9, bx + 8, by + 13, 125, 225, 165, 255);
        core::draw_line(s, bx + 8, by + 13, bx + 14, by + 5, 125, 225, 165, 255);
    }
}

void mesh_preview::draw_label(core::pixel_data* s, const view_rect& r, int view) const {
    const int rx = to_pixel(r.x), ry = to_pixel(r.y);
    core::fill_rect(s, rx + 1, ry + 1, rx + 126, ry + 20, 30, 30, 40, 210);
    // The font is optional; without it the strip and the colour swatch still identify the view.
    if (font) {
        font->draw_text(s, view_labels[view], r.x + 24.0f, r.y + 5.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        if (view == maximized_view && !navigation_only)
            font->draw_text(s, view_locked ? "view locked" : "double click to restore", r.x + 24.0f, r.y + 21.0f, 0.7f,
                            0.8f, 1.0f, 0.9f);
    }
    const rgba c = view_swatches[view];
    core::fill_rect(s, rx + 8, ry + 7, rx + 18, ry + 15, c.r, c.g, c.b, c.a);
}

// Called before the mesh check in draw_view, so it also shows when there is no mesh. It comes
// before the faces, which then paint over it. The negated test drops a NaN position as well.
void mesh_preview::draw_origin_marker(core::pixel_data* s, const view_rect& r, int view) const {
    const projected_vertex o = view == 3 ? project_perspective({0.0f, 0.0f, 0.0f}, r)
                                         : project_ortho({0.0f, 0.0f, 0.0f}, view, r);
    const float fx = std::round(o.x), fy = std::round(o.y);
    if (!(fx >= r.x && fx <= r.x + r.w && fy >= r.y && fy <= r.y + r.h)) return;
    const int ox = to_pixel(fx), oy = to_pixel(fy);
    core::fill_rect(s, ox - 5, oy, ox + 6, oy + 1, 255, 196, 64, 255);
    core::fill_rect(s, ox, oy - 5, ox + 1, oy + 6, 255, 196, 64, 255);
}

void mesh_preview::draw_ortho_grid(core::pixel_data* s, const view_rect& r, int view) const {
    // Spacing is in pixels and is doubled or halved into 18 to 72: zoom 0.25 gives 10, then 20;
    // zoom 3 gives 120, then 60. A cell therefore does not stand for a fixed length in the mesh.
    float spacing = zoom * 40.0f;
    // Needed before the loops: doubling 0 never reaches 18 and halving infinity never drops to 72,
    // so either would loop forever.
    if (!(spacing > 0.0f) || !std::isfinite(spacing)) return;
    while (spacing < 18.0f) spacing *= 2.0f;
    while (spacing > 72.0f) spacing *= 0.5f;
    // Lines are laid out from the projected mesh origin, so the grid moves along when the view is
    // panned.
    const projected_vertex o = project_ortho({0.0f, 0.0f, 0.0f}, view, r);
    if (!std::isfinite(o.x) || !std::isfinite(o.y)) return;
    const float left = r.x + 1.0f, right = r.x + r.w - 2.0f, top = r.y + 1.0f, bottom = r.y + r.h - 2.0f;
    const int ytop = to_pixel(top), ybottom = to_pixel(bottom), xleft = to_pixel(left), xright = to_pixel(right);
    // Lines at origin + k x spacing inside the range; k counted from the first one in it.
    auto lines = [&](float origin, float lo, float hi, auto&& plot) {
        // With origin 100, spacing 40 and the range 21 to 230, k0 is -1 and count is 3 - (-1) = 4,
        // which gives five lines at 60, 100, 140, 180 and 220.
        const float k0 = std::ceil((lo - origin) / spacing);
        const float count = std::floor((hi - origin) / spacing) - k0;
        if (!(count >= 0.0f) || count > 100000.0f) return;
        // Counting from 0 and not from k0 keeps the loop finite: after a far pan k0 can be so
        // large that adding 1 to it as a float changes nothing.
        for (float k = 0.0f; k <= count; k += 1.0f) {
            const float at = origin + (k0 + k) * spacing;
            // The range is tested again after truncation, which can move a line just below lo:
            // with lo 21.5, a line at 21.7 becomes 21 and is dropped.
            const float t = std::trunc(at);
            if (t >= lo && t <= hi) plot(to_pixel(t));
        }
    };
    lines(o.x, left, right, [&](int gx) { core::draw_line(s, gx, ytop, gx, ybottom, 48, 51, 65, 150); });
    lines(o.y, top, bottom, [&](int gy) { core::draw_line(s, xleft, gy, xright, gy, 48, 51, 65, 150); });
    // The axes come after the grid and use the same truncation, so they cover the grid lines that
    // run through the origin.
    const float ax = std::trunc(o.x), ay = std::trunc(o.y);
    if (ax >= left && ax <= right) core::draw_line(s, to_pixel(ax), ytop, to_pixel(ax), ybottom, 85, 105, 155, 210);
    if (ay >= top && ay <= bottom) core::draw_line(s, xleft, to_pixel(ay), xright, to_pixel(ay), 85, 105, 155, 210);
}

void mesh_preview::draw_perspective_grid(core::pixel_data* s, const view_rect& r) {
    const renderer::aabb& b = display_mesh.bounds;
    // Uses absolute coordinates and not the size, because the grid is centred on the origin: a
    // small mesh far from it still needs a grid that reaches it. The factor 1.5 leaves a border
    // around it.
    const float e = std::max({std::fabs(b.min.x), std::fabs(b.min.y), std::fabs(b.min.z), std::fabs(b.max.x),
                              std::fabs(b.max.y), std::fabs(b.max.z), 1.0f}) *
                    1.5f;
    if (!std::isfinite(e)) return;
    const float g = nice_step(e);
    const float L = std::ceil(e / g) * g;
    const float step = nice_step(L);
    const float nf = std::max(std::ceil(L / step), 1.0f);
    // Bounds the work, since each step draws six lines, and rejects NaN before the conversion to
    // int.
    if (!(nf <= 1000.0f)) return;
    const int n = static_cast<int>(nf);
    const float f = focal_length(r);
    const float cxs = r.x + r.w * 0.5f, cys = r.y + r.h * 0.5f;
    auto world_line = [&](core::vec3 p0, core::vec3 p1, rgba c) {
        core::vec3 a = to_camera_space(p0), bb = to_camera_space(p1);
        // Clipping against the near plane must happen before the division by z; a line with one
        // end behind the camera would otherwise flip to the wrong side of the view.
        if (a.z < near_depth && bb.z < near_depth) return;
        if (a.z < near_depth || bb.z < near_depth) {
            // Here exactly one end is in front of the plane, so the divisor is not zero. With a.z
            // = -1 and bb.z = 2 the cut lies at t = 1.05 / 3 = 0.35. The new end gets near_depth
            // itself as z, so rounding cannot leave it in front of the plane.
            const float t = (near_depth - a.z) / (bb.z - a.z);
            const core::vec3 cut = a + (bb - a) * t;
            if (a.z < near_depth)
                a = {cut.x, cut.y, near_depth};
            else
                bb = {cut.x, cut.y, near_depth};
        }
        screen_point sa{cxs + a.x / a.z * f, cys - a.y / a.z * f, a.z};
        screen_point sb{cxs + bb.x / bb.z * f, cys - bb.y / bb.z * f, bb.z};
        if (!clip_segment_to_rect_with_depth(sa, sb, r.x + 1.0f, r.y + 1.0f, r.x + r.w - 2.0f, r.y + r.h - 2.0f))
            return;
        // One sample for each pixel along the longer screen axis. The minimum of 1 avoids a
        // division by zero and still plots a line seen end-on.
        const float steps = std::max(std::ceil(std::max(std::fabs(sb.x - sa.x), std::fabs(sb.y - sa.y))), 1.0f);
        const int count = to_pixel(steps);
        for (int i = 0; i <= count; ++i) {
            const float t = static_cast<float>(i) / steps;
            const float d = sa.depth + (sb.depth - sa.depth) * t;
            depth_plot(s, depth_, round_pixel(sa.x + (sb.x - sa.x) * t), round_pixel(sa.y + (sb.y - sa.y) * t), d,
                       std::max(d * 0.0005f, 0.0005f), 1.0f, c);
        }
    };
    const rgba plane{38, 40, 52, 145};
    for (int k = -n; k <= n; ++k) {
        const float t = static_cast<float>(k) * step;
        // The ground plane is drawn brighter than the two upright planes so it stands out as the
        // floor.
        const rgba ground = k == 0 ? rgba{92, 92, 104, 180} : rgba{48, 48, 60, 180};
        world_line({-L, 0.0f, t}, {L, 0.0f, t}, ground);
        world_line({t, 0.0f, -L}, {t, 0.0f, L}, ground);
        world_line({-L, t, 0.0f}, {L, t, 0.0f}, plane);
        world_line({t, -L, 0.0f}, {t, L, 0.0f}, plane);
        world_line({0.0f, -L, t}, {0.0f, L, t}, plane);
        world_line({0.0f, t, -L}, {0.0f, t, L}, plane);
    }
    // The coloured axes repeat the k = 0 lines and must follow the loop: depth_plot stores no
    // depth, so whatever is drawn last stays on top.
    world_line({-L, 0.0f, 0.0f}, {L, 0.0f, 0.0f}, {205, 72, 72, 235});
    world_line({0.0f, -L, 0.0f}, {0.0f, L, 0.0f}, {72, 205, 96, 235});
    world_line({0.0f, 0.0f, -L}, {0.0f, 0.0f, L}, {72, 112, 220, 235});
}

// The returned pointer may belong to the shared texture in hold, so the caller must keep hold
// alive while drawing with it. The other two sources leave hold untouched.
const core::pixel_data* mesh_preview::triangle_texture(std::uint16_t slot,
                                                       std::shared_ptr<const core::pixel_data>& hold) const {
    const renderer::mesh& m = *shown_mesh;
    // With a resolver, the id list wins over the pointer list. An empty id yields no texture, so
    // the face shows its vertex colours and does not fall back to the mesh's default texture.
    if (texture_resolver && slot < m.material_texture_ids.size()) {
        hold = m.material_texture_ids[slot].empty() ? nullptr : texture_resolver(m.material_texture_ids[slot]);
        return hold.get();
    }
    if (slot < m.material_textures.size()) return m.material_textures[slot];
    return m.texture;
}

// Needs projected_ filled for this view and the view's part of depth_ cleared, as draw_view does.
// It leaves behind the depths that the grid and the hidden-line edges test against.
void mesh_preview::draw_faces(core::pixel_data* s, const view_rect& r, int view) {
    const renderer::mesh& m = *shown_mesh;
    const std::size_t nv = m.vertices.size();
    core::render_target target;
    target.color = s;
    target.depth = &depth_;
    target.viewport = {to_pixel(r.x), to_pixel(r.y), to_pixel(r.w), to_pixel(r.h)};
    auto corner = [&](std::uint32_t i) {
        const projected_vertex& p = projected_[i];
        return core::vec3{p.x, p.y, p.depth};
    };
    if (render_mode == mode::wireframe) {
        // In this scope edges are drawn without a depth test, so no depth is needed. The condition
        // must stay in step with hidden_lines in draw_edges.
        if (selection_scope == 1) return;
        for (const renderer::triangle& t : m.triangles) {
            if (t.indices[0] >= nv || t.indices[1] >= nv || t.indices[2] >= nv) continue;
            // Colour and alpha are 0: the faces stay unseen and only supply the depth that hides
            // the edges behind them. Back faces are not skipped here.
            target.fill_triangle_depth(corner(t.indices[0]), corner(t.indices[1]), corner(t.indices[2]), 0, 0, 0, 0);
        }
        return;
    }
    // Each slot's texture is resolved once a view and held while drawn.
    const std::size_t slots = render_mode == mode::textured ? std::max<std::size_t>(m.material_texture_ids.size(),
                                                                                    m.material_textures.size()) + 1
                                                            : 0;
    // With 3 ids and 2 pointers there are 4 entries, 0 to 2 for the listed slots and 3 for the
    // default; a triangle with slot 7 uses entry 3. The lists are members, so their memory is
    // reused from view to view.
    slot_textures_.assign(slots, nullptr);
    slot_holds_.resize(slots);
    slot_resolved_.assign(slots, 0);
    for (const renderer::triangle& t : m.triangles) {
        const std::uint32_t ia = t.indices[0], ib = t.indices[1], ic = t.indices[2];
        if (ia >= nv || ib >= nv || ic >= nv) continue;
        const projected_vertex &a = projected_[ia], &b = projected_[ib], &c = projected_[ic];
        // Screen y grows downwards, so a negative value means counter-clockwise on screen. (0,0),
        // (10,0), (0,-10) gives -100 and is drawn; with (0,10) as the last corner it gives 100 and
        // is skipped. Triangles without area are skipped too.
        if (!t.double_sided && !((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x) < 0.0f)) continue;
        const core::pixel_data* texture = nullptr;
        if (render_mode == mode::textured) {
            // Every slot past both lists gets the mesh's default texture: they share the last entry.
            const std::size_t k = std::min<std::size_t>(t.material_slot, slots - 1);
            // A separate flag is needed because no texture is a valid answer; testing the pointer
            // would ask the resolver again for every such triangle.
            if (!slot_resolved_[k]) {
                slot_textures_[k] = triangle_texture(static_cast<std::uint16_t>(k), slot_holds_[k]);
                slot_resolved_[k] = 1;
            }
            texture = slot_textures_[k];
        }
        const renderer::vertex_pcu &va = m.vertices[ia], &vb = m.vertices[ib], &vc = m.vertices[ic];
        // Textured faces are shaded at each corner. A texture without pixels falls through to the
        // flat-coloured path below.
        if (core::has_pixels(texture)) {
            const bool two = t.double_sided != 0;
            const float fa = shading(va.normal, two, lighting), fb = shading(vb.normal, two, lighting),
                        fc = shading(vc.normal, two, lighting);
            const core::vec3 pa = corner(ia), pb = corner(ib), pc = corner(ic);
            if (view == 3) {
                const core::viewport_rect clip = target.viewport;
                core::fill_triangle_gouraud_depth(s, &depth_, pa, pb, pc, lit(va.color.r, fa), lit(va.color.g, fa),
                                                  lit(va.color.b, fa), lit(vb.color.r, fb), lit(vb.color.g, fb),
                                                  lit(vb.color.b, fb), lit(vc.color.r, fc), lit(vc.color.g, fc),
                                                  lit(vc.color.b, fc), va.uv.u, va.uv.v, vb.uv.u, vb.uv.v, vc.uv.u,
                                                  vc.uv.v, texture, 255, &clip);
            } else {
                // Without perspective, texture coordinates change linearly across the screen, so
                // an affine fill is exact. The ortho depth could not serve as a perspective
                // divisor anyway, as it may be zero or negative.
                const textured_corner ta{pa, {lit(va.color.r, fa), lit(va.color.g, fa), lit(va.color.b, fa)}, va.uv.u, va.uv.v};
                const textured_corner tb{pb, {lit(vb.color.r, fb), lit(vb.color.g, fb), lit(vb.color.b, fb)}, vb.uv.u, vb.uv.v};
                const textured_corner tc{pc, {lit(vc.color.r, fc), lit(vc.color.g, fc), lit(vc.color.b, fc)}, vc.uv.u, vc.uv.v};
                fill_affine_textured_triangle(s, depth_, ta, tb, tc, texture, target.viewport);
            }
            continue;
        }
        // Flat shading: one averaged normal for the whole face, with colour and alpha taken from
        // its first vertex only.
        const core::vec3 n = core::normalize((va.normal + vb.normal + vc.normal) / 3.0f);
        const float f = shading(n, t.double_sided != 0, lighting);
        target.fill_triangle_depth(corner(ia), corner(ib), corner(ic), lit(va.color.r, f), lit(va.color.g, f),
                                   lit(va.color.b, f), va.color.a);
    }
    // Nothing outlives the frame: a later build may replace the textures.
    for (auto& h : slot_holds_) h.reset();
}

void mesh_preview::draw_edges(core::pixel_data* s, const view_rect& r, int view) {
    // Ortho views show edges in every mode; the perspective view shows them only as a wireframe.
    if (!(render_mode == mode::wireframe || view != 3)) return;
    const renderer::mesh& m = *shown_mesh;
    const std::size_t nv = m.vertices.size();
    const rgba c = view == 3 ? rgba{210, 220, 255, 255} : rgba{170, 210, 255, 255};
    // Hidden lines rely on the depth-only fill in draw_faces. All other edges are drawn without a
    // depth test and show through the mesh.
    const bool hidden_lines = render_mode == mode::wireframe && selection_scope != 1;
    auto valid = [&](std::uint32_t i) { return i <= 0x7fffffffu && i < nv; };
    for (const renderer::triangle& t : m.triangles) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t ia = t.indices[k], ib = t.indices[(k + 1) % 3];
            if (!valid(ia) || !valid(ib)) continue;
            const projected_vertex &a = projected_[ia], &b = projected_[ib];
            if (hidden_lines)
                wire_line(s, depth_, r, {a.x, a.y, a.depth}, {b.x, b.y, b.depth}, c);
            else
                clipped_line(s, r, a.x, a.y, b.x, b.y, c);
        }
    }
}

// Works in passes by element kind, so later kinds lie over earlier ones when they overlap. There
// is no depth test, so a selected element is visible even behind the mesh.
void mesh_preview::draw_selection(core::pixel_data* s, const view_rect& r) {
    const renderer::mesh& m = *shown_mesh;
    const std::size_t nv = m.vertices.size();
    // All bits set marks an entry that points at no element. The edge and face passes need no
    // extra test, as their range checks reject it.
    constexpr std::uint64_t no_index = ~std::uint64_t{0};
    const rgba c{255, 96, 32, 255};
    auto line = [&](std::uint32_t ia, std::uint32_t ib, float offset) {
        if (ia >= nv || ib >= nv) return;
        clipped_line(s, r, projected_[ia].x, projected_[ia].y + offset, projected_[ib].x, projected_[ib].y + offset, c);
    };
    // An edge entry's index is a position in this list, so whatever fills the selection has to
    // number edges in the same order.
    const auto& edges = cache_.unique_edges(m);
    // An object entry outlines the whole shown mesh; its index is only checked for being set.
    for (const selection_entry& e : selection)
        if (e.kind == element_kind::object && e.index != no_index)
            for (const auto& edge : edges) line(edge[0], edge[1], 0.0f);
    for (const selection_entry& e : selection)
        if (e.kind == element_kind::edge && e.index < edges.size()) {
            line(edges[e.index][0], edges[e.index][1], 0.0f);
            // Drawn again one pixel lower, so that a selected edge looks thicker than a plain
            // outline.
            line(edges[e.index][0], edges[e.index][1], 1.0f);
        }
    // Has to run before append_vertices_with_id, which is given only an id and depends on the
    // groups built here.
    cache_.id_groups(m, vertex_ids);
    for (const selection_entry& e : selection) {
        if (e.kind != element_kind::vertex || e.index == no_index) continue;
        marker_vertices_.clear();
        // A non-zero id marks every vertex that carries it. Without an id, the vertices sharing
        // the indexed vertex's position are marked.
        if (e.element_id != 0)
            cache_.append_vertices_with_id(e.element_id, marker_vertices_);
        else if (e.index < nv)
            cache_.append_position_twins(m, static_cast<std::uint32_t>(e.index), marker_vertices_);
        for (std::uint32_t v : marker_vertices_) vertex_marker(s, r, projected_[v].x, projected_[v].y);
    }
    for (const selection_entry& e : selection) {
        if (e.kind != element_kind::corner || e.index == no_index || e.index / 3 >= m.triangles.size()) continue;
        // A corner index counts three for each triangle: 14 means triangle 4, corner 2.
        const std::uint32_t v = m.triangles[e.index / 3].indices[e.index % 3];
        if (v < nv) corner_marker(s, r, projected_[v].x, projected_[v].y);
    }
    for (const selection_entry& e : selection) {
        if (e.kind != element_kind::face || e.index >= m.triangles.size()) continue;
        const auto& idx = m.triangles[e.index].indices;
        line(idx[0], idx[1], 0.0f);
        line(idx[1], idx[2], 0.0f);
        line(idx[2], idx[0], 0.0f);
    }
}

void mesh_preview::draw_csg_overlay(core::pixel_data* s, const view_rect& r, int view) {
    const float lo_x = r.x + 2.0f, hi_x = r.x + r.w - 3.0f, lo_y = r.y + 2.0f, hi_y = r.y + r.h - 3.0f;
    auto project = [&](const core::vec3& p) {
        const projected_vertex q = view == 3 ? project_perspective(p, r) : project_ortho(p, view, r);
        // The corners are clamped into the view because the fill below is given no clip rectangle.
        // A triangle reaching past the edge is therefore squashed against it, and a NaN coordinate
        // goes to the low edge.
        return projected_vertex{clamp_or_low(q.x, lo_x, hi_x), clamp_or_low(q.y, lo_y, hi_y), q.depth};
    };
    const int f = csg_overlay_filter;
    for (const renderer::csg::debug_triangle& d : csg_debug->debug_triangles) {
        const int flags = d.category;
        // Category bits 1, 2, 4 and 8 need filter bits 2, 4, 8 and 32. A triangle with several
        // bits needs all of their filters: category 3 with only filter bit 2 set is skipped.
        // Category 0 is always drawn.
        if (((flags & 1) && !(f & 2)) || ((flags & 2) && !(f & 4)) || ((flags & 4) && !(f & 8)) ||
            ((flags & 8) && !(f & 32)))
            continue;
        const projected_vertex a = project(d.a), b = project(d.b), c = project(d.c);
        const rgba col = unpack(d.color);
        core::fill_triangle(s, round_pixel(a.x), round_pixel(a.y), round_pixel(b.x), round_pixel(b.y), round_pixel(c.x),
                            round_pixel(c.y), col.r, col.g, col.b);
        const rgba solid{col.r, col.g, col.b, 255};
        clipped_line(s, r, a.x, a.y, b.x, b.y, solid);
        clipped_line(s, r, b.x, b.y, c.x, c.y, solid);
        clipped_line(s, r, c.x, c.y, a.x, a.y, solid);
        // The centre is taken from the clamped corners, so it stays inside the view, and the
        // square keeps a very small triangle noticeable.
        const int cx = round_pixel((a.x + b.x + c.x) / 3.0f), cy = round_pixel((a.y + b.y + c.y) / 3.0f);
        core::fill_rect(s, cx - 3, cy - 3, cx + 4, cy + 4, col.r, col.g, col.b, 255);
    }
    if (f & 1) {
        for (const renderer::csg::cut_segment& seg : csg_debug->cut_segments) {
            // Projected without clamping: clipped_line cuts the segment at the view's edge,
            // whereas clamping its ends would change its slope.
            const projected_vertex a = view == 3 ? project_perspective(seg.start, r) : project_ortho(seg.start, view, r);
            const projected_vertex b = view == 3 ? project_perspective(seg.end, r) : project_ortho(seg.end, view, r);
            clipped_line(s, r, a.x, a.y, b.x, b.y, unpack(seg.color));
        }
    }
    if ((f & 16) && shown_mesh) {
        const std::size_t nv = shown_mesh->vertices.size();
        // Reads projected_, which still holds this view's vertices from draw_view. The overlay's
        // other parts use only the debug data and need no mesh.
        for (const auto& e : cache_.boundary_edges(*shown_mesh)) {
            if (e[0] >= nv || e[1] >= nv) continue;
            clipped_line(s, r, projected_[e[0]].x, projected_[e[0]].y, projected_[e[1]].x, projected_[e[1]].y,
                         {255, 48, 48, 255});
        }
    }
}

// Draws one view from back to front: background and frame, ortho grid, label, origin marker,
// faces, perspective grid, edges, highlights, selection and debug overlay. The views share
// projected_ and depth_, so each must be finished before the next one starts.
void mesh_preview::draw_view(core::pixel_data* s, const view_rect& r, int view) {
    if (!s || !s->pixels || view < 0 || view > 3) return;
    const int rx0 = to_pixel(r.x), ry0 = to_pixel(r.y), rx1 = to_pixel(r.x + r.w) - 1, ry1 = to_pixel(r.y + r.h) - 1;
    core::fill_rect(s, rx0, ry0, rx1, ry1, 18, 18, 24, 235);
    core::fill_rect(s, rx0, ry0, rx1, ry0 + 1, 70, 70, 95, 255);
    core::fill_rect(s, rx0, ry0, rx0 + 1, ry1, 70, 70, 95, 255);
    core::fill_rect(s, rx0, ry1 - 1, rx1, ry1, 45, 45, 65, 255);
    core::fill_rect(s, rx1 - 1, ry0, rx1, ry1, 45, 45, 65, 255);
    const bool mesh_ready = has_valid_bounds();
    // The ortho grid has no depth test, so it goes under the faces as a backdrop. The perspective
    // grid is tested against the faces and has to wait until they are drawn.
    if (grid && view < 3 && mesh_ready) draw_ortho_grid(s, r, view);
    draw_label(s, r, view);
    draw_origin_marker(s, r, view);
    if (!mesh_ready || shown_mesh->vertices.empty() || shown_mesh->triangles.empty()) return;

    // Overwrites the previous view's positions; everything below reads this list.
    project_vertices(view, r, projected_);
    // The control's one depth buffer: the surface's size, only this view's rectangle cleared.
    if (depth_.width != s->width || depth_.height != s->height) {
        depth_.width = s->width;
        depth_.height = s->height;
        depth_.values.assign(static_cast<std::size_t>(s->width) * static_cast<std::size_t>(s->height), infinity);
    } else {
        // Rows and columns are limited to the surface, as the control may lie partly outside it.
        // Skipping this clear would let depths from the last frame hide the new faces.
        const int cx0 = std::max(rx0, 0), cx1 = std::min(rx1, s->width - 1);
        for (int row = std::max(ry0, 0), last = std::min(ry1, s->height - 1); row <= last && cx0 <= cx1; ++row)
            std::fill_n(depth_.values.begin() + static_cast<std::ptrdiff_t>(row) * s->width + cx0, cx1 - cx0 + 1,
                        infinity);
    }
    // Must precede the grid and the edges, which test against the depths it writes.
    draw_faces(s, r, view);
    if (grid && view == 3) draw_perspective_grid(s, r);
    draw_edges(s, r, view);
    const std::size_t nv = shown_mesh->vertices.size();
    // Not depth-tested, so highlighted triangles show through the mesh. The selection follows and
    // covers the highlight where both meet.
    for (std::uint32_t t : highlight_triangles) {
        if (t >= shown_mesh->triangles.size()) continue;
        const auto& idx = shown_mesh->triangles[t].indices;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t ia = idx[k], ib = idx[(k + 1) % 3];
            if (ia >= nv || ib >= nv) continue;
            clipped_line(s, r, projected_[ia].x, projected_[ia].y, projected_[ib].x, projected_[ib].y, {64, 224, 255, 255});
        }
    }
    draw_selection(s, r);
    if (csg_overlay && csg_debug) draw_csg_overlay(s, r, view);
}

}  // namespace velmar::gamedev::engine::gui
