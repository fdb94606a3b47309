// An owned file descriptor: closed when its owner goes, so that every way out of a function
// that opened it closes it once. It can be moved, or give its descriptor up.
#pragma once

#include <fcntl.h>
#include <unistd.h>

class TFileDescriptor {
public:
    TFileDescriptor() = default;
    // Takes `descriptor` over; a negative value holds nothing.
    explicit TFileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept : descriptor_(other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return descriptor_; }
    // A descriptor of its own for the same open file, closed on exec; holds nothing where the
    // copy fails, errno telling why.
    TFileDescriptor Duplicate() const {
        return TFileDescriptor(fcntl(descriptor_, F_DUPFD_CLOEXEC, 0));
    }
    bool Valid() const { return descriptor_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }
    // Closes the descriptor held, if any, and takes `descriptor` instead.
    void Reset(int descriptor = -1) {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        descriptor_ = descriptor;
    }

private:
    int descriptor_ = -1;
};

// The same for a descriptor its caller keeps.
inline TFileDescriptor DuplicateDescriptor(int descriptor) {
    return TFileDescriptor(fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
}
