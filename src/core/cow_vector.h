#pragma once

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace velmar::gamedev::core {

// A list that copies share until one of them is written: copying a record that holds one copies
// a pointer, so an undo snapshot of a project costs only the lists an edit then changes.
// Reads (const members, the conversion to const std::vector&) never copy; every non-const member
// first gives this list its own elements. A reference, pointer or iterator taken through a
// non-const member stays this list's only until the list is copied again: take it, write, and
// let it go before the next copy.
template <typename T>
class cow_vector {
public:
    using vector_type = std::vector<T>;
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = typename vector_type::iterator;
    using const_iterator = typename vector_type::const_iterator;
    using reverse_iterator = typename vector_type::reverse_iterator;
    using const_reverse_iterator = typename vector_type::const_reverse_iterator;

    cow_vector() = default;
    cow_vector(vector_type v) { assign_vector(std::move(v)); }  // NOLINT: a list reads like a plain vector
    cow_vector(std::initializer_list<T> items) { assign_vector(vector_type(items)); }
    cow_vector(size_type n, const T& value) { assign_vector(vector_type(n, value)); }
    template <typename It>
    cow_vector(It first, It last) {
        assign_vector(vector_type(first, last));
    }
    cow_vector& operator=(vector_type v) {
        assign_vector(std::move(v));
        return *this;
    }
    cow_vector& operator=(std::initializer_list<T> items) {
        assign_vector(vector_type(items));
        return *this;
    }

    // ---- Reads: never copy ----
    const vector_type& get() const { return items_ ? *items_ : no_items(); }
    operator const vector_type&() const { return get(); }  // NOLINT: reads look like plain members
    size_type size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    size_type capacity() const { return get().capacity(); }
    const T& operator[](size_type i) const { return get()[i]; }
    const T& at(size_type i) const { return get().at(i); }
    const T& front() const { return get().front(); }
    const T& back() const { return get().back(); }
    const T* data() const { return get().data(); }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    const_iterator cbegin() const { return get().cbegin(); }
    const_iterator cend() const { return get().cend(); }
    const_reverse_iterator rbegin() const { return get().rbegin(); }
    const_reverse_iterator rend() const { return get().rend(); }

    // ---- Writes: this list's own elements first ----
    vector_type& write() {
        if (!items_) {
            items_ = std::make_shared<vector_type>();
        } else if (items_.use_count() > 1) {
            items_ = std::make_shared<vector_type>(*items_);
        } else {
            // The last other owner may have just let go on another thread: see its reads finished.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *items_;
    }
    T& operator[](size_type i) { return write()[i]; }
    T& at(size_type i) { return write().at(i); }
    T& front() { return write().front(); }
    T& back() { return write().back(); }
    T* data() { return write().data(); }
    iterator begin() { return write().begin(); }
    iterator end() { return write().end(); }
    reverse_iterator rbegin() { return write().rbegin(); }
    reverse_iterator rend() { return write().rend(); }

    void push_back(const T& value) { write().push_back(value); }
    void push_back(T&& value) { write().push_back(std::move(value)); }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        return write().emplace_back(std::forward<Args>(args)...);
    }
    void pop_back() { write().pop_back(); }
    void reserve(size_type n) { write().reserve(n); }
    void resize(size_type n) { write().resize(n); }
    void resize(size_type n, const T& value) { write().resize(n, value); }
    void shrink_to_fit() { write().shrink_to_fit(); }
    // Drops this list's hold on shared elements instead of copying them first.
    void clear() { items_.reset(); }
    template <typename It>
    void assign(It first, It last) {
        assign_vector(vector_type(first, last));
    }
    void assign(size_type n, const T& value) { assign_vector(vector_type(n, value)); }

    // Positions may come from a read of the shared elements: they are carried over as indices.
    iterator insert(const_iterator pos, const T& value) {
        const difference_type i = pos - begin_const();
        vector_type& v = write();
        return v.insert(v.begin() + i, value);
    }
    iterator insert(const_iterator pos, T&& value) {
        const difference_type i = pos - begin_const();
        vector_type& v = write();
        return v.insert(v.begin() + i, std::move(value));
    }
    template <typename It>
    iterator insert(const_iterator pos, It first, It last) {
        const difference_type i = pos - begin_const();
        vector_type& v = write();
        return v.insert(v.begin() + i, first, last);
    }
    template <typename... Args>
    iterator emplace(const_iterator pos, Args&&... args) {
        const difference_type i = pos - begin_const();
        vector_type& v = write();
        return v.emplace(v.begin() + i, std::forward<Args>(args)...);
    }
    iterator erase(const_iterator pos) {
        const difference_type i = pos - begin_const();
        vector_type& v = write();
        return v.erase(v.begin() + i);
    }
    iterator erase(const_iterator first, const_iterator last) {
        const difference_type a = first - begin_const();
        const difference_type b = last - begin_const();
        vector_type& v = write();
        return v.erase(v.begin() + a, v.begin() + b);
    }
    void swap(cow_vector& other) noexcept { items_.swap(other.items_); }

    // True when both hold the very same elements (a copy that neither wrote since).
    bool shares_with(const cow_vector& other) const { return items_ && items_ == other.items_; }
    // The shared block, for memory accounting; null while the list never held anything.
    const void* block() const { return items_.get(); }

    friend bool operator==(const cow_vector& a, const cow_vector& b) {
        return a.items_ == b.items_ || a.get() == b.get();
    }
    friend bool operator==(const cow_vector& a, const vector_type& b) { return a.get() == b; }

private:
    static const vector_type& no_items() {
        static const vector_type none;
        return none;
    }
    const_iterator begin_const() const { return get().begin(); }
    void assign_vector(vector_type v) {
        if (v.empty() && v.capacity() == 0) {
            items_.reset();
        } else {
            items_ = std::make_shared<vector_type>(std::move(v));
        }
    }

    std::shared_ptr<vector_type> items_;
};

template <typename T>
void swap(cow_vector<T>& a, cow_vector<T>& b) noexcept {
    a.swap(b);
}

}  // namespace velmar::gamedev::core
