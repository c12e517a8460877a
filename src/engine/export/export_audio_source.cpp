/*
 * Decodes the audio behind a clip into float samples and shares the result between clips. A
 * provider call looks up the clip's source key first; on a miss it resolves the path, decodes the
 * file and stores the outcome before returning it. Clips with equal keys get the same source
 * object, so the first clip asked for decides which path is read.
 */
#include "engine/export/export_audio_source.h"

#include <string>
#include <system_error>
#include <unordered_map>

#include "engine/project/app_paths.h"
#include "platform/audio_decoding.h"

namespace velmar::gamedev::engine::playback {

namespace {

std::optional<export_audio_source_pcm> decode_file(const std::filesystem::path& file, std::string* reason) {
    runtime::float_pcm pcm;
    if (runtime::decode_audio_file_float(file.string().c_str(), &pcm, reason) != 0) return std::nullopt;
    // A decoder may report success and still give nothing playable; refusing that here means a
    // returned source passes usable().
    if (pcm.sample_rate < 1 || pcm.channels < 1 || pcm.samples.empty()) {
        if (reason != nullptr) *reason = "cannot decode";
        return std::nullopt;
    }
    export_audio_source_pcm source;
    source.sample_rate = pcm.sample_rate;
    source.channels = pcm.channels;
    source.samples = std::move(pcm.samples);
    return source;
}

}  // namespace

std::optional<export_audio_source_pcm> decode_export_audio_source(const std::filesystem::path& file,
                                                                  std::string* reason) {
    if (std::optional<export_audio_source_pcm> source = decode_file(file, reason)) return source;
    std::error_code ec;
    std::filesystem::path wav = file;
    wav.replace_extension(".wav");
    // With the error_code overload a failed lookup counts as no file instead of throwing.
    if (wav == file || !std::filesystem::is_regular_file(wav, ec)) return std::nullopt;
    // Null keeps the reason from the first attempt, which is about the file asked for.
    return decode_file(wav, nullptr);
}

export_audio_source_provider make_project_audio_source_provider(const std::filesystem::path& project_file,
                                                                std::shared_ptr<export_audio_source_failures> failures) {
    using cache = std::unordered_map<std::string, std::shared_ptr<const export_audio_source_pcm>>;
    // Held by pointer because copying a std::function copies its lambda, and a map held by value
    // would split.
    auto shared = std::make_shared<cache>();
    return [shared, project_file, failures](const export_audio_clip_descriptor& clip)
               -> std::shared_ptr<const export_audio_source_pcm> {
        const std::string& key = export_audio_source_key(clip);
        // A clip without a key is neither cached nor listed among the failures.
        if (key.empty()) return nullptr;
        if (const auto hit = shared->find(key); hit != shared->end()) return hit->second;
        std::shared_ptr<const export_audio_source_pcm> source;
        const std::filesystem::path file = core::resolve_project_resource_path(project_file, clip.path);
        std::string reason;
        if (std::optional<export_audio_source_pcm> decoded = decode_export_audio_source(file, &reason)) {
            source = std::make_shared<const export_audio_source_pcm>(std::move(*decoded));
        } else if (failures) {
            failures->emplace(key, clip.path.empty() ? "'" + key + "' names no file" : file.string() + ": " + reason);
        }
        // A failure is kept too: a missing file is tried once.
        shared->emplace(key, source);
        return source;
    };
}

}  // namespace velmar::gamedev::engine::playback
