/*
 * Puts a CPU-rendered RGBA8 frame on the window through an SDL renderer and one streaming texture.
 * All functions work on the single global presenter record: create_presenter fills it,
 * present_framebuffer draws and shows a frame, and release_presenter resets it. A draw makes sure
 * the texture has the frame's size, copies the rows in, swapping red and blue if the texture needs
 * it, and then stretches it over the output. Failures while drawing go through fail, which leaves
 * a code and a reason in the record. Once the device is marked lost, drawing is refused until the
 * presenter is created again.
 */
#include "platform/presenter.h"

#include <SDL.h>

#include <cstring>

#include "core/row_chunks.h"

namespace velmar::gamedev::runtime {

presenter_state presenter;

// All four bytes are read before any is written, so from and to may be the same row.
void swap_red_blue_row(const std::uint8_t* from, std::uint8_t* to, int count) {
    for (int i = 0; i < count; ++i, from += 4, to += 4) {
        const std::uint8_t r = from[0];
        const std::uint8_t g = from[1];
        const std::uint8_t b = from[2];
        const std::uint8_t a = from[3];
        to[0] = b;
        to[1] = g;
        to[2] = r;
        to[3] = a;
    }
}

namespace {

// reason null: SDL's own message.
bool fail(std::uint32_t result, const char* reason = nullptr) {
    presenter.last_result = result;
    presenter.device_removed_reason = 0;
    // A lost device overrides the code the caller passed, so the record keeps naming the removal
    // however the draw failed.
    if (presenter.device_lost) {
        presenter.last_result = present_result_device_removed;
        presenter.device_removed_reason = present_result_device_reset;
    }
    if (reason == nullptr) reason = SDL_GetError();
    presenter.error = reason != nullptr ? reason : "";
    return false;
}

}  // namespace

// Finds the byte order by laying each colour mask out in memory and looking for its 0xFF byte,
// which gives the right answer on either endianness. On a little-endian machine ARGB8888 has the
// red mask 0x00FF0000, stored as 00 00 FF 00, so red is at byte 2. Formats with 10-bit channels
// have no mask that fills exactly one byte for each colour, and end in -1.
int texture_red_byte(std::uint32_t format) {
    int bits = 0;
    Uint32 masks[4] = {};
    if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_FOURCC(format) ||
        SDL_PixelFormatEnumToMasks(format, &bits, &masks[0], &masks[1], &masks[2], &masks[3]) != SDL_TRUE)
        return -1;
    int byte[3] = {-1, -1, -1};
    for (int c = 0; c < 3; ++c) {
        std::uint8_t b[4];
        std::memcpy(b, &masks[c], 4);
        for (int i = 0; i < 4; ++i)
            if (b[i] == 0xFF) byte[c] = i;
    }
    if (byte[0] == 0 && byte[1] == 1 && byte[2] == 2) return 0;
    if (byte[0] == 2 && byte[1] == 1 && byte[2] == 0) return 2;
    return -1;
}

namespace {

// The window's own format when it is one of the two byte orders and the renderer takes it: the software
// renderer then copies the texture out as it is instead of converting every pixel on one thread.
void choose_texture_format(SDL_Window* window, SDL_Renderer* renderer) {
    // Set first as the fallback for every early way out: RGBA32 is R, G, B, A in memory on any
    // machine, just like the frames, so no swap is needed.
    presenter.texture_format = SDL_PIXELFORMAT_RGBA32;
    presenter.swap_red_blue = false;
    const Uint32 window_format = SDL_GetWindowPixelFormat(window);
    const int red = texture_red_byte(window_format);
    SDL_RendererInfo info{};
    if (red < 0 || SDL_GetRendererInfo(renderer, &info) != 0) return;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
        if (info.texture_formats[i] == window_format) {
            presenter.texture_format = window_format;
            presenter.swap_red_blue = red == 2;
            return;
        }
}

// Gives the record a texture of exactly this size. The replacement is created and configured
// before the old one is destroyed, so after a failure the recorded texture and its size still
// match.
bool ensure_texture(int width, int height) {
    if (presenter.texture != nullptr && presenter.texture_width == width && presenter.texture_height == height)
        return true;
    SDL_Texture* texture =
        SDL_CreateTexture(presenter.renderer, presenter.texture_format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture == nullptr) return false;  // the old texture stays
    if (SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest) != 0 ||
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE) != 0) {
        SDL_DestroyTexture(texture);
        return false;
    }
    if (presenter.texture != nullptr) SDL_DestroyTexture(presenter.texture);
    presenter.texture = texture;
    presenter.texture_width = width;
    presenter.texture_height = height;
    return true;
}

// Rows of the RGBA8 frame into the locked texture, in row chunks on the worker pool.
bool upload(const std::uint8_t* pixels, int width, int height) {
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(presenter.texture, nullptr, &locked, &pitch) != 0) return false;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    const bool swap = presenter.swap_red_blue;
    auto rows = [=](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::uint8_t* from = pixels + row_bytes * static_cast<std::size_t>(y);
            // The source rows are tightly packed, but the texture's rows are pitch bytes apart and
            // may have padding, so the two offsets are computed separately. Each row is written by
            // one chunk only, so the chunks need no locking between them.
            std::uint8_t* to = static_cast<std::uint8_t*>(locked) + static_cast<std::ptrdiff_t>(pitch) * y;
            if (swap) {
                swap_red_blue_row(from, to, width);
            } else {
                std::memcpy(to, from, row_bytes);
            }
        }
    };
    const int threads = core::row_split_threads(height);
    // Cuts the frame into about four chunks per thread, rounding the chunk height up so that it is
    // at least one row: 1080 rows on 8 threads give (1080 + 31) / 32 = 34 rows a chunk.
    core::run_row_chunks(height, (height + threads * 4 - 1) / (threads * 4), threads, rows);
    SDL_UnlockTexture(presenter.texture);
    return true;
}

}  // namespace

// Releasing first also clears device_lost, which makes this the way back after a device reset.
// When the renderer cannot be made, the record stays empty except for the error text.
bool create_presenter(SDL_Window* window) {
    release_presenter();
    if (window == nullptr) {
        presenter.error = "no window";
        return false;
    }
    // SDL reads this hint while it creates the renderer, so it has to be set before that call.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) {
        const char* reason = SDL_GetError();
        presenter.error = reason != nullptr ? reason : "";
        return false;
    }
    presenter.window = window;
    presenter.renderer = renderer;
    choose_texture_format(window, renderer);
    return true;
}

bool draw_framebuffer(const std::uint8_t* pixels, int width, int height) {
    if (presenter.device_lost) return fail(present_result_device_removed, "the render device was reset");
    if (presenter.renderer == nullptr) return fail(present_result_failed, "no renderer");
    if (pixels == nullptr || width <= 0 || height <= 0) return fail(present_result_failed, "no framebuffer pixels");
    // Drops any older SDL message, so that the text fail picks up below comes from this draw.
    SDL_ClearError();
    int out_w = 0;
    int out_h = 0;
    if (SDL_GetRendererOutputSize(presenter.renderer, &out_w, &out_h) != 0) return fail(present_result_failed);
    // Kept at 1 or more, even when the output reports a zero size.
    presenter.buffer_width = out_w < 1 ? 1 : out_w;
    presenter.buffer_height = out_h < 1 ? 1 : out_h;
    if (!ensure_texture(width, height)) return fail(present_result_failed);
    if (!upload(pixels, width, height)) return fail(present_result_failed);
    // No logical size and a null destination: the frame covers the whole output, stretched in x and y.
    if (SDL_RenderCopy(presenter.renderer, presenter.texture, nullptr, nullptr) != 0)
        return fail(present_result_failed);
    return true;
}

// The stored result and error are cleared only here, after a complete present; a successful
// draw_framebuffer alone leaves an earlier failure in the record.
bool present_framebuffer(const std::uint8_t* pixels, int width, int height) {
    if (!draw_framebuffer(pixels, width, height)) return false;
    SDL_RenderPresent(presenter.renderer);
    presenter.last_result = 0;
    presenter.device_removed_reason = 0;
    presenter.error.clear();
    return true;
}

void note_presenter_device_lost() { presenter.device_lost = true; }

// Reads from the top-left corner of the output. rgba needs room for width * height * 4 bytes, with
// no padding between rows.
bool read_presented_pixels(std::uint8_t* rgba, int width, int height) {
    if (presenter.renderer == nullptr || rgba == nullptr || width <= 0 || height <= 0) return false;
    const SDL_Rect area{0, 0, width, height};
    return SDL_RenderReadPixels(presenter.renderer, &area, SDL_PIXELFORMAT_RGBA32, rgba, width * 4) == 0;
}

void release_presenter() {
    // The texture goes first because SDL_DestroyRenderer frees the textures of its renderer, and
    // destroying one after that would touch freed memory. The window itself is not destroyed, only
    // forgotten.
    if (presenter.texture != nullptr) SDL_DestroyTexture(presenter.texture);
    if (presenter.renderer != nullptr) SDL_DestroyRenderer(presenter.renderer);
    presenter = presenter_state{};
}

}  // namespace velmar::gamedev::runtime
