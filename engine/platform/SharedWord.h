// Words shared between threads without a lock, read and written as atomics in place.
#pragma once

#include <atomic>

namespace mervane {

template <typename T>
std::atomic_ref<T> Word(T& value) {
    return std::atomic_ref<T>(value);
}

}  // namespace mervane
