#pragma once

// Runs a real runner executable under SDL's dummy video and audio drivers, as CTest's runner tests do.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmar::gamedev::testing {

namespace fs = std::filesystem;

inline fs::path required_path_from_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << name << " is not set (CTest sets it)";
        return {};
    }
    return fs::path(value);
}

// A fresh folder under the system's temporary folder with an empty "tmp" inside (a runner's TMPDIR);
// empty (with a test failure) when it cannot be made.
inline fs::path make_scratch_folder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch folder: " << std::strerror(errno);
        return {};
    }
    const fs::path root = fs::canonical(pattern);
    fs::create_directories(root / "tmp");
    return root;
}

inline std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct run_result {
    bool finished = false;  // false: killed after the time limit
    int exit_code = -1;     // -1 when it ended by a signal
    std::string output;     // standard output, then standard error
    std::string errors;     // standard error alone
    double played_seconds = -1.0;  // from the "Project loaded from" line to the end; -1 without it
};

// What run_program changes in the test's environment: every variable named in `removed` or `set`
// (its name up to '=') goes, then `set` is added.
struct environment_change {
    std::vector<std::string> set;
    std::vector<std::string> removed;
};

// Runs `program` in `directory` with the test's environment changed by `change`; standard output
// goes to `log`, standard error to `log` with ".err" added. Killed after `limit`. When
// `interrupt_when` is given, the program gets SIGINT (a quit request, as a closed window) once
// either holds that text.
inline run_result run_program(const fs::path& program, const fs::path& directory, const environment_change& change,
                              const fs::path& log, std::chrono::seconds limit, const std::string& interrupt_when = {}) {
    std::vector<std::string> names = change.removed;
    for (const std::string& entry : change.set) names.push_back(entry.substr(0, entry.find('=')));
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& n : names) replaced = replaced || n == name;
        if (!replaced) environment.push_back(text);
    }
    environment.insert(environment.end(), change.set.begin(), change.set.end());
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program_text = program.string();
    char* argv[] = {program_text.data(), nullptr};
    const std::string directory_text = directory.string();

    run_result result;
    const fs::path error_log = log.string() + ".err";
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(error_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) {
        ADD_FAILURE() << "cannot create " << log << " and " << error_log << ": " << std::strerror(errno);
        if (out >= 0) ::close(out);
        if (err >= 0) ::close(err);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::chdir(directory_text.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    if (pid < 0) {
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<std::chrono::steady_clock::time_point> loaded_at;  // the logger flushes every line
    bool interrupted = false;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.finished = true;
            break;
        }
        if (!interrupt_when.empty() && !interrupted &&
            (read_file(log) + read_file(error_log)).find(interrupt_when) != std::string::npos) {
            ::kill(pid, SIGINT);
            interrupted = true;
        }
        if (!loaded_at && read_file(log).find("Project loaded from ") != std::string::npos) {
            loaded_at = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (loaded_at) {
        result.played_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - *loaded_at).count();
    }
    if (result.finished && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.errors = read_file(error_log);
    result.output = read_file(log) + result.errors;
    return result;
}

// run_program with SDL's dummy drivers and TMPDIR at `temporary`.
inline run_result run_headless(const fs::path& program, const fs::path& directory, const fs::path& temporary,
                               const fs::path& log, std::chrono::seconds limit,
                               const std::string& interrupt_when = {}) {
    const environment_change change{
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TMPDIR=" + temporary.string()}, {}};
    return run_program(program, directory, change, log, limit, interrupt_when);
}

inline std::vector<std::string> entries_named_like_a_mount(const fs::path& folder) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("tindrel-demo-", 0) == 0) found.push_back(name);
    }
    return found;
}

}  // namespace velmar::gamedev::testing
