/*
 * Limits which vector instruction sets may be used, from the TINDREL_MAX_ISA environment variable.
 * The first query parses the variable and keeps the answer for the rest of the process; unset,
 * empty or unknown text leaves the level at avx512, meaning no cap.
 */
#include "core/isa_cap.h"

#include <cstdlib>
#include <string>

#include "core/logger.h"

namespace velmar::gamedev::core {

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only a is folded, and only in ASCII, so b must be given in lower case.
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) return false;
    }
    return true;
}

isa_level cap_from_environment() {
    const char* text = std::getenv("TINDREL_MAX_ISA");
    if (text == nullptr || *text == '\0') return isa_level::avx512;
    if (const std::optional<isa_level> level = parse_isa_level(text)) return *level;
    logger::instance().log(log_level::warning,
                           std::string("TINDREL_MAX_ISA=") + text +
                               " names no instruction set (avx512, avx2, sse4, sse2): the vector paths are not capped",
                           true);
    return isa_level::avx512;
}

}  // namespace

isa_level max_isa_level() {
    // Initialised once even when threads race here, so the warning is logged at most once.
    static const isa_level cap = cap_from_environment();
    return cap;
}

// Relies on isa_level's values rising from sse2 through avx2 to avx512.
bool isa_allowed(isa_level level) { return level <= max_isa_level(); }

std::optional<isa_level> parse_isa_level(std::string_view text) {
    if (same_ignoring_case(text, "avx512")) return isa_level::avx512;
    if (same_ignoring_case(text, "avx2")) return isa_level::avx2;
    // Both names share one level, so sse4 reads back as sse2 from isa_level_name.
    if (same_ignoring_case(text, "sse4") || same_ignoring_case(text, "sse2")) return isa_level::sse2;
    return std::nullopt;
}

const char* isa_level_name(isa_level level) {
    switch (level) {
        case isa_level::avx512: return "avx512";
        case isa_level::avx2: return "avx2";
        default: return "sse2";
    }
}

}  // namespace velmar::gamedev::core
