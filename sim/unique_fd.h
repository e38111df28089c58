// Ownership of one file descriptor: closed when replaced or destroyed, so
// that every way out of the simulator leaves no socket open.
#ifndef WUK_SIM_UNIQUE_FD_H
#define WUK_SIM_UNIQUE_FD_H

#include <unistd.h>

class Unique_Fd {
public:
    Unique_Fd() = default;
    explicit Unique_Fd(int fd) : fd_(fd) {}
    Unique_Fd(Unique_Fd&& other) noexcept : fd_(other.release()) {}
    Unique_Fd& operator=(Unique_Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Unique_Fd(const Unique_Fd&) = delete;
    Unique_Fd& operator=(const Unique_Fd&) = delete;
    ~Unique_Fd() { reset(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }

    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

#endif
