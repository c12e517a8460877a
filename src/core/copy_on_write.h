#pragma once

#include <memory>

namespace velmar::gamedev::core {

// A value that copies share until one of them is written: copying a record that holds big
// data (a mesh) copies a pointer, and write() gives the writer its own copy first. Reads go
// through get(), the conversion or ->; write() returns a reference that stays this record's
// only until the record is copied again, so take it, write, and let it go.
template <typename T>
class copy_on_write {
public:
    copy_on_write() = default;
    copy_on_write(T value) : value_(std::make_shared<T>(std::move(value))) {}  // NOLINT: implicit by design
    copy_on_write& operator=(T value) {
        value_ = std::make_shared<T>(std::move(value));
        return *this;
    }

    const T& get() const { return value_ ? *value_ : empty(); }
    operator const T&() const { return get(); }  // NOLINT: reads look like plain members
    const T* operator->() const { return &get(); }

    T& write() {
        if (!value_) {
            value_ = std::make_shared<T>();
        } else if (value_.use_count() > 1) {
            value_ = std::make_shared<T>(*value_);
        }
        return *value_;
    }

    // True when both hold the very same data (a copy that nobody wrote since).
    bool shares_with(const copy_on_write& other) const { return value_ && value_ == other.value_; }
    // The shared block, for memory accounting; null while nothing was stored.
    const void* block() const { return value_.get(); }
    long owners() const { return value_.use_count(); }

private:
    static const T& empty() {
        static const T none{};
        return none;
    }

    std::shared_ptr<T> value_;
};

}  // namespace velmar::gamedev::core
