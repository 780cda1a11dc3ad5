// A 32-bit value shared between the main thread and the capture thread without a lock. Every
// store is a release and every load an acquire, so a flag set before other state is changed is
// seen set by the other thread before it can see the changed state.
#pragma once

#include <atomic>
#include <cstdint>

namespace zp {

class SharedInt32 {
public:
    constexpr SharedInt32(int32_t value = 0) : value_(value) {}
    SharedInt32(const SharedInt32&) = delete;
    SharedInt32& operator=(const SharedInt32&) = delete;

    int32_t Load() const { return value_.load(std::memory_order_acquire); }
    void Store(int32_t value) { value_.store(value, std::memory_order_release); }
    int32_t Exchange(int32_t value) { return value_.exchange(value, std::memory_order_acq_rel); }

    operator int32_t() const { return Load(); }
    SharedInt32& operator=(int32_t value) {
        Store(value);
        return *this;
    }

private:
    std::atomic<int32_t> value_;
};

}  // namespace zp
