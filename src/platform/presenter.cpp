#include "platform/presenter.h"

#include <SDL.h>

namespace velmar::gamedev::runtime {

presenter_state presenter;

namespace {

// reason null: SDL's own message.
bool fail(std::uint32_t result, const char* reason = nullptr) {
    presenter.last_result = result;
    presenter.device_removed_reason = 0;
    if (presenter.device_lost) {
        presenter.last_result = present_result_device_removed;
        presenter.device_removed_reason = present_result_device_reset;
    }
    if (reason == nullptr) reason = SDL_GetError();
    presenter.error = reason != nullptr ? reason : "";
    return false;
}

bool ensure_texture(int width, int height) {
    if (presenter.texture != nullptr && presenter.texture_width == width && presenter.texture_height == height)
        return true;
    // RGBA32 is the byte order R, G, B, A in memory on every host.
    SDL_Texture* texture =
        SDL_CreateTexture(presenter.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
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

}  // namespace

bool create_presenter(SDL_Window* window) {
    release_presenter();
    if (window == nullptr) {
        presenter.error = "no window";
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) {
        const char* reason = SDL_GetError();
        presenter.error = reason != nullptr ? reason : "";
        return false;
    }
    presenter.window = window;
    presenter.renderer = renderer;
    return true;
}

bool draw_framebuffer(const std::uint8_t* pixels, int width, int height) {
    if (presenter.device_lost) return fail(present_result_device_removed, "the render device was reset");
    if (presenter.renderer == nullptr) return fail(present_result_failed, "no renderer");
    if (pixels == nullptr || width <= 0 || height <= 0) return fail(present_result_failed, "no framebuffer pixels");
    SDL_ClearError();
    int out_w = 0;
    int out_h = 0;
    if (SDL_GetRendererOutputSize(presenter.renderer, &out_w, &out_h) != 0) return fail(present_result_failed);
    presenter.buffer_width = out_w < 1 ? 1 : out_w;
    presenter.buffer_height = out_h < 1 ? 1 : out_h;
    if (!ensure_texture(width, height)) return fail(present_result_failed);
    if (SDL_UpdateTexture(presenter.texture, nullptr, pixels, width * 4) != 0) return fail(present_result_failed);
    // No logical size and a null destination: the frame covers the whole output, stretched in x and y.
    if (SDL_RenderCopy(presenter.renderer, presenter.texture, nullptr, nullptr) != 0)
        return fail(present_result_failed);
    return true;
}

bool present_framebuffer(const std::uint8_t* pixels, int width, int height) {
    if (!draw_framebuffer(pixels, width, height)) return false;
    SDL_RenderPresent(presenter.renderer);
    presenter.last_result = 0;
    presenter.device_removed_reason = 0;
    presenter.error.clear();
    return true;
}

void note_presenter_device_lost() { presenter.device_lost = true; }

bool read_presented_pixels(std::uint8_t* rgba, int width, int height) {
    if (presenter.renderer == nullptr || rgba == nullptr || width <= 0 || height <= 0) return false;
    const SDL_Rect area{0, 0, width, height};
    return SDL_RenderReadPixels(presenter.renderer, &area, SDL_PIXELFORMAT_RGBA32, rgba, width * 4) == 0;
}

void release_presenter() {
    if (presenter.texture != nullptr) SDL_DestroyTexture(presenter.texture);
    if (presenter.renderer != nullptr) SDL_DestroyRenderer(presenter.renderer);
    presenter = presenter_state{};
}

}  // namespace velmar::gamedev::runtime
