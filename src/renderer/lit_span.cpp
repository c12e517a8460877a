#include "renderer/lit_span.h"

#include "renderer/lit_span_stages.h"
#include "renderer/simd4.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::renderer {

void shade_lit_span_avx2(const lit_span_setup& setup, lit_span& span);

void shade_lit_span(const lit_span_setup& setup, lit_span& span) {
    if (active_vector_path() == vector_path::avx2) {
        shade_lit_span_avx2(setup, span);
    } else {
        lit_span_stages::shade_lit_span_with<simd4::ops>(setup, span);
    }
}

}  // namespace velmar::gamedev::renderer
