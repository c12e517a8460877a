// The object explorer's scene and layer actions: placing meshes and audio in scenes, the camera orbit,
// removing tracks, the post-processing keyframe deletion, sky editing and the framebuffer layer edits.
// Each direct edit is one step of the history; the keyframe deletion is a command of its own.
#include "engine/gui/workspace/editor_workspace.h"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/app/zudadedudo_app.h"
#include "engine/editing/command_builders.h"
#include "engine/editing/edit_history.h"
#include "engine/editing/resource_deletion.h"
#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/new_records.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The result of an edit that both succeeded and changed the document. The orbit and the two
// placement edits return it without comparing anything, because each of them has just appended a
// record. An edit that can refuse or leave things as they were fills in the two flags itself, as
// edit_layers and remove_scene_track do.
timeline_command_result changed() { return {true, true, timeline_change_kind::none, {}}; }

// An image or effect layer with the frame's size in its params and one keyframe at the scene's start.
framebuffer_layer new_layer(const project& p, const scene_record& scene, std::int32_t z_order) {
    // No keyframe is added here. Both callers first set the fields that differ for their kind of
    // layer and then append the keyframe, since it is made from the layer as it stands at that
    // moment.
    framebuffer_layer layer;
    // The id has to be new among this scene's layers, so the scene is passed in before the layer
    // joins its list.
    layer.id = next_unique_id(scene.framebuffer_layers, "fb_layer");
    layer.name = "Image Layer";
    layer.enabled = true;
    layer.z_order = z_order;
    layer.source_type = framebuffer_layer_source_type::image;
    layer.blend_mode = 0;
    layer.filter_mode = 1;
    layer.opacity = 1.0f;
    layer.anchor[0] = 0.5f;
    layer.anchor[1] = 0.5f;
    // The frame size is taken from the project's default render size and held to at least 1, so a
    // width of 0 is stored as 1.
    layer.params = {{"fit", std::string("original")},
                    {"framebuffer_width", std::max(p.settings.default_render_width, 1)},
                    {"framebuffer_height", std::max(p.settings.default_render_height, 1)},
                    {"layout_base_width_ratio", 1.0f},
                    {"layout_base_height_ratio", 1.0f}};
    return layer;
}

// A layer's own flag or z order and that of each of its keyframes: a keyed layer is drawn from its keyframe
// state, so a menu that changed only the layer would change nothing on screen.
void set_layer_enabled(framebuffer_layer& layer, bool enabled) {
    // The layer's own flag is written even when keyframes exist, because toggle_layer reads that
    // one to decide the next state.
    layer.enabled = enabled;
    if (layer.keyframes.empty()) return;
    for (framebuffer_layer_keyframe& k : layer.keyframes.write()) k.state.enabled = enabled;
}

// The value goes into the layer and its keyframes alike, so one z order holds for the layer's
// whole time. Keyframes that had different z orders lose the difference.
void set_layer_z_order(framebuffer_layer& layer, std::int32_t z_order) {
    layer.z_order = z_order;
    if (layer.keyframes.empty()) return;
    for (framebuffer_layer_keyframe& k : layer.keyframes.write()) k.state.z_order = z_order;
}

// One history step over a scene's layers: nothing when the scene is gone or the edit refuses or changes
// nothing; otherwise the scene selected, the views refreshed and a fast runtime catch-up.
template <typename Edit>
void edit_layers(editor_workspace& w, std::uint64_t scene, const Edit& edit) {
    project& p = w.app().project();
    // Checked before the history is entered, because the edit below indexes the scene without a
    // check of its own.
    if (scene >= p.scenes.size()) return;
    const timeline_command_result r =
        w.app().history().execute_edit(p, timeline_change_kind::framebuffer, {}, [&](project& doc) {
            std::vector<framebuffer_layer>& layers = doc.scenes[scene].framebuffer_layers;
            // A full copy of the list from before the edit. It is the measure of whether anything
            // changed, so the edits need not work that out themselves.
            const std::vector<framebuffer_layer> before = layers;
            const bool applied = edit(doc, layers);
            // The first flag says the edit was accepted, the second that the list now differs. A
            // layer index past the end gives false and false; showing the layers of a scene where
            // all are already shown gives true and false.
            return timeline_command_result{applied, applied && layers != before, timeline_change_kind::none, {}};
        });
    // Both flags are needed: an accepted edit that changed nothing must not move the selection or
    // refresh the views.
    if (!r.ok || !r.changed) return;
    w.select_scene(scene);
    w.refresh_after_edit();
    w.app().request_runtime_sync(false);
}

}  // namespace

// Opens the scene manager on the scene. The document is not edited here, so no history step is
// made.
void editor_workspace::edit_scene_sky(std::uint64_t scene) {
    if (scene >= document().scenes.size()) return;
    select_scene(scene);
    // The scene has already been selected by now, so without a dialog the call still moves the
    // selection.
    if (scene_manager == nullptr) return;
    // The dialog and its panel each carry a visible flag, and both are set before the dialog is
    // given the document and brought to the front.
    scene_manager->visible = true;
    scene_manager->panel.visible = true;
    scene_manager->set_project(document(), scene);
    bring_control_to_front(scene_manager);
}

// Turns the explorer's indices into what the delete command works with: the effective ids of the
// scene and the track, and the keyframe's time. The command goes through execute, not through a
// direct edit like the other actions here.
void editor_workspace::delete_postprocess_keyframe(std::uint64_t scene, std::uint64_t track, std::uint64_t key) {
    const project& p = document();
    if (scene >= p.scenes.size()) return;
    const scene_record& s = p.scenes[scene];
    // The order of the tests matters: the track index has to be good before the track's keyframe
    // list may be looked at.
    if (track >= s.postprocess_tracks.size() || key >= s.postprocess_tracks[track].keyframes.size()) return;
    const timeline_target_ref target{effective_item_id(s.id, "scene", scene),
                                     effective_item_id(s.postprocess_tracks[track].id, "postprocess", track),
                                     timeline_target_kind::postprocess};
    // Copied out before the command runs, because the keyframe it is read from is the one about to
    // be deleted.
    const double time = s.postprocess_tracks[track].keyframes[key].time;
    if (!execute(make_delete_keyframe_command(target, time)).ok) return;
    select_scene(scene);
    refresh_after_edit();
    app_.request_runtime_sync(false);
}

// Appends an orbit modifier to a camera track as one history step and then opens the property
// editor on it. The orbit covers the scene's time span.
void editor_workspace::add_camera_orbit_modifier(std::uint64_t scene, std::uint64_t camera_track) {
    const project& p = document();
    if (scene >= p.scenes.size() || camera_track >= p.scenes[scene].camera_tracks.size()) return;
    // Filled inside the edit and read after it, to tell the property editor which modifier to
    // open.
    std::uint64_t added = 0;
    app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [&](project& doc) {
        const scene_record& s = doc.scenes[scene];
        auto& track = doc.scenes[scene].camera_tracks[camera_track];
        modifier orbit;
        orbit.name = "Camera Orbit";
        orbit.type = modifier_type::orbit;
        orbit.loop = modifier_loop::repeat_forever;
        orbit.enabled = true;
        orbit.start_time = s.start_time;
        // Held at 0 or more: a scene from 2 to 10 gives 8, while one whose end lies before its
        // start gives 0 and not a negative duration.
        orbit.duration = std::max(s.end_time - s.start_time, 0.0);
        orbit.repeat_count = 1;
        orbit.radius = 4.0f;
        orbit.angular_speed = 0.75f;
        orbit.channel = modifier_channel::position_y;
        // The height for a track without keyframes; the first keyframe replaces it below.
        orbit.height = 2.0f;
        // Around what the camera first looks at, at the height it looks down from.
        if (!track.keyframes.empty()) {
            // The first keyframe in list order gives the orbit's centre and height; later ones are
            // not looked at.
            const camera_keyframe& first = track.keyframes[0];
            std::copy(first.target, first.target + 3, orbit.center);
            // The height is relative to the target: a camera at y 5 looking at y 1 orbits at 4. A
            // camera below its target gives a negative height.
            orbit.height = first.position[1] - first.target[1];
        }
        // The id is built on the track's own, so a track "cam" asks for one based on
        // "cam_modifier", and a track without an id for one based on "camera_modifier". The
        // existing modifiers are passed in so that the new id can differ from theirs.
        orbit.id = next_modifier_id(track.modifiers, fmt::format("{}_modifier", track.id.empty() ? "camera" : track.id));
        track.modifiers.push_back(std::move(orbit));
        // Taken after the append, when the new modifier is the last one.
        added = track.modifiers.size() - 1;
        return changed();
    });
    // The timeline and the editors are brought up to date before the property editor opens on the
    // new modifier's index.
    rebuild_timeline_entries();
    refresh_editors();
    app_.sync_runtime(true);
    open_property_editor({5, scene, camera_track, added, std::string()});
}

// Adds an object track for the mesh to the given scene, selects that scene and opens the new
// track's keyframe editor. Both indices are checked first because the edit uses them unchecked.
void editor_workspace::place_object(std::uint64_t scene, std::uint64_t object_asset_index) {
    const project& p = document();
    if (scene >= p.scenes.size() || object_asset_index >= p.resources.object_assets.size()) return;
    std::uint64_t placed = 0;
    app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [&](project& doc) {
        // Called inside the edit and before the reference to the scene is taken, so that nothing
        // it does to the scene can leave that reference stale.
        ensure_scene_3d_layer(scene);
        scene_record& s = doc.scenes[scene];
        const object_asset& asset = doc.resources.object_assets[object_asset_index];
        // Counts the object tracks of every asset, not just this one: in a scene with two tracks,
        // an asset "Crate" becomes "Crate 3". Names can repeat once a track has been removed, so
        // they must not be used to identify a track.
        const std::size_t number = s.object_tracks.size() + 1;
        std::string name =
            asset.name.empty() ? fmt::format("Object {}", number) : fmt::format("{} {}", asset.name, number);
        s.object_tracks.push_back(make_object_track(s, asset, std::move(name)));
        placed = s.object_tracks.size() - 1;
        return changed();
    });
    select_scene(scene);
    rebuild_timeline_entries();
    refresh_editors();
    app_.sync_runtime(true);
    // The scene's id is read from the document again after the edit. The track goes in by index,
    // together with keyframe 0.
    open_object_keyframe_editor(effective_item_id(document().scenes[scene].id, "scene", scene), placed, 0);
}

// The shorter way of placing a mesh: it keeps the current scene, gives the track the asset's bare
// name without a number and opens no keyframe editor.
void editor_workspace::place_object_in_current_scene(std::uint64_t object_asset_index) {
    if (current_scene() == nullptr || object_asset_index >= document().resources.object_assets.size()) return;
    const std::uint64_t scene = current_scene_index();
    app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [&](project& doc) {
        ensure_scene_3d_layer(scene);
        scene_record& s = doc.scenes[scene];
        const object_asset& asset = doc.resources.object_assets[object_asset_index];
        s.object_tracks.push_back(make_object_track(s, asset, asset.name));
        return changed();
    });
    rebuild_timeline_entries();
    refresh_editors();
    app_.sync_runtime(true);
}

void editor_workspace::add_audio_at_playback_time(std::uint64_t audio_index) {
    const project& p = document();
    // With no scenes, size() - 1 below would wrap round to a huge index.
    if (p.scenes.empty()) return;
    // An index past the end falls back to the last scene: with three scenes, 5 becomes 2.
    const std::uint64_t scene = std::min<std::uint64_t>(current_scene_index(), p.scenes.size() - 1);
    const playback::runtime_context* ctx = app_.runtime();
    // Without a runtime there is no playback position, so the clip goes to the scene's start.
    const double time = ctx != nullptr ? static_cast<double>(ctx->position) : p.scenes[scene].start_time;
    add_audio_clip_to_scene(audio_index, scene, time, false);
}

void editor_workspace::add_audio_at_scene_start(std::uint64_t scene, std::uint64_t audio_index) {
    // The scene's start time is read in the next line, so the index has to be checked here first.
    if (scene >= document().scenes.size()) return;
    add_audio_clip_to_scene(audio_index, scene, document().scenes[scene].start_time, true);
}

// Kind 0 is a camera track, 1 a light track and 2 an object track; other values are turned away
// before the history is entered. That matters because the choice below treats whatever is neither
// 0 nor 1 as an object.
void editor_workspace::remove_scene_track(std::int32_t kind, std::uint64_t scene, std::uint64_t track) {
    if (scene >= document().scenes.size() || kind < 0 || kind > 2) return;
    // Shared by the camera and light lists, whose record types differ. A track index past the end
    // removes nothing and returns false.
    const auto remove = [track](auto& tracks) {
        if (track >= tracks.size()) return false;
        tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(track));
        return true;
    };
    const timeline_command_result r =
        app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [&](project& doc) {
            scene_record& s = doc.scenes[scene];
            // An object's clips name it: they go in the same step, or the scene would not validate.
            const bool removed = kind == 0   ? remove(s.camera_tracks)
                                 : kind == 1 ? remove(s.light_tracks)
                                             : remove_object_track_and_clips(s, track);
            // Removing a track is a change by itself, so one value serves as both flags, and the
            // check after the edit can do with ok alone.
            return timeline_command_result{removed, removed, timeline_change_kind::none, {}};
        });
    if (!r.ok) return;
    refresh_after_edit();
    // The runtime draws what it built; without a rebuild the removed track would stay on screen.
    app_.request_runtime_sync(true);
}

// Adds an image layer at the end of the scene's list with the z order the caller chose. The other
// layers keep theirs.
void editor_workspace::add_texture_layer(std::uint64_t scene, std::int32_t z_order) {
    edit_layers(*this, scene, [&](project& doc, std::vector<framebuffer_layer>& layers) {
        const scene_record& s = doc.scenes[scene];
        framebuffer_layer layer = new_layer(doc, s, z_order);
        // The keyframe is made before the layer is moved into the list, since the move leaves the
        // local layer emptied.
        layer.keyframes.push_back(make_layer_keyframe(layer, first_key_time(s)));
        layers.push_back(std::move(layer));
        return true;
    });
}

void editor_workspace::add_procedural_layer(std::uint64_t scene, std::int32_t z_order) {
    edit_layers(*this, scene, [&](project& doc, std::vector<framebuffer_layer>& layers) {
        const scene_record& s = doc.scenes[scene];
        framebuffer_layer layer = new_layer(doc, s, z_order);
        // The name follows the sign of the z order: -10 gives a background, 0 and above a
        // foreground.
        layer.name = z_order < 0 ? "Background Tunnel" : "Foreground Tunnel";
        layer.source_type = framebuffer_layer_source_type::procedural_effect;
        layer.effect_id = "effect.tunnel";
        layer.blend_mode = 9;  // screen
        layer.opacity = 0.35f;
        // Made after the effect, blend mode and opacity are set. A keyed layer is drawn from its
        // keyframe, so one made earlier would come from new_layer's image source and full opacity.
        layer.keyframes.push_back(make_layer_keyframe(layer, first_key_time(s)));
        layers.push_back(std::move(layer));
        return true;
    });
}

// Removes one layer and leaves the z orders of the rest alone. The layers after it move down one
// index, so indices held from before no longer fit.
void editor_workspace::delete_layer(std::uint64_t scene, std::uint64_t layer) {
    edit_layers(*this, scene, [layer](project&, std::vector<framebuffer_layer>& layers) {
        if (layer >= layers.size()) return false;
        layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(layer));
        return true;
    });
}

void editor_workspace::duplicate_layer(std::uint64_t scene, std::uint64_t layer) {
    edit_layers(*this, scene, [layer](project&, std::vector<framebuffer_layer>& layers) {
        if (layer >= layers.size()) return false;
        // Params, keyframes and modifiers come along with their ids.
        framebuffer_layer copy = layers[layer];
        // The copy still has the original's id at this point, so it is replaced before the copy
        // joins the list.
        copy.id = next_unique_id(layers, "fb_layer");
        // A layer "Sky" gives "Sky Copy"; a nameless one is called by its new id.
        copy.name = layers[layer].name.empty() ? copy.id : layers[layer].name + " Copy";
        copy.z_order = layers[layer].z_order + 1;
        // Goes directly behind the original. This has to be the last use of the original, because
        // inserting may move the list's storage.
        layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(layer) + 1, std::move(copy));
        return true;
    });
}

// Swaps a layer with its neighbour: a negative direction moves it towards the front of the list,
// zero or a positive one towards the end.
void editor_workspace::move_layer(std::uint64_t scene, std::uint64_t layer, std::int32_t direction) {
    edit_layers(*this, scene, [layer, direction](project&, std::vector<framebuffer_layer>& layers) {
        if (layer >= layers.size()) return false;
        // The first layer cannot go further forward nor the last further back. Refusing here also
        // keeps layer - 1 from wrapping at 0.
        if (direction < 0 ? layer == 0 : layer + 1 >= layers.size()) return false;
        const std::uint64_t target = direction < 0 ? layer - 1 : layer + 1;
        std::swap(layers[layer], layers[target]);
        // The list order becomes the drawing order, ten apart around 0.
        const auto half = static_cast<std::int64_t>(layers.size() / 2);
        // Four layers get -20, -10, 0 and 10, five get -20 to 20. Every layer is renumbered, so z
        // orders set earlier are replaced. The index is made signed before the subtraction, which
        // would otherwise wrap for the first half.
        for (std::size_t i = 0; i < layers.size(); ++i)
            set_layer_z_order(layers[i], static_cast<std::int32_t>((static_cast<std::int64_t>(i) - half) * 10));
        return true;
    });
}

void editor_workspace::toggle_layer(std::uint64_t scene, std::uint64_t layer) {
    edit_layers(*this, scene, [layer](project&, std::vector<framebuffer_layer>& layers) {
        if (layer >= layers.size()) return false;
        // The layer's own flag decides, and its keyframes all take the new value. If the layer is
        // on while one keyframe is off, the first toggle turns everything off.
        set_layer_enabled(layers[layer], !layers[layer].enabled);
        return true;
    });
}

// Shows one layer and hides the others. Which of them were visible before is not kept;
// show_all_layers turns on the whole list and does not bring back the earlier mix.
void editor_workspace::isolate_layer(std::uint64_t scene, std::uint64_t layer) {
    edit_layers(*this, scene, [layer](project&, std::vector<framebuffer_layer>& layers) {
        if (layer >= layers.size()) return false;
        // Checked for range above, because an index that matches no layer would hide the whole
        // scene.
        for (std::size_t i = 0; i < layers.size(); ++i) set_layer_enabled(layers[i], i == layer);
        return true;
    });
}

void editor_workspace::show_all_layers(std::uint64_t scene) {
    edit_layers(*this, scene, [](project&, std::vector<framebuffer_layer>& layers) {
        // An empty list passes through as accepted; the comparison in edit_layers then finds no
        // difference and makes no step.
        for (framebuffer_layer& l : layers) set_layer_enabled(l, true);
        return true;
    });
}

}  // namespace velmar::gamedev::engine::gui
