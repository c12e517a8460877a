#include "engine/editing/edit_history.h"

#include "engine/editing/apply_timeline_command.h"
#include "engine/editing/project_memory.h"
#include "engine/project/distinct_key_identities.h"
#include "engine/project/stored_bits.h"

#include <utility>

namespace velmar::gamedev::engine {

namespace {

// Restores the project when an edit throws, so an exception never leaves half an edit behind.
struct restore_on_throw {
    project& target;
    project& copy;
    bool armed = true;
    ~restore_on_throw() {
        if (armed) target = std::move(copy);
    }
};

}  // namespace

timeline_command_result edit_history::execute(project& p, const timeline_command& command) {
    if (edit_depth_ > 0) {
        // Part of a direct edit: that edit is the step and restores on failure.
        last_result = apply_timeline_command(p, command);
        return last_result;
    }
    // Each step starts from, and keeps as its snapshot, lists whose keys are told apart.
    make_key_identities_distinct(p);
    project before = p;
    timeline_command_result r;
    {
        restore_on_throw guard{p, before};
        r = apply_timeline_command(p, command);
        guard.armed = false;
    }
    // As for a direct edit: the command changed the project exactly when it changed a stored bit, and one
    // that changed none (a key added at a time its track holds) leaves no step and keeps Redo.
    if (r.ok) r.changed = !same_stored_bits(before, p);
    last_result = r;
    if (!r.ok) {
        p = std::move(before);
        return r;
    }
    if (!r.changed) return r;
    ++moves_;
    entry e;
    e.command = command;
    e.state = std::move(before);
    e.revision_before = revision;
    revision = fresh_revision();
    e.revision_after = revision;
    e.change_kind = command.change_kind();
    record(std::move(e));
    return r;
}

timeline_command_result edit_history::execute_edit(project& p, timeline_change_kind kind, std::string_view merge_key,
                                                   const edit_function& edit) {
    if (edit_depth_ > 0) {
        timeline_command_result r = edit(p);
        r.change_kind = r.ok ? kind : timeline_change_kind::none;
        return r;
    }
    make_key_identities_distinct(p);
    project before = p;
    timeline_command_result r;
    {
        restore_on_throw guard{p, before};
        ++edit_depth_;
        try {
            r = edit(p);
        } catch (...) {
            --edit_depth_;
            throw;
        }
        --edit_depth_;
        guard.armed = false;
    }
    r.change_kind = r.ok ? kind : timeline_change_kind::none;
    // What the edit says it did counts for nothing: it changed the project exactly when it changed a
    // stored bit (-0 written over 0 does, 50 over 50 does not).
    r.changed = r.ok && !same_stored_bits(before, p);
    last_result = r;
    if (!r.ok) {
        p = std::move(before);
        return r;
    }
    if (!r.changed) return r;
    ++moves_;

    if (!merge_key.empty() && redo.empty() && !undo.empty()) {
        entry& last = undo.back();
        // Folding into a saved state would make the save unreachable by undo.
        if (last.merge_key == merge_key && last.revision_after == revision && saved_revision != revision &&
            last.change_kind == kind) {
            // Folded back to where the step began: the step changes nothing and goes.
            if (same_stored_bits(last.state, p)) {
                withdraw_last(p);
                return r;
            }
            // The step's snapshot is the project before it, which folding leaves alone.
            revision = fresh_revision();
            last.revision_after = revision;
            return r;
        }
    }
    entry e;
    e.state = std::move(before);
    e.revision_before = revision;
    revision = fresh_revision();
    e.revision_after = revision;
    e.change_kind = kind;
    e.merge_key = std::string(merge_key);
    record(std::move(e));
    return r;
}

void edit_history::measure(entry& e) {
    e.shared.clear();
    e.bytes = sizeof(entry) + project_memory_bytes(e.state, &e.shared);
}

void edit_history::count_in(const entry& e) {
    own_bytes_ += e.bytes;
    for (const shared_block& b : e.shared) {
        shared_use& use = shared_uses_[b.address];
        if (use.count++ == 0) {
            use.bytes = b.bytes;
            shared_bytes_ += b.bytes;
        }
    }
}

void edit_history::count_out(const entry& e) {
    own_bytes_ -= e.bytes;
    for (const shared_block& b : e.shared) {
        const auto it = shared_uses_.find(b.address);
        if (it == shared_uses_.end()) continue;
        if (--it->second.count == 0) {
            shared_bytes_ -= it->second.bytes;
            shared_uses_.erase(it);
        }
    }
}

// The live project and the step's snapshot trade places; the step is recounted for what it
// now holds. The budget is not enforced here: undo and redo never drop steps.
void edit_history::swap_state(project& p, entry& e) {
    count_out(e);
    std::swap(p, e.state);
    measure(e);
    count_in(e);
}

void edit_history::record(entry e) {
    drop_emptied_redo();
    measure(e);
    count_in(e);
    undo.push_back(std::move(e));
    emptied_redo_ = std::move(redo);
    redo.clear();
    enforce_budget();
}

void edit_history::drop_emptied_redo() {
    for (const entry& r : emptied_redo_) count_out(r);
    emptied_redo_.clear();
}

bool edit_history::undo_last(project& p) {
    if (undo.empty()) return false;
    ++moves_;
    drop_emptied_redo();
    entry e = std::move(undo.back());
    undo.pop_back();
    swap_state(p, e);
    revision = e.revision_before;
    last_result = {true, true, e.change_kind, {}};
    redo.push_back(std::move(e));
    return true;
}

bool edit_history::redo_last(project& p) {
    if (redo.empty()) return false;
    ++moves_;
    drop_emptied_redo();
    entry e = std::move(redo.back());
    redo.pop_back();
    swap_state(p, e);
    revision = e.revision_after;
    last_result = {true, true, e.change_kind, {}};
    undo.push_back(std::move(e));
    return true;
}

bool edit_history::withdraw_last(project& p) {
    if (undo.empty()) return false;
    ++moves_;
    entry e = std::move(undo.back());
    undo.pop_back();
    count_out(e);
    p = std::move(e.state);
    revision = e.revision_before;
    if (redo.empty()) {
        redo = std::move(emptied_redo_);
        emptied_redo_.clear();
    } else {
        drop_emptied_redo();
    }
    return true;
}

edit_history::mark edit_history::mark_here() const {
    mark m;
    m.revision = revision;
    if (!undo.empty() && undo.back().revision_after == revision) {
        m.ends_a_step = true;
        m.step_begins = undo.back().revision_before;
        m.step_kind = undo.back().change_kind;
    }
    return m;
}

bool edit_history::take_back_since(project& p, const mark& m, project before, std::string_view merge_key) {
    // Revisions are never given out twice, so an unmoved one means an unchanged project.
    if (revision == m.revision) return true;
    if (m.ends_a_step && revision == m.step_begins && (redo.empty() || redo.back().revision_after != m.revision)) {
        // Those edits folded the step the mark ended back to where it began, and so withdrew it (an undo
        // would have left it to redo): it is made again, as it stood at the mark (the project now is its
        // snapshot, bit for bit).
        ++moves_;
        entry e;
        e.state = std::move(p);
        e.revision_before = m.step_begins;
        e.revision_after = m.revision;
        e.change_kind = m.step_kind;
        e.merge_key = std::string(merge_key);
        record(std::move(e));
        p = std::move(before);
        revision = m.revision;
        return true;
    }
    if (undo.empty() || !redo.empty()) return false;
    entry& last = undo.back();
    if (last.merge_key.empty() || last.merge_key != merge_key || last.revision_after != revision) return false;
    if (last.revision_before == m.revision) return withdraw_last(p);
    if (!m.ends_a_step || last.revision_before != m.step_begins) return false;
    ++moves_;
    p = std::move(before);
    revision = m.revision;
    last.revision_after = m.revision;
    return true;
}

void edit_history::rewrite_snapshots(const std::function<void(project&)>& rewrite) {
    ++moves_;
    drop_emptied_redo();
    for (std::vector<entry>* list : {&undo, &redo}) {
        for (entry& e : *list) {
            count_out(e);
            rewrite(e.state);
            measure(e);
            count_in(e);
        }
    }
    enforce_budget();
}

void edit_history::clear() {
    ++moves_;
    emptied_redo_.clear();
    undo.clear();
    redo.clear();
    revision = 0;
    saved_revision = 0;
    issued_revisions_ = 0;
    own_bytes_ = 0;
    shared_bytes_ = 0;
    shared_uses_.clear();
    last_result = timeline_command_result{};
}

void edit_history::set_byte_budget(std::size_t bytes) {
    byte_budget_ = bytes;
    enforce_budget();
}

void edit_history::enforce_budget() {
    if (bytes_held() > byte_budget_) drop_emptied_redo();
    std::size_t drop = 0;
    while (bytes_held() > byte_budget_ && undo.size() - drop > 1) {
        count_out(undo[drop]);
        ++drop;
    }
    if (drop > 0) undo.erase(undo.begin(), undo.begin() + static_cast<std::ptrdiff_t>(drop));
}

}  // namespace velmar::gamedev::engine
