#include "platform/db/pooled_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace vorna {

namespace {

// Blocks smaller than this come and go through malloc cheaply enough.
constexpr size_t kSmallest = size_t{64} << 10;
constexpr size_t kPooledBlocks = 8;

struct Memory {
    char* data;
    size_t capacity;
};

// The blocks given back on this thread, largest last.
thread_local bool poolGone = false;

class Pool {
public:
    ~Pool() {
        for (const Memory& m : blocks_)
            std::free(m.data);
        poolGone = true;
    }

    // The largest kept block if it holds at least `bytes`.
    Memory take(size_t bytes) {
        if (blocks_.empty() || blocks_.back().capacity < bytes)
            return {nullptr, 0};
        const Memory m = blocks_.back();
        blocks_.pop_back();
        total_ -= m.capacity;
        return m;
    }

    void give(Memory m) {
        if (m.capacity < kSmallest || m.capacity > TPooledBlock::kPoolLimit) {
            std::free(m.data);
            return;
        }
        // Room is made by dropping the smallest blocks first.
        while (!blocks_.empty() && (blocks_.size() >= kPooledBlocks || total_ + m.capacity > TPooledBlock::kPoolLimit)) {
            if (blocks_.front().capacity > m.capacity) {
                std::free(m.data);
                return;
            }
            total_ -= blocks_.front().capacity;
            std::free(blocks_.front().data);
            blocks_.erase(blocks_.begin());
        }
        const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), m.capacity,
                                         [](const Memory& b, size_t c) { return b.capacity < c; });
        blocks_.insert(at, m);
        total_ += m.capacity;
    }

private:
    std::vector<Memory> blocks_;
    size_t total_ = 0;
};

// Null once the thread's pool is gone (a buffer in a static object outlives
// it at exit); memory is then simply freed.
Pool* pool() {
    if (poolGone)
        return nullptr;
    thread_local Pool p;
    return &p;
}

void giveBack(Memory m) {
    if (Pool* p = pool())
        p->give(m);
    else
        std::free(m.data);
}

} // namespace

TPooledBlock::TPooledBlock(TPooledBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

TPooledBlock& TPooledBlock::operator=(TPooledBlock&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void TPooledBlock::release() {
    if (data_)
        giveBack({data_, capacity_});
    data_ = nullptr;
    size_ = capacity_ = 0;
}

void TPooledBlock::grow(size_t bytes) {
    const size_t needed = size_ + bytes;
    Pool* p = pool();
    Memory m = p ? p->take(needed) : Memory{nullptr, 0};
    if (m.data) {
        if (size_ > 0)
            std::memcpy(m.data, data_, size_);
        if (data_)
            giveBack({data_, capacity_});
        data_ = m.data;
        capacity_ = m.capacity;
        return;
    }
    // Nothing kept is large enough: the block grows where it is. A large
    // block is mapped memory the C library moves by remapping its pages, so
    // a result read for the first time is not copied over and over as it
    // doubles.
    if (size_ == 0 && data_) {
        // Nothing to keep: the old block goes back whole.
        giveBack({data_, capacity_});
        data_ = nullptr;
        capacity_ = 0;
    }
    const size_t capacity = std::max({needed, capacity_ * 2, size_t{4096}});
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (!grown)
        throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity;
}

} // namespace vorna
