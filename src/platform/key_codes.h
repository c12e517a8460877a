#pragma once

#include <cstdint>

namespace velmar::gamedev::runtime {

// Windows virtual-key numbers the input layer produces; the application's key codes are derived from them.
namespace virtual_key {
constexpr std::uint32_t back = 8, tab = 9, return_key = 13, shift = 16, control = 17, menu = 18, pause = 19,
                        capital = 20, escape = 27, space = 32, prior = 33, next = 34, end = 35, home = 36, left = 37,
                        up = 38, right = 39, down = 40, snapshot = 44, insert = 45, delete_key = 46, lwin = 91,
                        rwin = 92, apps = 93, numpad0 = 96, multiply = 106, add = 107, subtract = 109, decimal = 110,
                        divide = 111, f1 = 112, f13 = 124, numlock = 144, scroll = 145, lshift = 160, rshift = 161,
                        lcontrol = 162, rcontrol = 163, lmenu = 164, rmenu = 165, oem_1 = 186, oem_plus = 187,
                        oem_comma = 188, oem_minus = 189, oem_period = 190, oem_2 = 191, oem_3 = 192, oem_4 = 219,
                        oem_5 = 220, oem_6 = 221, oem_7 = 222;
}  // namespace virtual_key

// The application's key code (the macOS virtual key number) of a Windows virtual key. Keys without an
// entry keep their own number, so some share a code with a listed key: Insert (45) arrives as 45, the
// code of N; Caps Lock (20) as 20, the code of 3.
std::uint16_t translate_virtual_key(std::uint32_t windows_virtual_key);

// Key codes the application tests by name.
namespace key_code {
constexpr std::uint16_t a = 0, s = 1, d = 2, z = 6, c = 8, v = 9, r = 15, y = 16, p = 35, return_key = 36, tab = 48, space = 49,
                        backspace = 51, grave = 50, escape = 53, command = 55, shift = 56, option = 58, control = 59,
                        right_shift = 60, right_option = 61, right_control = 62, home = 115, page_up = 116,
                        forward_delete = 117, end = 119, page_down = 121, left = 123, right = 124, down = 125,
                        up = 126, f1 = 122, keypad_enter = 76;
constexpr std::uint16_t right_command = 54;
}  // namespace key_code

}  // namespace velmar::gamedev::runtime
