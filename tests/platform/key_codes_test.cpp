/*
 * Checks two key mappings that run in sequence: virtual_key_from_sdl turns an SDL key into a
 * Windows virtual key number, and translate_virtual_key turns that number into the 16-bit code
 * used here. The first test feeds the table directly, the second goes through both steps, and the
 * third checks how SDL's modifier state folds into the modifier bits. The expected values are
 * literals, so a change to the table has to be repeated here.
 */
#include "platform/key_codes.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/sdl_input.h"

namespace velmar::gamedev::runtime {
namespace {

TEST(KeyCodes, TableOfWindowsVirtualKeys) {
    struct key_case {
        std::uint32_t vk;
        std::uint16_t code;
    };
    // Shift, control and alt have a number without a side and one for each side: 16 and 160 both
    // give 56, while 161, the right shift, gives 60. Letters and digits are written as characters
    // because their virtual key numbers equal the ASCII values, so 'A' is 65.
    const key_case cases[] = {
        {8, 51},    {9, 48},    {13, 36},   {27, 53},   {32, 49},   {16, 56},   {160, 56},  {161, 60},
        {17, 59},   {162, 59},  {163, 62},  {18, 58},   {164, 58},  {165, 61},  {33, 116},  {34, 121},
        {35, 119},  {36, 115},  {37, 123},  {38, 126},  {39, 124},  {40, 125},  {46, 117},  {'0', 29},
        {'1', 18},  {'5', 23},  {'6', 22},  {'9', 25},  {'A', 0},   {'B', 11},  {'I', 34},  {'N', 45},
        {'Q', 12},  {'Z', 6},   {91, 55},   {92, 54},   {96, 82},   {103, 89},  {104, 91},  {105, 92},
        {106, 67},  {107, 69},  {109, 78},  {110, 65},  {111, 75},  {112, 122}, {116, 96},  {121, 109},
        {123, 111}, {189, 27},  {190, 47},  {192, 50},
        // Unlisted keys keep their own number, even where it collides with a listed code.
        {45, 45},   {20, 20},   {188, 188}, {124, 124}, {0, 0},
    };
    for (const key_case c : cases) EXPECT_EQ(translate_virtual_key(c.vk), c.code) << "virtual key " << c.vk;
}

TEST(KeyCodes, SdlKeysReachTheTableThroughWindowsVirtualKeys) {
    struct sdl_case {
        SDL_Keycode sym;
        std::uint16_t code;
    };
    // SDL's right shift expects 56, not the 60 that virtual key 161 gives above, so the SDL step
    // must drop the side for shift, control and alt. The two GUI keys stay apart, as 55 and 54.
    const sdl_case cases[] = {
        {SDLK_a, 0},          {SDLK_z, 6},           {SDLK_0, 29},         {SDLK_9, 25},        {SDLK_ESCAPE, 53},
        {SDLK_RETURN, 36},    {SDLK_KP_ENTER, 36},   {SDLK_BACKSPACE, 51}, {SDLK_TAB, 48},      {SDLK_SPACE, 49},
        {SDLK_LSHIFT, 56},    {SDLK_RSHIFT, 56},     {SDLK_LCTRL, 59},     {SDLK_RCTRL, 59},    {SDLK_LALT, 58},
        {SDLK_RALT, 58},      {SDLK_LGUI, 55},       {SDLK_RGUI, 54},      {SDLK_LEFT, 123},    {SDLK_UP, 126},
        {SDLK_RIGHT, 124},    {SDLK_DOWN, 125},      {SDLK_HOME, 115},     {SDLK_END, 119},     {SDLK_PAGEUP, 116},
        {SDLK_PAGEDOWN, 121}, {SDLK_DELETE, 117},    {SDLK_KP_0, 82},      {SDLK_KP_1, 83},     {SDLK_KP_9, 92},
        {SDLK_KP_MULTIPLY, 67}, {SDLK_KP_PLUS, 69},  {SDLK_KP_MINUS, 78},  {SDLK_KP_PERIOD, 65}, {SDLK_KP_DIVIDE, 75},
        {SDLK_F1, 122},       {SDLK_F12, 111},       {SDLK_MINUS, 27},     {SDLK_PERIOD, 47},  {SDLK_BACKQUOTE, 50},
        // Insert stays 45 (the N key's code) and Caps Lock 20, as on Windows.
        {SDLK_INSERT, 45},    {SDLK_CAPSLOCK, 20},   {SDLK_COMMA, 188},    {SDLK_F13, 124},
    };
    for (const sdl_case c : cases) {
        const std::uint32_t vk = virtual_key_from_sdl(c.sym);
        // Zero means that no virtual key was found. It is ruled out first because
        // translate_virtual_key(0) returns 0, which is also the code expected for SDLK_a.
        ASSERT_NE(vk, 0u) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(translate_virtual_key(vk), c.code) << SDL_GetKeyName(c.sym);
    }
    // Keys without a Windows counterpart make no key event at all (code 0 would read as the A key).
    for (const SDL_Keycode sym : {SDLK_UNKNOWN, SDLK_AUDIOPLAY, SDLK_BRIGHTNESSUP, SDLK_KP_LEFTPAREN})
        EXPECT_EQ(virtual_key_from_sdl(sym), 0u) << sym;
}

TEST(KeyCodes, ModifierMaskBits) {
    EXPECT_EQ(modifiers_from_sdl(KMOD_NONE), 0);
    EXPECT_EQ(modifiers_from_sdl(KMOD_RSHIFT), modifier_bit::shift);
    EXPECT_EQ(modifiers_from_sdl(KMOD_LCTRL | KMOD_RALT), modifier_bit::control | modifier_bit::alt);
    // Num Lock and Caps Lock must add no bit, since the whole mask is compared.
    EXPECT_EQ(modifiers_from_sdl(KMOD_LGUI | KMOD_NUM | KMOD_CAPS), modifier_bit::command);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
