/*
 * Reads a file whole within a bound. ReadBounded takes type and size from the open descriptor, not
 * from a name, so what it checks is what it reads. The size only sets the first buffer; a read of
 * 0 marks the end.
 */
#include "engine/bounded_file.h"

#include "engine/system_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

TFileDescriptor OpenWithoutWaiting(int folder, const std::string& name, int& error) {
    TFileDescriptor file(SystemCalls.openat(
        folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    error = file.Valid() ? 0 : errno;
    return file;
}

TBoundedRead ReadBounded(int descriptor, std::size_t most, std::string& text, int& error) {
    text.clear();
    error = 0;
    struct stat status;
    if (SystemCalls.fstat(descriptor, &status) != 0) {
        error = errno;
        return brNotNow;
    }
    if (!S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::size_t>(status.st_size) > most) {
        return brNotAFile;
    }
    // The size read may grow while it is read: one byte past the bound tells.
    text.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        // A full buffer doubles up to most + 1: with most 100 and a size of 10 it goes 11, 22, 44,
        // 88, 101, and a full 101 is over the bound.
        if (got == text.size()) {
            if (text.size() > most) {
                return brNotAFile;
            }
            text.resize(std::min(most + 1, text.size() * 2));
        }
        const ssize_t part = SystemCalls.read(descriptor, text.data() + got, text.size() - got);
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part < 0) {
            error = errno;
            text.clear();
            return brNotNow;
        }
        if (part == 0) {
            text.resize(got);
            return brRead;
        }
        got += static_cast<std::size_t>(part);
    }
}
