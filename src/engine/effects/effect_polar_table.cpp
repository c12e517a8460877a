/*
 * Keeps the radius and angle of each sample point of a view, so that effects replaying the same
 * view skip the roots and arctangents. for_view hands out shared tables from a small
 * most-recently-used list under a mutex, while row fills single rows on demand without a lock,
 * using one atomic state per row. That state moves only from empty to filling to ready, and a
 * ready row is not written again, so its pointers can be read freely while the table is held.
 */
#include "engine/effects/effect_polar_table.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace velmar::gamedev::engine::playback {

namespace {

// Compares bits rather than values, so a NaN matches itself and 0 differs from -0, which atan2 can
// turn into a different angle.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

enum : std::uint8_t { row_empty = 0, row_filling = 1, row_ready = 2 };

}  // namespace

bool polar_view::operator==(const polar_view& other) const {
    return kind == other.kind && width == other.width && height == other.height && same_bits(cx, other.cx) &&
           same_bits(cy, other.cy) && same_bits(scale_x, other.scale_x) && same_bits(scale_y, other.scale_y) &&
           same_bits(offset_x, other.offset_x) && same_bits(offset_y, other.offset_y);
}

effect_polar_table::effect_polar_table(const polar_view& view)
    : view_(view),
      radius_(static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height)),
      angle_(radius_.size()),
      state_(new std::atomic<std::uint8_t>[static_cast<std::size_t>(view.height > 0 ? view.height : 0)]) {
    // Relaxed order is enough because no other thread can reach the table during construction.
    for (int y = 0; y < view.height; ++y) state_[static_cast<std::size_t>(y)].store(row_empty, std::memory_order_relaxed);
}

void effect_polar_table::fill_row(const polar_view& view, int y, float* radius, float* angle) {
    if (view.kind == polar_view::layout::tunnel) {
        const float ny = (static_cast<float>(y) - view.cy) / view.scale_y + view.offset_y;
        for (int x = 0; x < view.width; ++x) {
            const float nx = (static_cast<float>(x) - view.cx) / view.scale_x + view.offset_x;
            radius[x] = std::sqrt(nx * nx + ny * ny);
            angle[x] = std::atan2(ny, nx);
        }
        return;
    }
    // Two table rows fall in each picture row, at a quarter and three quarters of it: row 4 gives
    // 2.25 and row 5 gives 2.75.
    const float py = static_cast<float>(y / 2) + 0.25f + 0.5f * static_cast<float>(y % 2);
    const float ny = (py - view.cy) / view.scale_y;
    for (int c = 0; c < view.width; ++c) {
        const float px = static_cast<float>(c / 2) + 0.25f + 0.5f * static_cast<float>(c % 2);
        const float nx = (px - view.cx) / view.scale_x;
        radius[c] = std::sqrt(nx * nx + ny * ny);
        angle[c] = std::atan2(ny, nx);
    }
}

effect_polar_table::row_values effect_polar_table::row_of(effect_polar_table* table, const polar_view& view, int y,
                                                          std::vector<float>& room) {
    if (table != nullptr) return table->row(y, room);
    const std::size_t width = static_cast<std::size_t>(view.width);
    // One buffer holds both halves, radii first and angles after them. It only grows, and the
    // returned pointers last until it is resized or refilled.
    if (room.size() < 2 * width) room.resize(2 * width);
    fill_row(view, y, room.data(), room.data() + width);
    return {room.data(), room.data() + width};
}

effect_polar_table::row_values effect_polar_table::row(int y, std::vector<float>& scratch) {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(view_.width);
    std::atomic<std::uint8_t>& state = state_[static_cast<std::size_t>(y)];
    // Acquire pairs with the release store below: a thread that sees the row ready also sees its
    // floats.
    std::uint8_t seen = state.load(std::memory_order_acquire);
    if (seen == row_ready) return {radius_.data() + at, angle_.data() + at};
    // Only one thread can win this exchange and write the row. A loser gets the current state in
    // seen, which may already be ready, hence the second test below.
    if (seen == row_empty && state.compare_exchange_strong(seen, row_filling, std::memory_order_acquire)) {
        fill_row(view_, y, radius_.data() + at, angle_.data() + at);
        state.store(row_ready, std::memory_order_release);
        return {radius_.data() + at, angle_.data() + at};
    }
    if (seen == row_ready) return {radius_.data() + at, angle_.data() + at};
    const std::size_t width = static_cast<std::size_t>(view_.width);
    if (scratch.size() < 2 * width) scratch.resize(2 * width);
    fill_row(view_, y, scratch.data(), scratch.data() + width);
    return {scratch.data(), scratch.data() + width};
}

std::shared_ptr<effect_polar_table> effect_polar_table::for_view(const polar_view& view) {
    // Multiplied in 64 bits so that the limit test cannot overflow. A 2048 x 2048 view has exactly
    // 4194304 points and still gets a table.
    if (view.width < 1 || view.height < 1 ||
        static_cast<std::int64_t>(view.width) * static_cast<std::int64_t>(view.height) > max_points) {
        return nullptr;
    }
    // The most recently used first; a few tunnel and ring layers at a time in a usual project.
    constexpr int kept = 6;
    static std::mutex lock;
    static std::shared_ptr<effect_polar_table> tables[kept];
    // Held through construction too, so two threads asking for the same new view share one table.
    // No rows are computed under the lock.
    const std::lock_guard<std::mutex> hold(lock);
    // Without a match this stays at the last slot, the least recently used, whose table is then
    // replaced. Holders of the old table keep it alive through their own pointers.
    int found = kept - 1;
    for (int i = 0; i < kept; ++i) {
        if (tables[i] && tables[i]->view() == view) {
            found = i;
            break;
        }
    }
    if (!tables[found] || !(tables[found]->view() == view)) {
        tables[found] = std::make_shared<effect_polar_table>(view);
    }
    // Moves the table to the front and keeps the others in order: one found at 3 goes to 0, and
    // those at 0 to 2 each move down one.
    for (int i = found; i > 0; --i) std::swap(tables[i], tables[i - 1]);
    return tables[0];
}

}  // namespace velmar::gamedev::engine::playback
