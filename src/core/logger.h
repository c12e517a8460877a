#pragma once

#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <mutex>
#include <string>

namespace velmar::gamedev::core {

// Severities; log() takes any int, unnamed values print as "UNKNOWN".
enum class log_level : int { info = 0, warning = 1, error = 2, debug = 3 };

// The local time now as "YYYY-MM-DD HH:MM:SS", as log lines start.
std::string local_timestamp();

// The process-wide diagnostic channel: each line goes to the console and,
// once opened, is appended to the log file without colour codes.
class logger {
public:
    // The process-wide logger writing to standard output.
    static logger& instance();

    explicit logger(std::ostream& console);
    logger(const logger&) = delete;
    logger& operator=(const logger&) = delete;

    void log(int level, const std::string& message, bool colour);
    void log(log_level level, const std::string& message, bool colour) {
        log(static_cast<int>(level), message, colour);
    }

    // Opens (appending, never truncating) the file that receives a copy of
    // every later line; closes a previously opened one. False when it
    // cannot be opened.
    bool open_file(const std::filesystem::path& path);
    // The session log's form: fails, logging nothing, while a file is
    // already open, so a second session never takes over the first's log.
    bool open_file_if_closed(const std::filesystem::path& path);
    // Stops the file copy (tests and tools that swap log files).
    void close_file();

    // Name printed in the brackets and console colour of a level.
    static const char* level_name(int level);
    static const char* level_colour(int level);
    // Removes every SGR sequence (ESC [ digits/semicolons m).
    static std::string strip_sgr(const std::string& text);

private:
    std::ofstream file;
    std::mutex mutex;
    std::ostream& console;
};

}  // namespace velmar::gamedev::core
