// The resource archive reader, as the archive mount runs it: into a new private folder. Whatever the
// input, it either unpacks below that folder or fails leaving no folder, and nothing beside it changes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/export/archive_reader.h"
#include "engine/export/remove_tree.h"

using namespace velmar::gamedev::engine::resource_archive;
namespace fs = std::filesystem;

namespace {

const fs::path& scratch_folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("tindrel-fuzz-archive-" + std::to_string(::getpid()));
        fs::create_directories(f);
        std::ofstream(f / "sentinel") << "sentinel";
        return f;
    }();
    static const struct remover {
        ~remover() { remove_tree(folder); }
    } cleanup;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = scratch_folder();
    const fs::path archive = folder / "demo.dat";
    const fs::path destination = folder / "out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    const bool extracted = extract_archive(archive, destination, &error, extract_destination::must_be_new);
    if (extracted) {
        for (const auto& entry : fs::recursive_directory_iterator(destination))
            if (entry.is_symlink()) std::abort();
        if (!remove_tree(destination)) std::abort();
    } else if (error.empty() || fs::exists(fs::symlink_status(destination))) {
        std::abort();
    }
    // Only the archive and the sentinel are beside the destination.
    if (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) != 2) std::abort();
    std::ifstream sentinel(folder / "sentinel");
    if (std::string(std::istreambuf_iterator<char>(sentinel), {}) != "sentinel") std::abort();
    return 0;
}
