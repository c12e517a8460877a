#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/editing/project_memory.h"
#include "engine/editing/timeline_command.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"

namespace velmar::gamedev::engine {

// Every change of the application's project as one undoable step. A step keeps one whole
// snapshot: while undoable the project before it, once undone the project after it (the
// other side is always the live project). Undo and redo swap that snapshot with the live
// project, they never re-run or invert anything. Decoded sound and meshes are shared between
// snapshots until written, so a step costs one copy of the project's own records. UI thread only.
class edit_history {
public:
    struct entry {
        timeline_command command;  // default for a direct edit
        project state;  // undo list: the project before the step; redo list: after it
        std::uint64_t revision_before = 0;
        std::uint64_t revision_after = 0;
        timeline_change_kind change_kind = timeline_change_kind::none;
        std::string merge_key;  // direct edits only; empty never merges
        std::size_t bytes = 0;  // what the snapshot holds of its own
        std::vector<shared_block> shared;  // what it shares with other copies

        entry() = default;
        entry(entry&&) = default;
        entry& operator=(entry&&) = default;
        entry(const entry&) = delete;
        entry& operator=(const entry&) = delete;
    };

    static constexpr std::size_t default_byte_budget = std::size_t{1} << 30;

    std::vector<entry> undo;  // oldest first
    std::vector<entry> redo;  // the most recently undone last
    std::uint64_t revision = 0;
    std::uint64_t saved_revision = 0;
    timeline_command_result last_result;

    // Applies the command to the project. A success that changes a stored bit records a step
    // under a fresh revision and empties redo; one that changes none (see same_stored_bits)
    // adds no step, keeps the revision and redo and reports no change. On failure the project
    // is restored exactly and neither list nor revision moves. Run from inside an edit of
    // execute_edit it only applies the command: the edit is the step.
    timeline_command_result execute(project& p, const timeline_command& command);

    // A direct edit as one step: `edit` changes the project and says whether it applied. A
    // failure restores the project; a success that changes no stored bit (see same_stored_bits)
    // adds no step. Consecutive steps with the same non-empty merge key fold into one (one
    // keyframe window, one inspector target), unless the project was saved in between; a fold
    // that leaves the project as the step found it withdraws the step.
    using edit_function = std::function<timeline_command_result(project&)>;
    timeline_command_result execute_edit(project& p, timeline_change_kind kind, std::string_view merge_key,
                                         const edit_function& edit);

    // Restore the project before the last step / as it stood when the last undone one was
    // undone; false when there is none (nothing changes then, not even last_result).
    bool undo_last(project& p);
    bool redo_last(project& p);
    // Takes the newest step back as if it had never been made, for an edit that put back all it did:
    // the project becomes the snapshot before the step and the revision the one before it; the redo list
    // is the one the step emptied when it was made, or stays as it is. False when there is no step.
    bool withdraw_last(project& p);

    // Where the history stands, so that what one run of merged edits changes after it can be taken back.
    struct mark {
        std::uint64_t revision = 0;
        bool ends_a_step = false;  // the newest undo step ends at `revision`
        std::uint64_t step_begins = 0;  // and began here
        timeline_change_kind step_kind = timeline_change_kind::none;
    };
    mark mark_here() const;
    // Takes back all that edits of `merge_key` changed since `m`, for an entry that puts back everything it
    // wrote: the project becomes `before` (as it stood at the mark) and the revision the mark's; a step those
    // edits began is gone, one they folded into ends where it ended at the mark (made again when they folded it
    // back to its beginning, which withdrew it); the redo list stays as it is.
    // False, with nothing changed, when anything else moved the history since the mark.
    bool take_back_since(project& p, const mark& m, project before, std::string_view merge_key);

    // Rewrites the snapshot of every step in both lists with `rewrite`, for a change that is no edit
    // (the project file moved, so its relative paths name the same files differently): revisions,
    // lists and the saved state stay; the byte accounting follows the new snapshots.
    void rewrite_snapshots(const std::function<void(project&)>& rewrite);

    // Empties both lists; revisions back to 0; last_result the default.
    void clear();

    // Counts every change of the project, the lists or their snapshots made through the history, so that
    // an owner can tell that nothing but its own last write happened since (a revision can come back).
    std::uint64_t moves() const { return moves_; }

    bool has_unsaved_changes() const { return revision != saved_revision; }
    // After a successful save of the project as it stands.
    void mark_saved() { saved_revision = revision; }

    bool can_undo() const { return !undo.empty(); }
    bool can_redo() const { return !redo.empty(); }

    // The oldest undo steps are dropped while the steps hold more than this; the project
    // and the redo list are never dropped, nor the newest undo step.
    void set_byte_budget(std::size_t bytes);
    std::size_t byte_budget() const { return byte_budget_; }
    // Every step's own bytes plus every shared block its snapshots hold, each block once.
    std::size_t bytes_held() const { return own_bytes_ + shared_bytes_; }

private:
    struct shared_use {
        std::size_t count = 0;
        std::size_t bytes = 0;
    };

    std::uint64_t fresh_revision() { return ++issued_revisions_; }
    void record(entry e);
    void measure(entry& e);
    void count_in(const entry& e);
    void count_out(const entry& e);
    void swap_state(project& p, entry& e);
    void enforce_budget();
    void drop_emptied_redo();

    std::uint64_t issued_revisions_ = 0;
    std::uint64_t moves_ = 0;
    // The redo list the newest undo step emptied when it was recorded, kept (and counted) until anything
    // but folding into that step happens, so withdrawing the step gives it back.
    std::vector<entry> emptied_redo_;  // the largest revision given out since clear
    std::size_t byte_budget_ = default_byte_budget;
    std::size_t own_bytes_ = 0;
    std::size_t shared_bytes_ = 0;
    std::unordered_map<const void*, shared_use> shared_uses_;
    int edit_depth_ = 0;
};

}  // namespace velmar::gamedev::engine
