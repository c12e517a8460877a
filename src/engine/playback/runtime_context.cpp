/*
 * Tears down the runtime's owned objects, stops the clip players and keeps two lists of failures.
 * Mesh failures are logged and stored as text lines, which are later found again by their prefix.
 * Audio failures pass through a map from file to identity that stays when the list is emptied, so
 * an unchanged file is not listed twice.
 */
#include "engine/playback/runtime_context.h"

#include <utility>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/playback/audio_player_backend.h"

namespace velmar::gamedev::engine::playback {

runtime_context::runtime_context() = default;

runtime_context::~runtime_context() {
    // The frame controller holds plain pointers to the loader and the transport, so it goes before
    // both.
    frame_controller.reset();
    loader.reset();
    transport.reset();
    host.reset();
}

void runtime_context::stop_clip_players() {
    for (auto& [key, entry] : clip_players) {
        if (entry.player) audio_backend().stop(entry.player.get());
        entry.used = false;
    }
}

audio_player_backend& runtime_context::audio_backend() const {
    return audio_output != nullptr ? *audio_output : platform_audio_backend();
}

void runtime_context::report_mesh_build_failure(const std::string& id, const std::string& reason) {
    std::string line = fmt::format("Mesh '{}': {}", id, reason.empty() ? std::string("build failed") : reason);
    core::logger::instance().log(core::log_level::error, line + " (shown empty)", false);
    mesh_build_failures.push_back(std::move(line));
}

void runtime_context::report_audio_load_failure(const std::string& file, const core::file_identity& identity,
                                                const std::string& reason) {
    const auto listed = audio_failures_listed_.find(file);
    // Still missing, or the very file that failed before: the user was told already.
    if (listed != audio_failures_listed_.end() && listed->second.known == identity.known &&
        (!identity.known || listed->second.same_file_as(identity)))
        return;
    audio_failures_listed_[file] = identity;
    audio_load_failures.push_back(fmt::format("{}: {}", file, reason.empty() ? std::string("cannot decode") : reason));
}

void runtime_context::forget_mesh_build_failure(const std::string& id) {
    // Must match the text report_mesh_build_failure writes. The closing quote and colon keep ids
    // apart: forgetting "a" leaves the line of "ab".
    const std::string head = fmt::format("Mesh '{}': ", id);
    std::erase_if(mesh_build_failures, [&](const std::string& line) { return line.starts_with(head); });
}

void runtime_context::reset_audio_stats() { audio_stats = timeline_audio_stats{}; }

}  // namespace velmar::gamedev::engine::playback
