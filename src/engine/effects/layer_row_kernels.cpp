/*
 * Turns the renderer's vector path into a kernel table, choosing again on each call.
 */
#include "engine/effects/layer_row_kernels.h"

#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {

const layer_row_kernels& active_layer_row_kernels() {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            // Still gives the AVX2 table on processors without avx512bw.
            return layer_row_kernels_avx512();
        case renderer::vector_path::avx2:
            return layer_row_kernels_avx2();
        // Any other path gets the x86-64 baseline.
        default:
            return layer_row_kernels_sse();
    }
}

}  // namespace velmar::gamedev::engine::playback
