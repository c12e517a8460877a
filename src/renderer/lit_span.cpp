#include "renderer/lit_span.h"

#include "renderer/lit_span_stages.h"
#include "renderer/lit_span_walk.h"
#include "renderer/simd4.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::renderer {

void shade_lit_span_avx2(const lit_span_setup& setup, lit_span& span);
void draw_lit_span_triangle_avx2(const lit_span_triangle& triangle);

void shade_lit_span(const lit_span_setup& setup, lit_span& span) {
    if (active_vector_path() == vector_path::avx2) {
        shade_lit_span_avx2(setup, span);
    } else {
        lit_span_stages::shade_lit_span_with<simd4::ops>(setup, span);
    }
}

void draw_lit_span_triangle(const lit_span_triangle& triangle) {
    if (active_vector_path() == vector_path::avx2) {
        draw_lit_span_triangle_avx2(triangle);
    } else {
        lit_span_walk::draw_lit_span_triangle_with<simd4::ops>(triangle);
    }
}

}  // namespace velmar::gamedev::renderer
