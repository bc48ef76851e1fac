#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace vorna::test {

// Reads a FIFO from before a writer opens it until the writer is gone, in a
// thread of its own, so that a writer filling the pipe is never stuck and a
// writer that never comes leaves nobody waiting.
class FifoReader {
public:
    explicit FifoReader(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (::pipe(stop_) != 0)
            stop_[0] = stop_[1] = -1;
        if (opened())
            thread_ = std::thread([this] { loop(); });
    }
    ~FifoReader() {
        finish();
        for (int fd : {fd_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool opened() const { return fd_ >= 0 && stop_[0] >= 0; }

    // Once the writer has ended: everything it wrote.
    QByteArray finish() {
        if (thread_.joinable()) {
            const char x = 'x';
            [[maybe_unused]] const ssize_t n = ::write(stop_[1], &x, 1);
            thread_.join();
        }
        return data_;
    }

private:
    void loop() {
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                return;
            // Linux reports a hang-up only after a writer came and went.
            if ((fds[0].revents & (POLLIN | POLLHUP)) && !drain())
                return;
            if (fds[1].revents & POLLIN) {
                drain();
                return;
            }
        }
    }
    // Reads what is there; false once the writer has closed its end.
    bool drain() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                data_.append(buffer, n);
                continue;
            }
            return n < 0;  // 0: end of file; EAGAIN: nothing more for now
        }
    }

    int fd_;
    int stop_[2] = {-1, -1};
    QByteArray data_;
    std::thread thread_;
};

} // namespace vorna::test
