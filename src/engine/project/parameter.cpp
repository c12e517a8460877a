/*
 * Looks up, converts, edits and serializes named values. The typed getters find the first entry
 * with the name and then check which type it holds; the numeric ones accept an int or a float and
 * convert between them. The optional getters return the caller's fallback when there is no usable
 * value, while the require_ versions throw. The text functions store the type word beside the
 * value, so an entry comes back with the type it had.
 */
#include "engine/project/parameter.h"

#include "core/printable_text.h"
#include "engine/project/format_block.h"
#include "engine/project/format_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmar::gamedev::engine {

// The result points into the list, so adding or erasing entries can leave it dangling.
const parameter* find_parameter(const parameter_list& params, std::string_view name) {
    for (const parameter& p : params) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

std::int32_t truncate_to_int(float value) {
    if (std::isnan(value)) return 0;
    // As a float this literal rounds up to 2147483648, so the test catches everything from 2^31
    // up. The largest float below that is 2147483520, which fits the cast at the end.
    if (value >= 2147483647.0f) return 2147483647;
    // Written as a subtraction because 2147483648 itself does not fit in a 32-bit int.
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

std::int32_t round_half_away_to_int(float value) {
    if (std::isnan(value)) return 0;
    // std::round moves halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Infinities pass
    // through it unchanged and are clamped by truncate_to_int.
    return truncate_to_int(std::round(value));
}

std::int32_t parameter_int(const parameter_list& params, std::string_view name, std::int32_t fallback) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) return fallback;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return *i;
    // NaN is tested here because the helper would turn it into 0 and hide the caller's fallback.
    if (const auto* f = std::get_if<float>(&p->value)) return std::isnan(*f) ? fallback : round_half_away_to_int(*f);
    return fallback;
}

std::int32_t parameter_int_truncated(const parameter_list& params, std::string_view name, std::int32_t fallback) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) return fallback;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return *i;
    if (const auto* f = std::get_if<float>(&p->value)) return std::isnan(*f) ? fallback : truncate_to_int(*f);
    return fallback;
}

// A stored NaN or infinity is returned as it is, unlike in the int getters. Ints beyond 2^24 can
// lose their last digits: 16777217 becomes 16777216.
float parameter_float(const parameter_list& params, std::string_view name, float fallback) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) return fallback;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return static_cast<float>(*i);
    if (const auto* f = std::get_if<float>(&p->value)) return *f;
    return fallback;
}

// Numbers are not turned into text; an int or float entry gives the fallback.
std::string parameter_string(const parameter_list& params, std::string_view name, std::string fallback) {
    const parameter* p = find_parameter(params, name);
    if (p != nullptr) {
        if (const auto* s = std::get_if<std::string>(&p->value)) return *s;
    }
    return fallback;
}

std::int32_t require_int_parameter(const parameter_list& params, std::string_view name) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) throw std::runtime_error(fmt::format("Missing required int param '{}'", name));
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return *i;
    // There is no fallback to use here, so a stored NaN gives 0 and does not throw.
    if (const auto* f = std::get_if<float>(&p->value)) return round_half_away_to_int(*f);
    throw std::runtime_error(fmt::format("Param '{}' must be numeric", name));
}

float require_float_parameter(const parameter_list& params, std::string_view name) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) throw std::runtime_error(fmt::format("Missing required float param '{}'", name));
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return static_cast<float>(*i);
    if (const auto* f = std::get_if<float>(&p->value)) return *f;
    throw std::runtime_error(fmt::format("Param '{}' must be numeric", name));
}

void set_parameter(parameter_list& params, std::string_view name,
                   std::variant<std::int32_t, float, std::string> value) {
    // Stops at the first match, the entry every lookup sees. Later duplicates keep their old
    // values, hidden behind it.
    for (parameter& p : params) {
        if (p.name == name) {
            p.value = std::move(value);
            return;
        }
    }
    params.push_back(parameter{std::string(name), std::move(value)});
}

void erase_parameter(parameter_list& params, std::string_view name) {
    // Removes all entries with the name. Erasing only the first would bring a hidden duplicate
    // into view, and lookups would return its old value.
    std::erase_if(params, [&](const parameter& p) { return p.name == name; });
}

void erase_effect_parameters(parameter_list& params) {
    std::erase_if(params, [](const parameter& p) { return p.name.starts_with("effect_"); });
}

std::int32_t interpolation_mode_from_int(std::int32_t value) { return (value >= 1 && value <= 6) ? value : 0; }
std::int32_t distorter_from_int(std::int32_t value) { return (value >= 1 && value <= 3) ? value : 0; }

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

parameter read_parameter(tokenizer& tok) {
    parameter p;
    p.name = tok.next_token();
    const std::string type = tok.next_token();
    if (type == "int") {
        p.value = read_int(tok);
    } else if (type == "float") {
        p.value = read_float(tok);
    } else if (type == "string") {
        p.value = tok.next_token();
    } else {
        // The type word comes straight from the input, so it goes through printable_text before it
        // enters the message.
        throw std::runtime_error(fmt::format("Unsupported parameter type '{}'", core::printable_text(type)));
    }
    return p;
}

void write_parameter(std::ostream& out, const parameter& param, int level) {
    write_indent(out, level);
    // The name is quoted so that it can be read back as the single token read_parameter expects.
    out << "param " << quote(param.name) << ' ';
    if (const auto* i = std::get_if<std::int32_t>(&param.value)) {
        out << "int " << fmt::format("{}", *i);
    } else if (const auto* f = std::get_if<float>(&param.value)) {
        out << "float " << format_float(*f);
    } else {
        out << "string " << quote(std::get<std::string>(param.value));
    }
    out << '\n';
}

void write_parameters(std::ostream& out, const parameter_list& params, int level) {
    for (const parameter& p : params) write_parameter(out, p, level);
}

}  // namespace velmar::gamedev::engine::project_format
