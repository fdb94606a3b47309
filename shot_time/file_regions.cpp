/*
 * Serves parts of a file as views into two buffers, a head that only grows and a reused region, so
 * a view from Read may point into either and end when that one changes.
 */
#include "shot_time/file_regions.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

std::string_view TFileRegions::Head(std::size_t length) {
    length = static_cast<std::size_t>(
        std::min<std::int64_t>(size_, static_cast<std::int64_t>(std::min(length, kMaxRegion))));
    if (head_.size < length) {
        // Only the missing tail is read, and `head_` is replaced after that succeeds, so a failed
        // read leaves the old head and its views intact.
        auto grown = std::make_unique_for_overwrite<char[]>(length);
        std::copy_n(head_.bytes.get(), head_.size, grown.get());
        if (!ReadAt(static_cast<std::int64_t>(head_.size), grown.get() + head_.size,
                    length - head_.size))
            return {};
        head_ = {std::move(grown), length};
    }
    return head_.View().substr(0, length);
}

std::string_view TFileRegions::Read(std::int64_t offset, std::size_t length) {
    // Subtracting from the size, once `offset` is known to lie within it, avoids a sum that could
    // overflow.
    if (offset < 0 || length > kMaxRegion || offset > size_ ||
        static_cast<std::int64_t>(length) > size_ - offset)
        return {};
    if (offset + static_cast<std::int64_t>(length) <= static_cast<std::int64_t>(head_.size))
        return head_.View().substr(static_cast<std::size_t>(offset), length);
    if (regionCapacity_ < length) {
        region_.bytes = std::make_unique_for_overwrite<char[]>(length);
        regionCapacity_ = length;
    }
    region_.size = length;
    if (!ReadAt(offset, region_.bytes.get(), length))
        return {};
    return region_.View();
}
bool TFileRegions::ReadAt(std::int64_t offset, char* into, std::size_t length) {
    while (length > 0) {
        // pread may return fewer bytes than asked, so the loop goes on from where it stopped.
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
