#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace velmar::gamedev::runtime {

// Codes of a failed present, kept beside its reason (the log line gives the reason).
constexpr std::uint32_t present_result_failed = 0x80004005u;
constexpr std::uint32_t present_result_device_removed = 0x887A0005u;
constexpr std::uint32_t present_result_device_reset = 0x887A0007u;

// Shows the RGBA8 framebuffer in the window: an SDL renderer without vsync and one streaming texture,
// drawn stretched over the whole output with nearest sampling (no letterbox, alpha ignored).
struct presenter_state {
    SDL_Window* window = nullptr;
    int buffer_width = 0;  // renderer output in pixels at the last present
    int buffer_height = 0;
    int texture_width = 0;
    int texture_height = 0;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::uint32_t texture_format = 0;  // the SDL pixel format of the texture
    bool swap_red_blue = false;        // the texture keeps B, G, R in memory
    std::uint32_t last_result = 0;
    std::uint32_t device_removed_reason = 0;
    bool device_lost = false;  // the renderer reported a device reset; presenting fails from then on
    std::string error;         // SDL's reason for the last failure
};

// The presenter of the one window.
extern presenter_state presenter;

// Builds the presenter for a window (any previous one is released first). False, with SDL's reason in
// presenter.error, when the renderer or its settings cannot be made.
bool create_presenter(SDL_Window* window);

// Uploads width x height RGBA8 pixels (the texture is remade only when the size changes) and draws them
// over the whole output without presenting; present_framebuffer does this and presents.
bool draw_framebuffer(const std::uint8_t* pixels, int width, int height);
bool present_framebuffer(const std::uint8_t* pixels, int width, int height);

// The renderer lost its device (SDL_RENDER_DEVICE_RESET): later presents fail with the removed result.
void note_presenter_device_lost();

// Where a 32-bit SDL pixel format keeps red in memory when it keeps R, G, B or B, G, R in its first three
// bytes (alpha or padding last): 0 or 2; -1 for any other format. The texture takes the window's format
// when it is one of these, so the software renderer copies it out without a conversion.
int texture_red_byte(std::uint32_t format);

// count RGBA8 pixels as B, G, R, A (the same swap turns them back).
void swap_red_blue_row(const std::uint8_t* from, std::uint8_t* to, int count);

// The output drawn so far, as width x height RGBA8 (tests and screenshots). False on failure.
bool read_presented_pixels(std::uint8_t* rgba, int width, int height);

// Frees the texture and the renderer and zeroes the record.
void release_presenter();

}  // namespace velmar::gamedev::runtime
