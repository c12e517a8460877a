#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cow_vector.h"
#include "engine/project/camera_track.h"
#include "engine/project/object_track.h"
#include "engine/project/postprocess_track.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine {
struct project;
struct scene_record;
struct texture_asset;
}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::gui {

// Brings the explorer's tree view to the tree of a project. The first time, and whenever the view's nodes
// were replaced by someone else, every node is built and handed over with set_nodes. After that only what
// differs is written into the view's own nodes, in their storage: every row but the keyframe rows has its
// texts made again and compared, and a track's keyframe rows are left alone while its keyframe list is
// still the very list they were written from (held here, so any write to the project's copy makes a new
// one). A scene that moved in the list takes its rows along, found by its id. The result is the tree a
// whole rebuild gives: ids, texts, order, and the view's stored expanded flags on every node but the
// keyframe rows, which are leaves that no click opens and stay closed. UI thread only.
class explorer_tree_builder {
public:
    using tree_node = ::velmar::gamedev::gui::gui_tree_view::tree_node;
    // A texture row's detail appended to `out`.
    using texture_detail = std::function<void(const texture_asset&, std::string& out)>;

    void update(::velmar::gamedev::gui::gui_tree_view& view, const project& p, const texture_detail& detail);
    // The next update builds every node afresh.
    void forget();

private:
    // What the rows of one scene were written from, beyond their own texts.
    struct built_scene {
        std::string id;
        std::vector<core::cow_vector<camera_keyframe>> cameras;
        std::vector<core::cow_vector<light_keyframe>> lights;
        std::vector<core::cow_vector<object_keyframe>> objects;
        std::vector<core::cow_vector<postprocess_keyframe>> post;
    };

    void put(tree_node& n, std::string_view id, std::string_view label, std::string_view detail, bool expanded);
    // The node's children, counted; a count that changes changes the view's rows.
    std::vector<tree_node>& children(tree_node& n, std::size_t count);
    void put_resources(tree_node& root, const project& p, const texture_detail& detail);
    // Pairs the scenes' old rows with the project's scenes, by position while ids agree, else by id.
    void arrange_scenes(std::vector<tree_node>& rows, const project& p);
    void put_scene(tree_node& node, built_scene& built, const project& p, std::size_t s);
    template <typename Track, typename Key, typename Texts, typename Summary>
    void put_tracks(tree_node& group, std::vector<core::cow_vector<Key>>& built, const std::vector<Track>& tracks,
                    std::string_view word, std::string_view title, Texts texts, Summary summary);
    template <typename Key, typename Summary>
    void put_keyframes(tree_node& node, core::cow_vector<Key>& built, const core::cow_vector<Key>& keys,
                       std::size_t extra, bool same_id, Summary summary);

    // Null while fresh nodes are built for set_nodes, which restores the flags itself.
    ::velmar::gamedev::gui::gui_tree_view* view_ = nullptr;
    const ::velmar::gamedev::gui::gui_tree_view* built_view_ = nullptr;
    std::uint64_t built_revision_ = 0;
    bool built_ = false;
    // Whether this update added, removed or moved a node or changed an expanded flag: the rows follow.
    bool rows_changed_ = false;
    std::vector<built_scene> scenes_;
    std::vector<built_scene> spare_scenes_;
    std::vector<tree_node> spare_rows_;
    // Reused text storage: the scene's, group's and track's ids, and the row being written.
    std::string scene_id_, group_id_, track_id_, id_, label_, detail_;
};

}  // namespace velmar::gamedev::engine::gui
