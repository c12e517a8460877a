#pragma once

#include <memory>
#include <utility>

namespace velmar::gamedev::engine::playback {

// An owning pointer whose deleter is fixed where the object is made, so a
// record can own objects of types it only declares.
template <class T>
struct owned_deleter {
    void (*destroy)(T*) = nullptr;
    void operator()(T* object) const { destroy(object); }
};

template <class T>
using owned_ptr = std::unique_ptr<T, owned_deleter<T>>;

// Call where T is complete.
template <class T, class... Args>
owned_ptr<T> make_owned(Args&&... args) {
    return owned_ptr<T>(new T(std::forward<Args>(args)...), owned_deleter<T>{[](T* object) { delete object; }});
}

}  // namespace velmar::gamedev::engine::playback
