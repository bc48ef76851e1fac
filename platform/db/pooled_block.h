#pragma once

#include "platform/core/platform_export.h"

#include <cstddef>

namespace vorna {

// A growable run of bytes for the row buffer. Its memory comes from, and goes
// back to, a small pool kept per thread: a query opened again (or the next
// query of the same size) reuses pages the process already has instead of
// asking the kernel for fresh zeroed ones and faulting each of them in.
// New bytes are left uninitialised; the caller writes them.
class VORNA_PLATFORM_API TPooledBlock {
public:
    TPooledBlock() = default;
    ~TPooledBlock() { release(); }
    TPooledBlock(TPooledBlock&& other) noexcept;
    TPooledBlock& operator=(TPooledBlock&& other) noexcept;
    TPooledBlock(const TPooledBlock&) = delete;
    TPooledBlock& operator=(const TPooledBlock&) = delete;

    char* data() const { return data_; }
    size_t size() const { return size_; }

    // Appends `bytes` uninitialised bytes and returns where they start.
    char* append(size_t bytes) {
        if (capacity_ - size_ < bytes)
            grow(bytes);
        char* at = data_ + size_;
        size_ += bytes;
        return at;
    }
    // Shortens the run (never lengthens it).
    void truncate(size_t bytes) {
        if (bytes < size_)
            size_ = bytes;
    }
    // Empties the run, keeping its memory.
    void clear() { size_ = 0; }
    // Empties the run and hands its memory to the pool (or frees it).
    void release();

    // What the pool keeps at most, per thread, in bytes; a block larger than
    // this is freed rather than kept.
    static constexpr size_t kPoolLimit = size_t{48} << 20;

private:
    void grow(size_t bytes);

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace vorna
