#pragma once

namespace velmar::gamedev::runtime {

struct framebuffer_point {
    int x = 0;
    int y = 0;
};

// A position in window (client) coordinates as framebuffer pixels: the client area stretches over the
// whole framebuffer. Single precision, truncated toward zero; positions outside the client area (a drag
// with the mouse captured) scale the same way, unclamped. Coordinates are taken as signed 16-bit like the
// window messages carry them, and an empty client area counts as 1 x 1.
framebuffer_point client_to_framebuffer(int client_x, int client_y, int client_width, int client_height,
                                        int framebuffer_width, int framebuffer_height);

}  // namespace velmar::gamedev::runtime
