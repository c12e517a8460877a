#include "engine/effects/effect_cache.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/assets/resource_manager.h"

namespace velmar::gamedev::engine::playback {

namespace {

std::int32_t clamp_side(std::int64_t v) {
    if (v < 1) return 1;
    if (v > max_effect_side) return max_effect_side;
    return static_cast<std::int32_t>(v);
}

// round(v) half away from zero in 64 bits, or 0 when it does not fit (NaN too).
std::int64_t round_to_int64(double v) {
    if (!(std::fabs(v) < 9.2e18)) return 0;
    return static_cast<std::int64_t>(std::llround(v));
}

const std::string& string_parameter(const parameter_list& params, std::string_view name) {
    static const std::string none;
    const parameter* p = find_parameter(params, name);
    if (p != nullptr) {
        if (const auto* text = std::get_if<std::string>(&p->value)) return *text;
    }
    return none;
}

// Appends the signature of layer_params_signature to out. Up to `inline_count` parameters are
// ordered on the stack, so a steady frame allocates nothing here.
void append_params_signature(std::string& out, const parameter_list& params) {
    constexpr std::size_t inline_count = 64;
    const parameter* inline_order[inline_count];
    std::vector<const parameter*> long_order;
    const parameter** order = inline_order;
    if (params.size() > inline_count) {
        long_order.resize(params.size());
        order = long_order.data();
    }
    // Insertion sort: stable, and the lists are short.
    const std::size_t n = params.size();
    for (std::size_t i = 0; i < n; ++i) {
        const parameter* p = &params[i];
        std::size_t j = i;
        for (; j > 0 && p->name < order[j - 1]->name; --j) order[j] = order[j - 1];
        order[j] = p;
    }
    const auto to = std::back_inserter(out);
    for (std::size_t i = 0; i < n; ++i) {
        const parameter* p = order[i];
        out += p->name;
        out += '=';
        if (const auto* v = std::get_if<std::int32_t>(&p->value)) {
            fmt::format_to(to, "{}", *v);
        } else if (const auto* f = std::get_if<float>(&p->value)) {
            fmt::format_to(to, "{:.6f}", *f);
        } else {
            out += std::get<std::string>(p->value);
        }
        out += ';';
    }
}

std::uint64_t revision_of(const assets::resource_manager& resources, const std::string& id) {
    if (id.empty()) return 0;
    return resources.find_texture_with_revision(id).revision;
}

}  // namespace

bool framebuffer_layer_effect_cache_entry::usable_for(std::int32_t w, std::int32_t h) const {
    return width == w && height == h && w > 0 && h > 0 &&
           pixels.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u;
}

layer_output_size compute_layer_output_size(const framebuffer_layer& layer, const core::pixel_data* target) {
    const std::int64_t w = target != nullptr && target->width > 1 ? target->width : 1;
    const std::int64_t h = target != nullptr && target->height > 1 ? target->height : 1;
    const parameter_list& params = layer.params;
    const std::string& policy = string_parameter(params, "resolution_policy");
    if (policy == "half") return {clamp_side(w / 2), clamp_side(h / 2)};
    if (policy == "quarter") return {clamp_side(w / 4), clamp_side(h / 4)};
    if (policy == "scaled") {
        float scale = parameter_float(params, "resolution_scale", 1.0f);
        if (!std::isfinite(scale)) scale = scale > 0.0f ? 4.0f : (scale < 0.0f ? 0.05f : 1.0f);
        scale = std::clamp(scale, 0.05f, 4.0f);
        return {clamp_side(std::llround(static_cast<float>(w) * scale)),
                clamp_side(std::llround(static_cast<float>(h) * scale))};
    }
    if (policy == "native" || policy == "output") return {clamp_side(w), clamp_side(h)};
    const std::int32_t fw = parameter_int(params, "framebuffer_width", 0);
    const std::int32_t fh = parameter_int(params, "framebuffer_height", 0);
    return {clamp_side(fw >= 1 ? fw : w), clamp_side(fh >= 1 ? fh : h)};
}

std::string layer_params_signature(const parameter_list& params) {
    std::string out;
    append_params_signature(out, params);
    return out;
}

std::string make_effect_cache_key(const framebuffer_layer& layer, std::string_view effect_id, std::int32_t width,
                                  std::int32_t height, double time, const assets::resource_manager& resources) {
    std::string key;
    write_effect_cache_key(key, layer, effect_id, width, height, time, resources);
    return key;
}

void write_effect_cache_key(std::string& key, const framebuffer_layer& layer, std::string_view effect_id,
                            std::int32_t width, std::int32_t height, double time,
                            const assets::resource_manager& resources) {
    const std::int64_t ms = round_to_int64(time * 1000.0);
    const parameter* texture_param = find_parameter(layer.params, "effect_texture_id");
    const std::string* texture_text = texture_param != nullptr ? std::get_if<std::string>(&texture_param->value) : nullptr;
    const std::string& texture_id = texture_text != nullptr ? *texture_text : layer.source_asset_id;
    const std::string& alpha_id = string_parameter(layer.params, "alpha_source_texture_id");
    key.clear();
    fmt::format_to(std::back_inserter(key), "{}|{}|{}x{}|{}|{}@{}|{}@{}|", layer.id, effect_id, width, height, ms,
                   texture_id, revision_of(resources, texture_id), alpha_id, revision_of(resources, alpha_id));
    append_params_signature(key, layer.params);
}

namespace {

using cache_node = framebuffer_layer_effect_cache::node_type;

// Entries dropped by trims on this thread, at most spare_limit of them holding at most
// spare_bytes of pictures: a frame of a new time drops as many entries as it makes (twenty-odd in
// a busy scene), so each new picture finds storage of its size among them.
constexpr std::size_t spare_limit = 64;
constexpr std::size_t spare_bytes = std::size_t{64} << 20;

struct spare_list {
    std::vector<cache_node> nodes;
    std::size_t bytes = 0;  // picture capacity the nodes hold
};

spare_list& spare_nodes() {
    thread_local spare_list spares = [] {
        spare_list s;
        s.nodes.reserve(spare_limit);
        return s;
    }();
    return spares;
}

// Keeps a dropped node, the newest last. Over the limits the spares kept longest go first: storage
// of sizes no picture asks for any more (the frame was resized, the scene changed) would otherwise
// stay for good, and a list full of it would turn every new spare away.
void keep_spare(cache_node&& node) {
    spare_list& spares = spare_nodes();
    const std::size_t bytes = node.mapped().pixels.capacity();
    // Storage is what a spare is kept for; one without any would fit no picture.
    if (bytes == 0 || bytes > spare_bytes) return;
    std::size_t oldest = 0;
    while (spares.nodes.size() - oldest >= spare_limit || bytes > spare_bytes - spares.bytes) {
        spares.bytes -= spares.nodes[oldest].mapped().pixels.capacity();
        ++oldest;
    }
    spares.nodes.erase(spares.nodes.begin(), spares.nodes.begin() + static_cast<std::ptrdiff_t>(oldest));
    spares.bytes += bytes;
    spares.nodes.push_back(std::move(node));
}

// The spare whose picture storage fits `bytes` most closely, as long as it is at most twice that;
// empty when none does. Spares of other sizes stay for pictures of their own size: a frame's trim
// drops the pictures of an older frame, whose sizes match the next frame's only on the whole, one
// frame dropping two full-frame pictures and the next none. Had a picture taken a spare that is
// too small (its storage made anew) or far too large (a small picture in a full frame's storage),
// the mismatch would carry on to the next frames, each then making large storage anew.
cache_node take_spare(std::size_t bytes) {
    spare_list& spares = spare_nodes();
    constexpr std::size_t none = ~std::size_t{0};
    std::size_t best = none;
    std::size_t best_capacity = 0;
    for (std::size_t i = 0; i < spares.nodes.size(); ++i) {
        const std::size_t have = spares.nodes[i].mapped().pixels.capacity();
        if (have >= bytes && have - bytes <= bytes && (best == none || have < best_capacity)) {
            best = i;
            best_capacity = have;
        }
    }
    if (best == none) return {};
    cache_node node = std::move(spares.nodes[best]);
    spares.nodes.erase(spares.nodes.begin() + static_cast<std::ptrdiff_t>(best));
    spares.bytes -= best_capacity;
    return node;
}

// Room for `key` and keys up to twice as long: a spare carries the key of an earlier picture, and
// the keys of one scene's pictures differ in length, so a node sized to each key in turn would
// grow again and again.
std::size_t key_room(const std::string& key) { return std::max<std::size_t>(key.size() * 2, 256); }

}  // namespace

void release_effect_cache_spares() {
    spare_list& spares = spare_nodes();
    spares.nodes.clear();
    spares.bytes = 0;
}

void trim_effect_cache(framebuffer_layer_effect_cache& cache, std::uint64_t /*frame_number*/) {
    constexpr std::size_t keep = 96;
    // Only down to `keep`, however old the rest: a cache emptied at once (a scene's pictures left
    // from long ago) fills up again over the next frames, each making its pictures' storage anew
    // while more spares come only once it is full.
    while (cache.size() > keep) {
        auto oldest = cache.begin();
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->second.last_used_frame < oldest->second.last_used_frame) oldest = it;
        }
        keep_spare(cache.extract(oldest));
    }
}

framebuffer_layer_effect_cache::node_type new_effect_cache_node(const std::string& key, std::int32_t width,
                                                                 std::int32_t height, bool zero_fill) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    cache_node node = take_spare(bytes);
    if (!node.empty()) {
        std::string& kept = node.key();
        if (kept.capacity() < key.size()) kept.reserve(key_room(key));
        kept = key;
    } else {
        // A node is only made inside a map: one kept empty on this thread makes them.
        thread_local framebuffer_layer_effect_cache maker;
        std::string room;
        room.reserve(key_room(key));
        room = key;
        node = maker.extract(maker.try_emplace(std::move(room)).first);
    }
    framebuffer_layer_effect_cache_entry& entry = node.mapped();
    entry.width = width;
    entry.height = height;
    entry.last_used_frame = 0;
    entry.row_spans.clear();
    if (zero_fill) entry.pixels.assign(bytes, 0);
    return node;
}

void size_effect_picture(framebuffer_layer_effect_cache_entry& entry, std::size_t bytes) {
    core::large_bytes& pixels = entry.pixels;
    if (pixels.capacity() < bytes) {
        // Growing would copy the old bytes into the new storage only to clear them.
        core::large_bytes().swap(pixels);
    }
    pixels.resize(bytes);
}

framebuffer_layer_effect_cache_entry& insert_effect_cache_node(framebuffer_layer_effect_cache& cache,
                                                               framebuffer_layer_effect_cache::node_type&& node,
                                                               std::uint64_t frame_number) {
    auto placed = cache.insert(std::move(node));
    framebuffer_layer_effect_cache_entry& entry = placed.position->second;
    if (!placed.inserted) {
        framebuffer_layer_effect_cache_entry& fresh = placed.node.mapped();
        entry.pixels.swap(fresh.pixels);
        entry.row_spans.swap(fresh.row_spans);
        entry.width = fresh.width;
        entry.height = fresh.height;
        keep_spare(std::move(placed.node));
    }
    entry.last_used_frame = frame_number;
    return entry;
}

}  // namespace velmar::gamedev::engine::playback
