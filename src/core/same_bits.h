#pragma once

#include <cstring>
#include <type_traits>
#include <variant>

namespace velmar::gamedev::core {

// Whether two values hold the same bits, the test of whether an edit changed anything: -0 is not 0, a
// NaN is the same as a NaN; values of other types compare as equal.
template <typename T>
bool same_bits(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
        if (a != a && b != b) return true;
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else {
        return a == b;
    }
}

template <typename... Ts>
bool same_bits(const std::variant<Ts...>& a, const std::variant<Ts...>& b) {
    if (a.index() != b.index()) return false;
    return std::visit(
        [&b](const auto& x) { return same_bits(x, *std::get_if<std::decay_t<decltype(x)>>(&b)); }, a);
}

}  // namespace velmar::gamedev::core
