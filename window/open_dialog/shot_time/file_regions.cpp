/*
 * Hands out parts of an open file as views into two buffers: the head, which grows as more is
 * asked for, and one region, overwritten by later reads outside the head. A view must not be used
 * after a call that changes its buffer. A failed read gives an empty view.
 */
#include "window/open_dialog/shot_time/file_regions.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

std::string_view TFileRegions::Head(std::size_t length) {
    length = static_cast<std::size_t>(
        std::min<std::int64_t>(size_, static_cast<std::int64_t>(std::min(length, kMaxRegion))));
    if (head_.size() < length) {
        // Only the missing tail is read: with 4096 bytes held and 65536 wanted, 61440 are read
        // from offset 4096.
        const std::size_t had = head_.size();
        head_.resize(length);
        if (!ReadAt(static_cast<std::int64_t>(had), head_.data() + had, length - had)) {
            // Back to the old size, so that head_ never passes off unread bytes as file content.
            head_.resize(had);
            return {};
        }
    }
    return std::string_view(head_).substr(0, length);
}

std::string_view TFileRegions::Read(std::int64_t offset, std::size_t length) {
    // Subtracting avoids overflow in offset + length: at size 1000, offset 900 leaves 100, so a
    // length of 200 is refused.
    if (offset < 0 || length > kMaxRegion || offset > size_ ||
        static_cast<std::int64_t>(length) > size_ - offset)
        return {};
    if (offset + static_cast<std::int64_t>(length) <= static_cast<std::int64_t>(head_.size()))
        return std::string_view(head_).substr(static_cast<std::size_t>(offset), length);
    region_.resize(length);
    if (!ReadAt(offset, region_.data(), length))
        return {};
    return region_;
}

bool TFileRegions::ReadAt(std::int64_t offset, char* into, std::size_t length) {
    while (length > 0) {
        // pread may return less than asked, so the loop goes on from where it stopped.
        const ssize_t got = pread(file_, into, length, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) // an error, or the file became shorter than its size
            return false;
        into += got;
        length -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}
