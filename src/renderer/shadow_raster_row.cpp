/*
 * Picks, on every call, the row rasterizer for the vector width active_vector_path() reports and
 * hands it the arguments unchanged.
 */
#include "renderer/shadow_raster_row.h"

#include "renderer/shadow_raster_row_with.h"
#include "renderer/simd4.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::renderer {

// Plain declarations: their wider instructions must run only on the path chosen for them below.
void shadow_raster_row_avx2(const shadow_raster_triangle& t, float* row, int x0, int x1, float py);
void shadow_raster_row_avx512(const shadow_raster_triangle& t, float* row, int x0, int x1, float py);

void shadow_raster_row(const shadow_raster_triangle& t, float* row, int x0, int x1, float py) {
    switch (active_vector_path()) {
        case vector_path::avx512: shadow_raster_row_avx512(t, row, x0, x1, py); break;
        case vector_path::avx2: shadow_raster_row_avx2(t, row, x0, x1, py); break;
        // Instantiated in place, since four lanes need no separately targeted file.
        case vector_path::sse: shadow_raster::row_with<simd4::ops>(t, row, x0, x1, py); break;
    }
}

}  // namespace velmar::gamedev::renderer
