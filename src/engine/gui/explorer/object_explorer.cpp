#include "engine/gui/explorer/object_explorer.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/pixel_data.h"
#include "engine/gui/explorer/explorer_node_text.h"
#include "engine/project/project.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace toolkit = ::velmar::gamedev::gui;

namespace {

using tree_node = ObjectExplorer::tree_node;

tree_node make_node(std::string id, std::string label, std::string detail, bool expanded) {
    tree_node node;
    node.id = std::move(id);
    node.label = std::move(label);
    node.detail = std::move(detail);
    node.expanded = expanded;
    return node;
}

const std::string& name_or_id(const std::string& name, const std::string& id) { return name.empty() ? id : name; }

// A track's keyframes in order, then its modifiers.
template <typename Track, typename Summary>
void add_track_children(tree_node& node, const Track& track, const std::string& track_id, Summary summary) {
    const auto& keys = track.keyframes.get();
    node.children.reserve(keys.size() + track.modifiers.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        node.children.push_back(make_keyframe_node(fmt::format("{}/kf{}", track_id, k), keys[k].time, keys[k].active,
                                                   keys[k].active ? summary(keys[k]) : std::string()));
    }
    for (std::size_t m = 0; m < track.modifiers.size(); ++m) {
        const modifier& mod = track.modifiers[m];
        node.children.push_back(make_node(fmt::format("{}/modifiers/{}", track_id, m), name_or_id(mod.name, mod.id),
                                          fmt::format("{} | {}", modifier_type_name(mod.type), modifier_summary(mod)),
                                          false));
    }
}

template <typename Track, typename Summary>
tree_node track_group(const std::string& scene_id, const char* word, const char* title,
                      const std::vector<Track>& tracks, Summary summary) {
    tree_node group = make_node(fmt::format("{}/{}", scene_id, word), fmt::format("{} ({})", title, tracks.size()), {},
                                true);
    group.children.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        std::string id = fmt::format("{}/{}/{}", scene_id, word, i);
        tree_node node = make_node(std::string(), tracks[i].name, fmt::format("KF: {}", tracks[i].keyframes.size()), true);
        add_track_children(node, tracks[i], id, summary);
        node.id = std::move(id);
        group.children.push_back(std::move(node));
    }
    return group;
}

tree_node scene_node(const project& p, const scene_record& scene, std::size_t s) {
    const std::string id = fmt::format("scenes/{}", s);
    tree_node node = make_node(id, scene.name, fmt::format("t: {:.2f}-{:.2f}", scene.start_time, scene.end_time), true);
    node.children.reserve(7);

    tree_node environment = make_node(id + "/environment", "Environment",
                                      scene.settings.sky_enabled ? "Sky enabled" : "Sky disabled", true);
    environment.children.push_back(make_node(id + "/environment/sky", "Sky", sky_detail(scene), false));
    node.children.push_back(std::move(environment));

    node.children.push_back(track_group(id, "cameras", "Cameras", scene.camera_tracks, camera_keyframe_summary));
    node.children.push_back(track_group(id, "lights", "Lights", scene.light_tracks, light_keyframe_summary));

    tree_node objects = track_group(id, "objects", "Objects", scene.object_tracks, object_keyframe_summary);
    for (std::size_t i = 0; i < scene.object_tracks.size(); ++i) {
        const object_track& track = scene.object_tracks[i];
        objects.children[i].detail =
            fmt::format("{} | KF: {}", object_asset_label(p, track), track.keyframes.size());
    }
    node.children.push_back(std::move(objects));

    const auto& layers = scene.framebuffer_layers;
    tree_node layer_group = make_node(id + "/layers", fmt::format("Framebuffer Layers ({})", layers.size()), {}, true);
    layer_group.children.reserve(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const framebuffer_layer& layer = layers[i];
        layer_group.children.push_back(make_node(fmt::format("{}/layers/{}", id, i), name_or_id(layer.name, layer.id),
                                                 layer.enabled ? layer_summary(layer)
                                                               : fmt::format("hidden | {}", layer_summary(layer)),
                                                 false));
    }
    node.children.push_back(std::move(layer_group));

    const auto& clips = scene.audio_clips;
    tree_node audio = make_node(id + "/audio", fmt::format("Audio ({})", clips.size()), {}, true);
    audio.children.reserve(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const audio_track& clip = clips[i];
        const std::string label = audio_clip_label(p, clip);
        audio.children.push_back(make_node(fmt::format("{}/audio/{}", id, i), clip.name.empty() ? label : clip.name,
                                           fmt::format("{:.2f}-{:.2f}s | {}", clip.clip_start_time, clip.clip_end_time,
                                                       clip.enabled ? label : std::string("disabled")),
                                           false));
    }
    node.children.push_back(std::move(audio));

    const auto& post = scene.postprocess_tracks;
    tree_node post_group = make_node(id + "/postprocess", fmt::format("Post Processing ({})", post.size()), {}, true);
    post_group.children.reserve(post.size());
    for (std::size_t i = 0; i < post.size(); ++i) {
        const postprocess_track& track = post[i];
        std::string track_id = fmt::format("{}/postprocess/{}", id, i);
        tree_node track_node = make_node(std::string(), track.name.empty() ? std::string("Post Processing") : track.name,
                                         fmt::format("KF: {}", track.keyframes.size()), true);
        const auto& keys = track.keyframes.get();
        track_node.children.reserve(keys.size());
        for (std::size_t k = 0; k < keys.size(); ++k) {
            track_node.children.push_back(
                make_keyframe_node(fmt::format("{}/kf{}", track_id, k), keys[k].time, keys[k].active,
                                   keys[k].active ? postprocess_keyframe_summary(keys[k]) : std::string()));
        }
        track_node.id = std::move(track_id);
        post_group.children.push_back(std::move(track_node));
    }
    node.children.push_back(std::move(post_group));
    return node;
}

}  // namespace

ObjectExplorer::ObjectExplorer(toolkit::gui_manager& /*manager*/, toolkit::gui_panel* window) : panel(window) {
    if (panel == nullptr) return;
    panel->padding = 6.0f;
    panel->background = {10, 10, 15, 220};
    panel->border_color = {150, 150, 180, 255};
    panel->resizable = true;
    panel->resize_top = false;
    panel->resize_left = true;
    panel->resize_corner = false;
    panel->set_min_size(220.0f, 180.0f);
    panel->set_title("OBJECT EXPLORER");
    panel->visible = false;
    panel->set_on_close([this] {
        panel->visible = false;
        if (on_closed) on_closed();
    });
    tree = panel->add_tree_view(0.0f, 4.0f);
    tree->row_height = 24.0f;
    tree->fill_width = true;
    tree->on_select = [this](const tree_node& node) { handle_select(node); };
    tree->set_on_context_menu([this](const tree_node& node, float x, float y) { handle_context_menu(node, x, y); });
}

void ObjectExplorer::set_font(const core::font* value) {
    font = value;
    if (panel && panel->header) panel->header->set_font(value);
    if (tree) tree->font = value;
}

toolkit::gui_panel* ObjectExplorer::layout() {
    if (panel == nullptr || tree == nullptr) return panel;
    const float pad = panel->padding;
    const float width = std::max(panel->w - 2.0f * pad, 0.0f);
    const float height = std::max(std::max(panel->h - 2.0f * pad - panel->content_top, 0.0f) - 4.0f, 80.0f);
    tree->set_size(width, height);
    panel->set_child_position(tree, 0.0f, 4.0f);
    return panel;
}

bool ObjectExplorer::built_size(const texture_name_map& names, const std::string& id, const std::string& name, int& w,
                                int& h) const {
    for (const auto& [image, recorded] : names) {
        if (recorded != id && recorded != name) continue;
        if (texture_lookup && texture_lookup(recorded) != image) continue;
        if (!core::has_pixels(image)) continue;
        w = image->width;
        h = image->height;
        return true;
    }
    return false;
}

void ObjectExplorer::rebuild_tree(const project& p, const texture_name_map& names) {
    if (panel == nullptr || tree == nullptr) return;
    layout();
    const project_resources& res = p.resources;

    tree_node resources = make_node("resources", "Resources", {}, true);
    tree_node textures = make_node("resources/textures", fmt::format("Textures ({})", res.textures.size()), {}, true);
    textures.children.reserve(res.textures.size());
    for (std::size_t i = 0; i < res.textures.size(); ++i) {
        const texture_asset& t = res.textures[i];
        int w = 0;
        int h = 0;
        textures.children.push_back(make_node(fmt::format("resources/textures/{}", i), t.name,
                                              built_size(names, t.id, t.name, w, h) ? fmt::format("{} x {}", w, h)
                                                                                    : std::string("Texture"),
                                              false));
    }
    tree_node objects = make_node("resources/objects", fmt::format("Objects ({})", res.object_assets.size()), {}, true);
    objects.children.reserve(res.object_assets.size());
    for (std::size_t i = 0; i < res.object_assets.size(); ++i) {
        objects.children.push_back(
            make_node(fmt::format("resources/objects/{}", i), res.object_assets[i].name, "Object", false));
    }
    tree_node audio = make_node("resources/audio", fmt::format("Audio ({})", res.audio_tracks.size()), {}, true);
    audio.children.reserve(res.audio_tracks.size());
    for (std::size_t i = 0; i < res.audio_tracks.size(); ++i) {
        audio.children.push_back(
            make_node(fmt::format("resources/audio/{}", i), res.audio_tracks[i].name, "Track", false));
    }
    resources.children.reserve(3);
    resources.children.push_back(std::move(textures));
    resources.children.push_back(std::move(objects));
    resources.children.push_back(std::move(audio));

    tree_node scenes = make_node("scenes", fmt::format("Scenes ({})", p.scenes.size()), {}, true);
    scenes.children.reserve(p.scenes.size());
    for (std::size_t s = 0; s < p.scenes.size(); ++s) scenes.children.push_back(scene_node(p, p.scenes[s], s));

    std::vector<tree_node> roots;
    roots.reserve(2);
    roots.push_back(std::move(resources));
    roots.push_back(std::move(scenes));
    tree->set_nodes(std::move(roots));
}

void ObjectExplorer::bring_to_front(toolkit::gui_manager& manager) {
    if (panel) manager.bring_to_front(panel);
}

void ObjectExplorer::handle_select(const tree_node& node) {
    const std::optional<index> scene = scene_of_node(node.id);
    if (scene && on_select_scene) on_select_scene(*scene);
}

}  // namespace velmar::gamedev::engine::gui
