#pragma once

// Instructions retired by this thread in user space, read from the
// processor's counter through perf_event_open: a figure that stays put on a
// shared machine where wall and even CPU time wander. Where the kernel or
// the machine gives no such counter (a virtual machine without one, a
// perf_event_paranoid that forbids it) the count is simply not there, and
// the benchmarks say so once instead of printing a made-up number.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <linux/perf_event.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vorna::bench {

class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (fd_ < 0)
            why_ = std::strerror(errno);
    }
    ~InstructionCounter() {
        if (fd_ >= 0)
            close(fd_);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool available() const { return fd_ >= 0; }
    // Why there is no counter, when there is none.
    const std::string& unavailableBecause() const { return why_; }

    void start() {
        if (fd_ < 0)
            return;
        ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
        ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    }
    // The instructions since start(); 0 without a counter.
    std::uint64_t stop() {
        if (fd_ < 0)
            return 0;
        ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
        std::uint64_t count = 0;
        if (read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count))
            return 0;
        return count;
    }

    // Whether this machine has the counter at all, and why not (empty when it has).
    static const std::string& Missing() {
        static const std::string why = [] {
            InstructionCounter probe;
            return probe.available() ? std::string() : probe.unavailableBecause();
        }();
        return why;
    }

private:
    int fd_ = -1;
    std::string why_;
};

} // namespace vorna::bench
