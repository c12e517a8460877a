#include "platform/window_loop.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/hardware_threads.h"
#include "core/logger.h"
#include "platform/presenter.h"

// Every test runs on SDL's dummy video driver (set by CTest; set here too for a direct run).
namespace velmar::gamedev::runtime {
namespace {

struct sdl_video {
    sdl_video() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~sdl_video() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    bool ok = false;
};

std::vector<std::uint8_t> read_output(int w, int h) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4, 0xEE);
    EXPECT_TRUE(read_presented_pixels(out.data(), w, h)) << SDL_GetError();
    return out;
}

TEST(Presenter, TwoByTwoOnAFourByFourOutputIsHardBlocks) {
    sdl_video video;
    ASSERT_TRUE(video.ok) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 4, 4, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(create_presenter(window)) << presenter.error;

    // Alpha is not blended: a transparent pixel still shows its colour.
    const std::uint8_t frame[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 10, 20, 30, 128};
    ASSERT_TRUE(draw_framebuffer(frame, 2, 2)) << presenter.error;
    const std::vector<std::uint8_t> out = read_output(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* want = frame + ((y / 2) * 2 + x / 2) * 4;
            const std::uint8_t* got = out.data() + (y * 4 + x) * 4;
            for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], want[c]) << "pixel " << x << "," << y << " channel " << c;
        }
    EXPECT_EQ(presenter.buffer_width, 4);
    EXPECT_EQ(presenter.buffer_height, 4);
    EXPECT_TRUE(present_framebuffer(frame, 2, 2));
    EXPECT_EQ(presenter.last_result, 0u);

    // A frame of another size and aspect replaces the texture and is stretched, not letterboxed.
    const std::uint8_t wide[16] = {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255};
    ASSERT_TRUE(draw_framebuffer(wide, 4, 1));
    EXPECT_EQ(presenter.texture_width, 4);
    EXPECT_EQ(presenter.texture_height, 1);
    const std::vector<std::uint8_t> stretched = read_output(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(stretched[(y * 4 + x) * 4], x + 1) << x << "," << y;

    release_presenter();
    SDL_DestroyWindow(window);
}

TEST(Presenter, TextureByteOrderFollowsTheFormatsMasks) {
    const struct {
        std::uint32_t format;
        int red_byte;
    } cases[] = {
        {SDL_PIXELFORMAT_RGBA32, 0},   {SDL_PIXELFORMAT_BGRA32, 2},   {SDL_PIXELFORMAT_RGB888, 2},
        {SDL_PIXELFORMAT_BGR888, 0},   {SDL_PIXELFORMAT_ARGB32, -1},  {SDL_PIXELFORMAT_RGB565, -1},
        {SDL_PIXELFORMAT_RGB24, -1},   {SDL_PIXELFORMAT_ARGB2101010, -1}, {SDL_PIXELFORMAT_YV12, -1},
        {SDL_PIXELFORMAT_UNKNOWN, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(texture_red_byte(c.format), c.red_byte) << SDL_GetPixelFormatName(c.format);
}

TEST(Presenter, AFrameSplitOverThePoolShowsEveryPixelOfEveryRow) {
    sdl_video video;
    ASSERT_TRUE(video.ok) << SDL_GetError();
    core::set_hardware_thread_count_override(4);
    constexpr int w = 203;  // odd, so no row is a multiple of a vector's width
    constexpr int h = 131;
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(create_presenter(window)) << presenter.error;
    // The texture is in the window's format where the renderer takes it, so this runs the converting path.
    EXPECT_EQ(presenter.texture_format, SDL_GetWindowPixelFormat(window));

    std::vector<std::uint8_t> frame(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + i / 4 * 13 + i / 811);
    ASSERT_TRUE(present_framebuffer(frame.data(), w, h)) << presenter.error;
    ASSERT_TRUE(draw_framebuffer(frame.data(), w, h)) << presenter.error;
    const std::vector<std::uint8_t> out = read_output(w, h);
    int wrong = 0;
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c)
            if (out[i * 4 + c] != frame[i * 4 + c] && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << i % w << "," << i / w << " channel " << c;
    EXPECT_EQ(wrong, 0);

    release_presenter();
    SDL_DestroyWindow(window);
    core::set_hardware_thread_count_override(0);
}

TEST(Presenter, FailuresRecordTheirResult) {
    sdl_video video;
    ASSERT_TRUE(video.ok);
    EXPECT_FALSE(create_presenter(nullptr));
    const std::uint8_t px[4] = {1, 2, 3, 4};
    EXPECT_FALSE(present_framebuffer(px, 1, 1));  // no renderer
    EXPECT_EQ(presenter.last_result, present_result_failed);

    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 2, 2, SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(create_presenter(window));
    EXPECT_FALSE(present_framebuffer(nullptr, 1, 1));
    EXPECT_FALSE(present_framebuffer(px, 0, 1));
    EXPECT_EQ(presenter.last_result, present_result_failed);
    EXPECT_EQ(presenter.error, "no framebuffer pixels");
    EXPECT_TRUE(present_framebuffer(px, 1, 1));
    note_presenter_device_lost();
    EXPECT_FALSE(present_framebuffer(px, 1, 1));
    EXPECT_EQ(presenter.last_result, present_result_device_removed);
    EXPECT_EQ(presenter.device_removed_reason, present_result_device_reset);
    release_presenter();
    EXPECT_EQ(presenter.renderer, nullptr);
    EXPECT_FALSE(presenter.device_lost);
    SDL_DestroyWindow(window);
}

TEST(Framebuffer, ResizeKeepsOrReplacesTheBytes) {
    resize_framebuffer(3, 2);
    ASSERT_NE(framebuffer.pixels, nullptr);
    framebuffer.pixels[0] = 7;
    std::uint8_t* before = framebuffer.pixels;
    resize_framebuffer(3, 2);
    EXPECT_EQ(framebuffer.pixels, before);  // same size: untouched
    EXPECT_EQ(framebuffer.pixels[0], 7);
    resize_framebuffer(2, 2);
    ASSERT_NE(framebuffer.pixels, nullptr);
    EXPECT_EQ(framebuffer.pixels[0], 0);  // new bytes are zero
    EXPECT_EQ(framebuffer.width, 2);
    // Sizes that cannot be allocated leave null pixels and keep the asked size.
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{-1, -1}, std::pair{16385, 1}}) {
        resize_framebuffer(w, h);
        EXPECT_EQ(framebuffer.pixels, nullptr);
        EXPECT_EQ(framebuffer.width, w);
        EXPECT_EQ(framebuffer.height, h);
    }
}

// What the hooks saw; the loop's hooks are plain function pointers.
struct loop_log {
    int inits = 0;
    int frames = 0;
    int quit_after = 3;
    enum class ending { clear_running, quit_event, window_close, sigint, device_reset, lose_pixels } how =
        ending::clear_running;
};
loop_log hooks;

void on_init() {
    ++hooks.inits;
    EXPECT_TRUE(window_running);
    EXPECT_NE(main_window, nullptr);
    EXPECT_NE(framebuffer.pixels, nullptr);
}

void on_frame() {
    ++hooks.frames;
    for (int i = 0; i < framebuffer.width * framebuffer.height * 4; ++i) framebuffer.pixels[i] = 200;
    if (hooks.frames != hooks.quit_after) return;
    SDL_Event e{};
    switch (hooks.how) {
        case loop_log::ending::clear_running: window_running = false; break;
        case loop_log::ending::quit_event:
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            break;
        case loop_log::ending::window_close:
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = SDL_GetWindowID(main_window);
            SDL_PushEvent(&e);
            break;
        case loop_log::ending::sigint: std::raise(SIGINT); break;
        case loop_log::ending::device_reset:
            e.type = SDL_RENDER_DEVICE_RESET;
            SDL_PushEvent(&e);
            break;
        case loop_log::ending::lose_pixels: resize_framebuffer(0, 0); break;
    }
}

const window_callbacks callbacks{on_init, on_frame};

struct loop_case {
    loop_log::ending how;
    int frames;        // frame hooks called before the loop ended
    std::string line;  // error line expected in the log, empty for none
};

TEST(WindowLoop, EveryWayOfEndingReturnsZero) {
    const loop_case cases[] = {
        // Clearing the flag from the frame hook still shows that frame.
        {loop_log::ending::clear_running, 3, ""},
        // Close requests end the loop at the next drain, before another frame hook.
        {loop_log::ending::quit_event, 3, ""},
        {loop_log::ending::window_close, 3, ""},
        {loop_log::ending::sigint, 3, ""},
        // A lost device fails the next present, which says so.
        {loop_log::ending::device_reset, 4,
         "[runtime] presenting the frame through SDL failed: the render device was reset"},
        // Pixels lost in a frame hook fail that very present.
        {loop_log::ending::lose_pixels, 3, "[runtime] presenting the frame through SDL failed: no framebuffer pixels"},
    };
    for (const loop_case& c : cases) {
        hooks = loop_log{};
        hooks.how = c.how;
        ::testing::internal::CaptureStdout();
        const int result = run_window_loop(8, 6, &callbacks);
        const std::string log = core::logger::strip_sgr(::testing::internal::GetCapturedStdout());
        EXPECT_EQ(result, 0) << static_cast<int>(c.how);
        EXPECT_EQ(hooks.inits, 1);
        EXPECT_EQ(hooks.frames, c.frames) << static_cast<int>(c.how);
        if (c.line.empty()) {
            EXPECT_EQ(log.find("presenting the frame"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("[ERROR] " + c.line + "\n"), std::string::npos) << log;
        }
        // Everything the loop made is gone afterwards.
        EXPECT_FALSE(window_running);
        EXPECT_EQ(main_window, nullptr);
        EXPECT_EQ(framebuffer.pixels, nullptr);
        EXPECT_EQ(framebuffer.width, 0);
        EXPECT_EQ(presenter.renderer, nullptr);
    }
}

TEST(WindowLoop, AWindowCloseTheApplicationDeclinesKeepsTheLoopRunningButAQuitEndsIt) {
    static int asked = 0;
    static int answer_after = 0;
    struct asking {
        // Declines the first request; the test then ends the loop with a quit event.
        static bool close_request() {
            ++asked;
            answer_after = hooks.frames;
            return false;
        }
        static void frame() {
            on_frame();
            if (asked == 1 && hooks.frames == answer_after + 2) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        }
    };
    hooks = loop_log{};
    hooks.how = loop_log::ending::window_close;
    hooks.quit_after = 2;
    asked = 0;
    const window_callbacks declining{on_init, asking::frame, asking::close_request};
    EXPECT_EQ(run_window_loop(8, 6, &declining), 0);
    EXPECT_EQ(asked, 1) << "the close request reached the application once";
    EXPECT_EQ(hooks.frames, 4) << "frames went on after the declined close, until the quit event";
    EXPECT_FALSE(window_running);

    struct accepting {
        static bool close_request() {
            ++asked;
            return true;
        }
    };
    hooks = loop_log{};
    hooks.how = loop_log::ending::window_close;
    hooks.quit_after = 3;
    asked = 0;
    const window_callbacks closing{on_init, on_frame, accepting::close_request};
    EXPECT_EQ(run_window_loop(8, 6, &closing), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(hooks.frames, 3) << "an accepted close ends the loop before another frame";
}

// Between passes (never before the first) the loop asks how long it may wait; an event ends the wait at once
// and stays queued for the pass that follows.
TEST(WindowLoop, AnIdleLoopWaitsForTheNextEvent) {
    static int waits_asked = 0;
    static bool quiet_wait = true, queued_seen = false, kept_queued = false;
    struct idle {
        static double wait() {
            ++waits_asked;
            return 30.0;  // far longer than the test: only an event can end it
        }
        static void frame() {
            ++hooks.frames;
            // Nothing queued: a short wait ends empty-handed; a queued event ends it and is left in the queue.
            if (hooks.frames == 1) {
                SDL_Event drain;
                while (SDL_PollEvent(&drain) != 0) {
                }
                quiet_wait = wait_for_event(0.02);
                SDL_Event user{};
                user.type = SDL_USEREVENT;
                SDL_PushEvent(&user);
                queued_seen = wait_for_event(5.0);
                kept_queued = SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT) == 1;
            }
            SDL_Event next{};
            next.type = SDL_USEREVENT;
            if (hooks.frames < 3) SDL_PushEvent(&next);  // wakes the wait before the next pass
            if (hooks.frames == 3) window_running = false;
        }
    };
    hooks = loop_log{};
    waits_asked = 0;
    const window_callbacks waiting{nullptr, idle::frame, nullptr, idle::wait};
    EXPECT_EQ(run_window_loop(8, 6, &waiting), 0);
    EXPECT_EQ(hooks.frames, 3);
    EXPECT_EQ(waits_asked, 2) << "asked before the second and the third pass";
    EXPECT_FALSE(quiet_wait);
    EXPECT_TRUE(queued_seen);
    EXPECT_TRUE(kept_queued);
}

// X11 and Wayland block in their own wait. Other drivers are polled: every 5 ms where a person may give
// input, every 0.1 s where nobody can (dummy, offscreen: only posted events and signals come); no sleep
// runs past the end of the wait the editor asked for.
TEST(WindowLoop, AWaitBlocksOrPollsAsTheDriverAllows) {
    struct row {
        const char* driver;
        bool blocks;
        double poll;
    };
    for (const row& r : {row{"x11", true, 0.0}, row{"wayland", true, 0.0}, row{"dummy", false, 0.1},
                         row{"offscreen", false, 0.1}, row{"KMSDRM", false, 0.005}, row{"evdev", false, 0.005},
                         row{nullptr, false, 0.005}}) {
        SCOPED_TRACE(r.driver != nullptr ? r.driver : "none");
        const event_wait how = event_wait_for(r.driver);
        EXPECT_EQ(how.blocks, r.blocks);
        if (r.blocks) continue;
        EXPECT_EQ(how.poll_seconds, r.poll);
        EXPECT_EQ(how.next_sleep(5.0), r.poll);
        EXPECT_EQ(how.next_sleep(0.002), std::min(0.002, r.poll)) << "never past the end of the wait";
        EXPECT_EQ(how.next_sleep(-1.0), 0.0);
    }
}

TEST(WindowLoop, TheWindowCoversTheDesktopAndTheFrameFillsTheOutput) {
    hooks = loop_log{};
    static int output_w = 0, output_h = 0, window_flags = 0;
    static std::vector<std::uint8_t> corner;
    struct probe {
        static void frame() {
            on_frame();
            if (hooks.frames != 2) return;
            // Read what the previous present put on the output.
            SDL_GetRendererOutputSize(presenter.renderer, &output_w, &output_h);
            window_flags = static_cast<int>(SDL_GetWindowFlags(main_window));
            corner = read_output(1, 1);
        }
    };
    const window_callbacks probing{nullptr, probe::frame};
    EXPECT_EQ(run_window_loop(8, 6, &probing), 0);
    EXPECT_GT(output_w, 8);
    EXPECT_TRUE(window_flags & SDL_WINDOW_FULLSCREEN_DESKTOP);
    ASSERT_EQ(corner.size(), 4u);
    EXPECT_EQ(corner[0], 200);
}

// Sets environment variables for a scope and puts the old values back.
class scoped_environment {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~scoped_environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) {
                ::setenv(it->name.c_str(), it->value.c_str(), 1);
            } else {
                ::unsetenv(it->name.c_str());
            }
        }
    }

private:
    struct entry {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<entry> saved_;
};

// With DISPLAY naming no server SDL falls back to a driver that shows nothing: that is no window,
// unless SDL_VIDEODRIVER asked for it (as every other test here does).
TEST(WindowLoop, ADriverSdlFellBackToThatShowsNothingIsNoDisplay) {
    scoped_environment environment;
    environment.set("SDL_VIDEODRIVER", nullptr);
    environment.set("WAYLAND_DISPLAY", nullptr);
    environment.set("DISPLAY", ":97531");
    hooks = loop_log{};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int result = run_window_loop(8, 6, &callbacks);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string log = core::logger::strip_sgr(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(hooks.inits, 0);
    EXPECT_EQ(hooks.frames, 0);
    EXPECT_NE(log.find("[ERROR] no display: "), std::string::npos) << log;
    EXPECT_NE(log.find("DISPLAY ':97531'"), std::string::npos) << log;
    // Whoever started the program reads the error stream, and is told the driver the README names.
    EXPECT_NE(errors.find("no display: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("set SDL_VIDEODRIVER=dummy to play without a window\n"), std::string::npos) << errors;
    EXPECT_EQ(main_window, nullptr);
    EXPECT_EQ(framebuffer.pixels, nullptr);

    // Asked for by name, the same driver plays.
    environment.set("SDL_VIDEODRIVER", "dummy");
    hooks = loop_log{};
    EXPECT_EQ(run_window_loop(8, 6, &callbacks), 0);
    EXPECT_EQ(hooks.frames, 3);
}

TEST(WindowLoop, TheWindowCarriesTheTitleSetBeforeAndWhileItRuns) {
    static std::string first_title, second_title;
    struct probe {
        static void frame() {
            on_frame();
            if (hooks.frames == 1) {
                first_title = SDL_GetWindowTitle(main_window);
                set_window_title("Fixture Demo");
                second_title = SDL_GetWindowTitle(main_window);
            }
        }
    };
    hooks = loop_log{};
    set_window_title("RovoRozuda");
    const window_callbacks probing{nullptr, probe::frame};
    EXPECT_EQ(run_window_loop(8, 6, &probing), 0);
    EXPECT_EQ(first_title, "RovoRozuda");
    EXPECT_EQ(second_title, "Fixture Demo");
    EXPECT_EQ(window_title(), "Fixture Demo");
}

}  // namespace
}  // namespace velmar::gamedev::runtime
