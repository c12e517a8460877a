// Buttons, labels and toggles driven by scripted pointer frames; colours from the drawing tables, text
// compared with the bundled face drawn at the expected spot.

#include <gtest/gtest.h>

#include <cmath>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/pixel_blend.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"
#include "gui/gui_toggle_button.h"

namespace {

using namespace gui_test;
using px = std::array<std::uint8_t, 4>;

// Layers table colours over a transparent pixel, as the drawing does.
px layered(std::initializer_list<px> layers) {
    // Order matters: the first colour goes on the transparent pixel and each later one over the
    // result, so callers list layers from bottom to top.
    px p{0, 0, 0, 0};
    for (const px& l : layers) core::blend_over_integer(p.data(), l[0], l[1], l[2], l[3]);
    return p;
}

// The sizes are compared first, because the pixel comparison takes its length from the first image
// alone and would otherwise run past a smaller second one. It reads four bytes per pixel, with
// rows following each other without gaps.
bool same_pixels(const core::pixel_data& a, const core::pixel_data& b) {
    return a.width == b.width && a.height == b.height &&
           std::equal(a.pixels, a.pixels + a.width * a.height * 4, b.pixels);
}

// The last kind stands for a frame whose context has a null pointer state, which is different from
// a pointer resting somewhere off the control.
enum class step { press, move, release, no_pointer };
struct scripted {
    step kind;
    float x = 0, y = 0;
};

// Runs the script on a control at (10, 10) 100 x 30; returns the frames after which a callback had run.
template <typename Control>
std::vector<int> run_script(Control& c, const std::vector<scripted>& script, int& calls) {
    // The surface is larger than the control, which covers x 10 to 110 and y 10 to 40, so that the
    // scripts can use (130, 50) as a point off it.
    ui_driver ui(140, 60);
    std::vector<int> fired;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const scripted& s = script[i];
        if (s.kind == step::press) ui.press(s.x, s.y);
        if (s.kind == step::release) ui.release(s.x, s.y);
        if (s.kind == step::move) ui.move(s.x, s.y);
        // The counter is the caller's own, raised by the callback it installed. Comparing it
        // before and after the frame tells in which step the callback ran; a step is listed once
        // even if it ran twice.
        const int before = calls;
        if (s.kind == step::no_pointer) {
            // The context is copied and its pointer cleared, so this frame has to be drawn and
            // ended by hand here.
            gui::frame_context ctx = ui.context();
            ctx.pointer = nullptr;
            c.update_and_draw(ctx);
            ui.end_frame();
        } else {
            ui.frame_of(c);
        }
        if (calls != before) fired.push_back(static_cast<int>(i));
    }
    return fired;
}

// One frame with the pointer moved or pressed there.
template <typename Control>
void pointer_frame(ui_driver& ui, Control& c, const scripted& s) {
    // Only presses are told apart; any other kind is treated as a move, so this helper cannot
    // script a release.
    if (s.kind == step::press)
        ui.press(s.x, s.y);
    else
        ui.move(s.x, s.y);
    ui.frame_of(c);
}

// `fired_at` holds indices into `script`, in the form that `run_script` returns. Buttons and
// toggles share the same cases, so a change here alters what is demanded of both.
struct click_case {
    const char* name;
    std::vector<scripted> script;
    std::vector<int> fired_at;
};

const std::vector<click_case>& click_cases() {
    // A click needs a press and a release that are both on the control: leaving and coming back in
    // between still counts, but a press that began outside does not. In the second case the
    // pointer returns in step 2 and the callback is due in step 3, not before. No script holds
    // more than one click, which the toggle test relies on.
    static const std::vector<click_case> cases{
        {"press and release on it", {{step::press, 50, 20}, {step::release, 50, 20}}, {1}},
        {"press, off, back, release", {{step::press, 50, 20}, {step::move, 130, 50}, {step::move, 60, 25}, {step::release, 60, 25}}, {3}},
        {"press, off, release", {{step::press, 50, 20}, {step::move, 130, 50}, {step::release, 130, 50}}, {}},
        {"press off, move on, release", {{step::press, 130, 50}, {step::move, 50, 20}, {step::release, 50, 20}}, {}},
        {"pressed lasts through frames without a pointer",
         {{step::press, 50, 20}, {step::no_pointer}, {step::no_pointer}, {step::release, 50, 20}}, {3}},
        {"a release elsewhere ends the press",
         {{step::press, 50, 20}, {step::release, 130, 50}, {step::move, 50, 20}, {step::release, 50, 20}}, {}},
        {"hover alone", {{step::move, 50, 20}}, {}},
    };
    return cases;
}

TEST(button, ClickIsPressAndReleaseOnTheButton) {
    for (const click_case& c : click_cases()) {
        gui::gui_button b;
        b.x = 10, b.y = 10;
        int calls = 0;
        b.set_on_click([&] { ++calls; });
        EXPECT_EQ(run_script(b, c.script, calls), c.fired_at) << c.name;
        // The flag must be down after a final release wherever that happened, including off the
        // button. For the script that ends with a move this check asks nothing.
        EXPECT_FALSE(b.pressed && c.script.back().kind == step::release) << c.name;
    }
}

TEST(button, PressedSurvivesFramesWithoutPointer) {
    gui::gui_button b;
    b.x = 10, b.y = 10;
    int calls = 0;
    // The script stops before the release so that the flag itself can be read after a frame
    // without a pointer; the click cases only see its effect through the callback.
    run_script(b, {{step::press, 50, 20}, {step::no_pointer}}, calls);
    EXPECT_TRUE(b.pressed);
}

TEST(button, DisabledTakesNoPressAndShowsNoHover) {
    gui::gui_button b;
    b.x = 10, b.y = 10;
    b.enabled = false;
    int calls = 0;
    b.set_on_click([&] { ++calls; });
    EXPECT_TRUE(run_script(b, {{step::press, 50, 20}, {step::release, 50, 20}}, calls).empty());
    EXPECT_FALSE(b.pressed);

    // The same button is drawn twice, once with the pointer over it and once on a surface whose
    // pointer was never moved. Equal pixels mean hovering changed nothing, whatever the disabled
    // colours are.
    ui_driver hover(140, 60), idle(140, 60);
    hover.move(50, 20);
    hover.frame_of(b);
    idle.frame_of(b);
    EXPECT_TRUE(same_pixels(*hover.surface.get(), *idle.surface.get())) << "a disabled button shows no hover";
}

TEST(button, ColoursByState) {
    // Body centre and left border, from the drawing table: base 18,20,30,230 then body or border.
    struct colour_case {
        const char* name;
        bool active;
        scripted pointer;
        px body, edge;
    };
    const px base{18, 20, 30, 230};
    // An active button that is pressed takes the pressed body, not the active one; only the
    // border's alpha tells it apart, 245 instead of 160.
    const std::vector<colour_case> cases{
        {"normal", false, {step::move, 130, 50}, {26, 30, 46, 235}, {62, 72, 104, 160}},
        {"hovered", false, {step::move, 60, 25}, {34, 39, 64, 235}, {86, 100, 158, 220}},
        {"pressed", false, {step::press, 60, 25}, {22, 25, 42, 235}, {55, 64, 110, 160}},
        {"active", true, {step::move, 130, 50}, {35, 47, 88, 235}, {104, 128, 220, 245}},
        {"active and pressed", true, {step::press, 60, 25}, {22, 25, 42, 235}, {55, 64, 110, 245}},
    };
    for (const colour_case& c : cases) {
        // A new button for each case keeps a press from the previous case out of the next one.
        gui::gui_button b;
        b.x = 10, b.y = 10;
        b.active = c.active;
        ui_driver ui(140, 60);
        pointer_frame(ui, b, c.pointer);
        EXPECT_EQ(ui.pixel(60, 25), layered({base, c.body})) << c.name;
        // The border lies straight on the base colour, without the body colour beneath it, so the
        // body is left out of the layers.
        EXPECT_EQ(ui.pixel(10, 25), layered({base, c.edge})) << c.name;
    }
}

TEST(button, GoldenStates) {
    // Four 40 x 16 buttons: normal, hovered, pressed, active.
    ui_driver ui(180, 24);
    std::vector<std::unique_ptr<gui::gui_button>> buttons;
    for (int i = 0; i < 4; ++i) {
        buttons.push_back(std::make_unique<gui::gui_button>());
        // Left edges fall at 4, 48, 92 and 136, with gaps of 4 px, so the last button ends at 176
        // on the 180 px surface.
        buttons[i]->x = 4.0f + 44.0f * i, buttons[i]->y = 4;
        buttons[i]->set_size(40, 16);
    }
    buttons[3]->active = true;
    // The press at x = 102 is on the third button, and only that button gets this first frame, to
    // set its pressed state. The surface is then cleared, and the pointer moves to x = 58, on the
    // second. As no release was sent, the final drawing holds a pressed and a hovered button at
    // once.
    ui.press(4 + 88 + 10, 10);
    buttons[2]->update_and_draw(ui.context());
    ui.end_frame();
    ui.clear_surface();
    ui.move(4 + 44 + 10, 10);
    for (auto& b : buttons) b->update_and_draw(ui.context());
    expect_golden(*ui.surface.get(), "07_button_states");
}

TEST(button, TextCentredAndDisabledAtHalfOpacity) {
    core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    for (bool enabled : {true, false}) {
        gui::gui_button b;
        b.x = 10, b.y = 10;
        b.font = &font;
        b.set_text("Delete");
        b.enabled = enabled;
        ui_driver with_text(140, 60), expected(140, 60);
        with_text.frame_of(b);
        // Drawing the same button without its text gives the background for the expected image, so
        // the two can differ only in the text. Any change that being disabled makes to the body is
        // in both and cancels out.
        b.set_text("");
        expected.frame_of(b);
        const core::text_size size = font.measure_text("Delete");
        // Half of the space left over in the 100 x 30 button goes on each side of the text. The
        // colour is the same in both states, and only the alpha falls to 0.5 when disabled.
        font.draw_text(expected.surface.get(), "Delete", 10 + (100 - size.w) / 2, 10 + (30 - size.h) / 2, 0.88f,
                       0.92f, 1.0f, enabled ? 1.0f : 0.5f);
        EXPECT_TRUE(same_pixels(*with_text.surface.get(), *expected.surface.get())) << enabled;
    }
}

TEST(button, CallbackMayDestroyTheButton) {
    auto b = std::make_unique<gui::gui_button>();
    b->x = 10, b->y = 10;
    int calls = 0;
    b->set_on_click([&] {
        // Counted before the reset, because what the callback captured may go away together with
        // the button.
        ++calls;
        b.reset();  // the button is gone while its callback runs
    });
    ui_driver ui(140, 60);
    ui.press(50, 20);
    ui.frame_of(*b);
    ui.release(50, 20);
    // The reference passed here dangles once the callback has run, so neither the button nor the
    // driver may touch the control afterwards. The checks below read only the counter and the
    // owning pointer.
    ui.frame_of(*b);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b, nullptr);
}

TEST(button, SettersCallNothing) {
    gui::gui_button b;
    int calls = 0;
    b.set_on_click([&] { ++calls; });
    b.set_text("x");
    b.set_on_click([&] { ++calls; });
    gui::gui_toggle_button t;
    t.on_toggle = [&](bool) { ++calls; };
    // Setting the state directly is not a click, so it must not be reported, neither at once nor
    // in the frame drawn below.
    t.on = true;
    ui_driver ui;
    ui.frame_of(b);
    ui.frame_of(t);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(t.on);
}

TEST(toggle_button, ClickFlipsAndReportsNewState) {
    for (const click_case& c : click_cases()) {
        gui::gui_toggle_button t;
        t.x = 10, t.y = 10;
        int calls = 0;
        std::vector<bool> states;
        t.on_toggle = [&](bool on) {
            ++calls;
            states.push_back(on);
        };
        EXPECT_EQ(run_script(t, c.script, calls), c.fired_at) << c.name;
        // The toggle starts off and a script clicks at most once, so it ends on exactly when a
        // callback was expected.
        EXPECT_EQ(t.on, !c.fired_at.empty()) << c.name;
        if (!c.fired_at.empty()) {
            // The single report must be true, the state after the flip; passing the old state
            // would give false.
            EXPECT_EQ(states, std::vector<bool>{true}) << c.name;
        }
    }
}

TEST(toggle_button, ColoursByState) {
    struct colour_case {
        const char* name;
        bool on;
        scripted pointer;
        px fill;
        bool edges;
    };
    // The fills follow from the normal colour: hovering adds 15 to each channel and pressing then
    // takes 25 away. For red when off that is 60, 75 and 50; when on it is 70, 85 and 60.
    const std::vector<colour_case> cases{
        {"off", false, {step::move, 130, 50}, {60, 60, 70, 200}, false},
        {"off hovered", false, {step::move, 60, 25}, {75, 75, 85, 200}, false},
        {"off pressed", false, {step::press, 60, 25}, {50, 50, 60, 200}, false},
        {"on", true, {step::move, 130, 50}, {70, 120, 85, 220}, true},
        {"on hovered", true, {step::move, 60, 25}, {85, 135, 100, 220}, true},
        {"on pressed", true, {step::press, 60, 25}, {60, 110, 75, 220}, true},
    };
    for (const colour_case& c : cases) {
        gui::gui_toggle_button t;
        t.x = 10, t.y = 10;
        t.on = c.on;
        ui_driver ui(140, 60);
        pointer_frame(ui, t, c.pointer);
        EXPECT_EQ(ui.pixel(60, 25), layered({c.fill})) << c.name;
        // The edge is 30 brighter than the fill of the current state, not of the normal one. The
        // largest channel in the table is 135, giving 165, so no clamping is needed here.
        const px edge{static_cast<std::uint8_t>(c.fill[0] + 30), static_cast<std::uint8_t>(c.fill[1] + 30),
                      static_cast<std::uint8_t>(c.fill[2] + 30), 230};
        // Unlike the button's border, the toggle's edge is drawn over the fill, and only while it
        // is on. When it is off, the same column shows the bare fill.
        EXPECT_EQ(ui.pixel(10, 25), c.edges ? layered({c.fill, edge}) : layered({c.fill})) << c.name;
    }
}

TEST(toggle_button, ChannelsStayInRange) {
    gui::gui_toggle_button t;
    t.x = 10, t.y = 10;
    t.on = true;
    // The values are picked so that both ends of the range are crossed: 250 + 15 passes 255, and 5
    // + 15 - 25 falls below 0. The alpha of 255 lets the fill be compared directly, without
    // layering.
    t.on_color = {250, 5, 240, 255};
    ui_driver ui(140, 60);
    ui.move(60, 25);
    ui.frame_of(t);
    EXPECT_EQ(ui.pixel(60, 25), (px{255, 20, 255, 255})) << "hover adds 15, at most 255";
    EXPECT_EQ(ui.pixel(10, 25), layered({{255, 20, 255, 255}, {255, 50, 255, 230}}));
    ui.press(60, 25);
    ui.frame_of(t);
    // Red shows that clamping happens between the two steps: 255 - 25 = 230, whereas taking 25
    // from an unclamped 265 would give 240.
    EXPECT_EQ(ui.pixel(60, 25), (px{230, 0, 230, 255})) << "press takes 25 from the hover colour, at least 0";
}

TEST(toggle_button, DisabledTakesNoClick) {
    gui::gui_toggle_button t;
    t.x = 10, t.y = 10;
    t.enabled = false;
    int calls = 0;
    t.on_toggle = [&](bool) { ++calls; };
    // The script first moves onto the toggle, so the hover flag had its chance to be set before it
    // is checked.
    run_script(t, {{step::move, 50, 20}, {step::press, 50, 20}, {step::release, 50, 20}}, calls);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(t.on);
    EXPECT_FALSE(t.hovered);
}

TEST(toggle_button, ManagerAddsOne) {
    gui::gui_manager m;
    gui::gui_toggle_button* t = m.add_toggle_button();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->on);
    // This default size is what the other tests count on when they place a control at (10, 10) and
    // never set its size.
    EXPECT_EQ(t->w, 100);
    EXPECT_EQ(t->h, 30);
}

struct label_fixture : ::testing::Test {
    core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    float line_height = 0;
    // The line height is the measured height of "Hg", but at least 12; the expected positions and
    // text heights below are built from it.
    void SetUp() override { line_height = std::max(12.0f, font.measure_text("Hg").h); }

    void prepare(gui::gui_label& l, const std::string& text) {
        l.x = 10, l.y = 10;
        l.font = &font;
        // With no background the surface holds nothing but text, so whole images can be compared
        // and any lit pixel belongs to a glyph.
        l.draw_background = false;
        l.set_text(text);
    }
};

// Draws the label, and separately the given lines at their spots cut at the label's sides, each line whole
// from its top to its descent; the two must match.
void expect_lines(gui::gui_label& l, const core::font& font, const std::vector<std::pair<std::string, std::array<float, 2>>>& lines,
                  const char* what) {
    ui_driver drawn(200, 120), expected(200, 120);
    drawn.frame_of(l);
    const float line_height = std::max(12.0f, font.measure_text("Hg").h);
    for (const auto& [text, at] : lines) {
        // The box reaches from the label's left to its right side, but is stretched vertically to
        // take in the whole line, so the expected text is cut at the sides alone.
        const core::text_clip box{static_cast<int>(l.x), std::min(static_cast<int>(l.y), static_cast<int>(at[1])),
                                  static_cast<int>(std::ceil(l.x + l.w)),
                                  std::max(static_cast<int>(std::ceil(l.y + l.h)), static_cast<int>(std::ceil(at[1] + line_height)))};
        font.draw_text(expected.surface.get(), text, at[0], at[1], 1, 1, 1, 1, box);
    }
    EXPECT_TRUE(same_pixels(*drawn.surface.get(), *expected.surface.get())) << what;
}

TEST_F(label_fixture, LinesAndTheirSpots) {
    // Lines are one line height plus a gap of 2 apart. The first starts at 16, which is the
    // label's position of 10 plus 6 of padding.
    const float step = line_height + 2;
    gui::gui_label l;
    prepare(l, "ab\ncd\n");
    l.set_size(150, 100);
    expect_lines(l, font, {{"ab", {16, 16}}, {"cd", {16, 16 + step}}}, "a final newline adds no line");

    l.set_text("ab\n\ncd");
    expect_lines(l, font, {{"ab", {16, 16}}, {"", {16, 16 + step}}, {"cd", {16, 16 + 2 * step}}},
                 "an empty middle line keeps its place");
}

TEST_F(label_fixture, OnlyLinesWhoseTopFitsAreDrawn) {
    const float step = line_height + 2;
    gui::gui_label l;
    prepare(l, "one\ntwo\nthree\nfour");
    // Tops at 16, 16 + step, 16 + 2 step...; the box's last allowed top is y + h - 6.
    l.set_size(150, 6 + step + 6);  // second top exactly on the limit: drawn
    expect_lines(l, font, {{"one", {16, 16}}, {"two", {16, 16 + step}}}, "top on the limit");
    l.set_size(150, 6 + step + 6 - 0.5f);
    expect_lines(l, font, {{"one", {16, 16}}}, "top just below the limit");
}

// A line is cut at the label's sides only: one whose top fits is drawn whole, descenders included, even
// where the box is shorter than its padding and line (the scene manager's 18 px labels), and nothing is
// drawn below that line.
TEST_F(label_fixture, LinesKeepTheirDescentInAShortBox) {
    struct box_case {
        const char* name;
        std::string text;
        float h;
        float last_top;  // the top of the last line drawn
    };
    const float step = line_height + 2;
    const std::vector<box_case> cases = {
        {"one line in an 18 px box", "gjpqy_ Time of Day, much wider than the box", 18, 16},
        {"the second line's top on the limit", "much wider than the box\ngjpqy_", 6 + step + 6, 16 + step},
    };
    for (const box_case& c : cases) {
        gui::gui_label l;
        prepare(l, c.text);
        l.set_size(80, c.h);
        ui_driver drawn(200, 120);
        drawn.frame_of(l);
        const int box_bottom = 10 + static_cast<int>(std::ceil(c.h));
        const int line_bottom = static_cast<int>(std::ceil(c.last_top + line_height));
        // Makes sure the last line really reaches below the box; otherwise the count of pixels
        // there would prove nothing. For the 18 px box the bottom is 28, and the line ends at 16
        // plus the line height.
        ASSERT_GT(line_bottom, box_bottom) << c.name;
        int below_box = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool lit = drawn.pixel(x, y) != std::array<std::uint8_t, 4>{0, 0, 0, 0};
                // Text may light pixels between the label's sides, from its top down to the end of
                // the last line. Within that area the ones under the box are counted, and
                // everywhere else a lit pixel fails the test.
                if (x >= 10 && x < 90 && y >= 10 && y < line_bottom) {
                    if (lit && y >= box_bottom) ++below_box;
                    continue;
                }
                ASSERT_FALSE(lit) << c.name << ": " << x << "," << y;
            }
        EXPECT_GT(below_box, 0) << c.name << ": the descenders below the box are drawn";
    }
}

// With wrap, a line too wide goes on in the next, broken after a space, or between characters when a word
// alone is too wide; the label says how high its wrapped text is.
TEST_F(label_fixture, WrappedLines) {
    const float step = line_height + 2;
    gui::gui_label l;
    const std::string letters(20, 'm');
    prepare(l, "alpha beta gamma\n" + letters);
    l.wrap = true;
    // One pixel more than "alpha beta" needs, so those two words share a line and "gamma" must
    // move to the next. The 12 added to the size below is the padding of both sides.
    const float room = font.measure_text("alpha beta").w + 1.0f;
    l.set_size(room + 12.0f, 110);
    std::vector<float> widths;
    font.prefix_widths(letters, widths);
    // Finds the largest number of letters whose width fits, starting from one; `widths[n]` is read
    // as the width of the first n letters.
    std::size_t fit = 1;
    while (fit < letters.size() && widths[fit + 1] <= room) ++fit;
    // With fewer than 10 of the 20 letters on a line, the word takes at least three lines, so
    // breaking inside a word happens more than once.
    ASSERT_LT(fit, letters.size() / 2);
    std::vector<std::pair<std::string, std::array<float, 2>>> lines = {{"alpha beta", {16, 16}}, {"gamma", {16, 16 + step}}};
    float top = 16 + 2 * step;
    // The last piece may be shorter, as `substr` stops at the end: with 8 letters to a line the
    // pieces would be 8, 8 and 4.
    for (std::size_t at = 0; at < letters.size(); at += fit, top += step) lines.push_back({letters.substr(at, fit), {16, top}});
    expect_lines(l, font, lines, "broken at the space, then between letters");
    // The height is 12 of padding, one line height per wrapped line and a gap of 2 between
    // neighbours. Without wrapping only the two lines split by the newline count.
    EXPECT_FLOAT_EQ(l.text_height(), 12.0f + static_cast<float>(lines.size()) * line_height +
                                         static_cast<float>(lines.size() - 1) * 2.0f);
    l.wrap = false;
    EXPECT_FLOAT_EQ(l.text_height(), 12.0f + 2.0f * line_height + 2.0f);
}

TEST_F(label_fixture, CentredLines) {
    gui::gui_label l;
    prepare(l, "ab\nmuch wider than the box");
    l.alignment = 1;
    l.set_size(120, 60);
    const float ab = font.measure_text("ab").w;
    ASSERT_GT(font.measure_text("much wider than the box").w, 120 - 12);
    expect_lines(l, font, {{"ab", {16 + (108 - ab) / 2, 16}}, {"much wider than the box", {16, 16 + line_height + 2}}},
                 "a wide centred line starts at the left padding");
}

TEST_F(label_fixture, BackgroundAndPointer) {
    gui::gui_label l;
    prepare(l, "");
    l.set_size(20, 10);
    l.draw_background = true;
    ui_driver ui(40, 30);
    ui.frame_of(l);
    // The label covers x 10 to 30 and y 10 to 20 and has no text, so the first pixel shows the
    // background alone and the second, outside it, stays transparent.
    EXPECT_EQ(ui.pixel(15, 15), layered({{10, 10, 10, 200}}));
    EXPECT_EQ(ui.pixel(35, 25), (px{0, 0, 0, 0}));
    EXPECT_FALSE(l.blocks_pointer());
}

TEST(label, TextColourIsClamped) {
    gui::gui_label l;
    // One value above 1, one below 0 and two within the range: the first two move to the nearest
    // limit, and the others must stay as given.
    l.set_text_color(2, -1, 0.5f, 1);
    EXPECT_EQ(l.text_color, (std::array<float, 4>{1, 0, 0.5f, 1}));
}

TEST(panel_adders, LabelAndButton) {
    gui::gui_panel p;
    // All four coordinates differ, so a swapped x and y or a mix-up between the two controls would
    // be noticed.
    gui::gui_label* l = p.add_label(5, 7);
    gui::gui_button* b = p.add_button(9, 11);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(l->x, 5);
    EXPECT_EQ(l->y, 7);
    EXPECT_EQ(b->x, 9);
    EXPECT_EQ(b->y, 11);
    EXPECT_EQ(l->text(), "");
    EXPECT_FALSE(b->pressed);
}

}  // namespace
