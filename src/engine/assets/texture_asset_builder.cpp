/*
 * Turns a texture record into pixels stored in a resource manager under the record's id.
 * build_texture_asset resolves the parameters through the template registry, then either runs a
 * generator against a private manager or decodes the image file the record names. Finished pixels
 * are post-warped before they are stored, while a file that cannot be used gives an unwarped
 * placeholder. File textures and their placeholders are stored with the identity of the file as it
 * was seen, and built_texture_current compares that with the file as it is now.
 */
#include "engine/assets/texture_asset_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/file_identity.h"
#include "core/logger.h"
#include "core/owned_pixels.h"
#include "engine/assets/post_warp.h"
#include "engine/assets/texture_registry.h"
#include "engine/project/app_paths.h"
#include "platform/image_decoding.h"

namespace velmar::gamedev::engine::assets {

namespace {

// The result refers into params, so the list must outlive it. A parameter of another type counts
// as missing, but an empty string is accepted.
const std::string& require_string_parameter(const parameter_list& params, const char* name) {
    const parameter* p = find_parameter(params, name);
    const std::string* value = p == nullptr ? nullptr : std::get_if<std::string>(&p->value);
    if (value == nullptr) throw std::runtime_error(fmt::format("Missing required string param '{}'", name));
    return *value;
}

// Tests the upper bound alone: 16384 passes and 16385 throws. Zero and negative sizes are raised
// to 1 by build_texture_asset.
void check_texture_size(const texture_asset& texture, int width, int height) {
    if (width > max_texture_side || height > max_texture_side) {
        throw std::runtime_error(fmt::format("Texture '{}' size {}x{} exceeds {} pixels a side", texture.id, width,
                                             height, max_texture_side));
    }
}

// Post-warps a finished buffer before anyone else can see it, then stores it: a texture stored first and
// warped in place could be read by another thread while the warp swaps its buffer. `read`: the file the
// pixels were decoded from, as it was then.
void store_post_warped(resource_manager& manager, const std::string& id, core::pixel_data&& pixels,
                       const parameter_list& params, bool include_rotation_and_twirl,
                       const core::file_identity* read = nullptr) {
    apply_post_warp(&pixels, params, include_rotation_and_twirl);
    // With a file identity the texture can later be checked against its file; generated textures
    // have none and take the plain store.
    if (read != nullptr) manager.store_file_texture(id, std::move(pixels), *read);
    else manager.store_texture(id, std::move(pixels));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

const std::string& texture_id_of(const TextureBuildContext& context) { return context.texture->id; }

void build_texture_asset(const TemplateRegistry& registry, resource_manager& manager, const texture_asset& texture,
                         const std::filesystem::path& project_file) {
    // The merged list owns the strings that template_id and the generator context refer to, so it
    // has to live until the build is done.
    const parameter_list params = registry.resolve_texture_parameters(texture.params);
    const std::string& template_id = require_string_parameter(params, "template_id");
    const asset_template* tmpl = registry.find_texture_template(template_id);
    if (tmpl == nullptr) throw std::runtime_error(fmt::format("Unknown texture template '{}'", template_id));

    if (tmpl->kind != asset_template_kind_file) {
        // A generated texture must state both sides. The file branch below needs them for its
        // placeholder alone and falls back to 256.
        const int width = require_int_parameter(params, "width");
        const int height = require_int_parameter(params, "height");
        check_texture_size(texture, width, height);
        if (tmpl->generator_id.empty()) {
            throw std::runtime_error(fmt::format("Texture template '{}' is missing generator_id", tmpl->id));
        }
        // The generator stores into a private manager; the result reaches the shared one only when finished.
        resource_manager scratch;
        // The private manager takes over the shared manager's row_parallel setting, so the
        // generator runs under the same setting as it would there.
        scratch.factory().set_row_parallel(manager.factory().row_parallel());
        TextureBuildContext context;
        context.params = &params;
        context.manager = &scratch;
        context.texture = &texture;
        context.width = std::max(1, width);
        context.height = std::max(1, height);
        const auto& registry_map = texture_registry();
        auto entry = registry_map.find(tmpl->generator_id);
        if (entry == registry_map.end()) {
            throw std::runtime_error(fmt::format("Unsupported texture generator '{}'", tmpl->generator_id));
        }
        // The generator has to store its result under texture.id. If it returns false or leaves
        // nothing there, nothing is stored and the function returns without throwing;
        // texture_build_queue then sees that the texture is absent and reports it.
        if (entry->second(context)) {
            core::pixel_data generated = scratch.take_texture(texture.id);
            if (generated.pixels != nullptr)
                store_post_warped(manager, texture.id, std::move(generated), params, false);
        }
        return;
    }

    const std::string path = require_string_parameter(params, "path");
    const std::filesystem::path resolved = core::resolve_project_resource_path(project_file, path);
    // Looked at before the read: a file replaced while it is read differs from this the next time.
    const core::file_identity read = core::file_identity::of(utf8_of(resolved));
    std::error_code ec;
    // The error_code form of exists returns false on a file system error instead of throwing, so
    // an unreachable path ends in the placeholder like a missing one.
    if (!resolved.empty() && std::filesystem::exists(resolved, ec)) {
        const std::string resolved_utf8 = utf8_of(resolved);
        core::pixel_data decoded = runtime::load_image_rgba(resolved_utf8.c_str());
        // A failed decode is logged and falls through to the placeholder instead of failing the
        // build.
        if (decoded.pixels != nullptr) {
            core::logger::instance().log(
                core::log_level::info,
                fmt::format("Texture loaded: {} -> {}x{}", texture.id, decoded.width, decoded.height), false);
            // Files are warped with rotation and twirl included, generated textures without.
            store_post_warped(manager, texture.id, std::move(decoded), params, true, &read);
            return;
        }
        core::logger::instance().log(core::log_level::error, fmt::format("Failed to load texture: {}", resolved_utf8),
                                     false);
    }
    // A width of -5 becomes 1 here, and make_placeholder_texture then raises it to 8. The limit is
    // checked before any pixels are allocated.
    const int width = std::max(1, parameter_int(params, "width", 256));
    const int height = std::max(1, parameter_int(params, "height", 256));
    check_texture_size(texture, width, height);
    // The identity goes along even when no file was found, so that built_texture_current can
    // notice when one appears.
    make_placeholder_texture(manager, texture, require_string_parameter(params, "path"), width, height, &read);
}

bool built_texture_current(const TemplateRegistry& registry, const resource_manager& manager,
                           const texture_asset& texture, const std::filesystem::path& project_file) {
    // Looks at the source file alone, not at changed parameters. Those are compared in
    // texture_build_queue::queue_changed.
    if (manager.find_texture(texture.id) == nullptr) return false;
    std::string path;
    try {
        const parameter_list params = registry.resolve_texture_parameters(texture.params);
        const asset_template* tmpl = registry.find_texture_template(require_string_parameter(params, "template_id"));
        // A generated texture has no file that could change, so the stored one stands.
        if (tmpl == nullptr || tmpl->kind != asset_template_kind_file) return true;
        path = require_string_parameter(params, "path");
    } catch (const std::exception&) {
        // Nothing a build could make of it either: what is stored stays.
        return true;
    }
    // A file texture stored without an identity cannot be compared, so it counts as out of date.
    const std::optional<core::file_identity> read = manager.file_read_for(texture.id);
    if (!read) return false;
    const core::file_identity now =
        core::file_identity::of(utf8_of(core::resolve_project_resource_path(project_file, path)));
    // A stand-in for a file that was not there stands while there is still none.
    return read->known ? read->same_file_as(now) : !now.known;
}

void make_placeholder_texture(resource_manager& manager, const texture_asset& texture, std::string_view raw_path,
                              int width, int height, const core::file_identity* read) {
    width = std::max(width, 8);
    height = std::max(height, 8);
    core::pixel_data image = core::allocate_pixels(width, height);
    // When the allocation fails, nothing is stored and no warning is logged.
    if (image.pixels == nullptr) return;
    for (int y = 0; y < height; ++y) {
        // Rows follow each other without padding at 4 bytes a pixel: with a width of 256, row 2
        // starts at byte 2048.
        std::uint8_t* p = image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
        for (int x = 0; x < width; ++x, p += 4) {
            // The parity of the cell numbers picks the colour: pixel (20, 5) lies in cell (1, 0),
            // whose sum 1 is odd, so it is dark red, while (20, 20) in cell (1, 1) is magenta. An
            // image of at most 16 x 16 is a single magenta cell.
            const bool magenta = ((x / 16) + (y / 16)) % 2 == 0;
            p[0] = magenta ? 255 : 32;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
    }
    if (read != nullptr) manager.store_file_texture(texture.id, std::move(image), *read);
    else manager.store_texture(texture.id, std::move(image));
    core::logger::instance().log(
        core::log_level::warning,
        fmt::format("Texture '{}' is missing source file '{}'; using placeholder texture", texture.id, raw_path),
        false);
}

std::filesystem::path resolve_project_asset_path(const std::filesystem::path& project_file,
                                                 std::string_view referenced) {
    return core::resolve_project_resource_path(project_file, referenced);
}

}  // namespace velmar::gamedev::engine::assets
