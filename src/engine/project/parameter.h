#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmar::gamedev::engine {

// A named value: int (index 0), float (1) or string (2). Lists keep insertion
// order and duplicates; every lookup takes the first entry with the name.
struct parameter {
    std::string name;
    std::variant<std::int32_t, float, std::string> value;

    friend bool operator==(const parameter&, const parameter&) = default;
};

using parameter_list = std::vector<parameter>;

const parameter* find_parameter(const parameter_list& params, std::string_view name);

// Float rounds half away from zero (parameter_int) or truncates; a string or a
// missing name gives the fallback. Non-finite or out-of-range floats clamp to
// the int range (NaN gives the fallback).
std::int32_t parameter_int(const parameter_list& params, std::string_view name, std::int32_t fallback);
std::int32_t parameter_int_truncated(const parameter_list& params, std::string_view name, std::int32_t fallback);
float parameter_float(const parameter_list& params, std::string_view name, float fallback);
std::string parameter_string(const parameter_list& params, std::string_view name, std::string fallback);
inline float parameter_float_or(const parameter_list& p, std::string_view n, float f) { return parameter_float(p, n, f); }
inline std::string parameter_string_or(const parameter_list& p, std::string_view n, std::string f) {
    return parameter_string(p, n, std::move(f));
}

// Throw "Missing required ... param '{}'" or "Param '{}' must be numeric".
std::int32_t require_int_parameter(const parameter_list& params, std::string_view name);
float require_float_parameter(const parameter_list& params, std::string_view name);

// Replaces the first entry's value (type may change) or appends one.
void set_parameter(parameter_list& params, std::string_view name,
                   std::variant<std::int32_t, float, std::string> value);
void erase_parameter(parameter_list& params, std::string_view name);
// Removes every entry whose name starts with "effect_".
void erase_effect_parameters(parameter_list& params);

// 1..6 kept, anything else step (0).
std::int32_t interpolation_mode_from_int(std::int32_t value);
// Modifier distorter: 1 sine, 2 shake, 3 pulse kept; anything else none (0).
std::int32_t distorter_from_int(std::int32_t value);

// Float to int helpers shared with the inspector code: never undefined on
// NaN, infinities or huge values (NaN gives 0, others clamp to the int range).
std::int32_t round_half_away_to_int(float value);
std::int32_t truncate_to_int(float value);

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

// After the key "param": name token, type "int"/"float"/"string", value token.
parameter read_parameter(tokenizer& tok);
// `param "name" int 3` at the given level.
void write_parameter(std::ostream& out, const parameter& param, int level);
void write_parameters(std::ostream& out, const parameter_list& params, int level);

}  // namespace velmar::gamedev::engine::project_format
