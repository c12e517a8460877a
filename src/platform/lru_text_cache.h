#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace velmar::gamedev::platform_detail {

// Values by exact text under a byte budget: each entry costs its key's bytes plus what `cost` says of
// its value plus a fixed overhead; inserting evicts the least recently used entries until the budget
// holds. An entry larger than the whole budget is not kept.
template <typename Value>
class lru_text_cache {
public:
    static constexpr std::size_t entry_overhead = 64;

    explicit lru_text_cache(std::size_t budget) : budget_(budget) {}

    // The value, marked most recently used; null when absent.
    Value* find(std::string_view key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->value;
    }

    bool fits(std::string_view key, std::size_t value_bytes) const {
        return key.size() + value_bytes + entry_overhead <= budget_;
    }

    // Stores the value (replacing any entry of the same key); returns it, or null when it exceeds the
    // budget and was not kept.
    Value* insert(std::string_view key, Value value, std::size_t value_bytes) {
        erase(key);
        const std::size_t cost = key.size() + value_bytes + entry_overhead;
        if (cost > budget_) return nullptr;
        while (bytes_ + cost > budget_ && !order_.empty()) evict_last();
        order_.push_front(node{std::string(key), std::move(value), cost});
        index_.emplace(std::string_view(order_.front().key), order_.begin());
        bytes_ += cost;
        return &order_.front().value;
    }

    void clear() {
        index_.clear();
        order_.clear();
        bytes_ = 0;
    }

    std::size_t bytes() const { return bytes_; }
    std::size_t size() const { return order_.size(); }

private:
    struct node {
        std::string key;
        Value value;
        std::size_t cost;
    };
    using iterator = typename std::list<node>::iterator;

    void erase(std::string_view key) {
        auto it = index_.find(key);
        if (it == index_.end()) return;
        bytes_ -= it->second->cost;
        auto node_it = it->second;
        index_.erase(it);
        order_.erase(node_it);
    }
    void evict_last() {
        auto last = std::prev(order_.end());
        bytes_ -= last->cost;
        index_.erase(std::string_view(last->key));
        order_.erase(last);
    }

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::list<node> order_;
    std::unordered_map<std::string_view, iterator> index_;
};

}  // namespace velmar::gamedev::platform_detail
