// Resource archive throughput: packing and unpacking a 256 MB tree of 2,000
// files. The tree is generated under the system's temporary folder.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/export/archive_reader.h"
#include "engine/export/archive_writer.h"
#include "engine/export/remove_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace velmar::gamedev::engine::resource_archive;

constexpr int file_count = 2000;
// 256,000,000 / 2,000 gives 128,000 bytes per file. The product still fits in 32 unsigned bits.
constexpr std::size_t file_size = 256u * 1000 * 1000 / file_count;

// The folder is created on the first call and its path is then shared by both benchmarks. The
// random suffix keeps two processes running at once from writing into the same place.
const fs::path& work_folder() {
    static const fs::path folder = [] {
        std::random_device rd;
        fs::path f = fs::temp_directory_path() / ("tindrel-bench-archive-" + std::to_string(rd()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// 2,000 files in 40 folders; every file different so nothing is trivially equal.
void make_tree(const fs::path& root) {
    std::string data(file_size, '\0');
    std::mt19937_64 random(7);
    for (char& c : data) c = static_cast<char>(random());
    for (int i = 0; i < file_count; ++i) {
        const fs::path folder = root / ("folder" + std::to_string(i % 40));
        fs::create_directories(folder);
        // The files share one random block, and the low and high byte of i at its start tell them
        // apart: file 300 begins with 44 and 1. Two bytes are enough for 65,536 files.
        data[0] = static_cast<char>(i);
        data[1] = static_cast<char>(i >> 8);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the next file is opened.
        std::ofstream(folder / ("file" + std::to_string(i) + ".bin"), std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
}

void archive_pack(benchmark::State& state) {
    const fs::path root = work_folder() / "pack";
    const fs::path archive = work_folder() / "pack.dat";
    for (auto _ : state) {
        state.PauseTiming();
        // The generator's seed is fixed, so every round packs the same bytes under the same names.
        make_tree(root);
        state.ResumeTiming();
        std::string error;
        if (!write_archive(root, archive, {}, &error)) state.SkipWithError(error.c_str());
    }
    remove_tree(root);
    fs::remove(archive);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_size) * file_count);
}

void archive_extract(benchmark::State& state) {
    const fs::path root = work_folder() / "source";
    const fs::path archive = work_folder() / "extract.dat";
    make_tree(root);
    std::string error;
    if (!write_archive(root, archive, {}, &error)) state.SkipWithError(error.c_str());
    const fs::path destination = work_folder() / "out";
    for (auto _ : state) {
        if (!extract_archive(archive, destination, &error, extract_destination::must_be_new))
            state.SkipWithError(error.c_str());
        state.PauseTiming();
        // Extraction is asked for a destination that must be new, so the last round's output has
        // to go before the next one starts.
        remove_tree(destination);
        state.ResumeTiming();
    }
    // Removes the shared folder, although its static path remains in use. A later run still works
    // because make_tree creates missing parent folders.
    remove_tree(work_folder());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_size) * file_count);
}

// Wall time is used for the rate, so waiting on the disk counts as well as processor time.
BENCHMARK(archive_pack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(archive_extract)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
