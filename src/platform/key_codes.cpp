/*
 * Maps Windows virtual-key numbers to the application's key codes. Digits, letters, keypad digits
 * and F1 to F12 are contiguous on the Windows side and go through tables; the remaining keys are
 * matched one by one, and unlisted ones pass through.
 */
#include "platform/key_codes.h"

namespace velmar::gamedev::runtime {

namespace {

// Indexed by the digit itself, so '0' takes the first entry, not the last.
constexpr std::uint16_t digit_codes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
constexpr std::uint16_t letter_codes[26] = {0,  11, 8,  2,  14, 3,  5, 4,  34, 38, 40, 37, 46,
                                            45, 31, 35, 12, 15, 1,  17, 32, 9, 13, 7,  16, 6};
// A table rather than an offset because the codes skip 90: keypad 7 gives 89 and keypad 8 gives
// 91.
constexpr std::uint16_t keypad_digit_codes[10] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
constexpr std::uint16_t function_key_codes[12] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};

}  // namespace

// Expects a key number, not a character: lowercase 'a' is 97, which is keypad 1 here. The four
// ranges do not overlap, so the order of their tests does not matter.
std::uint16_t translate_virtual_key(std::uint32_t vk) {
    if (vk >= '0' && vk <= '9') return digit_codes[vk - '0'];
    if (vk >= 'A' && vk <= 'Z') return letter_codes[vk - 'A'];
    if (vk >= virtual_key::numpad0 && vk <= virtual_key::numpad0 + 9) return keypad_digit_codes[vk - virtual_key::numpad0];
    if (vk >= virtual_key::f1 && vk <= virtual_key::f1 + 11) return function_key_codes[vk - virtual_key::f1];
    // These results must agree with the key_code constants, by which the keyboard code finds the
    // modifier keys.
    switch (vk) {
        case virtual_key::back: return 51;
        case virtual_key::tab: return 48;
        case virtual_key::return_key: return 36;
        case virtual_key::escape: return 53;
        case virtual_key::space: return 49;
        // A modifier reported without its side counts as the left one; control and menu below
        // follow the same rule.
        case virtual_key::shift:
        case virtual_key::lshift: return 56;
        case virtual_key::rshift: return 60;
        case virtual_key::control:
        case virtual_key::lcontrol: return 59;
        case virtual_key::rcontrol: return 62;
        case virtual_key::menu:
        case virtual_key::lmenu: return 58;
        case virtual_key::rmenu: return 61;
        case virtual_key::prior: return 116;
        case virtual_key::next: return 121;
        case virtual_key::end: return 119;
        case virtual_key::home: return 115;
        case virtual_key::left: return 123;
        case virtual_key::up: return 126;
        case virtual_key::right: return 124;
        case virtual_key::down: return 125;
        case virtual_key::delete_key: return 117;
        case virtual_key::lwin: return 55;
        case virtual_key::rwin: return 54;
        case virtual_key::multiply: return 67;
        case virtual_key::add: return 69;
        case virtual_key::subtract: return 78;
        case virtual_key::decimal: return 65;
        case virtual_key::divide: return 75;
        case virtual_key::oem_minus: return 27;
        case virtual_key::oem_period: return 47;
        case virtual_key::oem_3: return 50;  // grave accent
        // The cast keeps only the low 16 bits of the number.
        default: return static_cast<std::uint16_t>(vk);
    }
}

}  // namespace velmar::gamedev::runtime
