/*
 * Formats each message as one timestamped line and sends it to the console and, while one is open,
 * to a log file. One mutex guards both outputs and each change of file, so a file is never swapped
 * in the middle of a line. Colour is added only on the way to the console, after the plain copy is
 * made.
 */
#include "core/logger.h"

#include <chrono>
#include <ctime>
#include <iostream>

namespace velmar::gamedev::core {

namespace {

constexpr char reset_code[] = "\x1b[0m";

}  // namespace

std::string local_timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, n);
}

logger& logger::instance() {
    // Built on the first call; the language makes that safe when several threads arrive at once.
    static logger process_logger(std::cout);
    return process_logger;
}

logger::logger(std::ostream& console) : console(console) {}

const char* logger::level_name(int level) {
    switch (level) {
        case 0: return "INFO";
        case 1: return "WARNING";
        case 2: return "ERROR";
        case 3: return "DEBUG";
        default: return "UNKNOWN";
    }
}

const char* logger::level_colour(int level) {
    switch (level) {
        case 0: return "\x1b[32m";
        case 1: return "\x1b[33m";
        case 2: return "\x1b[31m";
        case 3: return "\x1b[36m";
        default: return reset_code;
    }
}

std::string logger::strip_sgr(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Only a complete sequence is dropped: ESC[1;31m vanishes, while ESC[2K or one cut off by
        // the end of the text is copied through.
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
            if (j < text.size() && text[j] == 'm') {
                i = j + 1;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

void logger::log(int level, const std::string& message, bool colour) {
    // One lock across the whole line: lines never interleave and the console
    // and the file see them in the same order.
    std::lock_guard<std::mutex> lock(mutex);
    std::string line = local_timestamp();
    line += " [";
    line += level_name(level);
    line += "] ";
    line += message;
    // The message may carry its own colour codes, so the whole line is stripped; the coloured
    // console form keeps them.
    const std::string plain = strip_sgr(line);
    if (colour)
        console << level_colour(level) << line << reset_code << '\n';
    else
        console << plain << '\n';
    console.flush();
    if (file.is_open()) {
        file << plain << '\n';
        file.flush();
    }
}

bool logger::open_file(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> lock(mutex);
    // The old file goes first, so a failed open leaves no file copy running.
    if (file.is_open()) file.close();
    file.clear();
    file.open(path, std::ios::out | std::ios::app);  // append, never truncate
    return file.is_open();
}

// Test and open happen under one lock, so of two callers racing on a closed log only one can open
// it.
bool logger::open_file_if_closed(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> lock(mutex);
    if (file.is_open()) return false;
    file.clear();
    file.open(path, std::ios::out | std::ios::app);
    return file.is_open();
}

void logger::close_file() {
    std::lock_guard<std::mutex> lock(mutex);
    if (file.is_open()) file.close();
    file.clear();
}

}  // namespace velmar::gamedev::core
