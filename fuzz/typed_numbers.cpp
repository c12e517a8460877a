// Numbers typed into the editor's fields (export size and rate, settings, inspector values), one per line:
// each line goes through every form of the typed-number reader, checked against the C library in the C
// locale, and the export options built from them are validated and counted.
#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/typed_number.h"
#include "platform/video_export_options.h"

using namespace velmar::gamedev;
using core::typed_number_status;
namespace video_export = engine::video_export;

namespace {

locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Hexadecimal floats are the C library's own: the reader takes their leading 0 only.
bool hexadecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
}

template <typename Float>
Float c_library_read(const char* text, char** end) {
    if constexpr (sizeof(Float) == sizeof(float)) return strtof_l(text, end, c_locale());
    else return strtod_l(text, end, c_locale());
}

template <typename Float>
bool same(Float a, Float b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

template <typename Float>
void check_float(const std::string& line, typed_number_status (*read)(std::string_view, Float&),
                 bool (*parse)(std::string_view, Float&)) {
    Float ours = 7;
    const typed_number_status status = read(line, ours);
    Float parsed = 7;
    const bool finite = parse(line, parsed);
    if (finite != (status == typed_number_status::number && std::isfinite(ours))) std::abort();
    if (finite ? !same(parsed, ours) : parsed != 7) std::abort();
    if (status == typed_number_status::none && ours != 7) std::abort();
    if (hexadecimal(line)) return;

    char* end = nullptr;
    errno = 0;
    const Float theirs = c_library_read<Float>(line.c_str(), &end);
    const bool range_error = errno == ERANGE;
    if (end == line.c_str()) {
        if (status != typed_number_status::none) std::abort();
    } else if (!range_error) {
        if (status != typed_number_status::number || !same(ours, theirs)) std::abort();
    } else if (std::isinf(theirs)) {
        if (status != typed_number_status::out_of_range || !same(ours, theirs)) std::abort();
    } else {
        // Underflow: the C library flags subnormal results too, which the reader keeps as numbers.
        const bool zero = status == typed_number_status::out_of_range && ours == 0 &&
                          std::signbit(ours) == std::signbit(theirs);
        if (!zero && !(status == typed_number_status::number && same(ours, theirs))) std::abort();
    }
}

void check_int(const std::string& line) {
    std::int32_t ours = 7;
    const typed_number_status status = core::read_leading_int32(line, ours);
    std::int32_t parsed = 7;
    const bool number = core::parse_int32(line, parsed);
    if (number != (status == typed_number_status::number) || (number ? parsed != ours : parsed != 7)) std::abort();

    char* end = nullptr;
    errno = 0;
    const long long theirs = strtoll_l(line.c_str(), &end, 10, c_locale());
    if (end == line.c_str()) {
        if (status != typed_number_status::none || ours != 7) std::abort();
    } else if (errno == ERANGE || theirs < std::numeric_limits<std::int32_t>::min() ||
               theirs > std::numeric_limits<std::int32_t>::max()) {
        if (status != typed_number_status::out_of_range || ours != 7) std::abort();
    } else if (status != typed_number_status::number || ours != theirs) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& line : lines) {
        check_float<float>(line, core::read_leading_float, core::parse_finite_float);
        check_float<double>(line, core::read_leading_double, core::parse_finite_double);
        check_int(line);
    }

    // The export dialog's fields in order: width, height, rate, duration; a size that does not read is 0.
    const auto field = [&](std::size_t i) { return i < lines.size() ? std::string_view(lines[i]) : std::string_view(); };
    video_export::options o;
    o.output_path = "out.mp4";
    if (!core::parse_int32(field(0), o.width) || !core::parse_int32(field(1), o.height)) o.width = o.height = 0;
    if (!core::parse_int32(field(2), o.fps)) o.fps = 0;
    const std::vector<std::string> problems = video_export::validate_options(o, {});
    if (problems.empty() && (o.width < 16 || o.height < 16 || o.width > 16384 || o.height > 16384 || o.fps < 1 ||
                             o.fps > 240))
        std::abort();
    double duration = 0.0;
    if (core::parse_finite_double(field(3), duration)) {
        const std::uint64_t frames = video_export::frame_count(duration, o.fps);
        const double exact = std::ceil(duration * static_cast<double>(o.fps));
        if (duration > 0.0 && o.fps >= 1 && exact < 1e18 && frames != static_cast<std::uint64_t>(exact)) std::abort();
        if ((duration <= 0.0 || o.fps < 1) && frames != 0) std::abort();
    }
    return 0;
}
