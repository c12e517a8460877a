#pragma once

#include "engine/gui/timeline/keyframe_editor_base.h"

namespace velmar::gamedev::engine::gui {

// The keyframe window's form for one keyframe of a object track.
class ObjectKeyframeEditor : public KeyframeEditorBase {
public:
    using KeyframeEditorBase::KeyframeEditorBase;
    void load(const project& p, const std::string& scene_id, std::uint64_t track_index,
              std::uint64_t keyframe_index) override;
    bool apply(project& p) override;
    bool refresh(const project& p, bool stored_wins) override;
};

}  // namespace velmar::gamedev::engine::gui
