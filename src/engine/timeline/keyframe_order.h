#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace velmar::gamedev::engine {

// A total order on times with NaN last, so sorts over file values never hit
// undefined behaviour.
inline bool time_before(double a, double b) {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
}

// Keys in stable time order without copying when the list is already sorted,
// which is the common case for saved projects.
template <typename Key>
class sorted_keys {
public:
    explicit sorted_keys(const std::vector<Key>& keys) {
        const auto before = [](const Key& a, const Key& b) { return time_before(a.time, b.time); };
        if (std::is_sorted(keys.begin(), keys.end(), before)) {
            data_ = keys.data();
            size_ = keys.size();
            return;
        }
        copy_ = keys;
        std::stable_sort(copy_.begin(), copy_.end(), before);
        data_ = copy_.data();
        size_ = copy_.size();
    }
    sorted_keys(const sorted_keys&) = delete;
    sorted_keys& operator=(const sorted_keys&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Key& operator[](std::size_t i) const { return data_[i]; }
    const Key* begin() const { return data_; }
    const Key* end() const { return data_ + size_; }

private:
    std::vector<Key> copy_;
    const Key* data_ = nullptr;
    std::size_t size_ = 0;
};

template <typename Key>
std::vector<Key> stable_sorted_by_time(const std::vector<Key>& keys) {
    std::vector<Key> out = keys;
    std::stable_sort(out.begin(), out.end(), [](const Key& a, const Key& b) { return time_before(a.time, b.time); });
    return out;
}

// The keys around t over a sorted list: prev is the last key at or before t
// (the first key when none is), next the first key at or after t (the last
// key when none is).
struct key_pair {
    std::size_t prev = 0;
    std::size_t next = 0;
};

template <typename Keys>
key_pair find_key_pair(const Keys& keys, double t) {
    const std::size_t n = keys.size();
    const auto first = keys.begin();
    const auto at = std::lower_bound(first, keys.end(), t, [](const auto& k, double v) { return k.time < v; });
    const std::size_t i = static_cast<std::size_t>(at - first);
    if (i == n || !(keys[i].time >= t)) return {i > 0 ? i - 1 : 0, n - 1};
    if (keys[i].time <= t) return {i, i};
    return {i > 0 ? i - 1 : 0, i};
}

// Step sampling: the last key at or before t, else the first.
template <typename Keys>
std::size_t last_key_at_or_before(const Keys& keys, double t) {
    const auto at = std::partition_point(keys.begin(), keys.end(), [t](const auto& k) { return k.time <= t; });
    const std::size_t i = static_cast<std::size_t>(at - keys.begin());
    return i > 0 ? i - 1 : 0;
}

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine {

// The keys whose active flag is set, stably sorted by time (NaN last), into `out`, whose storage
// a caller may keep between calls; keys already in order are not sorted again.
template <typename Key>
void active_keys_by_time(const std::vector<Key>& keys, std::vector<const Key*>& out) {
    out.clear();
    for (const Key& k : keys) {
        if (k.active) out.push_back(&k);
    }
    const auto before = [](const Key* a, const Key* b) { return time_before(a->time, b->time); };
    if (!std::is_sorted(out.begin(), out.end(), before)) std::stable_sort(out.begin(), out.end(), before);
}

template <typename Key>
std::vector<const Key*> active_keys_by_time(const std::vector<Key>& keys) {
    std::vector<const Key*> out;
    active_keys_by_time(keys, out);
    return out;
}

// Linear sampling over such keys (not empty): the first key up to its time,
// the last from its time on, else the pair around t with f = the fraction
// between them (0 when they are within 1e-9 s). a == b when one key holds.
template <typename Key>
struct linear_key_span {
    const Key* a;
    const Key* b;
    double f;
};

template <typename Key>
linear_key_span<Key> linear_span_at(const std::vector<const Key*>& keys, double t) {
    if (t <= keys.front()->time) return {keys.front(), keys.front(), 0.0};
    if (t >= keys.back()->time) return {keys.back(), keys.back(), 0.0};
    const auto at = std::find_if(keys.begin(), keys.end(), [t](const Key* k) { return k->time >= t; });
    if (at == keys.begin()) return {keys.front(), keys.front(), 0.0};
    if (at == keys.end()) {
        // Past every key with a time (NaN times sort last): the last of them holds.
        const auto last = std::find_if(keys.rbegin(), keys.rend(), [](const Key* k) { return !std::isnan(k->time); });
        const Key* held = last != keys.rend() ? *last : keys.front();
        return {held, held, 0.0};
    }
    const Key* k1 = *at;
    const Key* k0 = *(at - 1);
    const double span = k1->time - k0->time;
    double f = std::fabs(span) > 1e-9 ? (t - k0->time) / span : 0.0;
    f = !(f > 0.0) ? 0.0 : (f < 1.0 ? f : 1.0);
    return {k0, k1, f};
}

}  // namespace velmar::gamedev::engine
