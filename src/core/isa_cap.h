#pragma once

#include <optional>
#include <string_view>

namespace velmar::gamedev::core {

// The instruction-set levels the vector paths are chosen among, narrowest first.
enum class isa_level { sse2, avx2, avx512 };

// The widest level any vector path may choose, from TINDREL_MAX_ISA read once at first use (the
// first path chosen), so a machine with AVX-512 can run and measure what an AVX2-only one runs.
// Unset or empty: no cap. An unknown value is logged as a warning and caps nothing.
isa_level max_isa_level();
// Whether the cap lets code of `level` run; the processor may still lack it.
bool isa_allowed(isa_level level);

// The level a cap's text names: "avx512", "avx2", "sse4", "sse2" (any case). A level the dispatch
// has no path of caps at the next one below it: "sse4" runs the SSE2 paths. Nothing for other text.
std::optional<isa_level> parse_isa_level(std::string_view text);
const char* isa_level_name(isa_level level);

}  // namespace velmar::gamedev::core
