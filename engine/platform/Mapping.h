// Ownership of one memory mapping: unmapped when its owner goes, so no early return can leave a
// mapping behind. Header-only and self-contained, like UniqueFd: the player library and the tools
// use it as well.
#pragma once

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace mervane {

class Mapping {
public:
    Mapping() = default;
    ~Mapping() { Reset(); }
    Mapping(Mapping&& other) noexcept
        : view_(std::exchange(other.view_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    Mapping& operator=(Mapping&& other) noexcept {
        if (this != &other) {
            Reset();
            view_ = std::exchange(other.view_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    // `bytes` of private memory reading as zeros; empty on failure or for 0 bytes.
    static Mapping Anonymous(size_t bytes) { return Map(bytes, MAP_PRIVATE | MAP_ANONYMOUS, -1); }
    // The first `bytes` of the file `fd`, read-write and shared; empty on failure.
    static Mapping Shared(int fd, size_t bytes) {
        return fd < 0 ? Mapping() : Map(bytes, MAP_SHARED, fd);
    }
    // The whole of the file `fd` at its present size, read-write and shared; empty on failure
    // and for an empty file.
    static Mapping WholeFile(int fd) {
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) return {};
        return Shared(fd, static_cast<size_t>(st.st_size));
    }

    explicit operator bool() const { return view_ != nullptr; }
    uint8_t* data() const { return static_cast<uint8_t*>(view_); }
    size_t size() const { return size_; }
    // The start of the mapping seen as a T (a block whose layout the mapping holds).
    template <typename T>
    T* As() const {
        return static_cast<T*>(view_);
    }

    void Reset() {
        if (view_) ::munmap(view_, size_);
        view_ = nullptr;
        size_ = 0;
    }
    // Gives the view up without unmapping it: it then stays mapped for the life of the process.
    void* Release() {
        size_ = 0;
        return std::exchange(view_, nullptr);
    }

private:
    static Mapping Map(size_t bytes, int flags, int fd) {
        Mapping mapping;
        if (bytes == 0) return mapping;
        void* view = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, fd, 0);
        if (view == MAP_FAILED) return mapping;
        mapping.view_ = view;
        mapping.size_ = bytes;
        return mapping;
    }

    void* view_ = nullptr;
    size_t size_ = 0;
};

}  // namespace mervane
