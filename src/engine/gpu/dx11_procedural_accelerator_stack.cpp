/*
 * Renders the procedural stack effects through one shared shader pass. The layer's parameters are
 * packed into a CPU-side block, texture slots are filled in for blobs, and the staged bytes are
 * copied to a GPU buffer that grows on demand. The order matters: pack, set slot flags, stage,
 * size the buffer, update, draw. The picture is left in the shared effect target, and the packing
 * object and buffer are reused between calls, so calls must not overlap.
 */
#include <array>
#include <memory>
#include <string>

#include "core/pixel_data.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/blob_3d_scene.h"
#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_procedural_stack_shader.h"

namespace velmar::gamedev::runtime {

namespace {

namespace pb = engine::playback;

// Blob texture slot flags as the shader reads them.
constexpr float slot_sampled = 1.0f;
// Marks an image that exists but has no pixels; its slot has no texture bound, and the flag tells
// the shader to use white.
constexpr float slot_white = 2.0f;

}  // namespace

// Makes the buffer hold at least the given bytes and never shrinks it. A 1000-byte buffer asked
// for 2500 doubles to 2000, then 4000. Growing discards the old contents, so the caller has to
// update the buffer afterwards.
bool dx11_procedural_accelerator::ensure_procedural_stack_block(std::size_t bytes) {
    if (procedural_stack_block_.created() && procedural_stack_block_.size >= bytes) return true;
    // Grown in doublings so a tail that grows a little each frame does not re-create it each time.
    std::size_t size = procedural_stack_block_.size > 0 ? procedural_stack_block_.size : gpu_procedural_stack_block_size;
    while (size < bytes) size *= 2;
    procedural_stack_block_.release();
    return procedural_stack_block_.create(*device_, size);
}

bool dx11_procedural_accelerator::render_procedural_stack_effect(const pb::procedural_effect_context& context,
                                                                 std::int32_t kind) {
    // The pass is not created here; without a program the effect is refused.
    if (procedural_stack_pass_.program == 0 || context.target == nullptr || context.layer == nullptr) return false;
    // Checked before the cast, so the packer sees only kinds from the enum's range, blobs being
    // the last.
    if (kind < 0 || kind > static_cast<std::int32_t>(procedural_stack_kind::blobs)) return false;
    // Created on first use and kept, so its storage serves later calls.
    if (!procedural_stack_packing_) procedural_stack_packing_ = std::make_unique<procedural_stack_packing>();
    procedural_stack_packing& packing = *procedural_stack_packing_;
    if (!pack_procedural_stack(static_cast<procedural_stack_kind>(kind), context, packing)) return false;
    const int width = context.target->width;
    const int height = context.target->height;
    if (!ensure_effect_target(width, height)) return false;

    std::array<std::uint32_t, 4> inputs{0, 0, 0, 0};
    if (kind == static_cast<std::int32_t>(procedural_stack_kind::blobs) && context.resources != nullptr) {
        // As the CPU looks them up: a missing image leaves the path colour (or no reflection), an
        // image without pixels reads white; one that exists but cannot be uploaded is the CPU's.
        for (int slot = 0; slot < 4; ++slot) {
            const std::string* id = pb::blob_3d_texture_id(*context.layer, slot);
            // A slot without an id keeps the flag the packer gave it and stays unbound.
            if (id == nullptr || id->empty()) continue;
            const engine::assets::texture_with_revision found = context.resources->find_texture_with_revision(*id);
            if (!found.texture) continue;
            if (!core::has_pixels(found.texture.get())) {
                packing.block.parameters[3][slot] = slot_white;
                continue;
            }
            cached_gpu_texture* entry = cached_texture(*id, context);
            // Fails the whole effect instead of drawing the blob without an image that the CPU
            // path could still show.
            if (entry == nullptr) return false;
            inputs[static_cast<std::size_t>(slot)] = entry->texture->texture;
            packing.block.parameters[3][slot] = slot_sampled;
        }
    }

    // Staged after the texture loop, since the slot flags written there have to be in the bytes
    // that are uploaded.
    stage_procedural_stack(packing);
    if (!ensure_procedural_stack_block(packing.upload.size())) return false;
    if (!procedural_stack_block_.update(packing.upload.data(), packing.upload.size())) return false;
    effect_target_.clear(0.0f, 0.0f, 0.0f, 1.0f);
    // All zero: the pass still takes a constant buffer of this size, but the effect's data travels
    // in the block buffer.
    const std::array<float, gpu_procedural_stack_constants_size / 4> constants{};
    return procedural_stack_pass_.draw(effect_target_.framebuffer, width, height, inputs, constants.data(),
                                       sizeof(constants), procedural_stack_block_.buffer);
}

void dx11_procedural_accelerator::warm_up_procedural_stack_pass(dx11_render_texture& target,
                                                                const dx11_render_texture& source) {
    // A 1 x 1 frame of each kind with nothing placed: every loop is empty.
    procedural_stack_block block{};
    block.dimensions_time_kind[0] = 1.0f;
    block.dimensions_time_kind[1] = 1.0f;
    const std::array<float, gpu_procedural_stack_constants_size / 4> constants{};
    // Covers kinds 0 to 4, the number being written to the block as a float before each draw.
    for (int kind = 0; kind < 5; ++kind) {
        block.dimensions_time_kind[3] = static_cast<float>(kind);
        // The buffer is not created or grown here, so it has to exist beforehand; a failed update
        // ends the warm-up early.
        if (!procedural_stack_block_.update(&block, sizeof(block))) return;
        procedural_stack_pass_.draw(target.framebuffer, 1, 1, {source.texture, 0, 0, 0}, constants.data(),
                                    sizeof(constants), procedural_stack_block_.buffer);
    }
}

}  // namespace velmar::gamedev::runtime
